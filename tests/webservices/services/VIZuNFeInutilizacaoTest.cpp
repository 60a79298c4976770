// Number voiding end to end against the local authority: a granted range
// gives the voiding document (official schema, both signatures verified by
// xmlsec1), a range already voided (563) answers from its saved proof or is
// reported voided with no proof held (and nothing saved), and the
// requests the authority would refuse are refused before anything is sent.
#include "webservices/services/VIZuNFeInutilizacao.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "webservices/AutoridadeNFeTeste.h"
#include "webservices/MensagensTeste.h"

namespace vizu {
namespace {

using teste::LerArquivo;
using teste::MensagemDe;

const std::string kJustificativa = "Numeracao pulada por falha do sistema";
using teste::kCNPJ;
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

// The message of a 563 with no proof held, or what else was raised.
std::string SemComprovante(const std::function<void()>& pedido) {
  try {
    pedido();
  } catch (const EVIZuNFeInutilizadaSemComprovante& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("outra exceção: ") + e.what();
  }
  return "sem exceção";
}

// A range voided before whose proof is not held (563): the numbers are
// voided at the authority, the protocol unknown; reported as neither a
// refusal nor a proof, and nothing is saved as the voiding document.
TEST_F(InutilizacaoNaAutoridade, FaixaJaInutilizadaSemComprovanteNaoGuardaDocumento) {
  ASSERT_TRUE(nfe->Inutilizar("11222333000181", kJustificativa, 24, 1, 10, 12));
  TNFeInutilizacao& inut = nfe->WebServices().Inutilizacao();
  const std::string arquivo = inut.NomeArquivo;
  std::filesystem::remove(arquivo);

  EXPECT_EQ(SemComprovante([&] { nfe->Inutilizar("11222333000181", kJustificativa, 24, 1, 10, 12); }),
            "Números 10 a 12 já inutilizados na autoridade (563 - Rejeição: Já existe pedido de Inutilização com a "
            "mesma faixa de inutilização): o protocolo da inutilização não está guardado aqui.");
  EXPECT_EQ(inut.cStat(), 563);
  EXPECT_TRUE(inut.InutilizadaSemComprovante());
  EXPECT_TRUE(inut.XML_ProcInutNFe().empty());
  EXPECT_TRUE(inut.NomeArquivo.empty());
  EXPECT_FALSE(std::filesystem::exists(arquivo));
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

// A voiding the authority granted whose reply was lost leaves its fate
// unknown, nothing saved (NF-e has no voiding query); the same range sent
// again answers 563: voided at the authority, no proof held, none saved.
TEST_F(InutilizacaoNaAutoridade, HomologadaSemRespostaFicaIndeterminada) {
  struct Caso {
    autoridade::TFalha falha;
    int inicial;
    std::string inicio;
  };
  const Caso casos[] = {
      {autoridade::TFalha::Cortar, 20, "Resposta ilegível à inutilização dos números 20 a 22: a autoridade pode tê-la homologado."},
      {autoridade::TFalha::Descartar, 30,
       "Falha de comunicação na inutilização dos números 30 a 32: a autoridade pode tê-la homologado."},
  };
  TNFeInutilizacao& inut = nfe->WebServices().Inutilizacao();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.inicial);
    autoridade::TRoteiro perdida;
    perdida.Falha = c.falha;
    sefaz->Roteirizar(autoridade::TServico::Inutilizacao, perdida);
    try {
      nfe->Inutilizar(kCNPJ, kJustificativa, 2024, 1, c.inicial, c.inicial + 2);
      ADD_FAILURE() << "sem exceção";
    } catch (const EVIZuNFeSituacaoIndeterminada& e) {
      EXPECT_TRUE(ComecaCom(e.what(), c.inicio)) << e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "outra exceção: " << e.what();
    }
    const std::string arquivo = pasta + "/salvar/" + inut.ID.substr(2) + "-procInutNFe.xml";
    EXPECT_FALSE(std::filesystem::exists(arquivo));

    EXPECT_TRUE(ComecaCom(
        SemComprovante([&] { nfe->Inutilizar(kCNPJ, kJustificativa, 2024, 1, c.inicial, c.inicial + 2); }),
        "Números " + std::to_string(c.inicial) + " a " + std::to_string(c.inicial + 2) +
            " já inutilizados na autoridade (563"));
    EXPECT_EQ(inut.cStat(), 563);
    EXPECT_TRUE(inut.InutilizadaSemComprovante());
    EXPECT_FALSE(std::filesystem::exists(arquivo));
  }
}

// The proof of a granted range is never written over by the refusal of the
// same range asked again (563): it answers, as granted, with its protocol.
TEST_F(InutilizacaoNaAutoridade, ComprovanteSalvoRespondeAFaixaRepetida) {
  ASSERT_TRUE(nfe->Inutilizar(kCNPJ, kJustificativa, 2024, 1, 40, 42));
  TNFeInutilizacao& inut = nfe->WebServices().Inutilizacao();
  const std::string arquivo = inut.NomeArquivo;
  const std::string prova = LerArquivo(arquivo);
  const std::string protocolo = inut.Protocolo;
  ASSERT_EQ(protocolo.size(), 15u);

  ASSERT_TRUE(nfe->Inutilizar(kCNPJ, kJustificativa, 2024, 1, 40, 42));
  EXPECT_NE(sefaz->Registros().back().Resposta.find("<cStat>563</cStat>"), std::string::npos);
  EXPECT_EQ(inut.cStat(), 102);
  EXPECT_EQ(inut.xMotivo(), "Inutilização de número homologado");
  EXPECT_EQ(inut.Protocolo, protocolo);
  EXPECT_EQ(inut.NomeArquivo, arquivo);
  EXPECT_EQ(inut.XML_ProcInutNFe(), prova);
  EXPECT_EQ(LerArquivo(arquivo), prova);
}

}  // namespace
}  // namespace vizu
