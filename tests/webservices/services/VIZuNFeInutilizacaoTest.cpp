// Number voiding end to end against the local authority: a granted range
// gives the voiding document (official schema, both signatures verified by
// xmlsec1), a range already voided (563) still gives it but fails, and the
// requests the authority would refuse are refused before anything is sent.
#include "webservices/services/VIZuNFeInutilizacao.h"

#include <gtest/gtest.h>

#include <string>

#include "webservices/AutoridadeNFeTeste.h"
#include "webservices/MensagensTeste.h"

namespace vizu {
namespace {

using teste::LerArquivo;
using teste::MensagemDe;

const std::string kJustificativa = "Numeracao pulada por falha do sistema";
// State 35, year 24, the test CNPJ, model 55, series 1, numbers 10 to 12.
const std::string kId = "ID35241122233300018155001000000010000000012";

class InutilizacaoNaAutoridade : public teste::ServicosNaAutoridade {};

TEST_F(InutilizacaoNaAutoridade, FaixaConcedidaGeraDocumentoValidoEAssinado) {
  ASSERT_TRUE(nfe->Inutilizar("11.222.333/0001-81", "  " + kJustificativa + "  ", 2024, 1, 10, 12));
  TNFeInutilizacao& inut = nfe->WebServices().Inutilizacao();
  EXPECT_EQ(inut.cStat(), 102);
  EXPECT_EQ(inut.ID, kId);
  EXPECT_EQ(inut.Justificativa(), kJustificativa);
  EXPECT_EQ(inut.Protocolo.size(), 15u);
  EXPECT_EQ(inut.cUF(), 35);
  EXPECT_EQ(inut.TpAmb(), taHomologacao);
  EXPECT_EQ(nfe->Status(), stIdle);

  // Request and reply files carry the Id's digits; the document its own name.
  const std::string digitos = kId.substr(2);
  ASSERT_EQ(inut.NomeArquivo, pasta + "/salvar/" + digitos + "-procInutNFe.xml");
  const auto arquivos = ArquivosSalvos();
  for (const std::string& nome : {digitos + "-ped-inu.xml", digitos + "-inu.xml", digitos + "-procInutNFe.xml"})
    EXPECT_NE(std::find(arquivos.begin(), arquivos.end(), nome), arquivos.end()) << nome;

  const std::string doc = LerArquivo(inut.NomeArquivo);
  EXPECT_EQ(doc, inut.XML_ProcInutNFe());
  teste::AssinadorMensagens ssl;
  std::string msg;
  EXPECT_TRUE(ssl.Validar(doc, "procInutNFe_v4.00.xsd", msg)) << msg << "\n" << doc;
  int quantas = 0;
  EXPECT_TRUE(TodasAssinaturasConferem(doc, {"infInut"}, quantas, msg)) << msg;
  EXPECT_EQ(quantas, 2);

  // What the authority received: schema-valid, signed by the issuer.
  const auto registros = sefaz->Registros();
  ASSERT_EQ(registros.size(), 1u);
  EXPECT_TRUE(registros[0].SchemaValido) << registros[0].ErroSchema;
  ASSERT_EQ(registros[0].Assinaturas.size(), 1u);
  EXPECT_TRUE(registros[0].Assinaturas[0].Valida) << registros[0].Assinaturas[0].Mensagem;
  EXPECT_EQ(registros[0].Cabecalho("SOAPAction"),
            "\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4/nfeInutilizacaoNF\"");
}

TEST_F(InutilizacaoNaAutoridade, FaixaJaInutilizadaGuardaDocumentoMasFalha) {
  ASSERT_TRUE(nfe->Inutilizar("11222333000181", kJustificativa, 24, 1, 10, 12));
  TNFeInutilizacao& inut = nfe->WebServices().Inutilizacao();
  std::filesystem::remove(inut.NomeArquivo);

  const std::string erro = MensagemDe([&] { nfe->Inutilizar("11222333000181", kJustificativa, 24, 1, 10, 12); });
  EXPECT_EQ(erro, "Rejeição: Já existe pedido de Inutilização com a mesma faixa de inutilização");
  EXPECT_EQ(inut.cStat(), 563);
  EXPECT_FALSE(inut.XML_ProcInutNFe().empty());
  EXPECT_TRUE(std::filesystem::exists(inut.NomeArquivo));
}

TEST_F(InutilizacaoNaAutoridade, PedidosRecusadosAntesDoEnvio) {
  struct Caso {
    std::string cnpj, justificativa;
    int modelo, serie, inicial, final;
    std::string erro;  // the message, or a part of it
  };
  const Caso casos[] = {
      {"11.222.333/0001-82", kJustificativa, 55, 1, 10, 12, "CNPJ: 11222333000182, inválido."},
      {"11222333000181", "   ", 55, 1, 10, 12,
       "Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica"},
      {"11222333000181", " Catorze letra ", 55, 1, 10, 12,
       "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 caracteres"},
      {"11222333000181", "Justificativa çã", 57, 1, 10, 12, "Modelo Inválido: 57"},
      {"11222333000181", kJustificativa, 55, 1, 12, 10, "O numero final não pode ser menor que o inicial"},
      {"11222333000181", kJustificativa, 55, 1000, 10, 12, "Série 1000 fora da faixa de 0 a 999"},
      // A CPF passes the container's check; outside Mato Grosso the request
      // carries a CNPJ only.
      {"123.456.789-09", kJustificativa, 55, 1, 10, 12, "ID:DP09/CNPJ(CNPJ(MF)) - Conteúdo inválido"},
  };
  for (const Caso& c : casos) {
    const std::string erro = MensagemDe(
        [&] { nfe->WebServices().Inutiliza(c.cnpj, c.justificativa, 2024, c.modelo, c.serie, c.inicial, c.final); });
    EXPECT_NE(erro.find(c.erro), std::string::npos) << erro;
  }
  EXPECT_EQ(sefaz->TotalRegistros(), 0u);
  EXPECT_EQ(nfe->Status(), stIdle);

  // Fifteen characters, accents counting as one, go.
  nfe->WebServices().Inutiliza("11222333000181", "Justificativa çã", 2024, 55, 2, 1, 1);
  EXPECT_EQ(nfe->WebServices().Inutilizacao().cStat(), 102);
}

}  // namespace
}  // namespace vizu
