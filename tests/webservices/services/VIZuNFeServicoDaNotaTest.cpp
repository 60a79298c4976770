// Which service every request reaches: the local authority serves the
// state's services (São Paulo) and both contingencies' (SVC-AN, SVC-RS) at
// paths of their own, so each request tells where it went. A request about
// a note goes to the service of that note's own emission form, whatever form
// the component is set to now (the one chosen for the next note); a request
// about no note (status) goes to the configured form's.
#include "webservices/services/VIZuNFeWebServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "autoridade/VIZuAutoridadeLocal.h"
#include "document/NFeTestFixtures.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/ConfiguracaoTeste.h"
#include "webservices/MensagensTeste.h"
#include "webservices/TransporteTeste.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/component/VIZuNFeNotasFiscais.h"
#include "webservices/services/VIZuNFeAutorizacao.h"
#include "webservices/services/VIZuNFeConsulta.h"

namespace vizu {
namespace {

using teste::MensagemDe;

TEST(FormaEmissaoDaChave, DigitoDaChaveEAutorizador) {
  // A key of São Paulo whose 35th digit is `d`.
  auto chave = [](char d) {
    std::string c = teste::Chave(35, teste::kCNPJ);
    c[34] = d;
    return c;
  };
  const struct {
    std::string chave;
    TfscTipoEmissao forma;
    int cUF;
    std::string autorizador;
  } casos[] = {
      {chave('1'), teNormal, 35, "SP"},
      {chave('6'), teSVCAN, 35, "SVC-AN"},
      {chave('7'), teSVCRS, 29, "SVC-RS"},
      // Forms issued without the authority are sent to the state's own.
      {chave('4'), teDPEC, 35, "SP"},
      {chave('9'), teOffLine, 33, "RJ"},
      {"NFe" + chave('6'), teSVCAN, 35, "SVC-AN"},
      {"", teNormal, 35, "SP"},
      {"3524031", teNormal, 35, "SP"},
      {chave('0'), teNormal, 35, "SP"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.chave);
    EXPECT_EQ(FormaEmissaoDaChave(c.chave), c.forma);
    EXPECT_EQ(AutorizadorDaForma(FormaEmissaoDaChave(c.chave), c.cUF), c.autorizador);
  }
}

class ServicoDaNota : public teste::TesteComRaiz {
 protected:
  void SetUp() override {
    TesteComRaiz::SetUp();
    sefaz = std::make_unique<autoridade::TAutoridadeLocal>(teste::ConfiguracaoAutoridade());
    sefaz->Iniciar();
    std::string tabela;
    for (const std::string secao : {"SP", "SVC-AN", "SVC-RS"}) {
      tabela += "[NFe_" + secao + "_H]\n";
      for (const auto& [servico, caminho] :
           {std::pair{"NfeStatusServico_4.00", "status"}, {"NfeAutorizacao_4.00", "autorizacao"},
            {"NFeRetAutorizacao_4.00", "retautorizacao"}, {"NfeConsultaProtocolo_4.00", "consulta"},
            {"NfeInutilizacao_4.00", "inutilizacao"}, {"RecepcaoEvento_1.00", "evento"}}) {
        tabela += std::string(servico) + "=" + sefaz->URL("/" + secao + "/" + caminho) + "\n";
      }
    }
    tabela += "[NFe_AN_H]\nRecepcaoEvento_1.00=" + sefaz->URL("/AN/evento") + "\n";
    sefaz->CarregarTabela(tabela);
    nfe = std::make_unique<TVIZuNFe>();
    teste::ConfigurarComponente(*nfe, tabela, pasta + "/salvar");
    nfe->Configuracoes().Arquivos().SetPathSchemas(teste::PastaSchemas());
    nfe->Configuracoes().WebServices().AguardarConsultaRet = 5000;
    nfe->Dormir = [](std::chrono::milliseconds) {};
  }
  void TearDown() override {
    nfe.reset();
    sefaz.reset();
    TesteComRaiz::TearDown();
  }

