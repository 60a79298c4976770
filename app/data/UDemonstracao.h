// The demonstration: what a newcomer needs to issue a note in homologation
// without any data of their own: the user DEMO, the demonstration issuer, a
// few products with their tax parameters, customers, the CFOP of a sale
// inside the state and a small IBPT table of fictitious rates. Everything is
// created only when it is missing, so running it again changes nothing and
// never touches what the user has since written.
#pragma once

#include <QString>
#include <QStringList>

#include <string>

#include "app/data/UDados.h"

namespace vizu {

// The demonstration issuer's CNPJ, user and password.
inline constexpr const char* kCnpjEmitenteDemonstracao = "11222333000181";
inline constexpr const char* kUsuarioDemonstracao = "DEMO";
inline constexpr const char* kSenhaDemonstracao = "DEMO";

// The shipped IBPT table of the demonstration (fictitious rates), inside the
// data files folder, and where the note builder looks for it under a root.
std::string ArquivoIBPTDemonstracao();
std::string DestinoIBPTDemonstracao(const std::string& raiz);

// Creates what is missing, in this order, and returns one line per thing
// created (empty when nothing was missing):
//   - the user DEMO (password DEMO), when no user has that name;
//   - the demonstration issuer (São Paulo, homologation, normal regime,
//     approximate taxes from the IBPT table) with the certificate serial
//     given, when no issuer has its CNPJ; an issuer already there only gets
//     its empty registration fields (IE, address, certificate) filled;
//   - the CFOP 5.102 in CADCFOP, when no row holds it;
//   - the demonstration products and their tax rows, when there is no
//     product at all (products come from outside the program);
//   - the demonstration customers, when there is no customer at all;
//   - <root>/ibpt/TabelaIBPTaxSP.csv, when missing.
// The database part is one transaction. Throws EVIZuDados with the reason.
QStringList CriarDemonstracao(TDados& dados, const QString& serieCertificado);

}  // namespace vizu
