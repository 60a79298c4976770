// The writer as one whole: the kitchen-sink document against its golden XML,
// TXT and alert files; a clean document against the official schema; the
// records of the TXT layout that no writer group fills.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/fiscal/VIZuDFeUtil.h"
#include "document/NFeKitchenSink.h"
#include "document/NFeTestFixtures.h"
#include "document/NFeWTrechos.h"
#include "document/fscNFe.h"
#include "document/fscNFeW.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;
using teste::AssinaturaFicticia;
using teste::ErrosDeEsquema;
using teste::GerarNFeW;
using teste::Trecho;

// ---- files ----------------------------------------------------------------------------------

fs::path PastaGolden() { return fs::path(VIZU_TEST_SOURCE_DIR) / "tests/document/golden"; }

std::string LerArquivo(const fs::path& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Compares with the golden file; with VIZU_REGRAVAR_GOLDEN set in the
// environment the file is rewritten instead (review the diff before
// committing it).
void CompararComGolden(const std::string& nome, const std::string& obtido) {
  const fs::path caminho = PastaGolden() / nome;
  if (std::getenv("VIZU_REGRAVAR_GOLDEN") != nullptr) {
    fs::create_directories(caminho.parent_path());
    std::ofstream(caminho, std::ios::binary) << obtido;
    return;
  }
  ASSERT_TRUE(fs::exists(caminho)) << caminho;
  EXPECT_EQ(LerArquivo(caminho), obtido) << "golden file " << caminho;
}

std::string Juntar(const ListaDeTextos& linhas) {
  std::string r;
  for (const auto& l : linhas) r += l + "\n";
  return r;
}

// ---- kitchen sink ------------------------------------------------------------------------

void ConfigurarKitchenSink(TNFeW& w) {
  w.IdCSRT = teste::kKitchenSinkIdCSRT;
  w.CSRT = teste::kKitchenSinkCSRT;
}

TEST(NFeWGerarXml, KitchenSinkXmlGolden) {
  teste::RelogioKitchenSink relogio;
  teste::TFusoDaTabela fuso;
  TNFe nfe;
  teste::PreencherNFeKitchenSink(nfe);
  const auto s = GerarNFeW(nfe, [](TNFeW& w) {
    ConfigurarKitchenSink(w);
    w.Gerador.Opcoes.IdentarXML = true;  // one element per line: readable diffs
  });
  CompararComGolden("NFeKitchenSink.xml", s.xml);
  CompararComGolden("NFeKitchenSink.alertas.txt", Juntar(s.alertas));
}

TEST(NFeWGerarXml, KitchenSinkTxtGolden) {
  teste::RelogioKitchenSink relogio;
  teste::TFusoDaTabela fuso;
  TNFe nfe;
  teste::PreencherNFeKitchenSink(nfe);
  const auto s = GerarNFeW(nfe, [](TNFeW& w) {
    ConfigurarKitchenSink(w);
    w.Opcoes.GerarTXTSimultaneamente = true;
  });
  ASSERT_FALSE(s.txt.empty());
  CompararComGolden("NFeKitchenSink.txt", s.txt);
}

TEST(NFeWGerarXml, NotasEmThreadsSeparadasDaoOsMesmosBytes) {
  // Each thread writes the kitchen sink with objects of its own while
  // another asks for the time in the issuer's state with the same time-zone
  // setting: every text equals the golden file.
  teste::RelogioKitchenSink relogio;
  teste::TFusoDaTabela fuso;
  struct Configuracao : IVIZuDFeConfiguracaoLeitura {
    TTimeZoneConf conf;
    const TTimeZoneConf& TimeZoneConf() const override { return conf; }
    std::string UF() const override { return "AM"; }
  } configuracao;
  configuracao.conf.SetModoDeteccao(tzFSC);

  const std::string esperado = LerArquivo(PastaGolden() / "NFeKitchenSink.xml");
  std::vector<std::string> saidas(4 * 3);
  std::atomic<bool> fim{false};
  std::thread relogioDaUF([&] {
    while (!fim) DataHoraAtualNaUF(configuracao);
  });
  std::vector<std::thread> escritores;
  for (std::size_t t = 0; t < 4; ++t) {
    escritores.emplace_back([&, t] {
      for (std::size_t i = 0; i < 3; ++i) {
        TNFe nfe;
        teste::PreencherNFeKitchenSink(nfe);
        saidas[t * 3 + i] = GerarNFeW(nfe, [](TNFeW& w) {
                              ConfigurarKitchenSink(w);
                              w.Gerador.Opcoes.IdentarXML = true;
                            }).xml;
      }
    });
  }
  for (auto& e : escritores) e.join();
  fim = true;
  relogioDaUF.join();
  for (const auto& s : saidas) EXPECT_EQ(s, esperado);
  EXPECT_EQ(FusoHorarioGlobal().ModoDeteccao(), tzFSC);
}

// ---- official schema ------------------------------------------------------------------------

// A complete model-55 note that breaks no rule: the minimal document with
// every group of the closing part of the layout filled as a real sale
// through a marketplace would fill it.
void PreencherNFeCompleta(TNFe& nfe) {
  teste::PreencherNFeMinima(nfe, 4.00);
  nfe.Ide.indPres = pcInternet;
  nfe.Ide.indIntermed = iiOperacaoComIntermediador;

  TTransp& t = nfe.Transp;
  t.modFrete = mfContaEmitente;
  t.Transporta.CNPJCPF = "00.623.904/0001-73";
  t.Transporta.xNome = "TRANSPORTADORA RAPIDA LTDA";
  t.Transporta.IE = "110.042.490.114";
  t.Transporta.xEnder = "RODOVIA DOS BANDEIRANTES KM 20";
  t.Transporta.xMun = "JUNDIAI";
  t.Transporta.UF = "SP";
  t.veicTransp.placa = "ABC1D23";
  t.veicTransp.UF = "SP";
  t.veicTransp.RNTC = "12345678";
  TreboqueCollectionItem* r = t.Reboque.New();
  r->placa = "XYZ9876";
  r->UF = "PR";
  TVolCollectionItem* v = t.Vol.New();
  v->qVol = 2;
  v->esp = "CAIXA";
  v->marca = "VIZU";
  v->nVol = "1-2";
  v->pesoL = Currency::Parse("1.5");
  v->pesoB = Currency::Parse("1.75");
  v->Lacres.New()->nLacre = "LACRE-001";

  nfe.Cobr.Fat.nFat = "FAT-123";
  nfe.Cobr.Fat.vOrig = 100;
  nfe.Cobr.Fat.vLiq = 100;
  TDupCollectionItem* d = nfe.Cobr.Dup.New();
  d->nDup = "001";
  d->dVenc = EncodeDate(2023, 10, 16);
  d->vDup = 100;

  nfe.pag.Clear();
  TpagCollectionItem* p = nfe.pag.New();
  p->indPag = ipVista;
  p->tPag = fpCartaoCredito;
  p->vPag = 100;
  p->tpIntegra = tiPagNaoIntegrado;
  p->CNPJ = "00623904000173";
  p->tBand = bcVisa;
  p->cAut = "AUT123";

  nfe.infIntermed.CNPJ = "00623904000173";
  nfe.infIntermed.idCadIntTran = "LOJA-VIZU";

  nfe.InfAdic.infAdFisco = "Informacao ao fisco";
  nfe.InfAdic.infCpl = "Pedido 778";
  TobsContCollectionItem* oc = nfe.InfAdic.obsCont.New();
  oc->xCampo = "Vendedor";
  oc->xTexto = "MARIA";
  TobsFiscoCollectionItem* of = nfe.InfAdic.obsFisco.New();
  of->xCampo = "Regime";
  of->xTexto = "ESPECIAL";
  TprocRefCollectionItem* pr = nfe.InfAdic.procRef.New();
  pr->nProc = "PROC-1";
  pr->indProc = ipSEFAZ;
  pr->tpAto = taTermoAcordo;

  nfe.compra.xNEmp = "EMPENHO-1";
  nfe.compra.xPed = "PED-778";
  nfe.compra.xCont = "CONTRATO-55";

  AssinaturaFicticia(nfe);
}

TEST(NFeWGerarXml, DocumentoCompletoSemAlertasValidaNoEsquemaOficial) {
  teste::TFusoDaTabela fuso;
  TNFe nfe;
  PreencherNFeCompleta(nfe);
  const auto s = GerarNFeW(nfe, [](TNFeW& w) {
    w.IdCSRT = 1;
    w.CSRT = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";
  });
  EXPECT_TRUE(s.ok) << Juntar(s.alertas);
  EXPECT_NE(s.xml.find("<Signature"), std::string::npos);
  EXPECT_EQ(ErrosDeEsquema(s.xml, "nfe_v4.00.xsd"), "") << s.xml;
}

// A group the schema requires that comes out empty is the writer's alert:
// GerarXml answers false and names it, where the schema would refuse the
// text later.
TEST(NFeWGerarXml, GrupoObrigatorioVazioEhAlerta) {
  struct Caso {
    const char* nome;
    std::function<void(TNFe&)> esvaziar;
    const char* alerta;  // "" when none
  };
  const std::vector<Caso> casos = {
      {"completa", [](TNFe&) {}, ""},
      {"sem pagamento", [](TNFe& n) { n.pag.Clear(); },
       "TAG:<pag> ID:YA01a/detPag(Grupo Detalhamento do Pagamento) - Nenhum valor informado."},
      {"sem pagamento, com troco",
       [](TNFe& n) {
         n.pag.Clear();
         n.pag.vTroco = Currency(1);
       },
       "TAG:<pag> ID:YA01a/detPag(Grupo Detalhamento do Pagamento) - Nenhum valor informado."},
      {"sem itens", [](TNFe& n) { n.Det.Clear(); },
       "TAG: ID:H01/det(Detalhamento de Produtos e Serviços) - Nenhum valor informado."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    teste::TFusoDaTabela fuso;
    TNFe nfe;
    PreencherNFeCompleta(nfe);
    c.esvaziar(nfe);
    const auto s = GerarNFeW(nfe, [](TNFeW& w) {
      w.IdCSRT = 1;
      w.CSRT = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";
    });
    const std::string alerta = c.alerta;
    EXPECT_EQ(s.ok, alerta.empty()) << Juntar(s.alertas);
    if (!alerta.empty()) {
      EXPECT_EQ(s.alertas, ListaDeTextos{alerta});
      EXPECT_NE(ErrosDeEsquema(s.xml, "nfe_v4.00.xsd"), "");
    }
  }
}

TEST(NFeWGerarXml, EsquemaRecusaOrdemErrada) {
  // The check itself: the same document with two groups swapped fails.
  teste::TFusoDaTabela fuso;
  TNFe nfe;
  PreencherNFeCompleta(nfe);
  std::string xml = GerarNFeW(nfe).xml;
  const std::string cobr = Trecho(xml, "cobr");
  const std::string transp = Trecho(xml, "transp");
  ASSERT_FALSE(cobr.empty());
  xml.replace(xml.find(cobr), cobr.size(), "");
  xml.insert(xml.find(transp), cobr);
  EXPECT_NE(ErrosDeEsquema(xml, "nfe_v4.00.xsd"), "");
}

// The kitchen sink fills the vehicle, the wagon and the ferry; the schema
// takes one of the three. Each form, with the rest of the document, must
// validate as an authorised document.
TEST(NFeWGerarXml, KitchenSinkValidaNoEsquemaDoDocumentoAutorizado) {
  struct Caso {
    const char* nome;
    std::function<void(TTransp&)> escolher;
  };
  const std::vector<Caso> casos = {
      {"veiculo e reboques",
       [](TTransp& t) {
         t.vagao.clear();
         t.balsa.clear();
       }},
      {"vagao",
       [](TTransp& t) {
         t.veicTransp.Assign(TveicTransp());
         t.Reboque.Clear();
         t.balsa.clear();
       }},
      {"balsa",
       [](TTransp& t) {
         t.veicTransp.Assign(TveicTransp());
         t.Reboque.Clear();
         t.vagao.clear();
       }},
  };
  teste::RelogioKitchenSink relogio;
  teste::TFusoDaTabela fuso;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TNFe nfe;
    teste::PreencherNFeKitchenSink(nfe);
    c.escolher(nfe.Transp);
    const auto s = GerarNFeW(nfe, ConfigurarKitchenSink);
    EXPECT_TRUE(s.ok) << Juntar(s.alertas);
    EXPECT_EQ(ErrosDeEsquema(s.xml, "procNFe_v4.00.xsd"), "");
  }
}

// ---- TXT records no writer group fills ----------------------------------------------------

// These records of the 4.00 TXT layout carry a group key that no writer
// group opens, or their values are written while another key is current:
// the values are in the XML but silently absent from the TXT rendering.
TEST(NFeWGerarXml, TxtDeixaDeForaRegistrosSemGrupoNoEscritor) {
  struct Caso {
    const char* registro;  // record id as it would begin a TXT line
    const char* valorXml;  // a value of the kitchen sink that the XML holds
  };
  const std::vector<Caso> casos = {
      {"W04c|", "<vFCPUFDest>6.34</vFCPUFDest>"},
      {"W04e|", "<vICMSUFDest>19.02</vICMSUFDest>"},
      {"W04g|", "<vICMSUFRemet>1.23</vICMSUFRemet>"},
      {"X25a|", "<vagao>VAGAO-77</vagao>"},
      {"X25b|", "<balsa>BALSA-88</balsa>"},
      {"X33|", "<nLacre>LACRE-001</nLacre>"},
      {"YA09|", "<vTroco>3.44</vTroco>"},
      {"ZA|", "<xLocDespacho>ARMAZEM ALFANDEGADO</xLocDespacho>"},
      {"ZB|", "<xNEmp>EMPENHO-2023-01</xNEmp>"},
      {"ZC|", "<safra>2023/2024</safra>"},
      {"ZD01|", "<xContato>SUPORTE VIZU</xContato>"},
      {"ZD07|", "<idCSRT>01</idCSRT>"},
  };
  teste::RelogioKitchenSink relogio;
  teste::TFusoDaTabela fuso;
  TNFe nfe;
  teste::PreencherNFeKitchenSink(nfe);
  const auto xml = GerarNFeW(nfe, ConfigurarKitchenSink).xml;
  TNFe nfe2;
  teste::PreencherNFeKitchenSink(nfe2);
  const auto txt = GerarNFeW(nfe2, [](TNFeW& w) {
                     ConfigurarKitchenSink(w);
                     w.Opcoes.GerarTXTSimultaneamente = true;
                   }).txt;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.registro);
    EXPECT_NE(xml.find(c.valorXml), std::string::npos);
    EXPECT_EQ(("\r\n" + txt).find(std::string("\r\n") + c.registro), std::string::npos);
  }
  // Values written outside their record's placeholders: the monophasic
  // totals, the payment description and card integration, the act type
  // of a process and the intermediary (no record at all).
  for (const char* valor :
       {"1000.50", "PERMUTA DE MERCADORIAS", "LOJA-VIZU-MARKETPLACE", "|08"}) {
    SCOPED_TRACE(valor);
    EXPECT_EQ(txt.find(valor), std::string::npos);
  }
  // The records that are filled, for contrast.
  for (const char* registro : {"\r\nW02|", "\r\nX22|", "\r\nX26|10|", "\r\nYA04|",
                               "\r\nZ04|Vendedor|", "\r\nZC04|1|", "\r\nZC10|"}) {
    SCOPED_TRACE(registro);
    EXPECT_NE(txt.find(registro), std::string::npos);
  }
}

