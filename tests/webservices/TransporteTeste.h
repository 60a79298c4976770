// What the HTTPS tests share: a facade set up as the application sends, and
// the in-process local authority's settings from the test PKI.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <stdexcept>
#include <string>

#include "autoridade/VIZuAutoridadeLocal.h"
#include "webservices/PKITeste.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/security/VIZuDFeSSL.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu::teste {

// A port bound on the loopback interface and not listening: every
// connection to it is refused, and no other program can take it meanwhile.
class PortaRecusada {
 public:
  PortaRecusada() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tam = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &tam) != 0) {
      if (fd_ >= 0) ::close(fd_);
      throw std::runtime_error("PortaRecusada: sem porta no loopback");
    }
    porta_ = ntohs(a.sin_port);
  }
  ~PortaRecusada() { ::close(fd_); }
  PortaRecusada(const PortaRecusada&) = delete;
  PortaRecusada& operator=(const PortaRecusada&) = delete;
  std::string URL(const std::string& caminho = "/") const {
    return "https://127.0.0.1:" + std::to_string(porta_) + caminho;
  }
  int Porta() const { return porta_; }

 private:
  int fd_ = -1;
  int porta_ = 0;
};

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
  conf.Geral().SetSSLXmlSignLib(xsLibXml2);
  conf.Certificados().SetArquivoPFX(Pki().cnpj.pfx);
  conf.Certificados().SetSenha(PKITeste::kSenha);
  conf.Arquivos().SetPathSalvar(pastaSalvar);
  conf.Geral().Salvar = true;
  conf.WebServices().Salvar = true;
  nfe.SSL().CAFile = Pki().caPem;
  nfe.Relogio = [] { return EncodeDateTime(2024, 3, 10, 12, 0, 0, 0); };
}

}  // namespace vizu::teste
