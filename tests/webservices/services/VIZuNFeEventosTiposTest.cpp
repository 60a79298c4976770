// Every event kind of the NF-e sent end to end against the local authority,
// built as the component's users build it: each reaches the authority that
// receives its kind, whose own request schema (and its detail schema) takes
// it; each is registered, and its saved procEventoNFe passes xmllint against
// the authorised-document schema of its kind.
#include "webservices/services/VIZuNFeEventos.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/base/Currency.h"
#include "webservices/AutoridadeNFeTeste.h"
#include "webservices/MensagensTeste.h"

namespace vizu {
namespace {

using teste::kCNPJ;
const std::string kCNPJDestinatario = "11444777000161";
const std::string kChaveDoEvento = teste::Chave(35, kCNPJ);

// The author's side of the kinds that carry one: an issuer of SP.
void Autor(TDetEvento& d) {
  d.cOrgaoAutor = 35;
  d.tpAutor = taEmpresaEmitente;
  d.verAplic = "VIZu 1.0";
}

struct Caso {
  TfscTpEvento tipo;
  bool nacional;             // received by the national environment
  std::string schemaPedido;  // the request schema the authority checks it with
  std::string schemaDocumento;
  int cStat;
  std::function<void(TInfEvento&)> montar;
};

class TiposDeEventoNaAutoridade : public teste::ServicosNaAutoridade {};

TEST_F(TiposDeEventoNaAutoridade, CadaTipoEnviadoRegistradoEDocumentoValido) {
  const Caso casos[] = {
      {teCCe, false, "envCCe_v1.00.xsd", "procCCeNFe_v1.00.xsd", 135,
       [](TInfEvento& e) { e.detEvento.xCorrecao = "Correcao do endereco de entrega"; }},
      {teCancelamento, false, "envEventoCancNFe_v1.00.xsd", "procEventoCancNFe_v1.00.xsd", 135,
       [](TInfEvento& e) {
         e.detEvento.nProt = "135240000000001";
         e.detEvento.xJust = "Cancelamento por erro de digitacao";
       }},
      {teManifDestConfirmacao, true, "envConfRecebto_v1.00.xsd", "procConfRecebtoNFe_v1.00.xsd", 135,
       [](TInfEvento&) {}},
      {teManifDestCiencia, true, "envConfRecebto_v1.00.xsd", "procConfRecebtoNFe_v1.00.xsd", 135,
       [](TInfEvento&) {}},
      {teManifDestDesconhecimento, true, "envConfRecebto_v1.00.xsd", "procConfRecebtoNFe_v1.00.xsd", 135,
       [](TInfEvento&) {}},
      {teManifDestOperNaoRealizada, true, "envConfRecebto_v1.00.xsd", "procConfRecebtoNFe_v1.00.xsd", 135,
       [](TInfEvento& e) { e.detEvento.xJust = "Mercadoria devolvida ao remetente"; }},
      // The contingency's note is not authorised yet: registered, linked to
      // no note.
      {teEPECNFe, true, "envEPEC_v1.00.xsd", "procEPEC_v1.00.xsd", 136,
       [](TInfEvento& e) {
         TDetEvento& d = e.detEvento;
         Autor(d);
         d.dhEmi = EncodeDateTime(2024, 3, 10, 11, 0, 0, 0);
         d.tpNF = tnSaida;
         d.IE = "111111111111";
         d.dest.UF = "PR";
         d.dest.CNPJCPF = kCNPJDestinatario;
         d.vNF = Currency::Parse("150.00");
         d.vICMS = Currency::Parse("18.00");
         d.vST = Currency::Parse("0.00");
       }},
      {teCancSubst, false, "envEventoCancSubst_v1.00.xsd", "procEventoCancSubst_v1.00.xsd", 135,
       [](TInfEvento& e) {
         Autor(e.detEvento);
         e.detEvento.nProt = "135240000000001";
         e.detEvento.xJust = "Substituida por nota emitida em contingencia";
         e.detEvento.chNFeRef = teste::Chave(35, kCNPJ, 2);
       }},
      {tePedProrrog1, false, "envEvento_v1.00.xsd", "procEventoNFe_v1.00.xsd", 135,
       [](TInfEvento& e) {
         e.detEvento.nProt = "135240000000001";
         TitemPedidoCollectionItem& item = *e.detEvento.itemPedido.New();
         item.numItem = 1;
         item.qtdeItem = Currency::Parse("2.5");
       }},
      {tePedProrrog2, false, "envEvento_v1.00.xsd", "procEventoNFe_v1.00.xsd", 135,
       [](TInfEvento& e) {
         e.detEvento.nProt = "135240000000001";
         for (int i = 1; i <= 2; ++i) {
           TitemPedidoCollectionItem& item = *e.detEvento.itemPedido.New();
           item.numItem = i;
           item.qtdeItem = Currency(i);
         }
       }},
      {teCanPedProrrog1, false, "envEvento_v1.00.xsd", "procEventoNFe_v1.00.xsd", 135,
       [](TInfEvento& e) {
         e.detEvento.idPedidoCancelado = "ID111500" + kChaveDoEvento + "01";
         e.detEvento.nProt = "135240000000002";
       }},
      {teCanPedProrrog2, false, "envEvento_v1.00.xsd", "procEventoNFe_v1.00.xsd", 135,
       [](TInfEvento& e) {
         e.detEvento.idPedidoCancelado = "ID111501" + kChaveDoEvento + "01";
         e.detEvento.nProt = "135240000000003";
       }},
      {teComprEntregaNFe, true, "envEventoEntregaNFe_v1.00.xsd", "procEventoEntregaNFe_v1.00.xsd", 135,
       [](TInfEvento& e) {
         TDetEvento& d = e.detEvento;
         Autor(d);
         d.dhEntrega = EncodeDateTime(2024, 3, 10, 10, 15, 0, 0);
         d.nDoc = "123456789";
         d.xNome = "Maria da Silva";
         d.latGPS = -23.550520;
         d.longGPS = -46.633308;
         d.hashComprovante = "uaSL+2XwJZ1dVm0RPCNJ6i3sGkU=";
         d.dhHashComprovante = EncodeDateTime(2024, 3, 10, 10, 16, 0, 0);
       }},
      {teCancComprEntregaNFe, true, "envEventoCancEntregaNFe_v1.00.xsd", "procEventoCancEntregaNFe_v1.00.xsd",
       135,
       [](TInfEvento& e) {
         Autor(e.detEvento);
         e.detEvento.nProtEvento = "135240000000004";
       }},
      {teAtorInteressadoNFe, true, "envEventoAtorInteressado_v1.00.xsd", "procEventoAtorInteressado_v1.00.xsd",
       135,
       [](TInfEvento& e) {
         Autor(e.detEvento);
         e.detEvento.autXML.New()->CNPJCPF = kCNPJDestinatario;  // one party per event
         e.detEvento.tpAutorizacao = taPermite;
       }},
  };

  std::int64_t lote = 100;
  for (const Caso& c : casos) {
    SCOPED_TRACE(TpEventoParaCodigo(c.tipo));
    const std::size_t antes = sefaz->TotalRegistros();
    nfe->EventoNFe().Evento.Clear();
    TInfEvento& e = nfe->EventoNFe().Evento.New()->InfEvento;
    e.tpEvento = c.tipo;
    e.chNFe = kChaveDoEvento;
    e.CNPJ = kCNPJ;
    e.dhEvento = EncodeDateTime(2024, 3, 10, 11, 30, 0, 0);
    if (c.nacional) e.SetcOrgao(91);
    c.montar(e);

    ASSERT_TRUE(nfe->EnviarEvento(++lote));

    // The authority received it where its kind goes, and its own request
    // schema and the detail's took it.
    const auto registros = sefaz->Registros();
    ASSERT_EQ(registros.size(), antes + 1);
    const autoridade::TRegistro& r = registros.back();
    EXPECT_EQ(r.Caminho, c.nacional ? "/ws/eventoAN" : "/ws/evento");
    EXPECT_EQ(r.Schema, c.schemaPedido);
    EXPECT_TRUE(r.SchemaValido) << r.ErroSchema;

    const TInfEventoCollectionItem& item = *nfe->EventoNFe().Evento.Items(0);
    const TRetInfEvento& ret = item.RetInfEvento;
    ASSERT_EQ(ret.cStat, c.cStat) << ret.xMotivo;
    EXPECT_EQ(ret.nProt.size(), 15u);
    EXPECT_EQ(ret.NomeArquivo, pasta + "/salvar/" + item.InfEvento.id.substr(2) + "-procEventoNFe.xml");
    std::string saida;
    EXPECT_EQ(teste::Executar("xmllint --noout --schema '" + teste::PastaSchemas() + "/" + c.schemaDocumento +
                                  "' '" + ret.NomeArquivo + "'",
                              &saida),
              0)
        << saida;
    // The issuer's signature and the authority's, on its answer.
    int quantas = 0;
    EXPECT_TRUE(TodasAssinaturasConferem(ret.XML, {"infEvento"}, quantas, saida)) << saida;
    EXPECT_EQ(quantas, 2);
  }
}

// The detail is checked before the send against its kind's schema: an EPEC
// whose author is not the issuer never leaves.
TEST_F(TiposDeEventoNaAutoridade, DetalheForaDoSchemaNaoSai) {
  TInfEvento& e = nfe->EventoNFe().Evento.New()->InfEvento;
  e.tpEvento = teEPECNFe;
  e.chNFe = kChaveDoEvento;
  e.CNPJ = kCNPJ;
  e.dhEvento = EncodeDateTime(2024, 3, 10, 11, 30, 0, 0);
  Autor(e.detEvento);
  e.detEvento.tpNF = tnSaida;
  e.detEvento.IE = "111111111111";
  e.detEvento.dest.UF = "PR";
  e.detEvento.dest.CNPJCPF = kCNPJDestinatario;
  e.detEvento.tpAutor = taEmpresaDestinataria;  // only the issuer registers an EPEC
  const std::string erro = teste::MensagemDe([&] { nfe->EnviarEvento(1); });
  EXPECT_EQ(erro.rfind("Falha na validação dos dados do Evento: ", 0), 0u) << erro;
  EXPECT_EQ(sefaz->TotalRegistros(), 0u);
}

}  // namespace
}  // namespace vizu