// Before 4.00 the payments are written in a pag group per payment (key
// YA01) while the layout keys the payment record YA; the wagon and ferry
// values are written after the trailer record closed.
TEST(NFeWGerarXml, Txt310DeixaDeForaPagamentosEVagao) {
  teste::TFusoDaTabela fuso;
  TNFe nfe;
  teste::PreencherNFeMinima(nfe, 3.10);
  nfe.Ide.modelo = 65;
  TreboqueCollectionItem* r = nfe.Transp.Reboque.New();
  r->placa = "XYZ9876";
  r->UF = "PR";
  nfe.Transp.vagao = "VAGAO-77";
  const auto s = GerarNFeW(nfe, [](TNFeW& w) { w.Opcoes.GerarTXTSimultaneamente = true; });
  EXPECT_NE(s.xml.find("<pag><tPag>01</tPag><vPag>100.00</vPag></pag>"), std::string::npos);
  EXPECT_NE(s.xml.find("<vagao>VAGAO-77</vagao>"), std::string::npos);
  const std::string txt = "\r\n" + s.txt;
  EXPECT_EQ(txt.find("\r\nYA|"), std::string::npos);
  EXPECT_NE(txt.find("\r\nX22|XYZ9876|PR|||\r\n"), std::string::npos) << s.txt;
}

}  // namespace
}  // namespace vizu
