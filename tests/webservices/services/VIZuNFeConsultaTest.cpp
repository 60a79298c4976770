// The protocol query end to end against the local authority, on a note the
// authority authorised: the stored note becomes its nfeProc (official
// schema, both signatures verified by xmlsec1) and its file is rewritten; a
// cancellation (101) is recorded with the cancellation's protocol, the
// combined NFeDFe document and the event files; the key's checks and the
// digest comparison.
#include "webservices/services/VIZuNFeConsulta.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "document/fscNFe.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "webservices/AutoridadeNFeTeste.h"
#include "webservices/MensagensTeste.h"

namespace vizu {
namespace {

using teste::LerArquivo;
using teste::MensagemDe;

namespace fs = std::filesystem;

class ConsultaNaAutoridade : public teste::ServicosNaAutoridade {
 protected:
  void SetUp() override {
    ServicosNaAutoridade::SetUp();
    // The test document (its key has the right check digit).
    chave = teste::kChaveTeste;
    const std::string xml = teste::NFeDeTeste(2);
    teste::AssinadorMensagens ssl;
    assinada = RetirarDeclaracaoXml(ssl.Assinar(xml, "NFe", "infNFe"));

    // The authority authorises it (a synchronous batch of one).
    TNFeEnvioWebService& envio = nfe->WebServices().EnvioWebService();
    envio.URLEnvio = sefaz->URL("/ws/autorizacao");
    envio.SoapActionEnvio = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4";
    envio.XMLEnvio = "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1</idLote>"
                     "<indSinc>1</indSinc>" + assinada + "</enviNFe>";
    ASSERT_TRUE(envio.Executar()) << envio.Msg();
    ASSERT_NE(envio.RetWS().find("<cStat>100</cStat>"), std::string::npos) << envio.RetWS();

    fs::create_directories(pasta + "/guardada");
    arquivoNota = pasta + "/guardada/" + chave + "-nfe.xml";
    teste::GravarArquivo(arquivoNota, assinada);
  }

  NotaFiscal& CarregarNota() {
    nfe->NotasFiscais().Clear();
    EXPECT_TRUE(nfe->NotasFiscais().LoadFromFile(arquivoNota));
    return *nfe->NotasFiscais().Items(0);
  }

