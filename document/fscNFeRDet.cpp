// Reading of the items: how each det element is cut out of the text, and its
// product with the product's specific groups. The taxes are in
// fscNFeRImpostos.cpp.
#include <string>
#include <string_view>

#include "document/fscNFe.h"
#include "document/fscNFeR.h"
#include "document/fscNFeRComum.h"
#include "foundation/fiscal/fscConversaoNFe.h"

namespace vizu {

namespace {

constexpr std::string_view kAberturaItem = "<det nItem=";
constexpr std::string_view kFechamentoItem = "</det>";

// The text without its CR LF pairs; a lone CR or LF stays.
std::string SemCRLF(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t k = s.find("\r\n", i);
    if (k == std::string_view::npos) {
      r.append(s.substr(i));
      break;
    }
    r.append(s.substr(i, k - i));
    i = k + 2;
  }
  return r;
}

}  // namespace

std::string TNFeR::RecortarItens(std::size_t& ini, std::size_t& fim) {
  // The items lie between the first item and the totals. The text keeps
  // what is around them, and the whole text is handed back: the items are
  // read where they lie instead of being copied out.
  std::string& texto = Leitor.Arquivo;
  ini = nfer::Buscar(texto, kAberturaItem);
  fim = nfer::Buscar(texto, "<total");
  if (ini == std::string::npos || fim == std::string::npos || fim <= ini) {
    ini = fim = 0;
    return {};
  }
  std::string resto;
  resto.reserve(texto.size() - (fim - ini));
  resto.append(texto, 0, ini).append(texto, fim, std::string::npos);
  std::string todo = std::move(texto);
  texto = std::move(resto);
  return todo;
}

void TNFeR::LerDet(std::string_view itens) {
  // Each item becomes for a moment the whole text of the reader, so that its
  // groups are searched in it alone; the whole text comes back afterwards,
  // also when an item fails. Line breaks written as CR LF inside the items
  // are dropped.
  nfer::TGuardaArquivo guarda(Leitor);
  std::string semCRLF;
  std::string_view regiao = itens;
  if (nfer::Buscar(itens, "\r\n") != std::string::npos) {
    semCRLF = SemCRLF(itens);
    regiao = semCRLF;
  }

  NFe.Det.Clear();
  // The items are taken one after the other with a running position, which
  // keeps the cost linear in the number of items.
  std::size_t pos = 0;
  for (;;) {
    const std::size_t abre = nfer::Buscar(regiao, kAberturaItem, pos);
    if (abre == std::string::npos) break;
    const std::size_t fecha = nfer::Buscar(regiao, kFechamentoItem, abre);
    if (fecha == std::string::npos) break;
    pos = fecha + kFechamentoItem.size();
    const std::string_view textoItem = regiao.substr(abre, pos - abre);

    Leitor.Arquivo.assign("Item ");
    Leitor.Arquivo.append(textoItem);

    // The item number, in whichever quote it is written; without a quote the
    // one of the attribute versao is assumed, and the conversion fails.
    std::size_t k = kAberturaItem.size();
    char aspas = FAspas;
    if (k < textoItem.size() && (textoItem[k] == '"' || textoItem[k] == '\'')) aspas = textoItem[k];
    ++k;
    const std::size_t kFim = textoItem.find(aspas, k);
    const std::string numero(textoItem.substr(k, kFim == std::string_view::npos ? std::string_view::npos : kFim - k));
    const int nItem = nfer::InteiroEstrito(numero);

    const std::string aspasTexto(1, aspas);
    Leitor.rExtraiGrupo(1, "det nItem=" + aspasTexto + numero + aspasTexto, "det");
    TDetCollectionItem& item = *NFe.Det.New();
    item.Prod.nItem = nItem;
    LerItem(item);
  }
}

void TNFeR::LerItem(TDetCollectionItem& item) {
  item.infAdProd = Str("infAdProd");
  LerProd(item);
  LerImposto(item);
  LerImpostoDevol(item);
  LerObsItem(item);
}

