// Events end to end against the local authority: a cancellation and a
// correction letter each give a procEventoNFe file that the official
// schemas accept and whose signatures xmlsec1 verifies; answers in reverse
// order still reach their own events; a batch the authority would refuse
// (mixed authorities or schemas, bad content, too many or no events) is
// refused before anything is sent.
#include "webservices/services/VIZuNFeEventos.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "webservices/AutoridadeNFeTeste.h"
#include "webservices/MensagensTeste.h"
#include "webservices/component/VIZuNFeNotasFiscais.h"
#include "document/NFeTestFixtures.h"

namespace vizu {
namespace {

using autoridade::TRoteiro;
using autoridade::TServico;
using teste::LerArquivo;
using teste::MensagemDe;

using teste::kCNPJ;
const std::string kChave = teste::Chave(35, kCNPJ);

class EventosNaAutoridade : public teste::ServicosNaAutoridade {
 protected:
  TInfEvento& NovoEvento(TEventoNFe& lote, TfscTpEvento tipo, int seq = 1) {
    TInfEvento& e = lote.Evento.New()->InfEvento;
    e.tpEvento = tipo;
    e.chNFe = kChave;
    e.CNPJ = kCNPJ;
    e.nSeqEvento = seq;
    e.dhEvento = EncodeDateTime(2024, 3, 10, 11, 30, seq, 0);
    e.detEvento.nProt = "135240000000001";
    e.detEvento.xJust = "Cancelamento por erro de digitacao";
    e.detEvento.xCorrecao = "Correcao do endereco de entrega numero " + std::to_string(seq);
    return e;
  }