  std::string chave, assinada, arquivoNota;
};

TEST_F(ConsultaNaAutoridade, NotaAutorizadaViraNfeProcEArquivoRegravado) {
  NotaFiscal& nota = CarregarNota();
  ASSERT_TRUE(nfe->Consultar());
  TNFeConsulta& consulta = nfe->WebServices().Consulta();
  EXPECT_EQ(consulta.cStat(), 100);
  EXPECT_EQ(consulta.NFeChave(), chave);
  EXPECT_EQ(consulta.Protocolo().size(), 15u);
  EXPECT_EQ(consulta.Protocolo(), consulta.protNFe().nProt);
  EXPECT_TRUE(consulta.RetNFeDFe().empty());
  EXPECT_EQ(nota.NFe().procNFe.nProt, consulta.Protocolo());
  EXPECT_EQ(nota.NFe().procNFe.cStat, 100);

  const std::string& proc = nota.XMLOriginal();
  teste::AssinadorMensagens ssl;
  std::string msg;
  EXPECT_TRUE(ssl.Validar(proc, "procNFe_v4.00.xsd", msg)) << msg << "\n" << proc;
  int quantas = 0;
  EXPECT_TRUE(TodasAssinaturasConferem(proc, {"infNFe", "infProt"}, quantas, msg)) << msg;
  EXPECT_EQ(quantas, 2);

  // The file it was loaded from, and the note under its computed name.
  EXPECT_EQ(LerArquivo(arquivoNota), proc);
  EXPECT_EQ(LerArquivo(nota.CalcularNomeArquivoCompleto()), proc);
  EXPECT_TRUE(sefaz->Registros().back().SchemaValido) << sefaz->Registros().back().ErroSchema;
}

TEST_F(ConsultaNaAutoridade, CancelamentoRegistradoComProtocoloEArquivosDosEventos) {
  CarregarNota();
  // A correction letter first (its key from the loaded note), then the
  // cancellation.
  TInfEvento& carta = nfe->CartaCorrecao().CCe().Evento.New()->InfEvento;
  carta.dhEvento = EncodeDateTime(2024, 3, 10, 10, 0, 0, 0);
  carta.detEvento.xCorrecao = "Correcao do endereco de entrega";
  ASSERT_TRUE(nfe->EnviarCartaCorrecao(2));
  const std::string arquivoCarta = nfe->EventoNFe().Evento.Items(0)->RetInfEvento.NomeArquivo;
  ASSERT_TRUE(fs::remove(arquivoCarta));
  ASSERT_TRUE(nfe->Cancelamento("Cancelamento por erro de digitacao", 3));
  const TInfEventoCollectionItem& cancelamento = *nfe->EventoNFe().Evento.Items(0);
  ASSERT_EQ(cancelamento.RetInfEvento.cStat, 135) << cancelamento.RetInfEvento.xMotivo;
  const std::string arquivoEvento = cancelamento.RetInfEvento.NomeArquivo;
  ASSERT_TRUE(fs::remove(arquivoEvento));

  NotaFiscal& nota = CarregarNota();
  ASSERT_TRUE(nfe->Consultar("", true));
  TNFeConsulta& consulta = nfe->WebServices().Consulta();
  EXPECT_EQ(consulta.cStat(), 101);
  EXPECT_EQ(consulta.Protocolo(), cancelamento.RetInfEvento.nProt);
  EXPECT_EQ(consulta.DhRecbto(), cancelamento.RetInfEvento.dhRegEvento);
  ASSERT_EQ(consulta.procEventoNFe().Count(), 2);
  EXPECT_TRUE(fs::exists(arquivoCarta));

  // Without AtualizarXMLCancelado the note keeps its authorisation.
  EXPECT_NE(consulta.protNFe().nProt, consulta.Protocolo());
  EXPECT_EQ(nota.NFe().procNFe.nProt, consulta.protNFe().nProt);
  EXPECT_EQ(nota.NFe().procNFe.cStat, 100);

  // The event file, named after the event's Id, back in its folder; the
  // combined document beside the note.
  const std::string evento = LerArquivo(arquivoEvento);
  teste::AssinadorMensagens ssl;
  std::string msg;
  EXPECT_TRUE(ssl.Validar(evento, "procEventoCancNFe_v1.00.xsd", msg)) << msg << "\n" << evento;
  int quantas = 0;
  EXPECT_TRUE(TodasAssinaturasConferem(evento, {"infEvento"}, quantas, msg)) << msg;
  EXPECT_EQ(quantas, 2);
  const std::string pastaNota = fs::path(nota.CalcularNomeArquivoCompleto()).parent_path().string();
  const std::string nfeDFe = LerArquivo(pastaNota + "/" + chave + "-NFeDFe.xml");
  EXPECT_EQ(nfeDFe, consulta.RetNFeDFe());
  EXPECT_NE(nfeDFe.find("<NFeDFe><procNFe versao=\"4.00\">"), std::string::npos);
  EXPECT_NE(nfeDFe.find(cancelamento.InfEvento.id), std::string::npos);

  // With AtualizarXMLCancelado the note's envelope carries the cancellation.
  nfe->Configuracoes().Geral().AtualizarXMLCancelado = true;
  NotaFiscal& outra = CarregarNota();
  nfe->Consultar();
  EXPECT_EQ(outra.NFe().procNFe.nProt, cancelamento.RetInfEvento.nProt);
  EXPECT_EQ(outra.NFe().procNFe.cStat, 101);
  EXPECT_NE(outra.XMLOriginal().find("<nProt>" + cancelamento.RetInfEvento.nProt + "</nProt>"), std::string::npos);
}

TEST_F(ConsultaNaAutoridade, PorChaveSemNotaSoMudaOServico) {
  CarregarNota();
  const auto antes = ArquivosSalvos();
  ASSERT_TRUE(nfe->Consultar(chave));
  EXPECT_EQ(nfe->NotasFiscais().Count(), 0);
  EXPECT_EQ(nfe->WebServices().Consulta().cStat(), 100);
  auto depois = ArquivosSalvos();
  // Only the request and reply files of the query are new.
  for (const auto& a : antes) depois.erase(std::find(depois.begin(), depois.end(), a));
  std::sort(depois.begin(), depois.end());
  EXPECT_EQ(depois, (std::vector<std::string>{chave + "-ped-sit.xml", chave + "-sit.xml"}));

  // A key the authority does not hold: false, its text as Msg.
  TNFeConsulta& consulta = nfe->WebServices().Consulta();
  consulta.SetNFeChave(teste::Chave(35, "11222333000181", 2));
  EXPECT_FALSE(consulta.Executar());
  EXPECT_EQ(consulta.cStat(), 217);
  EXPECT_EQ(consulta.Msg(), consulta.XMotivo());
}

TEST_F(ConsultaNaAutoridade, ChaveDaConsulta) {
  TNFeConsulta& consulta = nfe->WebServices().Consulta();
  const std::string pontuada = chave.substr(0, 4) + "." + chave.substr(4, 20) + " " + chave.substr(24);
  consulta.SetNFeChave(pontuada);
  EXPECT_EQ(consulta.NFeChave(), chave);
  consulta.SetNFeChave(chave);  // the stored digits again: nothing checked
  EXPECT_EQ(consulta.NFeChave(), chave);
  const std::string errada = chave.substr(0, 43) + "1";
  EXPECT_EQ(MensagemDe([&] { consulta.SetNFeChave(errada); }), "Chave \"" + errada + "\" inválida.");
  EXPECT_EQ(consulta.NFeChave(), chave);
  EXPECT_EQ(MensagemDe([&] { nfe->Consultar(); }), "ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
}

TEST_F(ConsultaNaAutoridade, DigestDoProtocoloComparadoSemCaixa) {
  NotaFiscal& nota = CarregarNota();
  const std::string digest = nota.NFe().signature.DigestValue;
  const std::string xml = nota.XMLOriginal();

  nota.NFe().signature.DigestValue = "AAAA" + digest.substr(4);
  const std::string erro = MensagemDe([&] { nfe->Consultar(); });
  EXPECT_NE(erro.find("DigestValue do documento " + chave + " não confere."), std::string::npos) << erro;
  EXPECT_EQ(nota.XMLOriginal(), xml);
  EXPECT_EQ(nota.NFe().procNFe.cStat, 0);

  std::string outraCaixa = digest;
  for (char& c : outraCaixa) c = std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c);
  nota.NFe().signature.DigestValue = outraCaixa;
  ASSERT_TRUE(nfe->Consultar());
  EXPECT_EQ(nota.NFe().procNFe.cStat, 100);
}

}  // namespace
}  // namespace vizu

