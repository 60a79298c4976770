// The DANFE component the application prints with: a thin shell over the
// layout-file engine, which it owns. A layout file (".fr3") or layout text
// is laid out over the report datasets.
#pragma once

#include <memory>
#include <string>

#include "danfe/VIZuNFeDANFEClass.h"
#include "danfe/VIZuNFeDANFEFRDM.h"

namespace vizu {

class TVIZuNFeDANFEFR : public TVIZuNFeDANFEClass {
 public:
  explicit TVIZuNFeDANFEFR(TVIZuComponent* AOwner = nullptr);
  ~TVIZuNFeDANFEFR() override;

  std::string NomeClasse() const override { return "TVIZuNFeDANFEFR"; }

  TVIZuNFeFRClass& Engine() const { return *FdmDanfe; }

  // Layouts: a file name ending in ".fr3" (any case) or the layout text.
  const std::string& FastFile() const { return FdmDanfe->FastFile; }
  void SetFastFile(const std::string& v) { FdmDanfe->FastFile = v; }
  const std::string& FastFileEvento() const { return FdmDanfe->FastFileEvento; }
  void SetFastFileEvento(const std::string& v) { FdmDanfe->FastFileEvento = v; }
  const std::string& FastFileInutilizacao() const { return FdmDanfe->FastFileInutilizacao; }
  void SetFastFileInutilizacao(const std::string& v) { FdmDanfe->FastFileInutilizacao = v; }

  int EspessuraBorda = 1;     // kept with the component; nothing prints with it
  std::string MarcaDaguaMSG;  // appended to the status line of the DANFE

  // The report after preparing every loaded note (null for a blank layout
  // or when nothing was prepared).
  const relatorio::TTrabalhoRelatorio* PreparedReport() const { return FdmDanfe->GetPreparedReport(); }
  const relatorio::TTrabalhoRelatorio* PreparedReportEvento() const { return FdmDanfe->GetPreparedReportEvento(); }
  const relatorio::TTrabalhoRelatorio* PreparedReportInutilizacao() const {
    return FdmDanfe->GetPreparedReportInutilizacao();
  }

  void ImprimirDANFE(const TNFe* NFE = nullptr) override;
  void ImprimirDANFEResumido(const TNFe* NFE = nullptr) override;
  void ImprimirDANFEPDF(const TNFe* NFE = nullptr) override;
  void ImprimirDANFEPDF(std::ostream& AStream, const TNFe* ANFe = nullptr) override;
  void ImprimirEVENTO(const TNFe* NFE = nullptr) override;
  void ImprimirEVENTOPDF(const TNFe* NFE = nullptr) override;
  void ImprimirEVENTOPDF(std::ostream& AStream, const TNFe* ANFe = nullptr) override;
  void ImprimirINUTILIZACAO(const TNFe* NFE = nullptr) override;
  void ImprimirINUTILIZACAOPDF(const TNFe* NFE = nullptr) override;
  void ImprimirINUTILIZACAOPDF(std::ostream& AStream, const TNFe* ANFe = nullptr) override;

 private:
  std::unique_ptr<TVIZuNFeFRClass> FdmDanfe;
};

}  // namespace vizu
