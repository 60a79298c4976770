// What the HTTPS tests share: a facade set up as the application sends, and
// the in-process local authority's settings from the test PKI.
#pragma once

#include <ctime>
#include <string>

#include "autoridade/VIZuAutoridadeLocal.h"
#include "webservices/PKITeste.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/security/VIZuDFeSSL.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu::teste {

// A1 file, TLS 1.2, the test CA.
inline void ConfigurarEnvio(TDFeSSL& ssl, TSSLHttpLib lib = httpWinHttp, const std::string& pfx = Pki().cnpj.pfx) {
  ssl.SetSSLCryptLib(cryOpenSSL);
  ssl.SetSSLHttpLib(lib);
  ssl.SetDadosPFX(LerArquivo(pfx));
  ssl.SetSenha(PKITeste::kSenha);
  ssl.CAFile = Pki().caPem;
  ssl.SSLType = LT_TLSv1_2;
}

// The test PKI's server certificate, client CA and signing certificate; the
// official schemas; the clock at 2024-03-10 15:00:00 UTC.
inline autoridade::TConfiguracao ConfiguracaoAutoridade() {
  autoridade::TConfiguracao c;
  c.CertificadoServidor = Pki().servidor.pem;
  c.ChaveServidor = Pki().servidor.chave;
  c.CAClientes = Pki().caPem;
  c.PFXAssinatura = Pki().autoridade.pfx;
  c.SenhaAssinatura = PKITeste::kSenha;
  c.PastaSchemas = PastaSchemas();
  c.Relogio = [] { return std::time_t{1710082800}; };
  return c;
}

// The component as the application sets it up before an operation, for SP
// in homologation with the test issuer's A1 file, talking to the local
// authority through the given service-address table; request and reply
// files saved below pastaSalvar, the clock at 2024-03-10 12:00:00.
inline void ConfigurarComponente(TVIZuNFe& nfe, const std::string& tabela, const std::string& pastaSalvar) {
  auto& conf = nfe.Configuracoes();
  conf.WebServices().SetParams(DividirTexto(U'\n', tabela));
  conf.WebServices().SetUF("SP");
  conf.WebServices().Ambiente = taHomologacao;
  conf.Geral().SetSSLCryptLib(cryOpenSSL);
  conf.Geral().SetSSLHttpLib(httpOpenSSL);
  conf.Certificados().SetArquivoPFX(Pki().cnpj.pfx);
  conf.Certificados().SetSenha(PKITeste::kSenha);
  conf.Arquivos().SetPathSalvar(pastaSalvar);
  conf.Geral().Salvar = true;
  conf.WebServices().Salvar = true;
  nfe.SSL().CAFile = Pki().caPem;
  nfe.Relogio = [] { return EncodeDateTime(2024, 3, 10, 12, 0, 0, 0); };
}

}  // namespace vizu::teste
