// The engine of the layout-file DANFE: it owns the 18 report datasets a
// DANFE layout binds by name, fills them from a document, reads the layout
// (a ".fr3" file or the layout text), lays it out over the datasets (one
// document per note and layout page) and previews, prints or exports it to
// PDF.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "danfe/VIZuConjuntoDados.h"
#include "danfe/VIZuLayoutFR3.h"
#include "danfe/VIZuRelatorio.h"
#include "foundation/base/VIZuDFeException.h"

namespace vizu {

class TNFe;
class TEventoNFe;
class TRetInutNFe;
class TVIZuDFeDANFeReport;
class TVIZuNFeDANFEClass;

// A failure of the layout-file DANFE (layout missing or invalid, no NF-e
// component, logo file missing).
class EVIZuNFeDANFEFR : public EVIZuNFeException {
 public:
  using EVIZuNFeException::EVIZuNFeException;
};

enum TfrxPrintMode : std::uint8_t { pmDefault, pmSplit, pmJoin, pmScale };
enum TfrxZoomMode : std::uint8_t { zmDefault, zmWholePage, zmPageWidth, zmManyPages };
enum TBorderIcon : std::uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };

class TVIZuNFeFRClass {
 public:
  // The owner must be a DANFE report ("AOwner deve ser do tipo
  // TVIZuDFeDANFeReport" otherwise).
  explicit TVIZuNFeFRClass(TVIZuDFeDANFeReport* AOwner);
  ~TVIZuNFeFRClass();
  TVIZuNFeFRClass(const TVIZuNFeFRClass&) = delete;
  TVIZuNFeFRClass& operator=(const TVIZuNFeFRClass&) = delete;

  std::string FastFile;
  std::string FastFileEvento;
  std::string FastFileInutilizacao;
  // Printing: any mode but pmDefault scales each page onto the paper
  // PrintOnSheet names (a Windows paper code; 0 or unknown: the page's own).
  TfrxPrintMode PrintMode = pmDefault;
  int PrintOnSheet = 0;
  // Preview: toolbar captions, initial zoom (zmDefault 100%) and title-bar
  // buttons.
  bool ExibeCaptionButton = false;
  TfrxZoomMode ZoomModePadrao = zmDefault;
  std::vector<TBorderIcon> BorderIcon = {biSystemMenu, biMinimize, biMaximize};
  // PDF export: fonts are always embedded; the page background (watermark
  // overlays) and pictures at full resolution (else 96 dpi) follow the flags.
  bool IncorporarFontesPdf = true;
  bool IncorporarBackgroundPdf = true;
  bool OtimizaImpressaoPdf = true;
  // No window at all (preview, print dialog, progress): what would be
  // previewed is printed.
  bool ThreadSafe = false;

  // What previews and prints a prepared report. The defaults open the
  // preview dialog and print on the DANFE's printer; tests replace them.
  std::function<void(const relatorio::TTrabalhoRelatorio&)> Visualizar;
  std::function<void(const relatorio::TTrabalhoRelatorio&)> Imprimir;

  // The datasets, by name, in binding order.
  relatorio::TConjuntosRelatorio& Conjuntos() { return conjuntos_; }
  const relatorio::TConjuntosRelatorio& Conjuntos() const { return conjuntos_; }
  // The datasets enabled for the report by the last layout load.
  const std::vector<std::string>& ConjuntosHabilitados() const { return habilitados_; }

  // The current document (null when none, or when the one last prepared is
  // no longer a note of the linked component).
  const TNFe* NFe() const;

  void SetDataSetsToFrxReport();
  // Fills every DANFE dataset from the current document; without one only
  // Parametros gets its row and the others are left empty.
  void CarregaDadosNFe();

  bool PrepareReport(const TNFe* ANFE);
  // The report after preparing every loaded note; null for a blank layout or
  // a failed preparation.
  const relatorio::TTrabalhoRelatorio* GetPreparedReport();

  void ImprimirDANFE(const TNFe* ANFE);
  void ImprimirDANFEResumido(const TNFe* ANFE) { ImprimirDANFE(ANFE); }
  // Exports to the stream when given, else to the file of step 8; returns
  // the file name ("" when nothing was prepared).
  std::string ImprimirDANFEPDF(const TNFe* ANFE, std::ostream* AStream);

