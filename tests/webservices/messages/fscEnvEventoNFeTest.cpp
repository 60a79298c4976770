// The envEvento writer against the official schemas and xmlsec1, its Id,
// author, time-zone and detail rules as tables, and the batch read from an
// event document and from INI text.
#include "webservices/messages/fscEnvEventoNFe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/fiscal/fscTimeZone.h"
#include "webservices/MensagensTeste.h"
#include "webservices/PKITeste.h"

namespace vizu {
namespace {

using teste::Valor;
using teste::Chave;

using teste::kCNPJ;
// Used as the issuer of keys with series 920, as an author and as an authorized document; the
// writer accepts it with no alert, unlike the CPF in AlertasDeConteudo.
const std::string kCPF = "12345678909";

// Appends an event to the batch and fills the fields every test needs: test environment, sequence
// 1 and 15/01/2024 11:00 local time. The reference points into the batch, so it is valid only
// while that batch lives; in the fixture the next Lote() call frees it.
TInfEvento& NovoEvento(TEventoNFe& lote, TfscTpEvento tipo, const std::string& chave) {
  TInfEvento& e = lote.Evento.New()->InfEvento;
  e.tpEvento = tipo;
  e.chNFe = chave;
  e.tpAmb = taHomologacao;
  e.nSeqEvento = 1;
  // Only the clock time is fixed here. OrgaoEFusoHorario shows 11:00:00 written unchanged, while
  // the offset suffix follows the receiving state.
  e.dhEvento = EncodeDateTime(2024, 1, 15, 11, 0, 0, 0);
  return e;
}

// Time zones by the built-in table of the states, for the length of a test.
class EscritorEvento : public ::testing::Test {
 protected:
  // Time-zone detection is global state. SetUp makes offsets come from the state table and not
  // from the host, so the written dhEvento is the same on any machine. TearDown puts back system
  // detection so other suites see the usual mode.
  void SetUp() override { FusoHorarioGlobal().SetModoDeteccao(tzFSC); }
  void TearDown() override { FusoHorarioGlobal().SetModoDeteccao(tzSistema); }

  // A new batch (the previous one is freed).
  TEventoNFe& Lote() {
    // Replacing the pointer destroys the previous batch, so each loop iteration calls Lote()
    // before NovoEvento and never reuses an event from an earlier iteration.
    lote_ = std::make_unique<TEventoNFe>();
    lote_->Versao = "1.00";
    lote_->idLote = 42;
    return *lote_;
  }

