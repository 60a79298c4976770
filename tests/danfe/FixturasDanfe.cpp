// Builds the DANFE fixture notes; a disabled test writes them to the source
// tree (run it with --gtest_also_run_disabled_tests after changing them).
#include "FixturasDanfe.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "document/NFeTestFixtures.h"
#include "document/fscNFe.h"
#include "document/fscNFeR.h"
#include "document/fscNFeW.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/messages/fscRetInutNFe.h"

namespace vizu::teste {

namespace {

// Several items with thousands and fractions, billing, a carrier, volumes,
// two payments (cash and card), observations and an additional text whose
// user ";" must stay put.
void Base(TNFe& nfe) {
  // Base relies on PreencherNFeMinima leaving at least one item, since d1 below edits item 0
  // instead of adding one.
  PreencherNFeMinima(nfe);
  nfe.Ide.nNF = 1234;
  nfe.Ide.serie = 1;
  nfe.Ide.indPag = ipPrazo;
  nfe.Ide.dSaiEnt = EncodeDateTime(2023, 9, 16, 15, 30, 0);
  nfe.Emit.EnderEmit.xMun = "São Paulo";
  nfe.Emit.EnderEmit.xCpl = "SALA 2";
  nfe.Dest.EnderDest.xMun = "Sta. Bárbara d'Oeste";
  nfe.Dest.EnderDest.cMun = 3545803;
  nfe.Dest.EnderDest.fone = "19999998888";

  // Item 1's figures agree with each other: 2.5 x 1234.5 = 3086.25 for vProd, and 3086.25 - 10
  // discount + 2 freight + 1 other = 3079.25 for the ICMS base; the ';' inside xProd and infAdProd
  // are part of the text.
  TDetCollectionItem& d1 = *nfe.Det[0];
  d1.Prod.xProd = "CAMISETA DE ALGODAO;TAMANHO G";
  d1.Prod.qCom = Currency::Parse("2.5");
  d1.Prod.vUnCom = 1234.5;
  d1.Prod.vProd = Currency::Parse("3086.25");
  d1.Prod.qTrib = Currency::Parse("2.5");
  d1.Prod.vUnTrib = 1234.5;
  d1.Prod.vDesc = 10;
  d1.Prod.vFrete = 2;
  d1.Prod.vOutro = 1;
  d1.Prod.xPed = "PED123";
  d1.Prod.nItemPed = "2";
  d1.infAdProd = "COR AZUL;LAVAR A MAO";
  d1.Imposto.ICMS.vBC = Currency::Parse("3079.25");
  d1.Imposto.ICMS.vICMS = Currency::Parse("554.27");
  d1.Imposto.vTotTrib = Currency::Parse("450.10");

  // Item 2 sells 3 units at 33.3333 but is taxed on 6 at 16.6667, so the commercial and tax units
  // differ; vProd is set to 100 directly rather than computed from either pair.
  TDetCollectionItem& d2 = AdicionarItem(nfe, 2);
  d2.Prod.cProd = "002";
  d2.Prod.xProd = "BERMUDA JEANS";
  d2.Prod.uTrib = "PC";
  d2.Prod.qCom = 3;
  d2.Prod.qTrib = 6;
  d2.Prod.vUnCom = 33.3333;
  d2.Prod.vUnTrib = 16.6667;
  d2.Prod.vProd = 100;

  // The totals follow the items: vProd 3086.25 + 100 = 3186.25, vBC 3079.25 + 100 = 3179.25, and
  // vNF 3186.25 - 10 + 2 + 1 = 3179.25, which is the figure the bill, its instalments and the
  // payments below all add up to.
  TICMSTot& tot = nfe.Total.ICMSTot;
  tot.vBC = Currency::Parse("3179.25");
  tot.vICMS = Currency::Parse("572.27");
  tot.vProd = Currency::Parse("3186.25");
  tot.vDesc = 10;
  tot.vFrete = 2;
  tot.vOutro = 1;
  tot.vPIS = Currency::Parse("3.30");
  tot.vCOFINS = Currency::Parse("15.20");
  tot.vTotTrib = Currency::Parse("450.10");
  tot.vNF = Currency::Parse("3179.25");

  nfe.Transp.modFrete = mfContaEmitente;
  nfe.Transp.Transporta.CNPJCPF = "11222333000181";
  nfe.Transp.Transporta.xNome = "TRANSPORTADORA RÁPIDA LTDA";
  nfe.Transp.Transporta.IE = "110042490114";
  nfe.Transp.Transporta.xEnder = "RODOVIA DOS BANDEIRANTES KM 20";
  nfe.Transp.Transporta.xMun = "Jundiaí";
  nfe.Transp.Transporta.UF = "SP";
  nfe.Transp.veicTransp.placa = "ABC1D23";
  nfe.Transp.veicTransp.UF = "SP";
  TVolCollectionItem* vol = nfe.Transp.Vol.New();
  vol->qVol = 2;
  vol->esp = "CAIXA";
  vol->marca = "VIZU";
  vol->nVol = "1/2";
  vol->pesoL = Currency::Parse("10.5");
  vol->pesoB = Currency::Parse("11.25");

  // The two instalments split 3179.25 as 1589.63 + 1589.62, one month apart through the 10 + i
  // month.
  nfe.Cobr.Fat.nFat = "1234";
  nfe.Cobr.Fat.vOrig = Currency::Parse("3179.25");
  nfe.Cobr.Fat.vLiq = Currency::Parse("3179.25");
  const char* dups[] = {"001", "002"};
  for (int i = 0; i < 2; ++i) {
    TDupCollectionItem* dup = nfe.Cobr.Dup.New();
    dup->nDup = dups[i];
    dup->dVenc = EncodeDateTime(2023, 10 + i, 16, 0, 0, 0);
    dup->vDup = i == 0 ? Currency::Parse("1589.63") : Currency::Parse("1589.62");
  }

  // pag is cleared first so only these two payments remain; 179.25 in cash plus 3000 by card gives
  // 3179.25.
  nfe.pag.Clear();
  TpagCollectionItem* p1 = nfe.pag.New();
  p1->tPag = fpDinheiro;
  p1->vPag = Currency::Parse("179.25");
  TpagCollectionItem* p2 = nfe.pag.New();
  p2->tPag = fpCartaoCredito;
  p2->vPag = 3000;
  p2->tpIntegra = tiPagNaoIntegrado;
  p2->CNPJ = "11222333000181";
  p2->tBand = bcVisa;
  p2->cAut = "AUT123";

  nfe.InfAdic.infAdFisco = "PERMITE O APROVEITAMENTO DO CREDITO";
  nfe.InfAdic.infCpl = "ENTREGAR NO PORTAO 2; HORARIO COMERCIAL";
  TobsContCollectionItem* obs = nfe.InfAdic.obsCont.New();
  obs->xCampo = "VENDEDOR";
  obs->xTexto = "MARIA";
  AssinaturaFicticia(nfe);
}

void Protocolo(TNFe& nfe, int cStat, const char* motivo) {
  // The key is known only once the writer has run; a first run fixes it.
  TNFeW w(nfe);
  // This XML is thrown away; the run only fills infNFe.ID from the fields set so far, which is why
  // every fixture calls Protocolo after its own changes to Ide.
  w.GerarXml();
  nfe.procNFe.tpAmb = nfe.Ide.tpAmb;
  nfe.procNFe.verAplic = "SP_NFE_PL009_V4";
  // The Id carries a three-character prefix before the key, so substr(3) leaves the bare key for
  // chNFe.
  nfe.procNFe.chNFe = nfe.infNFe.ID.substr(3);
  nfe.procNFe.dhRecbto = EncodeDateTime(2023, 9, 16, 14, 6, 10);
  nfe.procNFe.nProt = "135230000012345";
  nfe.procNFe.digVal = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  // Only the status and its reason vary between callers; the rest of the protocol is the same for
  // every fixture.
  nfe.procNFe.cStat = cStat;
  nfe.procNFe.xMotivo = motivo;
  nfe.procNFe.Versao = "4.00";
}

void Autorizada(TNFe& nfe) {
  Base(nfe);
  Protocolo(nfe, 100, "Autorizado o uso da NF-e");
}

// Homologacao has no Protocolo step, so the protocol data of this note is not set here.
void Homologacao(TNFe& nfe) {
  Base(nfe);
  nfe.Ide.tpAmb = taHomologacao;
  nfe.Ide.nNF = 77;
  nfe.Dest.xNome = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
}

// nNF changes before Protocolo so the key is built with 1235; nProt is replaced afterwards because
// Protocolo writes the shared protocol number.
void Cancelada(TNFe& nfe) {
  Base(nfe);
  nfe.Ide.nNF = 1235;
  Protocolo(nfe, 101, "Cancelamento de NF-e homologado");
  nfe.procNFe.nProt = "135230000012399";
}

// The emission type, contingency time and justification are set before Protocolo, so the key the
// writer builds is made from them.
void ContingenciaFSDA(TNFe& nfe) {
  Base(nfe);
  nfe.Ide.nNF = 1236;
  nfe.Ide.tpEmis = teFSDA;
  nfe.Ide.dhCont = EncodeDateTime(2023, 9, 16, 13, 0, 0);
  nfe.Ide.xJust = "FALHA DE COMUNICACAO COM A SEFAZ AUTORIZADORA";
  Protocolo(nfe, 100, "Autorizado o uso da NF-e");
}

// The items from Base are dropped and 40 new ones built; item i has quantity i at 12.34, so the
// total is 12.34 x (1 + ... + 40) = 12.34 x 820 = 10118.80.
void QuarentaItens(TNFe& nfe) {
  Base(nfe);
  nfe.Ide.nNF = 1237;
  nfe.Det.Clear();
  Currency total{};
  for (int i = 1; i <= 40; ++i) {
    TDetCollectionItem& d = AdicionarItem(nfe, i);
    d.Prod.cProd = "P" + std::to_string(100 + i);
    d.Prod.xProd = "PRODUTO DE TESTE NUMERO " + std::to_string(i) + " COM DESCRICAO LONGA";
    d.Prod.qCom = i;
    d.Prod.qTrib = i;
    d.Prod.vUnCom = 12.34;
    d.Prod.vUnTrib = 12.34;
    d.Prod.vProd = Currency::Parse("12.34") * i;
    d.Imposto.ICMS.vBC = d.Prod.vProd;
    d.Imposto.ICMS.vICMS = Currency{};
    d.Imposto.ICMS.pICMS = Currency{};
    total = total + d.Prod.vProd;
  }
  // Discounts, freight, other costs and ICMS are zeroed so vNF can equal the product sum; PIS is
  // 40 x 1.65 = 66 and COFINS 40 x 7.60 = 304.
  TICMSTot& tot = nfe.Total.ICMSTot;
  tot.vICMS = Currency{};
  tot.vDesc = Currency{};
  tot.vFrete = Currency{};
  tot.vOutro = Currency{};
  tot.vPIS = Currency::Parse("1.65") * 40;
  tot.vCOFINS = Currency::Parse("7.60") * 40;
  tot.vTotTrib = Currency{};
  tot.vBC = total;
  tot.vProd = total;
  tot.vNF = total;
  nfe.Cobr.Fat.vOrig = total;
  nfe.Cobr.Fat.vLiq = total;
  // The instalments of Base are removed and one bank-slip payment of the whole total replaces both
  // payments.
  nfe.Cobr.Dup.Clear();
  nfe.pag.Clear();
  TpagCollectionItem* p = nfe.pag.New();
  p->tPag = fpBoletoBancario;
  p->vPag = total;
  // Thirty copies of a long sentence make the additional text run over many lines of its box.
  std::string texto;
  for (int i = 1; i <= 30; ++i)
    texto += "LINHA " + std::to_string(i) +
             " DO TEXTO ADICIONAL DO CONTRIBUINTE, QUE OCUPA VARIAS LINHAS NO QUADRO. ";
  nfe.InfAdic.infCpl = texto;
  Protocolo(nfe, 100, "Autorizado o uso da NF-e");
}

}  // namespace

// A function-local static: built on the first call and then shared by every caller, in the order
// the tests walk it.
const std::vector<TFixturaDanfe>& FixturasDanfe() {
  static const std::vector<TFixturaDanfe> fixturas = {
      {"autorizada", Autorizada},
      {"homologacao", Homologacao},
      {"cancelada", Cancelada},
      {"contingencia-fsda", ContingenciaFSDA},
      {"quarenta-itens", QuarentaItens},
  };
  return fixturas;
}

std::string CaminhoFixturaDanfe(const std::string& nome) {
  // The path is rooted at VIZU_TEST_SOURCE_DIR, so it does not depend on the folder the tests run
  // from.
  return std::string(VIZU_TEST_SOURCE_DIR) + "/tests/danfe/dados/" + nome + ".xml";
}

void LerFixturaDanfe(const std::string& nome, TNFe& nfe) {
  // Binary mode keeps the bytes as they were written; a missing file leaves the stream empty, so
  // the reader is handed an empty text.
  std::ifstream f(CaminhoFixturaDanfe(nome), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  TNFeR r(nfe);
  r.Leitor.Arquivo = s.str();
  r.LerXml();
}

namespace {

// Overwrites each fixture file in the source tree; its writer options must match the check test
// below, or that byte-for-byte comparison fails.
TEST(FixturasDanfe, DISABLED_Gravar) {
  TFusoDaTabela fuso;
  for (const TFixturaDanfe& f : FixturasDanfe()) {
    TNFe nfe;
    f.preencher(nfe);
    TNFeW w(nfe);
    // Writing the signature tag always is part of the file content the check test compares
    // against.
    w.Opcoes.GerarTagAssinatura = taSempre;
    EXPECT_TRUE(w.GerarXml()) << f.nome << "\n" << Alertas(w.Gerador);
    std::ofstream(CaminhoFixturaDanfe(f.nome), std::ios::binary) << w.Gerador.ArquivoFormatoXML;
  }
}

// The files stay what the code builds, and every one is a valid document.
TEST(FixturasDanfe, FilesMatchTheBuilderAndTheSchema) {
  TFusoDaTabela fuso;
  for (const TFixturaDanfe& f : FixturasDanfe()) {
    TNFe nfe;
    f.preencher(nfe);
    TNFeW w(nfe);
    w.Opcoes.GerarTagAssinatura = taSempre;
    w.GerarXml();
    std::ifstream arq(CaminhoFixturaDanfe(f.nome), std::ios::binary);
    std::ostringstream s;
    s << arq.rdbuf();
    // Byte-for-byte equality means any change to a builder or to the writer needs a new
    // DISABLED_Gravar run before this passes.
    EXPECT_EQ(s.str(), w.Gerador.ArquivoFormatoXML) << f.nome;
    const std::string xml = s.str();
    // Files holding nfeProc are validated against the protocol schema and the rest against the
    // bare note schema; an empty error text means valid.
    const bool proc = xml.find("<nfeProc") != std::string::npos;
    EXPECT_EQ(ErrosDeEsquema(xml, proc ? "procNFe_v4.00.xsd" : "nfe_v4.00.xsd"), "") << f.nome;
  }
}

}  // namespace
void PreencherRetornoInutilizacao(TRetInutNFe& ret, const std::string& justificativa) {
  ret.tpAmb = taHomologacao;
  ret.cUF = 35;
  ret.ano = 23;
  ret.Modelo = 55;
  ret.Serie = 1;
  ret.nNFIni = 10;
  ret.nNFFin = 15;
  ret.cStat = 102;
  ret.xMotivo = "Inutilizacao de numero homologado";
  ret.nProt = "135230000077777";
  ret.dhRecbto = EncodeDateTime(2023, 9, 18, 9, 30, 0);
  // Every reply field is fixed except the justification, which the caller chooses.
  ret.xJust = justificativa;
}

TInfEventoCollectionItem& NovoEventoRegistrado(TVIZuNFe& nfe, TfscTpEvento tipo, const std::string& chave) {
  TInfEventoCollectionItem& ev = *nfe.EventoNFe().Evento.New();
  ev.InfEvento.chNFe = chave;
  ev.InfEvento.tpEvento = tipo;
  // The Id is "ID", the code from TipoEvento, the key, then "01", the two-digit form of the
  // sequence number 1 set below.
  ev.InfEvento.id = "ID" + ev.InfEvento.TipoEvento() + chave + "01";
  ev.InfEvento.nSeqEvento = 1;
  ev.InfEvento.versaoEvento = "1.00";
  ev.InfEvento.dhEvento = EncodeDateTime(2023, 9, 17, 10, 0, 0);
  ev.RetInfEvento.cStat = 135;
  ev.RetInfEvento.xMotivo = "Evento registrado e vinculado a NF-e";
  ev.RetInfEvento.nProt = "135230000099999";
  ev.RetInfEvento.dhRegEvento = EncodeDateTime(2023, 9, 17, 10, 0, 5);
  return ev;
}

}  // namespace vizu::teste
