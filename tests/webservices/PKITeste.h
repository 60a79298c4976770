// Test PKI and hand-made fiscal documents for the web-service tests.
//
// The PKI is made once per test run with the `openssl` command in a
// temporary folder: a CA, an e-CNPJ (CNPJ in the subject's CN), an e-CPF
// (CPF only in the ICP-Brasil alternative-name entry), an expired
// certificate, a PKCS#12 written with the old RC2/3DES ciphers, an e-CNPJ
// under an intermediate CA, the local tax authority's server and signing
// certificates, a client certificate from a second, untrusted CA; for the
// HTTPS tests also a server certificate from that other CA and one for
// another name.
#pragma once

#include <exception>
#include <string>

#include "foundation/base/VIZuDFeException.h"

namespace vizu::teste {

struct CertificadoTeste {
  std::string pfx;    // PKCS#12 file
  std::string pem;    // certificate
  std::string chave;  // private key (PEM)
  std::string serie;  // upper-case hexadecimal, most significant byte first
};

struct PKITeste {
  std::string pasta;
  std::string caPem;
  CertificadoTeste cnpj;     // "EMPRESA TESTE LTDA:11222333000181"
  CertificadoTeste cpf;      // CPF 12345678909 in 2.16.76.1.3.1
  CertificadoTeste vencido;  // valid 2020-01-01 .. 2021-01-01
  CertificadoTeste legado;   // RC2-40 / 3DES PKCS#12
  CertificadoTeste servidor;    // TLS server for 127.0.0.1 and localhost
  CertificadoTeste autoridade;  // the local tax authority's signing certificate
  std::string outraCaPem;       // a CA nobody here trusts
  CertificadoTeste estranho;    // client certificate issued by that other CA
  CertificadoTeste cadeia;   // under an intermediate CA; its PKCS#12 carries both CAs
  std::string intermediariaPem;
  CertificadoTeste servidorOutraCa;    // 127.0.0.1 under outraCaPem
  CertificadoTeste servidorOutroNome;  // under caPem, for "outro.nome.teste" only
  static constexpr const char* kSenha = "S3nh@ Teste";
};

// The message of the exception the call raises; "<sem exceção>" when it
// raises none.
template <typename F>
std::string MensagemDe(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<sem exceção>";
}

// Made on first use, removed at program exit.
const PKITeste& Pki();

// A new empty folder under the system's temporary folder.
std::string PastaTemporaria();
std::string LerArquivo(const std::string& caminho);
void GravarArquivo(const std::string& caminho, const std::string& dados);
// Runs a shell command; its exit code, and its stdout+stderr in `saida`.
int Executar(const std::string& comando, std::string* saida = nullptr);

// The official NF-e schemas ($VIZU_SCHEMAS_DIR overrides).
std::string PastaSchemas();

// Hand-made documents, unsigned, valid against their schemas once signed.
// The note also keeps the authority's business rules (the local authority
// applies them): a key with its right check digit, a numeric code other
// than the number, a valid state registration, and an emission three hours
// before the clock of the tests' authority (2024-03-10 12:00 in São Paulo).
constexpr const char* kChaveTeste = "35240311222333000181550010000000011100000017";
std::string NFeDeTeste(int itens = 20);
std::string EventoCancelamentoDeTeste();
std::string InutilizacaoDeTeste();

// The message of the library's own exception the call raises; "<sem
// exceção>" when it raises none. Any other exception escapes, so the test
// fails.
template <typename F>
std::string MensagemDeFalhaDFe(F&& f) {
  try {
    f();
  } catch (const EVIZuDFeException& e) {
    return e.what();
  }
  return "<sem exceção>";
}

}  // namespace vizu::teste
