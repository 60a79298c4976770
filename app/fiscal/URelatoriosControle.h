// The two printed reports of the NF-e control screen: the period's list of
// notes grouped by status with a total per group, and the printed correction
// letter. Both are built on the report layer from the rows of the data
// module's queries, shown in a preview from which the user prints or exports
// them as PDF or HTML.
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "danfe/VIZuRelatorio.h"

namespace vizu {

class TConsulta;
class TNFe;

// The issuer as the page headers print it.
struct TEmitenteRelatorio {
  QString Nome, Endereco, Numero, Fone, Cnpj, IE, Bairro, Municipio, UF;
};
TEmitenteRelatorio EmitenteDoRelatorio(const TConsulta& emitente);

struct TLinhaNotaRelatorio {
  QString numNota, dtEmissao, Cliente, cpfCNPJ, Status, descStatus, chaveNfe;
  double Valor = 0.0;
};

// One group of the list: every note of one status, in the list's order.
struct TGrupoNotasRelatorio {
  QString Status, descStatus;
  std::vector<TLinhaNotaRelatorio> linhas;
  double Total() const;
};

// "MOVIMENTO DAS NOTAS FISCAIS": the notes of the period.
class TRelatorioNotasFiscais {
 public:
  // Takes every row of `notas` (the current row is kept); `di` and `df` are
  // the period's texts as the screen holds them.
  TRelatorioNotasFiscais(TConsulta& notas, const TConsulta& emitente, QString di, QString df);

  // Notes of one status form one group, however the rows are ordered; the
  // groups follow the first appearance of their status.
  const std::vector<TGrupoNotasRelatorio>& Grupos() const { return FGrupos; }
  relatorio::TTrabalhoRelatorio Trabalho() const;
  QString Html() const;

 private:
  TEmitenteRelatorio FEmitente;
  QString FDi, FDf;
  std::vector<TGrupoNotasRelatorio> FGrupos;
};

// "Carta de Correção Eletrônica": the current row of the correction-letter
// query.
class TRelatorioCartaCorrecao {
 public:
  TRelatorioCartaCorrecao(const TConsulta& carta, const TConsulta& emitente);
  relatorio::TTrabalhoRelatorio Trabalho() const;
  QString Html() const;

 private:
  TEmitenteRelatorio FEmitente;
  QString FData, FNumeroNfe, FChave, FCorrecao, FSequencia, FStatus, FMotivo, FProtocolo;
};

// The settings of the PDF export: author and creator, subject.
relatorio::TMetadadosPDF MetadadosExportacaoPDF(const QString& titulo);
// Writes the HTML whole (temporary file and rename); ERelatorio when it
// cannot be written.
void GravarHtmlRelatorio(const QString& html, const std::string& arquivo);

// A report ready to be previewed and exported.
struct TRelatorioParaVisualizar {
  relatorio::TTrabalhoRelatorio trabalho;
  QString html;  // empty: no HTML export
  QString titulo;
  // The file name the PDF export offers (empty: the title's).
  QString arquivoPDF;
};

// Shows the preview with its print and export commands; tests replace it
// (null restores the preview window). Returns the previous one.
using TVisualizadorRelatorio = std::function<void(TRelatorioParaVisualizar&)>;
TVisualizadorRelatorio InstalarVisualizadorRelatorio(TVisualizadorRelatorio visualizador);
void VisualizarRelatorio(TRelatorioParaVisualizar& relatorio);

// A DANFE or event report in the same preview window; its PDF export offers
// `arquivoPDF` (the note's key, "-nfe.pdf").
void VisualizarDANFE(const relatorio::TTrabalhoRelatorio& trabalho, const QString& arquivoPDF);
// The PDF name of a note's DANFE: its key followed by "-nfe.pdf".
QString NomePDFDaNota(const TNFe& nota);

}  // namespace vizu
