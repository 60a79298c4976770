// The distDFeInt writer.
#include "webservices/messages/fscDistDFeInt.h"

#include <charconv>

#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/fscAuxiliar.h"

namespace vizu {

// Trimming comes first, so " 42 " gives 42; an empty or over-15-character text gives 0 before
// parsing.
std::int64_t NSUParaNumero(std::string_view texto) {
  const std::string t = Aparar(texto);
  if (t.empty() || t.size() > 15) return 0;
  std::int64_t v = 0;
  // from_chars must consume the whole text and give a non-negative value: "000000000000123" gives
  // 123, while "12a" and "-5" both give 0; 15 digits always fit in 64 bits, so no overflow is
  // possible.
  const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (erro != std::errc() || fim != t.data() + t.size() || v < 0) return 0;
  return v;
}

TDistDFeInt::TDistDFeInt(std::string AVersao, std::string ANameSpace, std::string AtagGrupoMsg,
                         std::string AtagconsChDFe, std::string AtagchDFe, bool AGerarcUFAutor)
    : FVersao(std::move(AVersao)),
      FNameSpace(std::move(ANameSpace)),
      FtagGrupoMsg(std::move(AtagGrupoMsg)),
      FtagconsChDFe(std::move(AtagconsChDFe)),
      FtagchDFe(std::move(AtagchDFe)),
      FGerarcUFAutor(AGerarcUFAutor) {}

// Output and alerts are emptied first, so each call writes one request and reports only its own
// alerts.
bool TDistDFeInt::GerarXML() {
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ListaDeAlertas.clear();

  // The optional wrapper opens before distDFeInt and closes after it at the end, so the two steps
  // must stay in mirrored order.
  if (!FtagGrupoMsg.empty()) Gerador.wGrupo(FtagGrupoMsg);
  Gerador.wGrupo("distDFeInt " + FNameSpace + " versao=\"" + FVersao + "\"");
  Gerador.wCampo(tcStr, "A03", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(tpAmb), "Identificação do Ambiente");
  // cUFAutor is optional in the generator's terms (obligation 0) and written only when the
  // constructor asked for it.
  if (FGerarcUFAutor) Gerador.wCampo(tcInt, "A04", "cUFAutor", 2, 2, 0, cUFAutor, "Código da UF do Autor");
  Gerador.wCampoCNPJCPF("A05", "A06", CNPJCPF);
  // The search is chosen by precedence: NSU first, then Chave, else distNSU; an empty or
  // unreadable ultNSU becomes 0 through NSUParaNumero, which asks for documents from the start.
  if (!NSU.empty()) {
    Gerador.wGrupo("consNSU");
    Gerador.wCampo(tcInt64, "A10", "NSU", 15, 15, 1, NSUParaNumero(NSU), "Número Sequencial Único");
    Gerador.wGrupo("/consNSU");
  } else if (!Chave.empty()) {
    Gerador.wGrupo(FtagconsChDFe);
    Gerador.wCampo(tcStr, "A12", FtagchDFe, 44, 44, 1, Chave, "Chave de acesso do DF-e");
    // The key is written even when its check fails, so the caller gets the XML together with an
    // alert.
    if (!ChaveAcessoValida(Chave))
      Gerador.wAlerta("A12", FtagchDFe, "Chave de acesso do DF-e", "Chave do DFe inválida");
    Gerador.wGrupo("/" + FtagconsChDFe);
  } else {
    Gerador.wGrupo("distNSU");
    Gerador.wCampo(tcInt64, "A08", "ultNSU", 15, 15, 1, NSUParaNumero(ultNSU), "Último NSU recebido");
    Gerador.wGrupo("/distNSU");
  }
  Gerador.wGrupo("/distDFeInt");
  // Closes the wrapper opened at the start, only when one was given.
  if (!FtagGrupoMsg.empty()) Gerador.wGrupo("/" + FtagGrupoMsg);
  return Gerador.ListaDeAlertas.empty();
}

// An Agora of 0 stands for the current time; any other value names the file after that moment.
std::string TDistDFeInt::ObterNomeArquivo(TDateTime Agora) const {
  return DataHoraParaTextoCompacto(Agora == 0 ? Now() : Agora) + "-con-dist-dfe.xml";
}

}  // namespace vizu
