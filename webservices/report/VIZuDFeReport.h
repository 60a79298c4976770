// Settings every printed fiscal document shares (printer, copies, preview,
// PDF folder and name, logo, margins, decimal places, banner texts) and the
// formatting of quantities and unit values. The DANFE engines derive from it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "foundation/base/VIZuBase.h"
#include "foundation/fiscal/fscConversao.h"

namespace vizu {

// How quantities and unit values are formatted: a number of decimal places
// or a mask.
class TCasasDecimais : public TVIZuComponent {
 public:
  explicit TCasasDecimais(TVIZuComponent* AOwner = nullptr) : TVIZuComponent(AOwner) {}

  std::string Name = "CasasDecimais";
  TDetFormato Formato = tdetInteger;
  int qCom() const { return FqCom; }
  void SetqCom(int valor);  // clamped to 0..4
  int vUnCom() const { return FvUnCom; }
  void SetvUnCom(int valor);  // clamped to 0..10
  std::string MaskqCom = ",0.00";
  std::string MaskvUnCom = ",0.00";

 private:
  int FqCom = 2;
  int FvUnCom = 2;
};

// Placement of an enlarged logo; all four coordinates 0 or less keep the
// form's own placement.
class TExpandeLogoMarcaConfig : public TVIZuComponent {
 public:
  explicit TExpandeLogoMarcaConfig(TVIZuComponent* AOwner = nullptr) : TVIZuComponent(AOwner) {}

  std::string Name = "ExpandeLogoMarcaConfig";
  int Altura = 0;
  int Esquerda = 0;
  int Topo = 0;
  int Largura = 0;
  bool Dimensionar = false;  // keep the picture's proportions
  bool Esticar = true;       // stretch the picture to the box
};

class TVIZuDFeReport : public TVIZuComponent {
 public:
  // The issuing system printed by default.
  static constexpr std::string_view kSistemaPadrao = "Projeto VIZu - www.vizu.com.br";

  explicit TVIZuDFeReport(TVIZuComponent* AOwner = nullptr);
  ~TVIZuDFeReport() override;

  // The run-time class name, ended into the "not implemented" messages.
  virtual std::string NomeClasse() const { return "TVIZuDFeReport"; }

  // While set, the component is being designed: the PDF folder reads as
  // stored and a margin of exactly 0 is ignored.
  bool EmDesenho = false;

  bool FormularioContinuo = false;

  // Folder of generated PDF files. Reading gives the stored folder, or the
  // executable's folder + "pdf/" when none is stored, refined by
  // AjustarPathPDF when UsaSeparadorPathPDF is set, always with a trailing
  // "/". Writing a path with a file extension keeps its folder here and
  // hands its file name to NomeDocumento; a blank value changes nothing.
  std::string PathPDF();
  void SetPathPDF(std::string_view valor);
  bool UsaSeparadorPathPDF = false;

  std::string Impressora;  // empty: the current printer
  int NumCopias() const { return FNumCopias; }
  void SetNumCopias(int valor);  // negative values are ignored
  bool MostraSetup = false;
  bool MostraPreview = true;
  bool MostraStatus = true;
  std::string Logo;  // a picture file name, or the picture's bytes
  std::string Sistema = std::string(kSistemaPadrao);
  std::string Usuario;
  std::string Site;
  std::string Email;

  // Margins in millimetres.
  double MargemInferior() const { return FMargemInferior; }
  void SetMargemInferior(double valor);
  double MargemSuperior() const { return FMargemSuperior; }
  void SetMargemSuperior(double valor);
  double MargemEsquerda() const { return FMargemEsquerda; }
  void SetMargemEsquerda(double valor);
  double MargemDireita() const { return FMargemDireita; }
  void SetMargemDireita(double valor);

  TCasasDecimais& CasasDecimais() const { return *FCasasDecimais; }
  bool ExpandeLogoMarca = false;
  TExpandeLogoMarcaConfig& ExpandeLogoMarcaConfig() const { return *FExpandeLogoMarcaConfig; }

  // PDF file name to use instead of the generated one. Writing a path keeps
  // its folder in PathPDF; a name without extension gets ".pdf"; a blank
  // value changes nothing.
  const std::string& NomeDocumento() const { return FNomeDocumento; }
  void SetNomeDocumento(std::string_view valor);

  bool AlterarEscalaPadrao = false;
  int NovaEscala = 96;

  // The file or files (joined by CR LF) the last PDF operation wrote.
  const std::string& ArquivoPDF() const { return FArquivoPDF; }

  // Refines the PDF folder when UsaSeparadorPathPDF is set; here unchanged.
  virtual std::string AjustarPathPDF(const std::string& APath) { return APath; }
  // A whole or negative quantity without forced decimals in its plain
  // shortest form; otherwise with "," decimals and "." thousands, with at
  // least the places CasasDecimais sets and more when the value holds more
  // (up to 4 for quantities, 10 for unit values): never rounded to the
  // setting.
  virtual std::string FormatarQuantidade(double dValor, bool dForcarDecimais = true);
  virtual std::string FormatarValorUnitario(double dValor);

 protected:
  // For the engines: what their last PDF operation wrote.
  void SetArquivoPDF(std::string valor) { FArquivoPDF = std::move(valor); }

 private:
  void GravarMargem(double& destino, double valor) const;

  std::string FPathPDF;
  int FNumCopias = 1;
  double FMargemInferior = 8.0;
  double FMargemSuperior = 8.0;
  double FMargemEsquerda = 6.0;
  double FMargemDireita = 5.1;
  std::unique_ptr<TCasasDecimais> FCasasDecimais;
  std::unique_ptr<TExpandeLogoMarcaConfig> FExpandeLogoMarcaConfig;
  std::string FNomeDocumento;
  std::string FArquivoPDF;
};

}  // namespace vizu