  // The saved document: its schema, both signatures, and the file name from
  // the event's Id.
  void ConferirDocumento(const TInfEventoCollectionItem& item, const std::string& schema) {
    const TRetInfEvento& r = item.RetInfEvento;
    ASSERT_EQ(r.cStat, 135) << r.xMotivo;
    EXPECT_EQ(r.nProt.size(), 15u);
    EXPECT_EQ(r.NomeArquivo, pasta + "/salvar/" + item.InfEvento.id.substr(2) + "-procEventoNFe.xml");
    const std::string doc = LerArquivo(r.NomeArquivo);
    EXPECT_EQ(doc, r.XML);
    teste::AssinadorMensagens ssl;
    std::string msg;
    EXPECT_TRUE(ssl.Validar(doc, schema, msg)) << msg << "\n" << doc;
    int quantas = 0;
    EXPECT_TRUE(TodasAssinaturasConferem(doc, {"infEvento"}, quantas, msg)) << msg;
    EXPECT_EQ(quantas, 2);
  }
};

TEST_F(EventosNaAutoridade, CancelamentoECartaDeCorrecaoGeramDocumentosValidosEAssinados) {
  NovoEvento(nfe->EventoNFe(), teCancelamento);
  ASSERT_TRUE(nfe->EnviarEvento(7));
  TNFeEnvEvento& servico = nfe->WebServices().EnvEvento();
  EXPECT_EQ(servico.cStat(), 128);
  const TInfEventoCollectionItem& cancelamento = *nfe->EventoNFe().Evento.Items(0);
  EXPECT_EQ(cancelamento.InfEvento.id, "ID110111" + kChave + "01");
  ConferirDocumento(cancelamento, "procEventoCancNFe_v1.00.xsd");

  // The correction letter without a condition of use: the request carries
  // the fixed text, the component's letter keeps its empty one.
  TInfEvento& carta = NovoEvento(nfe->CartaCorrecao().CCe(), teCCe, 2);
  ASSERT_TRUE(nfe->EnviarCartaCorrecao(8));
  EXPECT_TRUE(carta.detEvento.xCondUso().empty());
  const TInfEventoCollectionItem& enviada = *nfe->EventoNFe().Evento.Items(0);
  EXPECT_EQ(enviada.InfEvento.id, "ID110110" + kChave + "02");
  EXPECT_NE(enviada.RetInfEvento.XML.find(kCondicaoUsoCCe), std::string::npos);
  ConferirDocumento(enviada, "procCCeNFe_v1.00.xsd");

  // The authority got schema-valid batches with valid signatures; request
  // and reply files are named after the batch.
  const auto registros = sefaz->Registros();
  ASSERT_EQ(registros.size(), 2u);
  for (const auto& r : registros) {
    EXPECT_EQ(r.Caminho, "/ws/evento");
    EXPECT_TRUE(r.SchemaValido) << r.ErroSchema;
    ASSERT_EQ(r.Assinaturas.size(), 1u);
    EXPECT_TRUE(r.Assinaturas[0].Valida) << r.Assinaturas[0].Mensagem;
  }
  const auto arquivos = ArquivosSalvos();
  for (const std::string& nome : {std::string("7-ped-eve.xml"), std::string("7-eve.xml"), std::string("8-eve.xml")})
    EXPECT_NE(std::find(arquivos.begin(), arquivos.end(), nome), arquivos.end()) << nome;
}

TEST_F(EventosNaAutoridade, RespostasEmOrdemInversaChegamACadaEvento) {
  TRoteiro roteiro;
  roteiro.RespostasEmOrdemInversa = true;
  roteiro.cStatItens = {135, 573};  // in request order: the second is refused
  sefaz->Roteirizar(TServico::RecepcaoEvento, roteiro);

  NovoEvento(nfe->EventoNFe(), teCCe, 1);
  NovoEvento(nfe->EventoNFe(), teCCe, 2);
  ASSERT_TRUE(nfe->EnviarEvento(9));

  // The reply lists the refusal first.
  const TRetEventoNFe& retorno = nfe->WebServices().EnvEvento().EventoRetorno();
  ASSERT_EQ(retorno.retEvento.Count(), 2);
  EXPECT_EQ(retorno.retEvento.Items(0)->RetInfEvento.nSeqEvento, 2);

  const TInfEventoCollectionItem& primeiro = *nfe->EventoNFe().Evento.Items(0);
  const TInfEventoCollectionItem& segundo = *nfe->EventoNFe().Evento.Items(1);
  ConferirDocumento(primeiro, "procCCeNFe_v1.00.xsd");
  EXPECT_EQ(primeiro.RetInfEvento.nProt, retorno.retEvento.Items(1)->RetInfEvento.nProt);
  EXPECT_NE(primeiro.RetInfEvento.XML.find("<nSeqEvento>1</nSeqEvento>"), std::string::npos);
  EXPECT_EQ(primeiro.RetInfEvento.XML.find("<nSeqEvento>2</nSeqEvento>"), std::string::npos);

  EXPECT_EQ(segundo.RetInfEvento.cStat, 573);
  EXPECT_EQ(segundo.RetInfEvento.xMotivo, "Rejeição: Duplicidade de Evento");
  EXPECT_TRUE(segundo.RetInfEvento.XML.empty());
  EXPECT_TRUE(segundo.RetInfEvento.NomeArquivo.empty());
}

// A reply whose every element carries a namespace prefix still reaches
// its event, and the document joins the answer as written.
TEST_F(EventosNaAutoridade, RespostaComPrefixos) {
  TRoteiro roteiro;
  roteiro.Falha = autoridade::TFalha::Prefixos;
  sefaz->Roteirizar(TServico::RecepcaoEvento, roteiro);
  NovoEvento(nfe->EventoNFe(), teCancelamento);
  ASSERT_TRUE(nfe->EnviarEvento(5));
  const TRetInfEvento& r = nfe->EventoNFe().Evento.Items(0)->RetInfEvento;
  ASSERT_EQ(r.cStat, 135) << r.xMotivo;
  EXPECT_EQ(r.nProt.size(), 15u);
  teste::AssinadorMensagens ssl;
  std::string msg;
  EXPECT_TRUE(ssl.Validar(LerArquivo(r.NomeArquivo), "procEventoCancNFe_v1.00.xsd", msg)) << msg;
  EXPECT_NE(r.XML.find(":retEvento"), std::string::npos) << r.XML;
}

// A recipient's manifestation goes to the national environment, whatever
// the key's state.
TEST_F(EventosNaAutoridade, ManifestacaoVaiAoAmbienteNacional) {
  TInfEvento& ciencia = NovoEvento(nfe->EventoNFe(), teManifDestCiencia);
  ciencia.SetcOrgao(91);
  ASSERT_TRUE(nfe->EnviarEvento(6));
  EXPECT_EQ(nfe->EventoNFe().Evento.Items(0)->RetInfEvento.cStat, 135);
  const auto registros = sefaz->Registros();
  ASSERT_EQ(registros.size(), 1u);
  EXPECT_EQ(registros[0].Caminho, "/ws/eventoAN");
  EXPECT_NE(registros[0].Mensagem.find("<cOrgao>91</cOrgao>"), std::string::npos);
}

TEST_F(EventosNaAutoridade, SemSalvarDocumentoSoEmMemoria) {
  nfe->Configuracoes().Arquivos().Salvar = false;
  NovoEvento(nfe->EventoNFe(), teCancelamento);
  ASSERT_TRUE(nfe->EnviarEvento(4));
  const TRetInfEvento& r = nfe->EventoNFe().Evento.Items(0)->RetInfEvento;
  EXPECT_EQ(r.cStat, 135);
  EXPECT_TRUE(r.NomeArquivo.empty());
  teste::AssinadorMensagens ssl;
  std::string msg;
  EXPECT_TRUE(ssl.Validar(r.XML, "procEventoCancNFe_v1.00.xsd", msg)) << msg;
  for (const std::string& a : ArquivosSalvos()) EXPECT_EQ(a.find("procEventoNFe"), std::string::npos) << a;
}

TEST_F(EventosNaAutoridade, LotesRecusadosAntesDoEnvio) {
  struct Caso {
    const char* nome;
    std::function<void(TEventoNFe&)> montar;
    std::string erro;  // the message, or its start
  };
  const Caso casos[] = {
      {"vazio", [](TEventoNFe&) {}, "ERRO: Nenhum Evento adicionado ao Lote"},
      {"vinte e um",
       [&](TEventoNFe& l) {
         for (int i = 1; i <= 21; ++i) NovoEvento(l, teCCe, i);
       },
       "ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21"},
      {"autorizadores",
       [&](TEventoNFe& l) {
         NovoEvento(l, teCancelamento);
         NovoEvento(l, teManifDestConfirmacao);
       },
       "Lote de eventos não enviado: os eventos vão a autorizadores diferentes (SP e AN)"},
      {"estados",
       [&](TEventoNFe& l) {
         NovoEvento(l, teCCe);
         NovoEvento(l, teCCe).chNFe = teste::Chave(41, kCNPJ);
       },
       "Lote de eventos não enviado: os eventos vão a autorizadores diferentes (SP e PR)"},
      {"schemas",
       [&](TEventoNFe& l) {
         NovoEvento(l, teCancelamento);
         NovoEvento(l, teCCe);
       },
       "Lote de eventos não enviado: tipos de evento de schemas diferentes (110111 e 110110)"},
      {"conteúdo", [&](TEventoNFe& l) { NovoEvento(l, teCancelamento).detEvento.nProt = "123"; },
       "Falha na validação dos dados do Evento: "},
      {"sem schema", [&](TEventoNFe& l) { NovoEvento(l, teRegistroCTe); },
       "Falha na validação da Mensagem do Evento: Schema do Evento não foi definido"},
  };
  for (const Caso& c : casos) {
    nfe->EventoNFe().Evento.Clear();
    c.montar(nfe->EventoNFe());
    const std::string erro = MensagemDe([&] { nfe->EnviarEvento(1); });
    EXPECT_EQ(erro.substr(0, c.erro.size()), c.erro) << c.nome << ": " << erro;
  }
  EXPECT_EQ(sefaz->TotalRegistros(), 0u);
  EXPECT_EQ(nfe->Status(), stIdle);
}

// An event the authority registered whose reply was lost (cut in half, or
// the connection dropped once the request was taken) leaves its fate
// unknown, nothing saved. Sent again, the authority's 573 is settled from
// the protocol query: the registered event is the proof, saved as a new
// registration would be, and the caller sees it registered. A proof saved
// before is never written over; a correction letter of the same sequence
// with another text stays refused.
TEST_F(EventosNaAutoridade, EventoRegistradoSemRespostaEReenviado) {
  teste::TFusoDaTabela fuso;
  NotaFiscal& nota = *nfe->NotasFiscais().Add();
  teste::PreencherNFeMinima(nota.NFe());
  nota.NFe().Ide.dEmi = EncodeDateTime(2024, 3, 10, 12, 0, 0, 0);
  nota.NFe().Ide.tpAmb = taHomologacao;
  nota.NFe().Ide.nNF = 77;
  nota.NFe().Ide.cNF = 10000077;
  ASSERT_TRUE(nfe->Enviar("1", false, true, false));
  const std::string chave = nota.NumID();
  nfe->NotasFiscais().Clear();

  struct Caso {
    std::string nome;
    TfscTpEvento tipo;
    autoridade::TFalha falha;
    std::string inicio;
    std::string schema;
  };
  const Caso casos[] = {
      {"carta de correção, resposta cortada", teCCe, autoridade::TFalha::Cortar,
       "Resposta ilegível ao envio do lote de eventos 11: a autoridade pode tê-los registrado.", "procCCeNFe_v1.00.xsd"},
      {"cancelamento, conexão caída", teCancelamento, autoridade::TFalha::Descartar,
       "Falha de comunicação no envio do lote de eventos 11: a autoridade pode tê-los registrado.",
       "procEventoCancNFe_v1.00.xsd"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    auto enviar = [&](const std::string& correcao = "") {
      nfe->EventoNFe().Evento.Clear();
      TInfEvento& e = NovoEvento(nfe->EventoNFe(), c.tipo);
      e.chNFe = chave;
      if (!correcao.empty()) e.detEvento.xCorrecao = correcao;
      return nfe->EnviarEvento(11);
    };
    TRoteiro perdida;
    perdida.Falha = c.falha;
    sefaz->Roteirizar(TServico::RecepcaoEvento, perdida);
    try {
      enviar();
      ADD_FAILURE() << "sem exceção";
    } catch (const EVIZuNFeSituacaoIndeterminada& e) {
      EXPECT_TRUE(ComecaCom(e.what(), c.inicio)) << e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "outra exceção: " << e.what();
    }
    const TInfEventoCollectionItem& item = *nfe->EventoNFe().Evento.Items(0);
    const std::string arquivo = pasta + "/salvar/" + item.InfEvento.id.substr(2) + "-procEventoNFe.xml";
    EXPECT_FALSE(std::filesystem::exists(arquivo));

    // Sent again: the authority's registration, fetched by the protocol query.
    const std::size_t antes = sefaz->Registros().size();
    ASSERT_TRUE(enviar());
    const auto registros = sefaz->Registros();
    ASSERT_EQ(registros.size() - antes, 2u);
    EXPECT_EQ(registros[antes].Servico, TServico::RecepcaoEvento);
    EXPECT_NE(registros[antes].Resposta.find("<cStat>573</cStat>"), std::string::npos);
    EXPECT_EQ(registros[antes + 1].Servico, TServico::ConsultaProtocolo);
    const TInfEventoCollectionItem& reenviado = *nfe->EventoNFe().Evento.Items(0);
    ConferirDocumento(reenviado, c.schema);
    EXPECT_EQ(reenviado.RetInfEvento.NomeArquivo, arquivo);
    const TRetInfEvento& resposta = nfe->WebServices().EnvEvento().EventoRetorno().retEvento.Items(0)->RetInfEvento;
    EXPECT_EQ(resposta.cStat, 135);
    EXPECT_EQ(resposta.nProt, reenviado.RetInfEvento.nProt);
    const std::string prova = LerArquivo(arquivo);

    // Once more: the proof saved stays as it was.
    ASSERT_TRUE(enviar());
    EXPECT_EQ(nfe->EventoNFe().Evento.Items(0)->RetInfEvento.cStat, 135);
    EXPECT_EQ(nfe->EventoNFe().Evento.Items(0)->RetInfEvento.XML, prova);
    EXPECT_EQ(LerArquivo(arquivo), prova);

    if (c.tipo == teCCe) {
      ASSERT_TRUE(enviar("Outra correcao, no numero da casa"));
      const TRetInfEvento& outra = nfe->EventoNFe().Evento.Items(0)->RetInfEvento;
      EXPECT_EQ(outra.cStat, 573);
      EXPECT_TRUE(outra.XML.empty());
      EXPECT_EQ(LerArquivo(arquivo), prova);
    }
  }
}

// A 573 whose event the protocol query cannot fetch, because the query
// fails (an error page, a reply cut short, or no connection at all), leaves
// the event's fate unknown rather than refused or registered: never a
// success, and no proof saved.
TEST_F(EventosNaAutoridade, DuplicidadeSemConsultaFicaIndeterminada) {
  teste::PortaRecusada recusada;
  const std::string tabelaRecusada = "[NFe_SP_H]\nRecepcaoEvento_1.00=" + sefaz->URL("/ws/evento") +
                                     "\nNfeConsultaProtocolo_4.00=" + recusada.URL("/ws/consulta") + "\n";
  const struct {
    const char* nome;
    autoridade::TFalha falha;  // of the query; Nenhuma: the query's port refuses
  } casos[] = {{"erro 500", autoridade::TFalha::Http500},
               {"resposta cortada", autoridade::TFalha::Cortar},
               {"conexão recusada", autoridade::TFalha::Nenhuma}};
  int lote = 12;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    sefaz->LimparRoteiros();
    TRoteiro duplicado;
    duplicado.cStatItens = {573};
    sefaz->Roteirizar(TServico::RecepcaoEvento, duplicado);
    if (c.falha != autoridade::TFalha::Nenhuma) {
      TRoteiro fora;
      fora.Falha = c.falha;
      sefaz->Roteirizar(TServico::ConsultaProtocolo, fora);
    } else {
      nfe->Configuracoes().WebServices().SetParams(DividirTexto(U'\n', tabelaRecusada));
      nfe->CarregarIniServicos(false);
    }
    nfe->EventoNFe().Evento.Clear();
    NovoEvento(nfe->EventoNFe(), teCancelamento);
    try {
      nfe->EnviarEvento(lote++);
      ADD_FAILURE() << "sem exceção";
    } catch (const EVIZuNFeSituacaoIndeterminada& e) {
      EXPECT_TRUE(ComecaCom(e.what(), "Evento 110111" + kChave + "01 já registrado segundo a autoridade (573)"))
          << e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "outra exceção: " << e.what();
    }
    EXPECT_TRUE(nfe->EventoNFe().Evento.Items(0)->RetInfEvento.XML.empty());
    EXPECT_FALSE(std::filesystem::exists(pasta + "/salvar/110111" + kChave + "01-procEventoNFe.xml"));
  }
}

// Nothing of the request left (the connection refused): a plain failure,
// for events and for voiding alike; the authority certainly took nothing.
TEST_F(EventosNaAutoridade, ConexaoRecusadaEFalhaSimples) {
  teste::PortaRecusada recusada;
  nfe->Configuracoes().WebServices().SetParams(
      DividirTexto(U'\n', "[NFe_SP_H]\nRecepcaoEvento_1.00=" + recusada.URL("/ws/evento") +
                              "\nNfeInutilizacao_4.00=" + recusada.URL("/ws/inutilizacao") + "\n"));
  const std::function<void()> pedidos[] = {
      [&] {
        NovoEvento(nfe->EventoNFe(), teCancelamento);
        nfe->EnviarEvento(13);
      },
      [&] { nfe->Inutilizar(kCNPJ, "Numeracao pulada por falha do sistema", 2024, 1, 50, 52); },
  };
  for (const auto& pedido : pedidos) {
    bool simples = false;
    try {
      pedido();
    } catch (const EVIZuNFeSituacaoIndeterminada& e) {
      ADD_FAILURE() << e.what();
    } catch (const EVIZuDFeException&) {
      simples = true;
    }
    EXPECT_TRUE(simples);
  }
  EXPECT_EQ(sefaz->TotalRegistros(), 0u);
}

}  // namespace
}  // namespace vizu
