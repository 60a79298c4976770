// The DANFE printer with built-in forms: it picks the portrait, landscape or
// simplified form by the DANFE type, prints or previews one or many notes as
// one job, writes their PDFs (files or a stream), and prints the event and
// voiding reports of the linked NF-e component.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "danfe/VIZuNFeDANFEClass.h"

namespace vizu {

namespace relatorio {
class TTrabalhoRelatorio;
}

enum TNomeFonte : std::uint8_t { nfTimesNewRoman, nfCourierNew, nfArial };

// Font settings read by the forms.
class TFonte : public TVIZuComponent {
 public:
  explicit TFonte(TVIZuComponent* AOwner = nullptr) : TVIZuComponent(AOwner) {}

  std::string Name = "Fonte";
  TNomeFonte Nome = nfTimesNewRoman;
  bool Negrito = false;
  int TamanhoFonteRazaoSocial = 8;
  int TamanhoFonteEndereco = 0;
  int TamanhoFonteInformacoesComplementares = 8;
  int TamanhoFonteDemaisCampos = 8;
};

class TVIZuNFeDANFeRL : public TVIZuNFeDANFEClass {
 public:
  explicit TVIZuNFeDANFeRL(TVIZuComponent* AOwner = nullptr);
  ~TVIZuNFeDANFeRL() override;

  std::string NomeClasse() const override { return "TVIZuNFeDANFeRL"; }

  // Portrait clears ExibeEAN; ExibeEAN stays false while the type is portrait.
  void SetTipoDANFE(TfscTipoImpressao AValue) override;
  bool ExibeEAN() const { return FExibeEAN; }
  virtual void SetExibeEAN(bool AValue);

  std::string MarcadAgua;  // picture file printed in the page background
  int LarguraCodProd = 54;
  TFonte& Fonte() const { return *FFonte; }
  int AltLinhaComun = 30;
  int EspacoEntreProdutos = 7;
  bool AlternaCoresProdutos = false;
  std::uint32_t CorDestaqueProdutos = 0xFFFFFF;
  int TamanhoLogoHeight = 0;
  int TamanhoLogoWidth = 0;
  int RecuoEndereco = 0;
  int RecuoEmpresa = 0;
  bool LogoemCima = false;
  int RecuoLogo = 0;
  bool ImprimeContinuacaoDadosAdicionaisPrimeiraPagina = false;

  // What prints a job when the preview is off; by default the printer named
  // by Impressora (the current one when empty). Tests catch the job here.
  std::function<void(const relatorio::TTrabalhoRelatorio&)> Impressao;
  // What shows a job when the preview is on; by default the preview dialog.
  std::function<void(const relatorio::TTrabalhoRelatorio&)> Visualizacao;

  void ImprimirDANFE(const TNFe* ANFe = nullptr) override;
  // Cancelada is cleared afterwards, also when printing raises.
  void ImprimirDANFECancelado(const TNFe* ANFe = nullptr) override;
  void ImprimirDANFEPDF(const TNFe* ANFe = nullptr) override;
  void ImprimirDANFEPDF(std::ostream& AStream, const TNFe* ANFe = nullptr) override;
  void ImprimirEVENTO(const TNFe* ANFe = nullptr) override;
  void ImprimirEVENTOPDF(const TNFe* ANFe = nullptr) override;
  void ImprimirEVENTOPDF(std::ostream& AStream, const TNFe* ANFe = nullptr) override;
  void ImprimirINUTILIZACAO(const TNFe* ANFe = nullptr) override;
  void ImprimirINUTILIZACAOPDF(const TNFe* ANFe = nullptr) override;
  void ImprimirINUTILIZACAOPDF(std::ostream& AStream, const TNFe* ANFe = nullptr) override;

  // Sends a finished job to the preview or the printer by MostraPreview.
  void Enviar(const relatorio::TTrabalhoRelatorio& trabalho) const;

 private:
  bool FExibeEAN = false;
  std::unique_ptr<TFonte> FFonte;
};

}  // namespace vizu