  // A note numbered `numero`, of the emission form `forma`, issued at the
  // clock's time; a contingency one entered it an hour before.
  NotaFiscal& NovaNota(int numero, TfscTipoEmissao forma) {
    NotaFiscal& nota = *nfe->NotasFiscais().Add();
    teste::PreencherNFeMinima(nota.NFe());
    TIde& ide = nota.NFe().Ide;
    ide.dEmi = EncodeDateTime(2024, 3, 10, 12, 0, 0, 0);
    ide.tpAmb = taHomologacao;
    ide.nNF = numero;
    ide.cNF = 10000000 + numero;
    ide.tpEmis = forma;
    if (forma != teNormal) {
      ide.dhCont = EncodeDateTime(2024, 3, 10, 11, 0, 0, 0);
      ide.xJust = "Falha de comunicacao com a SEFAZ";
    }
    return nota;
  }

  // The note sent alone, as a sale screen sends it, after the screen set
  // the component to the note's form; its key and its saved file.
  struct TEnviada {
    std::string chave;
    std::string arquivo;
    std::string recibo;
  };
  TEnviada EnviarNota(int numero, TfscTipoEmissao forma) {
    nfe->Configuracoes().Geral().SetFormaEmissao(forma);
    nfe->NotasFiscais().Clear();
    NotaFiscal& nota = NovaNota(numero, forma);
    EXPECT_TRUE(nfe->Enviar(std::to_string(numero), false, false, false));
    EXPECT_EQ(nota.cStat(), 100) << nota.Msg();
    return {nota.NumID(), nota.CalcularNomeArquivoCompleto("", ""), nfe->WebServices().Enviar().Recibo()};
  }

  // Where each request since the last call went: the address set and the
  // service, "SVC-AN/consulta".
  std::vector<std::string> Destinos() {
    std::vector<std::string> r;
    const std::vector<autoridade::TRegistro> registros = sefaz->Registros();
    for (std::size_t i = vistos; i < registros.size(); ++i) r.push_back(registros[i].Caminho.substr(1));
    vistos = registros.size();
    return r;
  }

