// What the local authority's tests share: a libcurl client with the test
// PKI's certificates, the NF-e request messages signed by the test issuer,
// the SOAP envelope a client writes, and a fixture with an authority running
// on its own thread.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "autoridade/VIZuAutoridadeLocal.h"

namespace vizu::teste {

struct OpcoesEnvio {
  bool comCertificado = true;
  std::string certificado;  // empty: the test e-CNPJ
  std::string chave;
  std::string caServidor;  // empty: the test CA
  bool soap11 = false;
  bool fragmentado = false;
  bool esperarContinue = false;
  long tempoLimiteMs = 20000;
  std::string metodo = "POST";
};

struct RespostaEnvio {
  int erroCurl = 0;  // CURLcode
  std::string mensagemCurl;
  long status = 0;
  std::string contentType;
  std::string corpo;
};

RespostaEnvio Enviar(const std::string& url, const std::string& corpo, const OpcoesEnvio& opcoes = {});

// The envelope a client sends: SOAP 1.2 (or 1.1) with the message in the
// body element of the service's namespace.
std::string Envelope(const std::string& mensagem, const std::string& operacao, bool soap11 = false,
                     const std::string& elementoCorpo = "nfeDadosMsg");

// Inner text of the first element of that local name (any prefix).
std::string Tag(const std::string& xml, const std::string& nome);
std::vector<std::string> Tags(const std::string& xml, const std::string& nome);
// The whole first element of that local name, tags included (no prefix).
std::string Elemento(const std::string& xml, const std::string& nome);

// Official schema verdict (xmllint) of a message.
bool ValidoNoSchema(const std::string& xml, const std::string& schema, std::string* saida = nullptr);
// xmlsec1 verdict of the first signature, trusting only the test CA.
bool AssinaturaConfere(const std::string& xml, const std::string& elementoId, std::string* saida = nullptr);

// Messages of the test issuer (signed where the real ones are).
// The test note (two items) numbered n, issued at `emissao` (São Paulo
// time; the default is three hours before the fixture's clock) with the
// numeric code given; its key agrees with its fields, as the authority's
// business rules want. `trocas` are text replacements made before signing
// (to break a rule); pfx signs with another certificate.
struct NotaTeste {
  int numero = 1;
  int codigo = 10000001;
  double emissao = 0;  // TDateTime; 0: 2024-03-10 09:00
  int serie = 1;
  std::vector<std::pair<std::string, std::string>> trocas;
  std::string pfx;
};
std::string ChaveNota(int n, int codigo = 10000001, double emissao = 0, int serie = 1);  // the note's 44-digit key
std::string NotaAssinada(const NotaTeste& nota);
std::string NotaAssinada(int n, const std::string& pfx = "");
std::string DigestDe(const std::string& assinado);
std::string EnviNFe(const std::vector<std::string>& notas, bool sincrono = false);
std::string ConsStatServ();
std::string ConsReciNFe(const std::string& nRec);
std::string ConsSitNFe(const std::string& chave);
std::string EnvEvento(const std::vector<std::string>& eventosAssinados);
std::string EventoAssinado(const std::string& chave, int sequencia = 1);
// The voiding of numbers `inicial` to `final_` of the series (by default
// series 1, 1 to 10).
std::string InutNFeAssinada(int inicial = 1, int final_ = 10, int serie = 1);
std::string ConsCad();
std::string DistDFeInt(const std::string& cnpj, const std::string& ultNSU = "000000000000000");
std::string AdmCscNFCe(int indOp, int idCsc = 0);

// gzip stream of the bytes (for the zipped batch).
std::string CompactarGzipTeste(const std::string& dados);

// A table with every service at "/ws/<service>".
std::string TabelaTeste(const std::string& base = "https://127.0.0.1:1");

// The authority's clock in the fixture: 2024-03-10 15:00:00 UTC.
constexpr long long kAgoraTeste = 1710082800;

class AutoridadeTeste : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  autoridade::TConfiguracao Configuracao();
  std::string URL(autoridade::TServico s) const;
  RespostaEnvio Postar(autoridade::TServico s, const std::string& mensagem, const OpcoesEnvio& opcoes = {});

  std::string pasta;
  std::unique_ptr<autoridade::TAutoridadeLocal> autoridade;
};

}  // namespace vizu::teste
