// The status service end to end against the local tax authority over HTTPS
// with the issuer's certificate: status 107 with its request and reply
// files, 108, an HTTP 500 with a SOAP Fault, an empty body and a time-out
// (the wait for the send thread runs on an injected clock).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "autoridade/VIZuAutoridadeLocal.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/AutoridadeNFeTeste.h"
#include "webservices/ConfiguracaoTeste.h"
#include "webservices/PKITeste.h"
#include "webservices/TransporteTeste.h"
#include "webservices/services/VIZuNFeWebServices.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;
using autoridade::TFalha;
using autoridade::TRoteiro;
using autoridade::TServico;
using teste::LerArquivo;
using teste::MensagemDe;
using teste::Pki;

const std::string kErroStatusInoperante = "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n";

class StatusNaAutoridade : public teste::ServicosNaAutoridade {
 protected:
  void SetUp() override {
    ServicosNaAutoridade::SetUp();
    nfe->Configuracoes().WebServices().Salvar = true;
  }

  std::set<std::string> Arquivos() {
    std::set<std::string> r;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(pasta + "/salvar", ec)) r.insert(e.path().filename().string());
    return r;
  }
};

TEST_F(StatusNaAutoridade, EmOperacaoSalvaPedidoERetorno) {
  TNFeStatusServico& s = nfe->WebServices().StatusServico();
  ASSERT_TRUE(s.Executar()) << s.Msg();
  EXPECT_EQ(s.cStat(), 107);
  EXPECT_EQ(s.cUF(), 35);
  EXPECT_EQ(s.tpAmb(), taHomologacao);
  EXPECT_FALSE(s.xMotivo().empty());

  const std::string p = "20240310120000";
  EXPECT_EQ(Arquivos(), (std::set<std::string>{p + "-ped-sta.xml", p + "-ped-sta-soap.xml", p + "-sta.xml",
                                               p + "-sta-soap.xml"}));
  EXPECT_NE(LerArquivo(pasta + "/salvar/" + p + "-sta.xml").find("<cStat>107</cStat>"), std::string::npos);

  // What the authority received: the schema-valid request, SOAP 1.2, the
  // action, the issuer's client certificate.
  const auto registros = sefaz->Registros();
  ASSERT_EQ(registros.size(), 1u);
  const auto& r = registros[0];
  EXPECT_EQ(r.Servico, TServico::StatusServico);
  EXPECT_TRUE(r.SchemaValido) << r.ErroSchema;
  EXPECT_EQ(r.VersaoSoap, 12);
  EXPECT_EQ(r.Cabecalho("SOAPAction"),
            "\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF\"");
  EXPECT_NE(r.CertificadoCliente.find("11222333000181"), std::string::npos) << r.CertificadoCliente;
  EXPECT_EQ(r.Corpo, LerArquivo(pasta + "/salvar/" + p + "-ped-sta-soap.xml"));
  EXPECT_EQ(r.Resposta, LerArquivo(pasta + "/salvar/" + p + "-sta-soap.xml"));
}

TEST_F(StatusNaAutoridade, Paralisado) {
  TRoteiro roteiro;
  roteiro.cStat = 108;
  roteiro.xMotivo = "Serviço Paralisado Momentaneamente (curto prazo)";
  sefaz->Roteirizar(TServico::StatusServico, roteiro);
  TNFeStatusServico& s = nfe->WebServices().StatusServico();
  EXPECT_FALSE(s.Executar());
  EXPECT_EQ(s.cStat(), 108);
  EXPECT_EQ(s.Msg(), "Serviço Paralisado Momentaneamente (curto prazo)\r\n");
  EXPECT_EQ(nfe->Status(), stIdle);
}

TEST_F(StatusNaAutoridade, FalhasDoServidor) {
  TNFeStatusServico& s = nfe->WebServices().StatusServico();

  TRoteiro http500;
  http500.Falha = TFalha::Http500;
  sefaz->Roteirizar(TServico::StatusServico, http500);
  std::string erro = MensagemDe([&] { s.Executar(); });
  EXPECT_TRUE(ComecaCom(erro, kErroStatusInoperante)) << erro;
  EXPECT_NE(erro.find("500"), std::string::npos) << erro;
  // The reply (the fault) was not understood: no reply files.
  EXPECT_EQ(Arquivos().count("20240310120000-sta.xml"), 0u);

  TRoteiro vazio;
  vazio.Falha = TFalha::CorpoVazio;
  sefaz->Roteirizar(TServico::StatusServico, vazio);
  EXPECT_EQ(MensagemDe([&] { s.Executar(); }), kErroStatusInoperante + "Erro ao obter resposta do webservice.");
  EXPECT_EQ(nfe->Status(), stIdle);
}

TEST_F(StatusNaAutoridade, TempoEsgotado) {
  TRoteiro atraso;
  atraso.Falha = TFalha::Atraso;
  atraso.AtrasoMs = 600000;
  sefaz->Roteirizar(TServico::StatusServico, atraso);

  // The wait for the send thread runs on a clock that leaps 10 s per look.
  auto agora = std::chrono::steady_clock::now();
  nfe->SSL().Agora = [&agora] { return agora += std::chrono::seconds(10); };
  nfe->SSL().Dormir = [](std::chrono::milliseconds) {};
  nfe->Configuracoes().WebServices().SetTimeOut(18000);
  nfe->Configuracoes().WebServices().SetTimeOutPorThread(true);

  TNFeStatusServico& s = nfe->WebServices().StatusServico();
  EXPECT_EQ(MensagemDe([&] { s.Executar(); }),
            kErroStatusInoperante + "Timeout - Não foi possível obter a resposta do servidor");
  EXPECT_EQ(nfe->Status(), stIdle);
}

}  // namespace
}  // namespace vizu
