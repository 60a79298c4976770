/*
 * Fills a TNFe with values in many of its optional groups: five kinds of referenced document, the
 * parties, six items of different product kinds and tax situations, totals, transport, billing,
 * payments and closing data with an authorization protocol. PreencherNFeKitchenSink calls the fill
 * helpers in a fixed order. NovoItem numbers items by their position in Det, so the order in
 * PreencherItens fixes each nItem. Totals are written as literals, not summed from the items.
 * RelogioKitchenSink pins the clock to the issue instant for as long as it lives.
 */
#include "document/NFeKitchenSink.h"

#include <string>

#include "document/fscNFe.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "document/NFeTestFixtures.h"

namespace vizu::teste {

namespace {

// Valid tax ids used throughout (check digits correct).
constexpr const char* kCNPJDestinatario = "78393592000146";
// Shared by the carrier, the pickup place, the transport retention and one authorized reader.
constexpr const char* kCNPJTerceiro = "00623904000173";
// Written with its punctuation, unlike the other tax ids; used for the delivery place and the
// second authorized reader.
constexpr const char* kCPF = "123.456.789-09";
// Also used as an exported item's key and inside the QR code text.
constexpr const char* kChaveReferenciada = "35230911222333000181550010000000071123456789";

void PreencherIde(TNFe& nfe) {
  TIde& ide = nfe.Ide;
  ide.cUF = 35;
  ide.cNF = 12345678;
  ide.natOp = "VENDA DE MERCADORIA";
  ide.indPag = ipPrazo;
  ide.modelo = 55;
  ide.serie = 1;
  ide.nNF = 1234;
  // The same instant that RelogioKitchenSink's clock returns.
  ide.dEmi = EncodeDateTime(2023, 9, 16, 14, 5, 9, 0);
  ide.dSaiEnt = EncodeDateTime(2023, 9, 17, 8, 30, 0, 0);
  ide.tpNF = tnSaida;
  ide.idDest = doInterestadual;
  ide.cMunFG = 3550308;
  ide.tpImp = tiRetrato;
  ide.tpEmis = teNormal;
  ide.tpAmb = taProducao;
  ide.finNFe = fnNormal;
  ide.indFinal = cfNao;
  ide.indPres = pcInternet;
  ide.indIntermed = iiOperacaoComIntermediador;
  ide.procEmi = peAplicativoContribuinte;
  ide.verProc = "VIZuNFe 1.0";
  ide.dhCont = EncodeDateTime(2023, 9, 16, 13, 0, 0, 0);
  ide.xJust = "Falha de comunicacao com a SEFAZ de origem";

  // One referenced document of each kind.
  ide.NFref.New()->refNFe = kChaveReferenciada;
  TNFrefCollectionItem* nf = ide.NFref.New();
  nf->RefNF.cUF = 35;
  nf->RefNF.AAMM = "2308";
  nf->RefNF.CNPJ = "11222333000181";
  nf->RefNF.modelo = 1;
  nf->RefNF.serie = 2;
  nf->RefNF.nNF = 345;
  TNFrefCollectionItem* nfp = ide.NFref.New();
  nfp->RefNFP.cUF = 35;
  nfp->RefNFP.AAMM = "2307";
  nfp->RefNFP.CNPJCPF = "12345678909";
  nfp->RefNFP.IE = "ISENTO";
  nfp->RefNFP.modelo = "04";
  nfp->RefNFP.serie = 0;
  nfp->RefNFP.nNF = 77;
  ide.NFref.New()->refCTe = "35230800623904000173570010000012341000012345";
  TNFrefCollectionItem* ecf = ide.NFref.New();
  ecf->RefECF.modelo = ECFModRef2D;
  ecf->RefECF.nECF = "001";
  ecf->RefECF.nCOO = "000123";
}

void PreencherPartes(TNFe& nfe) {
  TEmit& emitente = nfe.Emit;
  emitente.CNPJCPF = kCNPJEmitente;
  emitente.xNome = "VIZU COMERCIO DE TESTES LTDA";
  emitente.xFant = "VIZU TESTES";
  emitente.EnderEmit.xLgr = "RUA DAS FLORES";
  emitente.EnderEmit.nro = "100";
  emitente.EnderEmit.xCpl = "SALA 2";
  emitente.EnderEmit.xBairro = "CENTRO";
  emitente.EnderEmit.cMun = 3550308;
  emitente.EnderEmit.xMun = "SAO PAULO";
  emitente.EnderEmit.UF = "SP";
  // CEP is an integer here, so a postal code with a leading zero is given without it.
  emitente.EnderEmit.CEP = 1001000;
  emitente.EnderEmit.fone = "(11) 3333-4444";
  emitente.IE = "110.042.490.114";
  emitente.IEST = "123456789";
  emitente.IM = "1234567";
  emitente.CNAE = "4751201";
  emitente.CRT = crtRegimeNormal;

  TAvulsa& av = nfe.Avulsa;
  av.CNPJ = "00623904000173";
  av.xOrgao = "POSTO FISCAL CENTRAL";
  av.matr = "998877";
  av.xAgente = "JOSE DA SILVA";
  av.fone = "1133335555";
  av.UF = "SP";
  av.nDAR = "DAR-5566";
  av.dEmi = EncodeDate(2023, 9, 15);
  av.vDAR = Currency::Parse("12.34");
  av.repEmi = "REPARTICAO CENTRAL";
  av.dPag = EncodeDate(2023, 9, 15);

  TDest& dest = nfe.Dest;
  dest.CNPJCPF = kCNPJDestinatario;
  dest.xNome = "CLIENTE DE TESTES S/A";
  dest.EnderDest.xLgr = "AVENIDA BRASIL";
  dest.EnderDest.nro = "2000";
  dest.EnderDest.xCpl = "BLOCO B";
  dest.EnderDest.xBairro = "JARDIM AMERICA";
  dest.EnderDest.cMun = 3304557;
  dest.EnderDest.xMun = "RIO DE JANEIRO";
  dest.EnderDest.UF = "RJ";
  dest.EnderDest.CEP = 20040002;
  dest.EnderDest.fone = "2122223333";
  dest.indIEDest = inContribuinte;
  dest.IE = "81.265.145";
  dest.ISUF = "123456789";
  dest.IM = "7654321";
  dest.Email = "compras@cliente.example";

  TRetirada& ret = nfe.Retirada;
  ret.CNPJCPF = kCNPJTerceiro;
  ret.xNome = "DEPOSITO DE RETIRADA";
  ret.xLgr = "RUA DO DEPOSITO";
  ret.nro = "10";
  ret.xCpl = "GALPAO 3";
  ret.xBairro = "INDUSTRIAL";
  ret.cMun = 3509502;
  ret.xMun = "CAMPINAS";
  ret.UF = "SP";
  ret.CEP = 13010000;
  ret.cPais = 1058;
  ret.xPais = "BRASIL";
  ret.fone = "1932324545";
  ret.Email = "deposito@terceiro.example";
  ret.IE = "ISENTO";

  TEntrega& ent = nfe.Entrega;
  ent.CNPJCPF = kCPF;
  ent.xNome = "RECEBEDOR PESSOA FISICA";
  ent.xLgr = "RUA DA ENTREGA";
  ent.nro = "S/N";
  ent.xBairro = "COPACABANA";
  ent.cMun = 3304557;
  ent.xMun = "RIO DE JANEIRO";
  ent.UF = "RJ";
  ent.CEP = 22070011;
  ent.cPais = 1058;
  ent.xPais = "BRASIL";
  ent.fone = "21988887777";
  ent.Email = "entrega@pessoa.example";
  ent.IE = "81265145";

  // Two authorized readers, one by CNPJ and one by CPF.
  nfe.autXML.New()->CNPJCPF = kCNPJTerceiro;
  nfe.autXML.New()->CNPJCPF = kCPF;
}

// Fields every item shares; the caller sets what is specific.
TDetCollectionItem* NovoItem(TNFe& nfe, const char* cProd, const char* xProd, const char* NCM,
                             const char* CFOP, const char* qCom, double vUnCom,
                             const char* vProd) {
  TDetCollectionItem* det = nfe.Det.New();
  TProd& p = det->Prod;
  // nItem is the count after New(), so items are numbered from 1 in the order they are created.
  p.nItem = nfe.Det.Count();
  p.cProd = cProd;
  p.cEAN = "7891000315507";
  p.xProd = xProd;
  p.NCM = NCM;
  p.CFOP = CFOP;
  p.uCom = "UN";
  // The qCom text fills both qCom and qTrib, and vUnCom fills both unit prices, so the commercial
  // and taxable units agree for every item.
  p.qCom = Currency::Parse(qCom);
  p.vUnCom = vUnCom;
  p.vProd = Currency::Parse(vProd);
  p.cEANTrib = "7891000315507";
  p.uTrib = "UN";
  p.qTrib = Currency::Parse(qCom);
  p.vUnTrib = vUnCom;
  p.IndTot = itSomaTotalNFe;
  p.indEscala = ieNenhum;

  TImposto& imp = det->Imposto;
  imp.PIS.CST = pis01;
  imp.PIS.vBC = p.vProd;
  imp.PIS.pPIS = Currency::Parse("1.65");
  // PIS and COFINS are derived from vProd: 301.00 gives 301.00 × 0.0165 = 4.9665, and for COFINS
  // 301.00 × 0.076 = 22.876.
  imp.PIS.vPIS = p.vProd * Currency::Parse("0.0165");
  imp.COFINS.CST = cof01;
  imp.COFINS.vBC = p.vProd;
  imp.COFINS.pCOFINS = Currency::Parse("7.6");
  imp.COFINS.vCOFINS = p.vProd * Currency::Parse("0.076");
  // Default IPI is CST 53 with cEnq 999; item 1 overrides it with CST 50.
  imp.IPI.CST = ipi53;
  imp.IPI.cEnq = "999";
  return det;
}

void PreencherItens(TNFe& nfe) {
  // 1: imported product with every product list, taxed ICMS 00, IPI,
  // import tax, PIS/COFINS by rate and by quantity under substitution,
  // interstate share for the final consumer and a returned-IPI share.
  TDetCollectionItem* d1 =
      NovoItem(nfe, "PROD-001", "PRODUTO IMPORTADO COMPLETO", "84713012", "6102", "2", 150.5,
               "301.00");
  TProd& p1 = d1->Prod;
  p1.vFrete = Currency::Parse("10.00");
  p1.vSeg = Currency::Parse("5.00");
  p1.vDesc = Currency::Parse("1.00");
  p1.vOutro = Currency::Parse("2.00");
  p1.EXTIPI = "01";
  p1.CEST = "2104700";
  p1.indEscala = ieRelevante;
  p1.CNPJFab = "00623904000173";
  p1.cBenef = "SP123456";
  p1.xPed = "PED-778";
  p1.nItemPed = "1";
  p1.nFCI = "12345678-1234-1234-1234-123456789012";
  p1.nRECOPI = "20230916123456789008";
  p1.NVE.New()->NVE = "AA0001";
  p1.NVE.New()->NVE = "BB0002";
  TDICollectionItem* di = p1.DI.New();
  di->nDi = "2301234567";
  di->dDi = EncodeDate(2023, 8, 10);
  di->xLocDesemb = "PORTO DE SANTOS";
  di->UFDesemb = "SP";
  di->dDesemb = EncodeDate(2023, 8, 12);
  di->tpViaTransp = tvMaritima;
  di->vAFRMM = Currency::Parse("25.00");
  di->tpIntermedio = tiContaOrdem;
  di->CNPJ = "00623904000173";
  di->UFTerceiro = "RJ";
  di->cExportador = "EXP-01";
  TAdiCollectionItem* adi = di->adi.New();
  adi->nAdicao = 1;
  adi->nSeqAdi = 1;
  adi->cFabricante = "FAB-XYZ";
  adi->vDescDI = Currency::Parse("3.00");
  adi->nDraw = "20230000010";
  TdetExportCollectionItem* ex = p1.detExport.New();
  ex->nDraw = "230000010";
  ex->nRE = "230000000001";
  ex->chNFe = kChaveReferenciada;
  ex->qExport = Currency::Parse("1.5");
  TRastroCollectionItem* ra = p1.rastro.New();
  ra->nLote = "LOTE-A1";
  ra->qLote = Currency::Parse("2.000");
  ra->dFab = EncodeDate(2023, 1, 10);
  ra->dVal = EncodeDate(2025, 1, 10);
  ra->cAgreg = "AGREG01";
  TImposto& i1 = d1->Imposto;
  i1.vTotTrib = Currency::Parse("95.10");
  i1.ICMS.orig = oeEstrangeiraImportacaoDireta;
  i1.ICMS.CST = cst00;
  i1.ICMS.modBC = dbiValorOperacao;
  // vBC = vProd 301.00 + freight 10.00 + insurance 5.00 + other 2.00 − discount 1.00 = 317.00; 12%
  // of it gives 38.04, and the 2% FCP gives 6.34.
  i1.ICMS.vBC = Currency::Parse("317.00");
  i1.ICMS.pICMS = Currency::Parse("12.00");
  i1.ICMS.vICMS = Currency::Parse("38.04");
  i1.ICMS.pFCP = Currency::Parse("2.00");
  i1.ICMS.vFCP = Currency::Parse("6.34");
  i1.IPI.clEnq = "";
  i1.IPI.CNPJProd = "00623904000173";
  i1.IPI.cSelo = "SELO-1";
  i1.IPI.qSelo = 2;
  i1.IPI.CST = ipi50;
  i1.IPI.vBC = Currency::Parse("301.00");
  i1.IPI.pIPI = Currency::Parse("10.00");
  // 10% of 301.00 = 30.10.
  i1.IPI.vIPI = Currency::Parse("30.10");
  i1.II.vBc = Currency::Parse("280.00");
  i1.II.vDespAdu = Currency::Parse("15.00");
  i1.II.vII = Currency::Parse("42.00");
  i1.II.vIOF = Currency::Parse("1.20");
  i1.PISST.qBCProd = Currency::Parse("2.0000");
  i1.PISST.vAliqProd = Currency::Parse("0.5000");
  // 2.0000 × 0.5000 = 1.00.
  i1.PISST.vPIS = Currency::Parse("1.00");
  i1.PISST.indSomaPISST = ispPISSTCompoe;
  i1.COFINSST.vBC = Currency::Parse("301.00");
  i1.COFINSST.pCOFINS = Currency::Parse("3.00");
  // 3% of 301.00 = 9.03.
  i1.COFINSST.vCOFINS = Currency::Parse("9.03");
  i1.COFINSST.indSomaCOFINSST = iscCOFINSSTNaoCompoe;
  i1.ICMSUFDest.vBCUFDest = Currency::Parse("317.00");
  i1.ICMSUFDest.vBCFCPUFDest = Currency::Parse("317.00");
  i1.ICMSUFDest.pFCPUFDest = Currency::Parse("2.00");
  i1.ICMSUFDest.pICMSUFDest = Currency::Parse("18.00");
  i1.ICMSUFDest.pICMSInter = Currency::Parse("12.00");
  i1.ICMSUFDest.pICMSInterPart = Currency::Parse("100.00");
  i1.ICMSUFDest.vFCPUFDest = Currency::Parse("6.34");
  // (18% − 12%) × 317.00 = 19.02; pICMSInterPart of 100 leaves the issuer's share at 0.00.
  i1.ICMSUFDest.vICMSUFDest = Currency::Parse("19.02");
  i1.ICMSUFDest.vICMSUFRemet = Currency::Parse("0.00");
  d1->pDevol = Currency::Parse("10.00");
  // pDevol of 10% applied to the item's IPI of 30.10 gives 3.01.
  d1->vIPIDevol = Currency::Parse("3.01");
  d1->infAdProd = "Produto com garantia de 12 meses";
  d1->obsCont.xCampo = "GARANTIA";
  d1->obsCont.xTexto = "12 MESES";
  d1->obsFisco.xCampo = "BENEFICIO";
  d1->obsFisco.xTexto = "SP123456";

  // 2: new vehicle, ICMS 10 with substitution.
  TDetCollectionItem* d2 =
      NovoItem(nfe, "VEIC-01", "AUTOMOVEL 1.0 FLEX", "87032100", "6403", "1", 50000.0,
               "50000.00");
  TveicProd& v = d2->Prod.veicProd;
  v.tpOP = toVendaConcessionaria;
  v.chassi = "9BWZZZ377VT004251";
  v.cCor = "01";
  v.xCor = "BRANCO";
  v.pot = "75";
  v.Cilin = "999";
  v.pesoL = "0950.0000";
  v.pesoB = "1000.0000";
  v.nSerie = "SERIE001";
  v.tpComb = "16";
  v.nMotor = "MOTOR12345";
  v.CMT = "1400.0000";
  v.dist = "2465";
  v.anoMod = 2024;
  v.anoFab = 2023;
  v.tpPint = "S";
  v.tpVeic = 6;
  v.espVeic = 1;
  v.VIN = "N";
  v.condVeic = cvAcabado;
  v.cMod = "012345";
  v.cCorDENATRAN = "16";
  v.lota = 5;
  v.tpRest = 0;
  TICMS& c2 = d2->Imposto.ICMS;
  c2.orig = oeNacional;
  c2.CST = cst10;
  c2.modBC = dbiValorOperacao;
  c2.vBC = Currency::Parse("50000.00");
  c2.pICMS = Currency::Parse("12.00");
  // 12% of 50000.00 = 6000.00; the 1% FCP gives 500.00.
  c2.vICMS = Currency::Parse("6000.00");
  c2.vBCFCP = Currency::Parse("50000.00");
  c2.pFCP = Currency::Parse("1.00");
  c2.vFCP = Currency::Parse("500.00");
  c2.modBCST = dbisMargemValorAgregado;
  c2.pMVAST = Currency::Parse("10.00");
  c2.pRedBCST = Currency::Parse("0.00");
  // The base with a 10% margin is 50000.00 × 1.10 = 55000.00, and vICMSST = 18% × 55000.00 −
  // 6000.00 = 3900.00.
  c2.vBCST = Currency::Parse("55000.00");
  c2.pICMSST = Currency::Parse("18.00");
  c2.vICMSST = Currency::Parse("3900.00");
  c2.vBCFCPST = Currency::Parse("55000.00");
  c2.pFCPST = Currency::Parse("1.00");
  c2.vFCPST = Currency::Parse("50.00");

  // 3: medicine, ICMS 40 with relief.
  TDetCollectionItem* d3 =
      NovoItem(nfe, "MED-01", "MEDICAMENTO GENERICO 500MG", "30049099", "6102", "10", 12.345,
               "123.45");
  // The item's vProd is 10 × 12.345 = 123.45.
  TmedCollectionItem* med = d3->Prod.med.New();
  med->cProdANVISA = "1234567890123";
  med->xMotivoIsencao = "";
  med->nLote = "L123";
  med->qLote = Currency::Parse("10");
  med->dFab = EncodeDate(2023, 2, 1);
  med->dVal = EncodeDate(2025, 2, 1);
  med->vPMC = Currency::Parse("15.90");
  TICMS& c3 = d3->Imposto.ICMS;
  c3.orig = oeNacional;
  c3.CST = cst40;
  // 12% of 123.45 = 14.814, given as 14.81.
  c3.vICMSDeson = Currency::Parse("14.81");
  c3.motDesICMS = mdiOutros;

  // 4: weapon, ICMS 60 charged before.
  TDetCollectionItem* d4 =
      NovoItem(nfe, "ARMA-01", "PISTOLA CALIBRE 380", "93020000", "6102", "1", 4500.0, "4500.00");
  TarmaCollectionItem* arma = d4->Prod.arma.New();
  arma->tpArma = taUsoPermitido;
  arma->nSerie = "ARM123456";
  arma->nCano = "CAN654321";
  arma->descr = "PISTOLA SEMIAUTOMATICA CALIBRE 380 ACABAMENTO OXIDADO";
  TICMS& c4 = d4->Imposto.ICMS;
  c4.orig = oeNacional;
  c4.CST = cst60;
  // vBCSTRet 4000.00 × 18% = 720.00, which is split into vICMSSubstituto 540.00 and vICMSSTRet
  // 180.00.
  c4.vBCSTRet = Currency::Parse("4000.00");
  c4.pST = Currency::Parse("18.00");
  c4.vICMSSubstituto = Currency::Parse("540.00");
  c4.vICMSSTRet = Currency::Parse("180.00");

  // 5: fuel with CIDE, pump reading and origins; ICMS 90.
  TDetCollectionItem* d5 =
      NovoItem(nfe, "COMB-01", "OLEO DIESEL S10", "27101921", "6656", "1000", 5.899, "5899.00");
  TComb& comb = d5->Prod.comb;
  comb.cProdANP = 820101034;
  comb.descANP = "OLEO DIESEL B S10 - COMUM";
  comb.pGLP = Currency::Parse("0");
  comb.vPart = Currency::Parse("0");
  comb.CODIF = "123456789";
  comb.qTemp = Currency::Parse("1000.0000");
  comb.UFcons = "SP";
  comb.CIDE.qBCProd = Currency::Parse("1000.0000");
  comb.CIDE.vAliqProd = Currency::Parse("0.0500");
  // 1000.0000 × 0.0500 = 50.00.
  comb.CIDE.vCIDE = Currency::Parse("50.00");
  comb.encerrante.nBico = 1;
  comb.encerrante.nBomba = 2;
  comb.encerrante.nTanque = 3;
  // The meter readings are 1000 apart, matching the 1000 units sold.
  comb.encerrante.vEncIni = Currency::Parse("1000.000");
  comb.encerrante.vEncFin = Currency::Parse("2000.000");
  comb.pBio = Currency::Parse("12.0000");
  TorigCombCollectionItem* orig = comb.origComb.New();
  orig->indImport = iiNacional;
  orig->cUFOrig = 35;
  orig->pOrig = Currency::Parse("100.0000");
  TICMS& c5 = d5->Imposto.ICMS;
  c5.orig = oeNacional;
  c5.CST = cst90;
  c5.modBC = dbiValorOperacao;
  c5.vBC = Currency::Parse("5899.00");
  c5.pICMS = Currency::Parse("12.00");
  // 12% of 5899.00 = 707.88.
  c5.vICMS = Currency::Parse("707.88");

  // 6: service taxed by ISSQN.
  TDetCollectionItem* d6 =
      NovoItem(nfe, "SERV-01", "INSTALACAO DE EQUIPAMENTO", "00", "6933", "1", 200.0, "200.00");
  // Overrides the GTIN that NovoItem sets for every item.
  d6->Prod.cEAN = "SEM GTIN";
  d6->Prod.cEANTrib = "SEM GTIN";
  TISSQN& iss = d6->Imposto.ISSQN;
  iss.vBC = Currency::Parse("200.00");
  iss.vAliq = Currency::Parse("5.00");
  // 5% of 200.00 = 10.00.
  iss.vISSQN = Currency::Parse("10.00");
  iss.cMunFG = 3550308;
  iss.cListServ = "14.06";
  iss.vDeducao = Currency::Parse("1.00");
  iss.vOutro = Currency::Parse("2.00");
  iss.vDescIncond = Currency::Parse("3.00");
  iss.vDescCond = Currency::Parse("4.00");
  iss.vISSRet = Currency::Parse("5.00");
  iss.indISS = iiExigivel;
  iss.cServico = "1406";
  iss.cMun = 3550308;
  iss.cPais = 1058;
  iss.nProcesso = "PROC-1";
  iss.indIncentivo = iiNao;
}

void PreencherTotais(TNFe& nfe) {
  TICMSTot& t = nfe.Total.ICMSTot;
  // Sum of the items' ICMS bases: 317.00 + 50000.00 + 5899.00 = 56216.00. vICMS is 38.04 + 6000.00
  // + 707.88 = 6745.92.
  t.vBC = Currency::Parse("56216.00");
  t.vICMS = Currency::Parse("6745.92");
  // Item 3's relief; vBCST, vST and vFCPST below repeat item 2's substitution values.
  t.vICMSDeson = Currency::Parse("14.81");
  t.vFCPUFDest = Currency::Parse("6.34");
  t.vICMSUFDest = Currency::Parse("19.02");
  t.vICMSUFRemet = Currency::Parse("1.23");
  // 6.34 from item 1 plus 500.00 from item 2.
  t.vFCP = Currency::Parse("506.34");
  t.vBCST = Currency::Parse("55000.00");
  t.vST = Currency::Parse("3900.00");
  t.vFCPST = Currency::Parse("50.00");
  t.vFCPSTRet = Currency::Parse("0.00");
  // No item sets the single-phase fields, so these totals stand on their own.
  t.qBCMono = Currency::Parse("1000.5");
  t.vICMSMono = Currency::Parse("1.11");
  t.qBCMonoReten = Currency::Parse("2.25");
  t.vICMSMonoReten = Currency::Parse("2.22");
  t.qBCMonoRet = Currency::Parse("3.125");
  t.vICMSMonoRet = Currency::Parse("3.33");
  // 301.00 + 50000.00 + 123.45 + 4500.00 + 5899.00 + 200.00 = 61023.45.
  t.vProd = Currency::Parse("61023.45");
  t.vFrete = Currency::Parse("10.00");
  t.vSeg = Currency::Parse("5.00");
  t.vDesc = Currency::Parse("1.00");
  // vII, vIPI and vIPIDevol are item 1's values.
  t.vII = Currency::Parse("42.00");
  t.vIPI = Currency::Parse("30.10");
  t.vIPIDevol = Currency::Parse("3.01");
  // Every item's PIS and COFINS base is its vProd, so these are 1.65% and 7.6% of 61023.45
  // (1006.886925 and 4637.7822), rounded to cents.
  t.vPIS = Currency::Parse("1006.89");
  t.vCOFINS = Currency::Parse("4637.78");
  t.vOutro = Currency::Parse("2.00");
  // Equal to Fat.vOrig in PreencherCobrancaEPagamento.
  t.vNF = Currency::Parse("65016.56");
  t.vTotTrib = Currency::Parse("95.10");

  TISSQNtot& s = nfe.Total.ISSQNtot;
  // vServ, vBC and vISS repeat item 6's service values.
  s.vServ = Currency::Parse("200.00");
  s.vBC = Currency::Parse("200.00");
  s.vISS = Currency::Parse("10.00");
  // 1.65% and 7.6% of the 200.00 service.
  s.vPIS = Currency::Parse("3.30");
  s.vCOFINS = Currency::Parse("15.20");
  s.dCompet = EncodeDate(2023, 9, 16);
  s.vDeducao = Currency::Parse("1.00");
  s.vOutro = Currency::Parse("2.00");
  s.vDescIncond = Currency::Parse("3.00");
  s.vDescCond = Currency::Parse("4.00");
  s.vISSRet = Currency::Parse("5.00");
  s.cRegTrib = RTISSMEEPP;

  TretTrib& r = nfe.Total.retTrib;
  r.vRetPIS = Currency::Parse("1.10");
  r.vRetCOFINS = Currency::Parse("2.20");
  r.vRetCSLL = Currency::Parse("3.30");
  r.vBCIRRF = Currency::Parse("400.00");
  r.vIRRF = Currency::Parse("6.00");
  r.vBCRetPrev = Currency::Parse("500.00");
  r.vRetPrev = Currency::Parse("55.00");
}

void PreencherTransporte(TNFe& nfe) {
  TTransp& t = nfe.Transp;
  t.modFrete = mfContaTerceiros;
  t.Transporta.CNPJCPF = kCNPJTerceiro;
  t.Transporta.xNome = "TRANSPORTADORA RAPIDA LTDA";
  t.Transporta.IE = "110.042.490.114";
  t.Transporta.xEnder = "RODOVIA DOS BANDEIRANTES KM 20";
  t.Transporta.xMun = "JUNDIAI";
  t.Transporta.UF = "SP";
  t.retTransp.vServ = Currency::Parse("150.00");
  t.retTransp.vBCRet = Currency::Parse("150.00");
  t.retTransp.pICMSRet = Currency::Parse("12.00");
  // 12% of 150.00 = 18.00.
  t.retTransp.vICMSRet = Currency::Parse("18.00");
  t.retTransp.CFOP = "5.353";
  t.retTransp.cMunFG = 3525904;
  t.veicTransp.placa = "ABC1D23";
  t.veicTransp.UF = "SP";
  t.veicTransp.RNTC = "RNTC001";
  TreboqueCollectionItem* r1 = t.Reboque.New();
  r1->placa = "XYZ9876";
  r1->UF = "PR";
  r1->RNTC = "RNTC002";
  // The second trailer has no RNTC.
  TreboqueCollectionItem* r2 = t.Reboque.New();
  r2->placa = "QWE4R56";
  r2->UF = "SC";
  t.vagao = "VAGAO-77";
  t.balsa = "BALSA-88";
  TVolCollectionItem* v1 = t.Vol.New();
  v1->qVol = 10;
  v1->esp = "CAIXA";
  v1->marca = "VIZU";
  v1->nVol = "1-10";
  v1->pesoL = Currency::Parse("100.5");
  v1->pesoB = Currency::Parse("110.125");
  v1->Lacres.New()->nLacre = "LACRE-001";
  v1->Lacres.New()->nLacre = "LACRE-002";
  // The second volume carries only a count, a kind and a gross weight.
  TVolCollectionItem* v2 = t.Vol.New();
  v2->qVol = 1;
  v2->esp = "PALETE";
  v2->pesoB = Currency::Parse("500");
}

void PreencherCobrancaEPagamento(TNFe& nfe) {
  TCobr& c = nfe.Cobr;
  c.Fat.nFat = "FAT-1234";
  // vOrig 65016.56 − vDesc 16.56 = vLiq 65000.00, which the three installments add up to: 21666.67
  // + 21666.67 + 21666.66.
  c.Fat.vOrig = Currency::Parse("65016.56");
  c.Fat.vDesc = Currency::Parse("16.56");
  c.Fat.vLiq = Currency::Parse("65000.00");
  const char* vencimentos[] = {"001", "002", "003"};
  for (int i = 0; i < 3; ++i) {
    TDupCollectionItem* d = c.Dup.New();
    d->nDup = vencimentos[i];
    // Due dates fall one month apart on the same day, months 10 to 12 for i = 0 to 2.
    d->dVenc = EncodeDate(2023, 10 + i, 16);
    d->vDup = Currency::Parse(i < 2 ? "21666.67" : "21666.66");
  }

  TpagCollectionItem* p1 = nfe.pag.New();
  p1->indPag = ipPrazo;
  p1->tPag = fpDuplicataMercantil;
  p1->vPag = Currency::Parse("65000.00");
  TpagCollectionItem* p2 = nfe.pag.New();
  p2->indPag = ipVista;
  p2->tPag = fpCartaoCredito;
  p2->vPag = Currency::Parse("20.00");
  p2->tpIntegra = tiPagIntegrado;
  p2->CNPJ = "00623904000173";
  p2->tBand = bcMasterCard;
  p2->cAut = "AUT123456";
  // The third payment leaves indPag unset.
  TpagCollectionItem* p3 = nfe.pag.New();
  p3->tPag = fpOutro;
  p3->xPag = "PERMUTA DE MERCADORIAS";
  p3->vPag = Currency::Parse("0.00");
  nfe.pag.vTroco = Currency::Parse("3.44");

  nfe.infIntermed.CNPJ = "00623904000173";
  nfe.infIntermed.idCadIntTran = "LOJA-VIZU-MARKETPLACE";
}

void PreencherFechamento(TNFe& nfe) {
  TInfAdic& a = nfe.InfAdic;
  a.infAdFisco = "Documento emitido por ME ou EPP optante pelo Simples Nacional";
  a.infCpl = "Pedido 778; entrega agendada";
  TobsContCollectionItem* oc = a.obsCont.New();
  oc->xCampo = "Vendedor";
  oc->xTexto = "MARIA";
  TobsContCollectionItem* oc2 = a.obsCont.New();
  oc2->xCampo = "Canal";
  oc2->xTexto = "INTERNET";
  TobsFiscoCollectionItem* of = a.obsFisco.New();
  of->xCampo = "Regime";
  of->xTexto = "ESPECIAL 12";
  TprocRefCollectionItem* pr = a.procRef.New();
  pr->nProc = "PROC-SEFAZ-1";
  pr->indProc = ipSEFAZ;
  pr->tpAto = taTermoAcordo;
  TprocRefCollectionItem* pr2 = a.procRef.New();
  pr2->nProc = "0001234-56.2023.8.26.0100";
  // The second process reference leaves tpAto unset.
  pr2->indProc = ipJusticaEstadual;

  nfe.exporta.UFSaidaPais = "SP";
  nfe.exporta.xLocExporta = "PORTO DE SANTOS";
  nfe.exporta.xLocDespacho = "ARMAZEM ALFANDEGADO";

  nfe.compra.xNEmp = "EMPENHO-2023-01";
  nfe.compra.xPed = "PED-778";
  nfe.compra.xCont = "CONTRATO-55";

  TCana& cana = nfe.cana;
  cana.safra = "2023/2024";
  cana.ref = "09/2023";
  TForDiaCollectionItem* f1 = cana.fordia.New();
  f1->dia = 1;
  f1->qtde = Currency::Parse("100.5");
  TForDiaCollectionItem* f2 = cana.fordia.New();
  f2->dia = 2;
  f2->qtde = Currency::Parse("200.25");
  // 100.5 + 200.25 = 300.75; adding the previous 1000.0 gives the overall 1300.75.
  cana.qTotMes = 300.75;
  cana.qTotAnt = 1000.0;
  cana.qTotGer = 1300.75;
  TDeducCollectionItem* de = cana.deduc.New();
  de->xDed = "TAXA DE TRANSPORTE";
  de->vDed = Currency::Parse("50.00");
  cana.vFor = Currency::Parse("3007.50");
  cana.vTotDed = Currency::Parse("50.00");
  // 3007.50 minus the single 50.00 deduction.
  cana.vLiqFor = Currency::Parse("2957.50");

  TinfRespTec& rt = nfe.infRespTec;
  rt.CNPJ = "11222333000181";
  rt.xContato = "SUPORTE VIZU";
  rt.email = "suporte@vizu.example";
  rt.fone = "1133334444";

  nfe.infNFeSupl.qrCode = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" +
                          std::string(kChaveReferenciada) + "|3|1";
  nfe.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";

  // Placeholder signature values: valid Base64, not a real signature.
  nfe.signature.DigestValue = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  nfe.signature.SignatureValue = "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=";
  nfe.signature.X509Certificate = "TUlJQ2VydGlmaWNhZG9EZVRlc3Rl";

  TProcNFe& prot = nfe.procNFe;
  prot.tpAmb = taProducao;
  prot.verAplic = "SP_NFE_PL009_V4";
  // The key the writer composes for this document (the fiscal office's CNPJ
  // stands in it, as the document is issued by it).
  prot.chNFe = "35230900623904000173550010000012341123456787";
  prot.dhRecbto = EncodeDateTime(2023, 9, 16, 14, 6, 10, 0);
  prot.nProt = "135230000000001";
  // Same value as signature.DigestValue.
  prot.digVal = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  prot.cStat = 100;
  prot.xMotivo = "Autorizado o uso da NF-e";
  prot.Versao = "4.00";
}

}  // namespace

// Installs a clock that returns the same instant as ide.dEmi, so code that reads the current time
// sees the issue time. The destructor passes DefinirRelogio an empty function, so keep the object
// alive across all code that reads the clock.
RelogioKitchenSink::RelogioKitchenSink() {
  DefinirRelogio([] { return EncodeDateTime(2023, 9, 16, 14, 5, 9, 0); });
}

RelogioKitchenSink::~RelogioKitchenSink() { DefinirRelogio({}); }

void PreencherNFeKitchenSink(TNFe& nfe) {
  // The version is set first, then the helpers run in order. Because totals are literals, only the
  // item order inside PreencherItens affects numbering.
  nfe.infNFe.Versao = 4.00;
  PreencherIde(nfe);
  PreencherPartes(nfe);
  PreencherItens(nfe);
  PreencherTotais(nfe);
  PreencherTransporte(nfe);
  PreencherCobrancaEPagamento(nfe);
  PreencherFechamento(nfe);
}

}  // namespace vizu::teste
