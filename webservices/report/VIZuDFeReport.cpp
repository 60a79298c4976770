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
  const TCasasDecimais& c = CasasDecimais();
  return DecimalFormatadoBr(dValor, c.Formato == tdetMascara ? c.MaskqCom : MascaraDecimais(c.qCom(), true));
}

std::string TVIZuDFeReport::FormatarValorUnitario(double dValor) {
  const TCasasDecimais& c = CasasDecimais();
  return DecimalFormatadoBr(dValor, c.Formato == tdetMascara ? c.MaskvUnCom : MascaraDecimais(c.vUnCom(), true));
}

}  // namespace vizu