void TNFeR::LerProd(TDetCollectionItem& item) {
  TProd& p = item.Prod;
  const double versao = NFe.infNFe.Versao;
  // An item without prod reads its fields as empty; its lists stay empty,
  // since the groups inside would otherwise be searched in the previous
  // item's product.
  const bool achou = Extrai(2, "prod");

  p.cProd = Str("cProd");
  p.cEAN = Str("cEAN");
  p.cBarra = Str("cBarra");
  p.xProd = Str("xProd");
  p.NCM = Str("NCM");
  p.CEST = Str("CEST");
  if (versao >= 4) {
    p.indEscala = Enum(TextoParaIndEscala, "indEscala");
    p.CNPJFab = Str("CNPJFab");
    p.cBenef = Str("cBenef");
  }
  p.EXTIPI = Str("EXTIPI");
  p.CFOP = Esp("CFOP");
  p.uCom = Str("uCom");
  p.qCom = Moeda(tcDe4, "qCom");
  p.vUnCom = Dec(tcDe10, "vUnCom");
  p.vProd = Moeda(tcDe2, "vProd");
  p.cEANTrib = Str("cEANTrib");
  p.cBarraTrib = Str("cBarraTrib");
  p.uTrib = Str("uTrib");
  p.qTrib = Moeda(tcDe4, "qTrib");
  p.vUnTrib = Dec(tcDe10, "vUnTrib");
  p.vFrete = Moeda(tcDe2, "vFrete");
  p.vSeg = Moeda(tcDe2, "vSeg");
  p.vDesc = Moeda(tcDe2, "vDesc");
  p.vOutro = Moeda(tcDe2, "vOutro");
  {
    // indTot goes through its number's text: "1" sums, anything else not.
    bool ok = false;
    p.IndTot = TextoParaIndicadorTotal(ok, TValorCampo(Dec(tcDe2, "indTot")).Texto());
  }
  p.xPed = Str("xPed");
  p.nItemPed = Str("nItemPed");
  p.nRECOPI = Str("nRECOPI");
  p.nFCI = Str("nFCI");
  if (!achou) return;

  p.NVE.Clear();
  for (int i = 1; Extrai(3, "NVE", i); ++i) p.NVE.New()->NVE = Str("NVE");

  p.DI.Clear();
  for (int i = 1; Extrai(3, "DI", i); ++i) {
    TDICollectionItem& di = *p.DI.New();
    di.nDi = Str("nDI");
    di.dDi = Data(tcDat, "dDI");
    di.xLocDesemb = Str("xLocDesemb");
    di.UFDesemb = Str("UFDesemb");
    di.dDesemb = Data(tcDat, "dDesemb");
    bool ok = false;
    di.tpViaTransp = TextoParaTipoViaTransp(ok, std::to_string(Int("tpViaTransp")));
    di.vAFRMM = Moeda(tcDe2, "vAFRMM");
    di.tpIntermedio = TextoParaTipoIntermedio(ok, std::to_string(Int("tpIntermedio")));
    di.CNPJ = Leitor.rCampoCNPJCPF();
    di.UFTerceiro = Str("UFTerceiro");
    di.cExportador = Str("cExportador");

    di.adi.Clear();
    for (int j = 1; Extrai(4, "adi", j); ++j) {
      TAdiCollectionItem& adi = *di.adi.New();
      adi.nAdicao = Int("nAdicao");
      adi.nSeqAdi = Int("nSeqAdic");
      adi.cFabricante = Str("cFabricante");
      adi.vDescDI = Moeda(tcDe2, "vDescDI");
      adi.nDraw = Str("nDraw");
    }
  }

  p.detExport.Clear();
  for (int i = 1; Extrai(3, "detExport", i); ++i) {
    TdetExportCollectionItem& e = *p.detExport.New();
    e.nDraw = Str("nDraw");
    // Without exportInd the group reads as empty.
    Extrai(4, "exportInd");
    e.nRE = Str("nRE");
    e.chNFe = Str("chNFe");
    e.qExport = Moeda(tcDe4, "qExport");
  }

  p.rastro.Clear();
  for (int i = 1; Extrai(3, "rastro", i); ++i) {
    TRastroCollectionItem& r = *p.rastro.New();
    r.nLote = Str("nLote");
    r.qLote = Moeda(tcDe3, "qLote");
    r.dFab = Data(tcDat, "dFab");
    r.dVal = Data(tcDat, "dVal");
    r.cAgreg = Str("cAgreg");
  }

  LerVeicProd(item);

  p.med.Clear();
  for (int i = 1; Extrai(3, "med", i); ++i) {
    TmedCollectionItem& m = *p.med.New();
    m.cProdANVISA = Str("cProdANVISA");
    m.xMotivoIsencao = Str("xMotivoIsencao");
    // The batch fields of the layouts before 4.00, read at every version.
    m.nLote = Str("nLote");
    m.qLote = Moeda(tcDe3, "qLote");
    m.dFab = Data(tcDat, "dFab");
    m.dVal = Data(tcDat, "dVal");
    m.vPMC = Moeda(tcDe2, "vPMC");
  }

  p.arma.Clear();
  for (int i = 1; Extrai(3, "arma", i); ++i) {
    TarmaCollectionItem& a = *p.arma.New();
    a.tpArma = Enum(TextoParaTipoArma, "tpArma");
    a.nSerie = Str("nSerie");
    a.nCano = Str("nCano");
    a.descr = Str("descr");
  }

  LerComb(item);
}

