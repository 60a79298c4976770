// What the invoice-entry and control screens need around a note: the tax
// codes stored in the product tax rows turned into the document's
// enumerations, the status update of a note's row, the month folder of the
// issued XML files, the DANFE of a stored note, and the fixed lists of CFOPs
// and authority status codes.
#pragma once

#include <QDate>
#include <QString>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/fiscal/fscConversao.h"

namespace vizu {

class TDados;
class TVIZuNFe;
class TVIZuDFeDANFeReport;

// A stored tax code outside the known lists.
class EVIZuCodigoFiscal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "cof01" ... "cof99" (the 33 codes of the layout).
TfscCstCofins ConverteCSTCofins(const QString& codigo);
// "pis01" ... "pis99".
TfscCstPis ConverteCSTPis(const QString& codigo);
// Characters 4 and 5 of the stored text ("ipi50" -> ipi50).
TfscCstIpi ConverteCSTIPI(const QString& codigo);
// Characters 4 and 5 ("CST00" -> cst00, "CST61" -> cst61).
TfscCSTIcms ConverteCSTIcms(const QString& codigo);
// Characters 4 to 6 ("CST101" -> csosn101).
TfscCSOSNIcms ConverteCSOSN(const QString& codigo);

// Exact comparisons against fixed lists.
bool EhCFOPDevolucao(const QString& cfop);
bool EhCFOPVendaCombustivel(const QString& cfop);
bool EhCFOPCombustivel(const QString& cfop);
bool EhCFOPVenda(const QString& cfop);
bool EhStatusRejeicao(const QString& status);
bool EhStatusProcessado(const QString& status);

// The month folder of the stored XML files: the production root
// (ConfigNfe.LocalArqXML) when `ambiente` is "1", the test root otherwise,
// then the current issuer's CNPJ, "NFe" and yyyymm, ending in "/".
QString RetornaPastaXml(TDados& dados, const QString& ambiente, const QDate& data);
// The first day of the emission's month that an access key carries (its
// year and month); invalid for a text that is no key.
QDate MesDaChaveNota(const QString& chave);

// The path with each level found without regard to case when the exact
// name does not exist ("-NFe.xml" and "-nfe.xml" name the same file).
QString AcharSemCaixa(const QString& caminho);

// The first day of the month folder (of `ambiente`) that holds the file
// `arquivo`: the months of `preferidos` in order, then every month folder of
// the issuer, newest first. Invalid when no month folder holds it.
QDate MesDoXmlNota(TDados& dados, const QString& ambiente, const QString& arquivo,
                   const std::vector<QDate>& preferidos);

// Updates the status, reason, protocol, user (the logged-in user of
// QUsuarios; `usuario` when there is none) and digest of the note rows of
// the access key, in a transaction of its own unless the caller has one
// open. Throws EVIZuDados when no row has the key (nothing changed then).
// Returns the rows changed.
int AtualizaStatusNota(TDados& dados, int status, const QString& motivo, const QString& protocolo,
                       const QString& usuario, const QString& chave, const QString& digestValue);

// What a stored note's DANFE prints through: the program's NF-e component
// and its layout-file DANFE (linked to the component by the caller).
struct TImpressaoDanfe {
  TVIZuNFe& nfe;
  TVIZuDFeDANFeReport& danfe;
  // Sets the DANFE's report layout file; may be empty.
  std::function<void(const std::string&)> definirLayout;
  // Folder of "logoDanfe.jpg" and "Connection.ini"; empty: the root folder.
  std::string pastaRaiz;
};

// Prints the DANFE of the stored note `arquivo` (a name without folder) of
// the month folder of `ambiente` (trimmed) and `data`, with the issuer's
// preview and copies settings and [DANFE] IMPRIMEFANTASIA of the connection
// settings file. Throws EVIZuNFeException "Nenhuma nota fiscal foi
// selecionada!" when the file holds no note and "Documento Fiscal não é do
// tipo NF-e!" when it is not a model 55 note; the loading error of the
// notes collection for a file that cannot be read.
void ImprimirDanfeArquivo(TImpressaoDanfe& impressao, TDados& dados, const QString& ambiente,
                          const QString& arquivo, const QString& usuario, const QDate& data);

}  // namespace vizu
