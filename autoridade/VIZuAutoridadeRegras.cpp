// The local authority's business-rule check: the received note read into
// the document model, the library's pre-validation run with the receiving
// authority's parameters, and the first broken rule's line turned into a
// code and a reason.
#include "autoridade/VIZuAutoridadeRegras.h"

#include <exception>

#include "document/fscNFe.h"
#include "document/fscNFeR.h"
#include "foundation/fiscal/fscTimeZone.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "webservices/component/VIZuNFeValidarRegras.h"

namespace vizu::autoridade {

namespace {

constexpr std::size_t kMaxMotivo = 255;  // TMotivo of the official schemas

// The UTC instant as a date-time.
TDateTime DataHoraUTC(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// "NNN-Rejeição: text" (the first line after the check's heading) as code
// and text; cStat 0 when the line has no code.
TRegraQuebrada DaLinha(const std::string& linha) {
  TRegraQuebrada r;
  const std::size_t traco = linha.find('-');
  if (traco == 0 || traco == std::string::npos || traco > 4) return r;
  const std::string codigo = linha.substr(0, traco);
  if (codigo.find_first_not_of("0123456789") != std::string::npos) return r;
  r.cStat = std::stoi(codigo);
  r.xMotivo = Aparar(linha.substr(traco + 1));
  // "Rejeição: Rejeição: ..." is written once.
  const std::string dobrado = "Rejeição: Rejeição: ";
  if (r.xMotivo.rfind(dobrado, 0) == 0) r.xMotivo.erase(0, dobrado.size() - std::string("Rejeição: ").size());
  if (r.xMotivo.size() > kMaxMotivo) {
    std::size_t corte = kMaxMotivo;
    // Not in the middle of a UTF-8 character.
    while (corte > 0 && (static_cast<unsigned char>(r.xMotivo[corte]) & 0xC0) == 0x80) --corte;
    r.xMotivo.resize(corte);
  }
  if (r.xMotivo.empty()) r.cStat = 0;
  return r;
}

}  // namespace

TRegraQuebrada PrimeiraRegraQuebrada(const std::string& nfe, std::time_t agora) {
  TNFe nota;
  try {
    // As the component reads a note: entities decoded, the NF-e namespace
    // declaration left out.
    TNFeR leitor(nota);
    std::string texto = ConverterEntidadesXml(nfe, TDirecaoEntidades::Decodificar, TCodificacaoOrigem::UTF8);
    leitor.Leitor.Arquivo = SubstituirTodas(texto, " xmlns=\"http://www.portalfiscal.inf.br/nfe\"", "");
    leitor.LerXml();
  } catch (const std::exception&) {
    return {};
  }

  TParametrosRegrasNFe p;
  p.UFCodigo = nota.Ide.cUF;
  p.Ambiente = nota.Ide.tpAmb;
  const TfscTipoEmissao tp = nota.Ide.tpEmis;
  p.FormaEmissao = tp == teSCAN || tp == teSVCAN || tp == teSVCRS ? tp : teNormal;
  // Now in the note's zone: the dates it carries are read as local times.
  const TDateTime utc = DataHoraUTC(agora);
  std::string fuso = nota.Ide.dEmiFuso;
  if (!EhDesignadorDeFuso(fuso)) fuso = FusoHorarioTabelaUF(nota.Emit.EnderEmit.UF, IncMinute(utc, -180));
  const int minutos = MinutosAteUTC(fuso);
  p.Agora = IncMinute(utc, minutos < 0 ? -180 : -minutos);

  const std::string erros = ErrosRegrasdeNegocios(nota, p);
  if (erros.empty()) return {};
  // The heading line, then one line per broken rule.
  const std::size_t inicio = erros.find("\r\n");
  if (inicio == std::string::npos) return {};
  const std::size_t fim = erros.find("\r\n", inicio + 2);
  return DaLinha(erros.substr(inicio + 2, fim == std::string::npos ? std::string::npos : fim - inicio - 2));
}

}  // namespace vizu::autoridade
