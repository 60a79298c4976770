// The shared print settings: clamped and guarded setters, the PDF folder and
// file-name pair, and the Brazilian formatting of quantities and unit values.
#include "webservices/report/VIZuDFeReport.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

namespace {

// Decimal places a note's field may hold: quantities 4, unit values 10.
constexpr int kCasasQuantidade = 4;
constexpr int kCasasValorUnitario = 10;

// The mask with optional decimal places ("#") added after its last one, up
// to `maximo`, in each of its sections: the mask's own places are the least
// printed, and a value with more of them prints whole instead of rounded
// (",0.00" becomes ",0.00##" for quantities: 2.375 prints 2,375 and 2.5
// prints 2,50). A scientific section is left as it is.
std::string MascaraSemArredondar(std::string_view mascara, int maximo) {
  if (mascara.empty()) mascara = ",0.00";  // DecimalFormatadoBr's own default
  std::string r;
  std::string secao;
  const auto fecharSecao = [&r, maximo](const std::string& s) {
    int ultimo = -1;  // the last digit placeholder outside quotes
    bool ponto = false;
    int decimais = 0;
    char aspas = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const char c = s[i];
      if (aspas) {
        if (c == aspas) aspas = 0;
      } else if (c == '"' || c == '\'') {
        aspas = c;
      } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
        r += s;  // scientific notation: the mask decides
        return;
      } else if (c == '0' || c == '#') {
        ultimo = static_cast<int>(i);
        if (ponto) ++decimais;
      } else if (c == '.' && !ponto) {
        ponto = true;
        ultimo = static_cast<int>(i);
      }
    }
    if (ultimo < 0 || decimais >= maximo) {
      r += s;
      return;
    }
    const std::string extra = std::string(ponto ? "" : ".") + std::string(static_cast<std::size_t>(maximo - decimais), '#');
    r += s.substr(0, static_cast<std::size_t>(ultimo) + 1) + extra + s.substr(static_cast<std::size_t>(ultimo) + 1);
  };
  char aspas = 0;
  for (char c : mascara) {
    if (aspas) {
      if (c == aspas) aspas = 0;
    } else if (c == '"' || c == '\'') {
      aspas = c;
    } else if (c == ';') {
      fecharSecao(secao);
      r += ';';
      secao.clear();
      continue;
    }
    secao += c;
  }
  fecharSecao(secao);
  return r;
}

}  // namespace

void TCasasDecimais::SetqCom(int valor) { FqCom = std::clamp(valor, 0, 4); }

void TCasasDecimais::SetvUnCom(int valor) { FvUnCom = std::clamp(valor, 0, 10); }

TVIZuDFeReport::TVIZuDFeReport(TVIZuComponent* AOwner)
    : TVIZuComponent(AOwner),
      FCasasDecimais(std::make_unique<TCasasDecimais>(this)),
      FExpandeLogoMarcaConfig(std::make_unique<TExpandeLogoMarcaConfig>(this)) {}

TVIZuDFeReport::~TVIZuDFeReport() = default;

void TVIZuDFeReport::SetNumCopias(int valor) {
  if (valor >= 0) FNumCopias = valor;
}

void TVIZuDFeReport::GravarMargem(double& destino, double valor) const {
  if (EmDesenho && valor == 0) return;
  destino = valor;
}

void TVIZuDFeReport::SetMargemInferior(double valor) { GravarMargem(FMargemInferior, valor); }
void TVIZuDFeReport::SetMargemSuperior(double valor) { GravarMargem(FMargemSuperior, valor); }
void TVIZuDFeReport::SetMargemEsquerda(double valor) { GravarMargem(FMargemEsquerda, valor); }
void TVIZuDFeReport::SetMargemDireita(double valor) { GravarMargem(FMargemDireita, valor); }

std::string TVIZuDFeReport::PathPDF() {
  if (EmDesenho) return FPathPDF;
  std::string caminho = Aparar(FPathPDF);
  if (caminho.empty()) caminho = PastaDoAplicativo() + "pdf/";
  if (UsaSeparadorPathPDF) caminho = AjustarPathPDF(caminho);
  return CaminhoComBarra(caminho);
}

void TVIZuDFeReport::SetPathPDF(std::string_view valor) {
  if (valor == FPathPDF) return;
  const std::string caminho = Aparar(valor);
  if (caminho.empty()) return;
  std::string pasta = caminho;
  std::string nome;
  std::string extensao;
  DividirNomeArquivo(caminho, nullptr, nullptr, &extensao);
  if (!extensao.empty()) {
    const std::size_t barra = caminho.rfind('/');
    pasta = barra == std::string::npos ? "" : caminho.substr(0, barra + 1);
    nome = barra == std::string::npos ? caminho : caminho.substr(barra + 1);
  }
  if (!pasta.empty()) FPathPDF = CaminhoComBarra(pasta);
  if (!nome.empty()) SetNomeDocumento(nome);
}

void TVIZuDFeReport::SetNomeDocumento(std::string_view valor) {
  if (valor == FNomeDocumento) return;
  std::string nome = Aparar(valor);
  if (nome.empty()) return;
  const std::size_t barra = nome.rfind('/');
  if (barra != std::string::npos) {
    FPathPDF = CaminhoComBarra(nome.substr(0, barra + 1));
    nome = nome.substr(barra + 1);
  }
  if (nome.empty()) return;
  std::string extensao;
  DividirNomeArquivo(nome, nullptr, nullptr, &extensao);
  if (extensao.empty()) nome += ".pdf";
  FNomeDocumento = nome;
}

std::string TVIZuDFeReport::FormatarQuantidade(double dValor, bool dForcarDecimais) {
  const double fracao = dValor - std::trunc(dValor);
  if (!(fracao > 0) && !dForcarDecimais) {
    // The shortest text that reads back as the value, "," as decimal mark.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, dValor);
    std::string texto(buf, r.ptr);
    std::replace(texto.begin(), texto.end(), '.', ',');
    return texto;
  }
  // The setting is the least printed, never a rounding of what the note holds.
  const TCasasDecimais& c = CasasDecimais();
  const std::string mascara = c.Formato == tdetMascara ? c.MaskqCom : MascaraDecimais(c.qCom(), true);
  return DecimalFormatadoBr(dValor, MascaraSemArredondar(mascara, kCasasQuantidade));
}

std::string TVIZuDFeReport::FormatarValorUnitario(double dValor) {
  const TCasasDecimais& c = CasasDecimais();
  const std::string mascara = c.Formato == tdetMascara ? c.MaskvUnCom : MascaraDecimais(c.vUnCom(), true);
  return DecimalFormatadoBr(dValor, MascaraSemArredondar(mascara, kCasasValorUnitario));
}

}  // namespace vizu