void TNFeR::LerVeicProd(TDetCollectionItem& item) {
  if (!Extrai(3, "veicProd")) return;
  TveicProd& v = item.Prod.veicProd;
  v.tpOP = Enum(TextoParaTipoOperacao, "tpOp");
  v.chassi = Str("chassi");
  v.cCor = Str("cCor");
  v.xCor = Str("xCor");
  v.pot = Str("pot");
  v.Cilin = Str("cilin");
  v.pesoL = Str("pesoL");
  v.pesoB = Str("pesoB");
  v.nSerie = Str("nSerie");
  v.tpComb = Str("tpComb");
  v.nMotor = Str("nMotor");
  v.CMT = Str("CMT");
  v.dist = Str("dist");
  v.anoMod = Int("anoMod");
  v.anoFab = Int("anoFab");
  v.tpPint = Str("tpPint");
  v.tpVeic = Int("tpVeic");
  v.espVeic = Int("espVeic");
  v.VIN = Str("VIN");
  v.condVeic = Enum(TextoParaCondicaoVeiculo, "condVeic");
  v.cMod = Str("cMod");
  v.cCorDENATRAN = Str("cCorDENATRAN");
  v.lota = Int("lota");
  v.tpRest = Int("tpRest");
}

void TNFeR::LerComb(TDetCollectionItem& item) {
  if (!Extrai(3, "comb")) return;
  TComb& c = item.Prod.comb;
  c.cProdANP = Int("cProdANP");
  c.pMixGN = Moeda(tcDe4, "pMixGN");
  c.descANP = Str("descANP");
  c.pGLP = Moeda(tcDe4, "pGLP");
  c.pGNn = Moeda(tcDe4, "pGNn");
  c.pGNi = Moeda(tcDe4, "pGNi");
  c.vPart = Moeda(tcDe2, "vPart");
  c.CODIF = Esp("CODIF");
  c.qTemp = Moeda(tcDe4, "qTemp");
  // Tags match in any case: both read the first UFCons of the group; the one
  // inside ICMSCons, when that group is there, replaces the second below.
  c.UFcons = Str("UFCons");
  c.ICMSCons.UFcons = Str("UFcons");
  c.pBio = Moeda(tcDe4, "pBio");

  c.origComb.Clear();
  for (int i = 1; Extrai(4, "origComb", i); ++i) {
    TorigCombCollectionItem& o = *c.origComb.New();
    o.indImport = Enum(TextoParaIndImport, "indImport");
    o.cUFOrig = Int("cUFOrig");
    o.pOrig = Moeda(tcDe4, "pOrig");
  }

  if (Extrai(4, "CIDE")) {
    c.CIDE.qBCProd = Moeda(tcDe4, "qBCProd");
    c.CIDE.vAliqProd = Moeda(tcDe4, "vAliqProd");
    c.CIDE.vCIDE = Moeda(tcDe2, "vCIDE");
  }
  if (Extrai(4, "encerrante")) {
    c.encerrante.nBico = Int("nBico");
    c.encerrante.nBomba = Int("nBomba");
    c.encerrante.nTanque = Int("nTanque");
    c.encerrante.vEncIni = Moeda(tcDe3, "vEncIni");
    c.encerrante.vEncFin = Moeda(tcDe3, "vEncFin");
  }
  if (Extrai(4, "ICMSComb")) {
    c.ICMS.vBCICMS = Moeda(tcDe2, "vBCICMS");
    c.ICMS.vICMS = Moeda(tcDe2, "vICMS");
    c.ICMS.vBCICMSST = Moeda(tcDe2, "vBCICMSST");
    c.ICMS.vICMSST = Moeda(tcDe2, "vICMSST");
  }
  if (Extrai(4, "ICMSInter")) {
    c.ICMSInter.vBCICMSSTDest = Moeda(tcDe2, "vBCICMSSTDest");
    c.ICMSInter.vICMSSTDest = Moeda(tcDe2, "vICMSSTDest");
  }
  if (Extrai(4, "ICMSCons")) {
    c.ICMSCons.vBCICMSSTCons = Moeda(tcDe2, "vBCICMSSTCons");
    c.ICMSCons.vICMSSTCons = Moeda(tcDe2, "vICMSSTCons");
    c.ICMSCons.UFcons = Str("UFCons");
  }
}

void TNFeR::LerObsItem(TDetCollectionItem& item) {
  if (!Extrai(2, "obsItem")) return;
  auto ler = [this](TobsItem& obs) {
    obs.xCampo = Leitor.rAtributo("xCampo").Texto();
    obs.xTexto = Str("xTexto");
  };
  if (Extrai(3, "obsCont")) ler(item.obsCont);
  if (Extrai(3, "obsFisco")) ler(item.obsFisco);
}

}  // namespace vizu
