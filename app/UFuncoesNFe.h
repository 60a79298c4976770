// What the invoice-entry and control screens need around a note: the tax
// codes stored in the product tax rows turned into the document's
// enumerations, the status update of a note's row, the month folder of the
// issued XML files, the DANFE of a stored note, and the fixed lists of CFOPs
// and authority status codes.
#pragma once

#include <QDate>
#include <QString>

#include <stdexcept>

#include "foundation/fscConversao.h"

namespace vizu {

class TDados;
class TVIZuNFe;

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

// Updates the status, reason, protocol, user (the logged-in user of
// QUsuarios; `usuario` when there is none) and digest of the note rows of
// the access key, in a transaction of its own unless the caller has one
// open. Throws EVIZuDados when no row has the key (nothing changed then).
// Returns the rows changed.
int AtualizaStatusNota(TDados& dados, int status, const QString& motivo, const QString& protocolo,
                       const QString& usuario, const QString& chave, const QString& digestValue);

}  // namespace vizu