namespace vizu {
namespace {

using autoridade::TRoteiro;
using autoridade::TServico;

class RelaysNaAutoridade : public ConsultaNaAutoridade {};

TEST_F(RelaysNaAutoridade, EventoDaNotaCarregada) {
  NotaFiscal& nota = CarregarNota();
  const std::size_t antes = sefaz->TotalRegistros();

  // A key that names no loaded note: nothing is sent.
  TInfEvento& estranho = nfe->EventoNFe().Evento.New()->InfEvento;
  estranho.tpEvento = teCCe;
  estranho.chNFe = teste::Chave(35, "11222333000181", 3);
  estranho.detEvento.xCorrecao = "Correcao do endereco de entrega";
  EXPECT_EQ(MensagemDe([&] { nfe->EnviarEvento(1); }),
            "Não existe NFe com a chave [" + SomenteDigitos(estranho.chNFe) + "] carregada");
  EXPECT_EQ(sefaz->TotalRegistros(), antes);

  // A cancellation without key, author nor protocol: the note gives the
  // first two, one protocol query the third.
  nfe->EventoNFe().Evento.Clear();
  TInfEvento& cancelamento = nfe->EventoNFe().Evento.New()->InfEvento;
  cancelamento.tpEvento = teCancelamento;
  cancelamento.dhEvento = EncodeDateTime(2024, 3, 10, 11, 0, 0, 0);
  cancelamento.detEvento.xJust = "Cancelamento por erro de digitacao";
  ASSERT_TRUE(nfe->EnviarEvento(2));
  EXPECT_EQ(cancelamento.chNFe, chave);
  EXPECT_EQ(cancelamento.CNPJ, nota.NFe().Emit.CNPJCPF);
  EXPECT_EQ(cancelamento.nSeqEvento, 1);
  EXPECT_EQ(cancelamento.detEvento.nProt, nfe->WebServices().Consulta().Protocolo());
  const auto registros = sefaz->Registros();
  ASSERT_EQ(registros.size(), antes + 2);
  EXPECT_EQ(registros[antes].Servico, TServico::ConsultaProtocolo);
  EXPECT_EQ(registros[antes + 1].Servico, TServico::RecepcaoEvento);
  EXPECT_EQ(nfe->EventoNFe().Evento.Items(0)->RetInfEvento.cStat, 135);
}

// A reply as another authority writes it: prefixed elements, single quotes,
// an apostrophe in the protocol's message. The note's nfeProc keeps the text
// as written and stays valid.
TEST_F(RelaysNaAutoridade, RespostaDeOutroServidorMantemApostrofos) {
  NotaFiscal& nota = CarregarNota();
  const std::string digest = nota.NFe().signature.DigestValue;
  TRoteiro roteiro;
  roteiro.Mensagem =
      "<nfe:retConsSitNFe xmlns:nfe='http://www.portalfiscal.inf.br/nfe' versao = '4.00'><nfe:tpAmb>2</nfe:tpAmb>"
      "<nfe:verAplic>SVRS202401</nfe:verAplic><nfe:cStat>100</nfe:cStat><nfe:xMotivo>Autorizado o uso da NF-e"
      "</nfe:xMotivo><nfe:cUF>35</nfe:cUF><nfe:dhRecbto>2024-01-15T10:05:00-03:00</nfe:dhRecbto><nfe:chNFe>" +
      chave + "</nfe:chNFe><nfe:protNFe versao='4.00'><nfe:infProt Id='ID135240000000077'><nfe:tpAmb>2</nfe:tpAmb>"
      "<nfe:verAplic>SVRS202401</nfe:verAplic><nfe:chNFe>" + chave + "</nfe:chNFe><nfe:dhRecbto>2024-01-15T10:05:00"
      "-03:00</nfe:dhRecbto><nfe:nProt>135240000000077</nfe:nProt><nfe:digVal>" + digest + "</nfe:digVal>"
      "<nfe:cStat>100</nfe:cStat><nfe:xMotivo>Autorizado o uso da NF-e</nfe:xMotivo><nfe:cMsg>1</nfe:cMsg>"
      "<nfe:xMsg>Rua D'Avila &amp; Filhos</nfe:xMsg></nfe:infProt></nfe:protNFe></nfe:retConsSitNFe>";
  sefaz->Roteirizar(TServico::ConsultaProtocolo, roteiro);

  ASSERT_TRUE(nfe->Consultar());
  EXPECT_EQ(nota.NFe().procNFe.nProt, "135240000000077");
  EXPECT_EQ(nota.NFe().procNFe.xMsg, "Rua D'Avila & Filhos");
  const std::string& proc = nota.XMLOriginal();
  EXPECT_NE(proc.find("D'Avila &amp; Filhos"), std::string::npos) << proc;
  teste::AssinadorMensagens ssl;
  std::string msg;
  EXPECT_TRUE(ssl.Validar(proc, "procNFe_v4.00.xsd", msg)) << msg << "\n" << proc;
  EXPECT_EQ(LerArquivo(arquivoNota), proc);
}

}  // namespace
}  // namespace vizu
