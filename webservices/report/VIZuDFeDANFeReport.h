// The abstract DANFE: linked both ways to one NF-e component, it declares the
// printing entry points that a report engine implements and builds the texts
// printed in the DANFE's item and additional-information areas from a
// document. Printing a null document means every note the component holds.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "foundation/base/Currency.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "webservices/report/VIZuDFeReport.h"

namespace vizu {

class TNFe;
class TVIZuNFe;

// How the approximate taxes are printed.
enum TfscTributos : std::uint8_t { trbNenhum, trbNormal, trbSeparadamente };
// Where an item's additional information goes.
enum TinfAdcProd : std::uint8_t { infNenhum, infDescricao, infSeparadamente };

class TVIZuDFeDANFeReport : public TVIZuDFeReport {
 public:
  explicit TVIZuDFeDANFeReport(TVIZuComponent* AOwner = nullptr);
  ~TVIZuDFeDANFeReport() override;

  std::string NomeClasse() const override { return "TVIZuDFeDANFeReport"; }

  // ---- Link to the NF-e component (not owned) ----
  TVIZuComponent* VIZuNFe() const { return FVIZuNFe; }
  // The linked component as an NF-e component (null when unlinked).
  TVIZuNFe* NFeComponente() const { return FNFeComponente; }
  // Links back (the component's DANFE becomes this report); a component
  // other than an NF-e component raises EVIZuNFeException.
  void SetVIZuNFe(TVIZuComponent* AValue);

  // The moment a printout names as its printing time: now in the linked
  // component's state (its issuer's), as the documents it prints are
  // dated, whatever zone the computer's clock keeps; the computer's time
  // when unlinked.
  TDateTime AgoraDaImpressao() const;

  TfscTipoImpressao TipoDANFE() const { return FTipoDANFE; }
  virtual void SetTipoDANFE(TfscTipoImpressao AValue) { FTipoDANFE = AValue; }

  bool QuebraLinhaEmDetalhamentos = true;
  bool ImprimeTotalLiquido = false;
  TfscTributos ImprimeTributos = trbNormal;
  bool ExibeICMSDesoneradoComoDesconto = false;
  bool ExibeTotalTributosItem = false;
  TinfAdcProd ExibeInforAdicProduto = infDescricao;
  bool ImprimeCodigoEan = false;
  bool ImprimeInfContr = true;
  bool ImprimeNomeFantasia = false;
  bool ImprimeXPedNItemPed = false;

  // Filled by whoever prints, read by the engines.
  std::string Protocolo;
  bool Cancelada = false;
  Currency vTribFed;
  Currency vTribEst;
  Currency vTribMun;
  std::string FonteTributos;
  std::string ChaveTributos;

  // ---- Entry points: here they raise "<name> não implementado em: <class>" ----
  virtual void ImprimirDANFE(const TNFe* ANFe = nullptr);
  // ImprimirDANFE with Cancelada set; Cancelada is cleared afterwards, also
  // when printing raises.
  virtual void ImprimirDANFECancelado(const TNFe* ANFe = nullptr);
  virtual void ImprimirDANFEResumido(const TNFe* ANFe = nullptr);
  virtual void ImprimirDANFEPDF(const TNFe* ANFe = nullptr);
  virtual void ImprimirDANFEPDF(std::ostream& AStream, const TNFe* ANFe = nullptr);
  virtual void ImprimirDANFEResumidoPDF(const TNFe* ANFe = nullptr);
  virtual void ImprimirDANFEResumidoPDF(std::ostream& AStream, const TNFe* ANFe = nullptr);
  virtual void ImprimirEVENTO(const TNFe* ANFe = nullptr);
  virtual void ImprimirEVENTOPDF(const TNFe* ANFe = nullptr);
  virtual void ImprimirEVENTOPDF(std::ostream& AStream, const TNFe* ANFe = nullptr);
  virtual void ImprimirINUTILIZACAO(const TNFe* ANFe = nullptr);
  virtual void ImprimirINUTILIZACAOPDF(const TNFe* ANFe = nullptr);
  virtual void ImprimirINUTILIZACAOPDF(std::ostream& AStream, const TNFe* ANFe = nullptr);

  // With UsaSeparadorPathPDF: the archive folders of the first loaded note.
  std::string AjustarPathPDF(const std::string& APath) override;

  // ---- Text builders (item indexes count from 0) ----
  // CR LF, or " - " when detail texts stay on one line.
  virtual std::string SeparadorDetalhamentos() const;
  virtual std::string ManterCodigo(const std::string& scEAN, const std::string& scProd) const;
  virtual std::string ManterNomeImpresso(const std::string& sXNome, const std::string& sXFant) const;
  virtual std::string ManterUnidades(const std::string& sUCom, const std::string& sUTrib) const;
  virtual std::string ManterQuantidades(double dQCom, double dQTrib);
  virtual std::string ManterValoresUnitarios(double dVCom, double dVTrib);
  virtual std::string ManterInfAdFisco(const TNFe& ANFe) const;
  virtual std::string TrataDocumento(const std::string& sCNPJCPF) const;
  virtual std::string ManterinfAdProd(const TNFe& ANFe, int inItem) const;
  // The index must be valid.
  virtual std::string ManterXPedNItemPed(const TNFe& ANFe, int inItem) const;
  std::string ManterXProd(const TNFe& ANFe, int inItem) const;
  virtual std::string ManterInfCompl(const TNFe& ANFe) const;
  virtual std::string ManterInfContr(const TNFe& ANFe) const;
  virtual std::string ManterObsFisco(const TNFe& ANFe) const;
  virtual std::string ManterProcreferenciado(const TNFe& ANFe) const;
  virtual std::string ManterVprod(double dVProd, double dvDesc) const;
  virtual std::string ManterCst(TfscCRT dCRT, TfscCSOSNIcms dCSOSN, TfscCSTIcms dCST) const;
  virtual std::string ManterdvTotTrib(double dvTotTrib) const;

 protected:
  void Notification(TVIZuComponent* AComponent, TOperation Operation) override;
  // Raises EVIZuNFeException "<operacao> não implementado em: " + NomeClasse().
  [[noreturn]] void NaoImplementado(const std::string& operacao) const;

 private:
  friend class TVIZuNFe;
  TVIZuComponent* FVIZuNFe = nullptr;
  TVIZuNFe* FNFeComponente = nullptr;
  TfscTipoImpressao FTipoDANFE = tiRetrato;
};

}  // namespace vizu
