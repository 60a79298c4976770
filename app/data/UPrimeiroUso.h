// The first-run command: creates the first user and the first issuer, which
// no screen of the program writes. The program's main hands it its
// arguments; with no settings file yet it writes one for the embedded
// SQLite database, which the data module then creates.
#pragma once

#include <QString>
#include <QStringList>

#include <iosfwd>
#include <optional>
#include <string>

#include "app/data/UDados.h"

namespace vizu {

struct TNovoEmitente {
  QString cnpj, nome, uf, ie, fantasia, municipio, serieCertificado;
  // The IBGE code, which must be in the municipality table; none: 0 is
  // stored (for the issuer's screen to complete).
  std::optional<int> codMunicipio;
  QString regime = "0";  // Campo_1: "0" normal regime, "1" Simples Nacional
};

// A user who may log in (Situacao "0"). The password is the one typed at the
// login: 1 to 6 characters, compared upper-cased; it is stored as a salted
// hash. Throws EVIZuDados, writing nothing, when the name is empty, taken or
// longer than the column, or the password does not fit. Written in one
// transaction (the caller's when one is open); returns the code the row was
// given.
int CriarUsuario(TDados& dados, const QString& nome, const std::string& senha);
// An issuer in homologation ("2") with its next numbers at 1. Throws
// EVIZuDados, registering nothing, for an invalid CNPJ or state, a CNPJ
// already registered, a text longer than its column or a municipality code
// that the municipality table (the IBGE list) does not hold. Written in one
// transaction (the caller's when one is open); returns the code the row was
// given.
int CriarEmitente(TDados& dados, const TNovoEmitente& emitente);

// Writes <root>/Connection.ini for the embedded database when it is missing.
void CriarConfiguracaoPadrao(const std::string& raiz);

// When `argumentos` (without the program name) hold a first-run command, runs
// it and returns true with the exit code in `codigo`:
//   --criar-usuario NOME            (the password is the first line of `entrada`)
//   --criar-emitente CNPJ NOME UF [--ie IE] [--fantasia F] [--municipio CODIGO]
//                                 [--certificado SERIE] [--simples]
//   --criar-demonstracao [--certificado SERIE]   (see UDemonstracao.h)
// What was done goes to `saida`, a refusal to `erros` (with a non-zero
// code; nothing is registered). Returns false, touching nothing, otherwise.
bool ExecutarPrimeiroUso(const QStringList& argumentos, std::istream& entrada, std::ostream& saida,
                         std::ostream& erros, int& codigo, const TOpcoesDados& opcoes = {});

}  // namespace vizu