  // The event report: the events of the NF-e component's event list, with
  // the note given, else the first loaded one, else none (PossuiNFe 'S'
  // tells the layout that a note goes with them).
  void CarregaDadosEventos();
  bool PrepareReportEvento(const TNFe* ANFE);
  const relatorio::TTrabalhoRelatorio* GetPreparedReportEvento();
  // The note argument is not used: the first loaded note goes with the events.
  void ImprimirEVENTO(const TNFe* ANFE);
  std::string ImprimirEVENTOPDF(const TNFe* ANFE, std::ostream* AStream);

  // The voiding report: the reply of the NF-e component's voiding.
  void CarregaDadosInutilizacao();
  bool PrepareReportInutilizacao();
  const relatorio::TTrabalhoRelatorio* GetPreparedReportInutilizacao();
  void ImprimirINUTILIZACAO(const TNFe* ANFE);
  std::string ImprimirINUTILIZACAOPDF(const TNFe* ANFE, std::ostream* AStream);

  // The prepared report (the last preparation's pages).
  const relatorio::TTrabalhoRelatorio& Relatorio() const { return relatorio_; }
  // What the layouts prepared so far hold that is not interpreted, or name
  // without a dataset or field; each once.
  const std::vector<std::string>& AvisosLayout() const { return avisos_; }

 private:
  // The fills, one per dataset (CarregaDadosNFe runs them in its order).
  void CarregaParametros();
  void CarregaIdentificacao();
  void CarregaEmitente();
  void CarregaDestinatario();
  void CarregaDadosProdutos();
  void CarregaCalculoImposto();
  void CarregaTransportador();
  void CarregaVeiculo();
  void CarregaVolumes();
  void CarregaDuplicatas();
  void CarregaISSQN();
  void CarregaLocalRetirada();
  void CarregaLocalEntrega();
  void CarregaFatura();
  void CarregaPagamento();
  void CarregaInformacoesAdicionais();

  // Reads a layout (a ".fr3" file name or the layout text): the report's
  // "não assinalado" / "inválido" messages, and the reader's error for a
  // text that is not a layout.
  relatorio::TLayoutFR3 CarregarLayout(const std::string& layout, const char* relatorio, const char* artigo);
  // The layout over the datasets as they are now, with the before-print
  // handler and the component's margins; its warnings are kept (AvisosLayout).
  std::vector<relatorio::TDocumentoRelatorio> RenderizarLayout(relatorio::TLayoutFR3& layout);
  // The before-print handler of the DANFE layouts.
  void AntesDeImprimir(relatorio::TObjetoAntesImprimir& objeto, const relatorio::TLayoutFR3& layout) const;
  // The DANFE layout to load: FastFile, or the sibling shipped layout of the
  // DANFE type asked for.
  std::string ArquivoLayoutDANFE() const;
  void AplicarOpcoes();
  // Previews the prepared report when MostraPreview asks (never when
  // ThreadSafe), else prints it.
  void Enviar();
  // Writes the prepared report as a PDF with the given title: to the
  // stream when given, else to the file PathPDF + NomeDocumento (or
  // `nomePadrao` when NomeDocumento is blank); returns that file name.
  std::string ExportarPDF(const std::string& titulo, const std::string& nomePadrao, std::ostream* AStream);
  void AdicionarPaginas(relatorio::TLayoutFR3& layout);
  void AplicarMargens();
  TVIZuNFeDANFEClass& DANFE() const;

  TVIZuDFeDANFeReport* FDANFEClassOwner;
  const TNFe* FNFe = nullptr;
  // The event list and voiding reply last prepared; read through Evento()
  // and Inutilizacao(), null once they are no longer the linked component's.
  const TEventoNFe* FEvento = nullptr;
  const TRetInutNFe* FInutilizacao = nullptr;
  const TEventoNFe* Evento() const;
  const TRetInutNFe* Inutilizacao() const;
  bool FNFeDaColecao = false;
  relatorio::TConjuntosRelatorio conjuntos_;
  std::vector<std::string> habilitados_;
  relatorio::TTrabalhoRelatorio relatorio_;
  std::vector<std::string> avisos_;
};

// Municipality names as the layouts print them: letters folded to
// upper-case ASCII, blanks, apostrophes, hyphens and digits kept, other
// ASCII dropped, other characters turned into a blank.
std::string NormalizarNomeMunicipio(std::string_view texto);

}  // namespace vizu