 private:
  // Owns the batch returned by Lote(); empty until the first call.
  std::unique_ptr<TEventoNFe> lote_;
};

// Each kind is signed and then checked three ways: against its own batch schema, against the
// general envEvento schema, and by xmlsec1 over the signed infEvento.
TEST_F(EscritorEvento, CancelamentoECartaAssinadosValidamNoSchemaOficialEConferemNoXmlSec) {
  struct Caso {
    const char* nome;
    TfscTpEvento tipo;
    // The schema of the whole batch for this kind, checked besides the general one.
    const char* schemaLote;
  };
  teste::AssinadorMensagens assinador;
  for (const Caso& c : {Caso{"cancelamento", teCancelamento, "envEventoCancNFe_v1.00.xsd"},
                        Caso{"carta", teCCe, "envCCe_v1.00.xsd"}}) {
    SCOPED_TRACE(c.nome);
    TEventoNFe lote;
    lote.Versao = "1.00";
    lote.idLote = 1;
    TInfEvento& e = NovoEvento(lote, c.tipo, Chave(35, kCNPJ));
    e.CNPJ = kCNPJ;
    // The protocol, the justification and the correction are all filled for both kinds. The strict
    // kind-specific schema must still pass, so the writer has to leave out the fields the kind
    // does not use.
    e.detEvento.nProt = "135240000000001";
    e.detEvento.xJust = "Cancelamento por erro de digitacao";
    e.detEvento.xCorrecao = "Onde se le rua A, leia-se rua B";
    // On failure only the number of alerts is printed.
    ASSERT_TRUE(lote.GerarXML()) << lote.Gerador.ListaDeAlertas.size();

    const std::string assinado = assinador.AssinarEventos(lote.Gerador.ArquivoFormatoXML);
    std::string msg;
    // msg is reused by both validations. The signed text is printed with the first one so a
    // rejected element can be found.
    EXPECT_TRUE(assinador.Validar(assinado, c.schemaLote, msg)) << msg << "\n" << assinado;
    EXPECT_TRUE(assinador.Validar(assinado, "envEvento_v1.00.xsd", msg)) << msg;
    std::string saida;
    // The third argument receives xmlsec1's output, which is shown only on failure.
    EXPECT_TRUE(assinador.XmlSecAceita(assinado, "infEvento", &saida)) << saida;
  }
}

// The Id is "ID", then the six-digit event code, then the key, then the sequence in two digits.
// For the second event that gives "ID110110" + key + "02".
TEST_F(EscritorEvento, LoteDeDoisEventosValidaEDevolveOIdDeCada) {
  TEventoNFe& lote = Lote();
  const std::string chave = Chave(35, kCNPJ);
  TInfEvento& a = NovoEvento(lote, teCCe, chave);
  a.detEvento.xCorrecao = "Correcao do endereco de entrega";
  TInfEvento& b = NovoEvento(lote, teCCe, chave);
  b.nSeqEvento = 2;
  b.detEvento.xCorrecao = "Correcao do telefone do destinatario";
  // GerarXML fills the id of each event, so a.id and b.id are only checked after it runs.
  ASSERT_TRUE(lote.GerarXML());
  EXPECT_EQ(a.id, "ID110110" + chave + "01");
  EXPECT_EQ(b.id, "ID110110" + chave + "02");

  teste::AssinadorMensagens assinador;
  std::string msg;
  // Both events are signed in one batch, and the batch must pass the correction-letter schema as a
  // whole.
  EXPECT_TRUE(assinador.Validar(assinador.AssinarEventos(lote.Gerador.ArquivoFormatoXML), "envCCe_v1.00.xsd", msg))
      << msg;
}

// The writer always writes xCondUso for a correction letter. A condition never set or set to ""
// comes out as kCondicaoUsoCCe. A condition of the caller's own is written unchanged.
TEST_F(EscritorEvento, CondicaoDeUsoDaCartaSempreEscrita) {
  // Never assigned, assigned empty, assigned a text of its own.
  struct Caso {
    const char* nome;
    // Picks which SetxCondUso call, if any, runs before writing.
    int atribuicao;  // 0 none, 1 empty, 2 own text
    std::string esperado;
  };
  for (const Caso& c : {Caso{"nova", 0, kCondicaoUsoCCe}, Caso{"vazia", 1, kCondicaoUsoCCe},
                        Caso{"propria", 2, "Condicao de uso informada pelo emitente"}}) {
    SCOPED_TRACE(c.nome);
    TEventoNFe& lote = Lote();
    TInfEvento& e = NovoEvento(lote, teCCe, Chave(35, kCNPJ));
    e.detEvento.xCorrecao = "Correcao do endereco de entrega";
    // Setting "" makes the getter return the standard text, as shown in fscEventoNFeTest.
    if (c.atribuicao == 1) e.detEvento.SetxCondUso("");
    if (c.atribuicao == 2) e.detEvento.SetxCondUso(c.esperado);
    EXPECT_TRUE(lote.GerarXML());
    EXPECT_EQ(Valor(lote.Gerador.ArquivoFormatoXML, "xCondUso"), c.esperado);
  }
  // A fresh detail reports "" from its getter. So in the "nova" case the standard text is supplied
  // when the XML is written, not by the object.
  TDetEvento nova;
  EXPECT_EQ(nova.xCondUso(), "");
}

// The sequence is zero-padded to two digits and grows past them. The length 54 is 2 ("ID") + 6
// (code) + 44 (key) + 2. Sequence 100 gives 55 characters and still raises no Id alert.
TEST_F(EscritorEvento, IdDoEventoPelaSequencia) {
  struct Caso {
    int seq;
    std::string fim;
    std::size_t tamanho;
    bool alerta;
  };
  const std::string chave = Chave(35, kCNPJ);
  for (const Caso& c : {Caso{1, "01", 54, false}, Caso{9, "09", 54, false}, Caso{20, "20", 54, false},
                        Caso{100, "100", 55, false}}) {
    SCOPED_TRACE(c.seq);
    TEventoNFe& lote = Lote();
    TInfEvento& e = NovoEvento(lote, teManifDestCiencia, chave);
    e.nSeqEvento = c.seq;
    // The result is ignored here; only the Id and the first alert matter.
    lote.GerarXML();
    EXPECT_EQ(e.id, "ID210210" + chave + c.fim);
    EXPECT_EQ(e.id.size(), c.tamanho);
    // Only the first alert is checked for the Id message. A case with no alerts counts as no Id
    // alert.
    const bool alertaId = lote.Gerador.ListaDeAlertas.size() > 0 &&
                          lote.Gerador.ListaDeAlertas[0].find("ID de Evento inválido") != std::string::npos;
    EXPECT_EQ(alertaId, c.alerta);
  }
  // A short key gives a short Id: written all the same, with the alert.
  TEventoNFe& lote = Lote();
  // A four-character key gives "ID210210" + "3524" + "01". The Id is still written into the
  // attribute, and GerarXML reports failure.
  TInfEvento& e = NovoEvento(lote, teManifDestCiencia, "3524");
  EXPECT_FALSE(lote.GerarXML());
  EXPECT_EQ(e.id, "ID21021035240" "1");
  EXPECT_NE(lote.Gerador.ArquivoFormatoXML.find("Id=\"ID2102103524"), std::string::npos);
  bool achou = false;
  // Every alert is searched, not only the first. With a short key the Id message may not come
  // first.
  for (const auto& a : lote.Gerador.ListaDeAlertas) achou = achou || a.find("ID de Evento inválido") != std::string::npos;
  EXPECT_TRUE(achou);
}

// With cOrgao 0 the authority is taken from the state in the key. The offset follows the written
// authority, not the key. For example, an AM key sent to 91 is written with -03:00, and an SP key
// sent to 51 is written with -04:00.
TEST_F(EscritorEvento, OrgaoEFusoHorario) {
  // The offset is the one of the receiving authority's state; 90 and 91 take
  // Brasília's.
  struct Caso {
    const char* nome;
    int cUFChave;
    int cOrgao;
    std::string orgaoEscrito;
    std::string dhEvento;
  };
  for (const Caso& c : {Caso{"SP pela chave", 35, 0, "35", "2024-01-15T11:00:00-03:00"},
                        Caso{"AM pela chave", 13, 0, "13", "2024-01-15T11:00:00-04:00"},
                        Caso{"AM ao ambiente nacional", 13, 91, "91", "2024-01-15T11:00:00-03:00"},
                        Caso{"MT informado", 35, 51, "51", "2024-01-15T11:00:00-04:00"}}) {
    SCOPED_TRACE(c.nome);
    TEventoNFe& lote = Lote();
    TInfEvento& e = NovoEvento(lote, teManifDestCiencia, Chave(c.cUFChave, kCNPJ));
    // Zero leaves the choice to the key; any other value is written as given.
    e.SetcOrgao(c.cOrgao);
    lote.GerarXML();
    EXPECT_EQ(Valor(lote.Gerador.ArquivoFormatoXML, "cOrgao"), c.orgaoEscrito);
    EXPECT_EQ(Valor(lote.Gerador.ArquivoFormatoXML, "dhEvento"), c.dhEvento);
  }
  // An event with nothing set, whose key does not begin with two digits, reports 0 from cOrgao().
  TInfEvento solto;
  solto.chNFe = "x5";
  EXPECT_EQ(solto.cOrgao(), 0);
}

// The CNPJ field carries either document. Punctuation is stripped. An empty field takes the issuer
// from the key. A series-920 key with a CPF issuer writes a CPF element. "<ausente>" is Valor's
// answer when an element is absent.
TEST_F(EscritorEvento, DocumentoDoAutor) {
  struct Caso {
    const char* nome;
    std::string emitenteChave;
    int serie;
    std::string autor;
    TfscTpEvento tipo;
    std::string cnpj, cpf;
  };
  // A CPF padded to 14 characters, as long as a CNPJ. It is written back as an 11-digit CPF only
  // for a cancellation on a series-920 key. For a confirmation, or on series 1, it stays a CNPJ.
  const std::string cpf14 = "000" + kCPF;
  for (const Caso& c : {
           Caso{"CNPJ dado", kCNPJ, 1, "11.222.333/0001-81", teCancelamento, kCNPJ, "<ausente>"},
           Caso{"CNPJ da chave", kCNPJ, 1, "", teCancelamento, kCNPJ, "<ausente>"},
           Caso{"CPF da chave", kCPF, 920, "", teCancelamento, "<ausente>", kCPF},
           Caso{"CPF em 14 digitos, cancelamento", kCPF, 920, cpf14, teCancelamento, "<ausente>", kCPF},
           Caso{"CPF em 14 digitos, confirmacao", kCPF, 920, cpf14, teManifDestConfirmacao, cpf14, "<ausente>"},
           Caso{"CPF em 14 digitos, serie comum", kCNPJ, 1, cpf14, teCancelamento, cpf14, "<ausente>"},
           Caso{"tamanho estranho", kCNPJ, 1, "1234", teCancelamento, "<ausente>", "<ausente>"},
       }) {
    SCOPED_TRACE(c.nome);
    TEventoNFe& lote = Lote();
    // The third argument of Chave is the series written in the key.
    TInfEvento& e = NovoEvento(lote, c.tipo, Chave(35, c.emitenteChave, c.serie));
    e.CNPJ = c.autor;
    lote.GerarXML();
    EXPECT_EQ(Valor(lote.Gerador.ArquivoFormatoXML, "CNPJ"), c.cnpj);
    EXPECT_EQ(Valor(lote.Gerador.ArquivoFormatoXML, "CPF"), c.cpf);
  }
}

// Each bad value yields exactly one alert, with its code and text. GerarXML then returns false.
TEST_F(EscritorEvento, AlertasDeConteudo) {
  struct Caso {
    const char* nome;
    std::string autor;
    std::string chave;
    std::string alerta;
  };
  const std::string boa = Chave(35, kCNPJ);
  std::string ruim = boa;
  // The last character becomes '1' if it was '0' and '0' otherwise, so ruim always differs from
  // boa in that one place.
  ruim.back() = ruim.back() == '0' ? '1' : '0';
  for (const Caso& c : {Caso{"CNPJ invalido", "11222333000182", boa, "HP10/CNPJ(CNPJ(MF)) - Conteúdo inválido"},
                        Caso{"CPF invalido", "12345678900", boa, "HP11/CPF(CPF) - Conteúdo inválido"},
                        Caso{"chave invalida", kCNPJ, ruim, "HP12/chNFe(Chave do DFe) - Chave de NFe inválida"}}) {
    SCOPED_TRACE(c.nome);
    TEventoNFe& lote = Lote();
    TInfEvento& e = NovoEvento(lote, teManifDestCiencia, c.chave);
    e.CNPJ = c.autor;
    EXPECT_FALSE(lote.GerarXML());
    // Exactly one alert means the bad value does not also set off other alerts, such as the Id
    // check.
    ASSERT_EQ(lote.Gerador.ListaDeAlertas.size(), 1u);
    EXPECT_NE(lote.Gerador.ListaDeAlertas[0].find(c.alerta), std::string::npos) << lote.Gerador.ListaDeAlertas[0];
  }
}

// The detail of each kind, as written after descEvento.
TEST_F(EscritorEvento, DetalhePorTipo) {
  struct Caso {
    const char* nome;
    TfscTpEvento tipo;
    std::string detalhe;  // the detail without its descEvento
  };
  const std::string chave = Chave(35, kCNPJ);
  // A second key on series 2, used as the replacing NF-e in the substitution case.
  const std::string subst = Chave(35, kCNPJ, 2);
  // Every detail field is filled in every case. The expected text shows which fields each kind
  // writes, and in what order. A confirmation writes nothing after descEvento.
  for (const Caso& c : {
           Caso{"confirmacao", teManifDestConfirmacao, ""},
           Caso{"nao realizada", teManifDestOperNaoRealizada, "<xJust>Mercadoria devolvida inteira</xJust>"},
           Caso{"substituicao", teCancSubst,
                "<cOrgaoAutor>35</cOrgaoAutor><tpAutor>1</tpAutor><verAplic>App 1.0</verAplic>"
                "<nProt>135240000000001</nProt><xJust>Mercadoria devolvida inteira</xJust><chNFeRef>" +
                    subst + "</chNFeRef>"},
           Caso{"prorrogacao", tePedProrrog1,
                "<nProt>135240000000001</nProt><itemPedido numItem=\"1\"><qtdeItem>2.50</qtdeItem></itemPedido>"
                "<itemPedido numItem=\"3\"><qtdeItem>10.00</qtdeItem></itemPedido>"},
           Caso{"cancelamento de prorrogacao", teCanPedProrrog2,
                "<idPedidoCancelado>ID111501" + chave + "01</idPedidoCancelado><nProt>135240000000001</nProt>"},
           Caso{"comprovante de entrega", teComprEntregaNFe,
                "<cOrgaoAutor>35</cOrgaoAutor><tpAutor>1</tpAutor><verAplic>App 1.0</verAplic>"
                "<dhEntrega>2024-01-16T09:30:00-03:00</dhEntrega><nDoc>123456</nDoc><xNome>Fulano de Tal</xNome>"
                "<latGPS>-23.550520</latGPS><longGPS>-46.633309</longGPS>"
                "<hashComprovante>q1w2e3r4t5y6u7i8o9p0a1s2d3f=</hashComprovante>"
                "<dhHashComprovante>2024-01-16T09:31:00-03:00</dhHashComprovante>"},
           Caso{"cancelamento do comprovante", teCancComprEntregaNFe,
                "<cOrgaoAutor>35</cOrgaoAutor><tpAutor>1</tpAutor><verAplic>App 1.0</verAplic>"
                "<nProtEvento>135240000000009</nProtEvento>"},
           Caso{"ator interessado", teAtorInteressadoNFe,
                "<cOrgaoAutor>35</cOrgaoAutor><tpAutor>1</tpAutor><verAplic>App 1.0</verAplic>"
                "<autXML><CNPJ>11222333000181</CNPJ></autXML><autXML><CPF>12345678909</CPF></autXML>"
                "<tpAutorizacao>1</tpAutorizacao><xCondUso>O emitente ou destinatário da NF-e, declara que permite "
                "o transportador declarado no campo CNPJ/CPF deste evento a autorizar os transportadores "
                "subcontratados ou redespachados a terem acesso ao download da NF-e</xCondUso>"},
       }) {
    SCOPED_TRACE(c.nome);
    TEventoNFe& lote = Lote();
    // Accents are kept so the accented condition of the interested-party event matches the
    // expected text.
    lote.Gerador.Opcoes.RetirarAcentos = false;
    TInfEvento& e = NovoEvento(lote, c.tipo, chave);
    TDetEvento& d = e.detEvento;
    d.xJust = "Mercadoria devolvida inteira";
    d.nProt = "135240000000001";
    d.cOrgaoAutor = 35;
    d.verAplic = "App 1.0";
    d.chNFeRef = subst;
    d.idPedidoCancelado = "ID111501" + chave + "01";
    auto* i1 = d.itemPedido.New();
    i1->numItem = 1;
    // Quantities are written with two decimals: 2.5 becomes "2.50".
    i1->qtdeItem = Currency::FromDouble(2.5);
    auto* i3 = d.itemPedido.New();
    i3->numItem = 3;
    i3->qtdeItem = Currency::FromDouble(10);
    d.dhEntrega = EncodeDateTime(2024, 1, 16, 9, 30, 0, 0);
    d.dhHashComprovante = EncodeDateTime(2024, 1, 16, 9, 31, 0, 0);
    d.nDoc = "123456";
    d.xNome = "Fulano de Tal";
    // Coordinates are written with six decimals: -23.55052 becomes "-23.550520".
    d.latGPS = -23.55052;
    d.longGPS = -46.633309;
    d.hashComprovante = "q1w2e3r4t5y6u7i8o9p0a1s2d3f=";
    d.nProtEvento = "135240000000009";
    d.autXML.New()->CNPJCPF = kCNPJ;
    d.autXML.New()->CNPJCPF = kCPF;
    // Permission makes the writer add tpAutorizacao 1 and the standard condition text.
    d.tpAutorizacao = taPermite;
    EXPECT_TRUE(lote.GerarXML()) << (lote.Gerador.ListaDeAlertas.empty() ? "" : lote.Gerador.ListaDeAlertas[0]);
    const std::string& xml = lote.Gerador.ArquivoFormatoXML;
    // 13 is the length of "</descEvento>". The substring runs from just after that tag up to
    // "</detEvento>".
    const std::size_t ini = xml.find("</descEvento>") + 13;
    EXPECT_EQ(xml.substr(ini, xml.find("</detEvento>") - ini), c.detalhe);

    teste::AssinadorMensagens assinador;
    std::string msg;
    // Each detail must also pass the general envEvento schema once signed.
    EXPECT_TRUE(assinador.Validar(assinador.AssinarEventos(xml), "envEvento_v1.00.xsd", msg)) << msg;
  }
}

// With tpAutorizacao left unset, 0 is written and the condition of use is left out.
TEST_F(EscritorEvento, AtorInteressadoSemPermissaoNaoEscreveCondicao) {
  TEventoNFe& lote = Lote();
  TInfEvento& e = NovoEvento(lote, teAtorInteressadoNFe, Chave(35, kCNPJ));
  e.detEvento.cOrgaoAutor = 35;
  e.detEvento.verAplic = "1";
  e.detEvento.autXML.New()->CNPJCPF = kCNPJ;
  EXPECT_TRUE(lote.GerarXML());
  EXPECT_EQ(Valor(lote.Gerador.ArquivoFormatoXML, "tpAutorizacao"), "0");
  EXPECT_EQ(Valor(lote.Gerador.ArquivoFormatoXML, "xCondUso"), "<ausente>");
}

// Model 55 always writes dest with UF, document, IE, vNF, vICMS and vST. Model 65 writes vNF and
// vICMS after dest, and writes dest only when there is a buyer, with no IE. An overseas buyer
// without an id writes an empty idEstrangeiro and fails.
TEST_F(EscritorEvento, EPECPorModelo) {
  struct Caso {
    const char* nome;
    int modelo;
    std::string uf, doc, idEstrangeiro;
    std::string depoisDoIE;  // what follows the issuer's IE
    bool valido;
  };
  for (const Caso& c : {
           Caso{"55 com CNPJ", 55, "SP", kCNPJ, "",
                "<dest><UF>SP</UF><CNPJ>11222333000181</CNPJ><IE>123456789012</IE><vNF>100.00</vNF>"
                "<vICMS>18.00</vICMS><vST>0.00</vST></dest>",
                true},
           Caso{"55 exterior sem id", 55, "EX", "", "",
                "<dest><UF>EX</UF><idEstrangeiro/><IE>123456789012</IE><vNF>100.00</vNF><vICMS>18.00</vICMS>"
                "<vST>0.00</vST></dest>",
                false},
           Caso{"65 sem destinatario", 65, "", "", "", "<vNF>100.00</vNF><vICMS>18.00</vICMS>", true},
           Caso{"65 com CPF", 65, "SP", kCPF, "",
                "<dest><UF>SP</UF><CPF>12345678909</CPF></dest><vNF>100.00</vNF><vICMS>18.00</vICMS>", true},
       }) {
    SCOPED_TRACE(c.nome);
    TEventoNFe& lote = Lote();
    // The fourth argument of Chave is the model in the key.
    TInfEvento& e = NovoEvento(lote, teEPECNFe, Chave(35, kCNPJ, 1, c.modelo));
    TDetEvento& d = e.detEvento;
    d.cOrgaoAutor = 35;
    d.verAplic = "App 1.0";
    d.dhEmi = EncodeDateTime(2024, 1, 15, 10, 0, 0, 0);
    d.tpNF = tnSaida;
    d.IE = "110042490114";
    d.dest.UF = c.uf;
    d.dest.CNPJCPF = c.doc;
    d.dest.idEstrangeiro = c.idEstrangeiro;
    d.dest.IE = "123456789012";
    d.vNF = Currency::FromDouble(100);
    d.vICMS = Currency::FromDouble(18);
    // The written text is checked even in the failing case; only the result of GerarXML differs.
    EXPECT_EQ(lote.GerarXML(), c.valido);
    const std::string& xml = lote.Gerador.ArquivoFormatoXML;
    EXPECT_NE(xml.find("<dhEmi>2024-01-15T10:00:00-03:00</dhEmi><tpNF>1</tpNF><IE>110042490114</IE>" + c.depoisDoIE +
                       "</detEvento>"),
              std::string::npos)
        << xml;
  }
}

// Correction, cancellation and manifestation files are named after idLote. EPEC and extension
// files are named after the digits of chNFe: "3524 0111/.." gives "35240111". Kinds with no name
// either report "não Implementado" or throw EventoException.
TEST(LoteEventos, NomesDeArquivo) {
  TEventoNFe lote;
  lote.idLote = 77;
  // Spaces and punctuation in the key are dropped from the file name.
  lote.Evento.New()->InfEvento.chNFe = "3524 0111/..";
  struct Caso {
    TfscTpEvento tipo;
    std::string nome;
  };
  for (const Caso& c : {Caso{teCCe, "77-cce.xml"}, Caso{teCancelamento, "77-can-eve.xml"},
                        Caso{teCancSubst, "77-can-eve.xml"}, Caso{teManifDestCiencia, "77-man-des.xml"},
                        Caso{teManifDestOperNaoRealizada, "77-man-des.xml"}, Caso{teEPECNFe, "35240111-ped-epec.xml"},
                        Caso{tePedProrrog2, "35240111-ped-prorr.xml"},
                        Caso{teCanPedProrrog1, "35240111-can-prorr.xml"}}) {
    EXPECT_EQ(lote.ObterNomeArquivo(c.tipo), c.nome);
  }
  EXPECT_EQ(teste::MensagemDe([&] { lote.ObterNomeArquivo(teComprEntregaNFe); }),
            "Obter nome do arquivo de Evento não Implementado!");
  EXPECT_THROW(lote.ObterNomeArquivo(teAtorInteressadoNFe), EventoException);
}

// EVENTO sections are read in order until a number is missing, and any event already in the batch
// is replaced. Defaults are filled in: versaoEvento "1.00", verAplic "1.0", the standard
// condition, an outgoing tpNF and the issuing company as author. "1.234,56" is read as 1234.56,
// and an empty dhEmi gives 0.
TEST(LoteEventos, LerDeIni) {
  const std::string chave = Chave(35, kCNPJ);
  const std::string ini = "[EVENTO]\nidLote=15\n"
                          "[EVENTO001]\nchNFe=" + chave + "\ncOrgao=35\nCNPJ=" + kCNPJ +
                          "\ndhEvento=15/01/2024 11:00:00\ntpEvento=110110\nnSeqEvento=2\n"
                          "xCorrecao=Correcao do endereco\n"
                          "[EVENTO002]\nchNFe=" + chave + "\ntpEvento=110150\ncOrgaoAutor=91\ntpAutorizacao=1\n"
                          "[autXML01]\nCNPJCPF=11.222.333/0001-81\n[autXML02]\nCNPJCPF=123.456.789-09\n"
                          "[EVENTO003]\nchNFe=" + chave + "\ntpEvento=110140\nvNF=1.234,56\ndhEmi=\n"
                          "[DEST]\nDestUF=RJ\nDestCNPJCPF=" + kCPF + "\n"
                          "[EVENTO005]\nchNFe=" + chave + "\ntpEvento=110111\n";
  TEventoNFe lote;
  lote.Evento.New();  // replaced
  ASSERT_TRUE(lote.LerFromIni(ini));
  EXPECT_EQ(lote.idLote, 15);
  // Sections 001 to 003 are read; with 004 missing, 005 is never reached.
  ASSERT_EQ(lote.Evento.Count(), 3);  // EVENTO005 follows a gap

  const TInfEvento& cce = lote.Evento.Items(0)->InfEvento;
  EXPECT_EQ(cce.tpEvento, teCCe);
  EXPECT_EQ(cce.cOrgao(), 35);
  EXPECT_EQ(cce.dhEvento, EncodeDateTime(2024, 1, 15, 11, 0, 0, 0));
  EXPECT_EQ(cce.nSeqEvento, 2);
  EXPECT_EQ(cce.versaoEvento, "1.00");
  EXPECT_EQ(cce.detEvento.xCondUso(), kCondicaoUsoCCe);
  EXPECT_EQ(cce.detEvento.verAplic, "1.0");

  const TDetEvento& ator = lote.Evento.Items(1)->InfEvento.detEvento;
  EXPECT_EQ(ator.cOrgaoAutor, 91);
  EXPECT_EQ(ator.tpAutorizacao, taPermite);
  ASSERT_EQ(ator.autXML.Count(), 2);
  // Formatted documents in the autXML sections are stored as digits only.
  EXPECT_EQ(ator.autXML.Items(0)->CNPJCPF, kCNPJ);
  EXPECT_EQ(ator.autXML.Items(1)->CNPJCPF, kCPF);

  const TDetEvento& epec = lote.Evento.Items(2)->InfEvento.detEvento;
  EXPECT_EQ(epec.vNF, Currency::FromDouble(1234.56));
  EXPECT_EQ(epec.tpNF, tnSaida);
  EXPECT_EQ(epec.tpAutor, taEmpresaEmitente);
  EXPECT_EQ(epec.dest.UF, "RJ");
  EXPECT_EQ(epec.dest.CNPJCPF, kCPF);
  EXPECT_EQ(epec.dhEmi, 0);

  // Every event a correction letter; the batch number of the old section.
  ASSERT_TRUE(lote.LerFromIni("[CCE]\nidLote=9\n[EVENTO001]\nchNFe=" + chave + "\ntpEvento=110111\n", true));
  EXPECT_EQ(lote.idLote, 9);
  ASSERT_EQ(lote.Evento.Count(), 1);
  EXPECT_EQ(lote.Evento.Items(0)->InfEvento.tpEvento, teCCe);

  // Text that is not INI is treated as a path. A missing file gives this message and still leaves
  // the batch empty.
  EXPECT_EQ(teste::MensagemDe([&] { lote.LerFromIni("/nao/existe.ini"); }), "Arquivo: /nao/existe.ini não encontrado.");
  EXPECT_EQ(lote.Evento.Count(), 0);
  // A dhEvento that cannot be parsed throws instead of returning false.
  EXPECT_THROW(lote.LerFromIni("[EVENTO001]\nchNFe=" + chave + "\ndhEvento=amanha\n"), std::exception);
}

}  // namespace
}  // namespace vizu