  using Lista = std::vector<std::string>;
  std::unique_ptr<autoridade::TAutoridadeLocal> sefaz;
  std::unique_ptr<TVIZuNFe> nfe;
  std::size_t vistos = 0;
  teste::TFusoDaTabela fuso;
};

// A normal note, then one in contingency: the normal note's query, its
// cancellation and the send of another normal note go to the state while
// the component is still set to the contingency; once it is set back to
// normal (the next note normal), the contingency note's query, its
// receipt, its resend and its cancellation still go to the SVC-AN. The
// status follows the form set for the next note.
TEST_F(ServicoDaNota, CadaPedidoVaiAoServicoDaFormaDaSuaNota) {
  const TEnviada normal = EnviarNota(1, teNormal);
  EXPECT_EQ(Destinos(), (Lista{"SP/autorizacao", "SP/retautorizacao"}));
  const TEnviada contingencia = EnviarNota(2, teSVCAN);
  EXPECT_EQ(Destinos(), (Lista{"SVC-AN/autorizacao", "SVC-AN/retautorizacao"}));
  ASSERT_EQ(FormaEmissaoDaChave(contingencia.chave), teSVCAN);
  ASSERT_EQ(nfe->Configuracoes().Geral().FormaEmissao(), teSVCAN);

  // Still set to the contingency, as the note built last left it.
  nfe->Consultar(normal.chave);
  EXPECT_EQ(nfe->WebServices().Consulta().cStat(), 100);
  EXPECT_EQ(Destinos(), (Lista{"SP/consulta"}));
  // Another normal note (its first send failed before it left, say) goes
  // to the state.
  nfe->NotasFiscais().Clear();
  NotaFiscal& outra = NovaNota(3, teNormal);
  ASSERT_TRUE(nfe->Enviar("3", false, false, false));
  EXPECT_EQ(outra.cStat(), 100);
  EXPECT_EQ(Destinos(), (Lista{"SP/autorizacao", "SP/retautorizacao"}));
  nfe->NotasFiscais().Clear();
  nfe->NotasFiscais().LoadFromFile(normal.arquivo);
  ASSERT_TRUE(nfe->Cancelamento("Cancelamento por erro de digitacao", 4));
  EXPECT_EQ(nfe->WebServices().EnvEvento().EventoRetorno().retEvento.Items(0)->RetInfEvento.cStat, 135);
  EXPECT_EQ(Destinos(), (Lista{"SP/consulta", "SP/evento"}));
  nfe->WebServices().StatusServico().Executar();
  EXPECT_EQ(Destinos(), (Lista{"SVC-AN/status"}));

  // The next note chosen normal.
  nfe->Configuracoes().Geral().SetFormaEmissao(teNormal);
  nfe->NotasFiscais().Clear();
  nfe->Consultar(contingencia.chave);
  EXPECT_EQ(nfe->WebServices().Consulta().cStat(), 100);
  EXPECT_EQ(Destinos(), (Lista{"SVC-AN/consulta"}));
  // The batch's receipt asked with no note loaded: the batch's form given.
  TNFeRecibo& recibo = nfe->WebServices().Recibo();
  recibo.Clear();
  recibo.SetRecibo(contingencia.recibo, FormaEmissaoDaChave(contingencia.chave));
  recibo.Executar();
  EXPECT_EQ(recibo.NFeRetorno().cStat, 104);
  EXPECT_EQ(Destinos(), (Lista{"SVC-AN/retautorizacao"}));
  // ... and with the batch's note loaded, by the note's own form.
  nfe->NotasFiscais().LoadFromFile(contingencia.arquivo);
  recibo.SetRecibo(contingencia.recibo);
  recibo.Executar();
  EXPECT_EQ(Destinos(), (Lista{"SVC-AN/retautorizacao"}));
  // Sent again: to the service that holds it (which answers that it does).
  try {
    nfe->Enviar("5", false, false, false);
  } catch (const std::exception&) {
  }
  EXPECT_EQ(Destinos(), (Lista{"SVC-AN/autorizacao", "SVC-AN/retautorizacao"}));
  EXPECT_EQ(nfe->WebServices().Retorno().FormaEmissao(), teSVCAN);
  nfe->NotasFiscais().Clear();
  nfe->NotasFiscais().LoadFromFile(contingencia.arquivo);
  ASSERT_TRUE(nfe->Cancelamento("Cancelamento por erro de digitacao", 6));
  EXPECT_EQ(Destinos(), (Lista{"SVC-AN/consulta", "SVC-AN/evento"}));
  nfe->WebServices().StatusServico().Executar();
  EXPECT_EQ(Destinos(), (Lista{"SP/status"}));
}

// A batch is one request to one service: notes of two forms are refused
// before anything is sent.
TEST_F(ServicoDaNota, LoteDeFormasDiferentesRecusado) {
  NovaNota(1, teNormal);
  NovaNota(2, teSVCRS);
  EXPECT_EQ(MensagemDe([&] { nfe->Enviar("7", false, false, false); }),
            "Lote não enviado: as notas vão a autorizadores diferentes (SP e SVC-RS)");
  EXPECT_TRUE(Destinos().empty());
  // Two notes of the same contingency go together to it.
  nfe->NotasFiscais().Clear();
  NovaNota(3, teSVCRS);
  NovaNota(4, teSVCRS);
  ASSERT_TRUE(nfe->Enviar("8", false, false, false));
  EXPECT_EQ(Destinos(), (Lista{"SVC-RS/autorizacao", "SVC-RS/retautorizacao"}));
}

}  // namespace
}  // namespace vizu
