// NF-e INI import and export: the complete test document through export and
// import (equal but for the fields the format drops), the XML of what was
// read against the official schema, and the format's rules and edge cases
// as tables of small INI texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "document/NFeKitchenSink.h"
#include "document/NFeTestFixtures.h"
#include "document/fscNFe.h"
#include "document/fscNFeW.h"
#include "foundation/base/VIZuDFeException.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "interchange/NFeIni.h"
#include "interchange/NFeIniCampos.h"

namespace vizu {
namespace {

// Default configuration shared by the round-trip and export tests. The edge-case test builds its
// own configuration.
const TConfiguracaoNFeIni kConfig{};

// The kitchen-sink document with the access key and Id the writer builds.
void DocumentoCompleto(TNFe& nfe) {
  teste::PreencherNFeKitchenSink(nfe);
  TNFeW w(nfe);
  // The XML text itself is not used; only what GerarXml leaves in nfe matters. Without that step
  // the export would refuse the document for an invalid key, as RefusesAnInvalidKeyNamingTheModel
  // shows.
  w.GerarXml();
}

// What the format drops or changes: each line is a field the export does not
// write, the import does not read, or a form that loses part of the value.
void IgualarPerdas(const TNFe& o, TNFe& l) {
  l.infNFe.ID = o.infNFe.ID;   // not read: the note's XML generation builds it
  l.Ide.cDV = o.Ide.cDV;       // no key: built with the access key
  l.Ide.dhCont = o.Ide.dhCont;  // written as a date only
  l.Dest.IM = o.Dest.IM;  // written, not read
  // Pairs each original place with its read counterpart, so the withdrawal and delivery places get
  // the same restoration.
  for (auto [lo, ll] : {std::pair<const TLocalNFe*, TLocalNFe*>{&o.Retirada, &l.Retirada}, {&o.Entrega, &l.Entrega}}) {
    TLocalNFe& d = *ll;  // only document number and address lines are written
    d.xNome = lo->xNome, d.CEP = lo->CEP, d.cPais = lo->cPais, d.xPais = lo->xPais;
    d.fone = lo->fone, d.Email = lo->Email, d.IE = lo->IE;
  }
  for (int i = 0; i < o.autXML.Count(); ++i)  // read as digits only
    l.autXML.Items(i)->CNPJCPF = o.autXML.Items(i)->CNPJCPF;
  // Indexes run over the original's item count, which the read document is expected to match.
  for (int i = 0; i < o.Det.Count(); ++i) {
    const TDetCollectionItem& od = *o.Det.Items(i);
    TDetCollectionItem& ld = *l.Det.Items(i);
    // PIS ST is written only with a base; a group by quantity is lost.
    if (od.Imposto.PISST.vBc.EhZero()) ld.Imposto.PISST.Assign(od.Imposto.PISST);
    // Layout 4.00 writes only the ANVISA code, the exemption and the price.
    for (int j = 0; j < od.Prod.med.Count(); ++j) {
      auto& m = *ld.Prod.med.Items(j);
      const auto& om = *od.Prod.med.Items(j);
      m.nLote = om.nLote, m.qLote = om.qLote, m.dFab = om.dFab, m.dVal = om.dVal;
    }
  }
  // An export group with an empty boarding UF is written but not read back.
  if (o.exporta.UFembarq.empty()) l.exporta.Assign(o.exporta);
  l.infNFeSupl.Assign(o.infNFeSupl);  // not in the format
  l.signature.Assign(o.signature);    // not in the format
  // The protocol is written, never read; its file paths are in neither.
  CopiarCampos(l.procNFe, o.procNFe);
}

std::string Exportar(const TNFe& nfe) { return GerarNFeIni(nfe, kConfig); }

TEST(NFeIni, ExportThenImportGivesTheSameDocument) {
  teste::RelogioKitchenSink relogio;
  TNFe original;
  DocumentoCompleto(original);
  const std::string texto = Exportar(original);
  TNFe lido;
  LerNFeIni(lido, texto, kConfig);
  IgualarPerdas(original, lido);
  // PrimeiraDiferenca returns an empty text when no field differs, so any other result names what
  // the round trip changed.
  EXPECT_EQ(PrimeiraDiferenca(original, lido), "");
  // And the text is stable: the document read writes the same text again.
  lido.infNFe.ID = original.infNFe.ID;
  EXPECT_EQ(Exportar(lido), texto);
}

TEST(NFeIni, WhatTheExportWroteValidatesAsXmlOnceImported) {
  teste::RelogioKitchenSink relogio;
  teste::TFusoDaTabela fuso;
  TNFe original;
  DocumentoCompleto(original);
  // The schema takes one of vehicle, wagon and ferry; the kitchen sink fills all.
  original.Transp.vagao.clear();
  original.Transp.balsa.clear();
  TNFe lido;
  LerNFeIni(lido, Exportar(original), kConfig);
  // The format carries no signature, so the read document gets one before its XML is generated and
  // validated.
  teste::AssinaturaFicticia(lido);
  TNFeW w(lido);
  w.Gerador.Opcoes.IdentarXML = false;
  w.GerarXml();
  // ErrosDeEsquema returns an empty text when the XML validates against the named schema.
  EXPECT_EQ(teste::ErrosDeEsquema(w.Gerador.ArquivoFormatoXML, "nfe_v4.00.xsd"), "");
}

// ---- export ------------------------------------------------------------------------------

// A document with a valid key and nothing else.
void ComChave(TNFe& nfe) { nfe.infNFe.ID = "NFe35230900623904000173550010000012341123456787"; }

bool Contem(const std::string& texto, const std::string& trecho) { return texto.find(trecho) != std::string::npos; }

TEST(NFeIniExport, RefusesAnInvalidKeyNamingTheModel) {
  TNFe nfe;
  // Only the configured model changes between passes; the document stays empty and has no key.
  for (auto [modelo, nome] : {std::pair{moNFe, "NFe"}, std::pair{moNFCe, "NFCe"}}) {
    TConfiguracaoNFeIni c;
    c.ModeloDF = modelo;
    try {
      GerarNFeIni(nfe, c);
      FAIL() << "no exception";
    } catch (const EVIZuNFeException& e) {
      // The message starts with the configured model's name.
      EXPECT_EQ(std::string(e.what()), std::string(nome) + " Inconsistente para gerar INI. Chave Inválida.");
    }
  }
  nfe.infNFe.ID = "NFe35230900623904000173550010000012341123456788";  // wrong check digit
  EXPECT_THROW(Exportar(nfe), EVIZuNFeException);
  ComChave(nfe);
  EXPECT_NO_THROW(Exportar(nfe));
}

TEST(NFeIniExport, SectionsAndKeysAsTheFormatPlacesThem) {
  TNFe nfe;
  ComChave(nfe);
  // The first reference is left empty and produces no section. The second keeps its own number,
  // 002, so numbering follows the position in the list, not the count of sections written.
  nfe.Ide.NFref.New();                                   // nothing filled: no section
  nfe.Ide.NFref.New()->refNFe = "3523";                  // NFRef002
  TDetCollectionItem& det = *nfe.Det.New();
  // The second export entry has an empty nDraw and gets no section, yet the third keeps its
  // number: sections 001001 and 001003.
  for (const char* n : {"1", "", "3"}) det.Prod.detExport.New()->nDraw = n;
  // PIS with CST 04 writes only the CST. COFINS with CST 01 writes base, rate and value even when
  // they are zero.
  det.Imposto.PIS.CST = pis04;
  det.Imposto.COFINS.CST = cof01;
  nfe.Ide.dhCont = EncodeDateTime(2023, 9, 16, 10, 30, 0);
  nfe.pag.vTroco = Currency(5);
  // A change value with no payment entries is not written at all.
  const std::string semPag = Exportar(nfe);
  EXPECT_FALSE(Contem(semPag, "vTroco"));
  nfe.pag.New();
  // The payment entry that has a value is the second, and its section lists every key, empty ones
  // included. vTroco comes last inside it.
  nfe.pag.New()->xPag = "B";
  const std::string t = Exportar(nfe);

  EXPECT_FALSE(Contem(t, "[NFRef001]"));
  EXPECT_TRUE(Contem(t, "[NFRef002]\r\nTipo=NFe\r\nrefNFe=3523\r\n"));
  EXPECT_TRUE(Contem(t, "[detExport001001]") && Contem(t, "[detExport001003]"));
  EXPECT_FALSE(Contem(t, "[detExport001002]"));
  // Either the PIS ST section or the COFINS section may follow PIS, so both are accepted.
  EXPECT_TRUE(Contem(t, "[PIS001]\r\nCST=04\r\n[PISST") || Contem(t, "[PIS001]\r\nCST=04\r\n[COFINS"));
  EXPECT_TRUE(Contem(t, "[COFINS001]\r\nCST=01\r\nvBC=0\r\npCOFINS=0\r\nvCOFINS=0\r\n"));
  EXPECT_TRUE(Contem(t, "dhCont=16/09/2023\r\n"));
  EXPECT_TRUE(Contem(t, "[pag002]\r\ntPag=01\r\nxPag=B\r\nvPag=0\r\nindPag=\r\ntpIntegra=\r\nCNPJ=\r\ntBand=\r\ncAut=\r\nvTroco=5\r\n"));
  // No blank line appears anywhere, not even between sections.
  EXPECT_FALSE(Contem(t, "\r\n\r\n"));
  EXPECT_TRUE(t.starts_with("[infNFe]\r\nID=NFe3523"));
  EXPECT_TRUE(t.ends_with("xMotivo=\r\n"));
}

// Numbers use a dot as the decimal separator and drop trailing zeros (1234.5). Dates are
// day/month/year, whatever the locale.
TEST(NFeIniExport, NumbersAndDatesHaveOneFormWhateverTheLocale) {
  TNFe nfe;
  ComChave(nfe);
  TDetCollectionItem& det = *nfe.Det.New();
  det.Prod.qCom = Currency::Parse("1234.5");
  det.Prod.vUnCom = 12.345678;
  nfe.Ide.dEmi = EncodeDateTime(2023, 9, 16, 14, 5, 9);
  nfe.Ide.dSaiEnt = EncodeDate(2023, 9, 17);
  const std::string t = Exportar(nfe);
  EXPECT_TRUE(Contem(t, "qCom=1234.5\r\n"));
  EXPECT_TRUE(Contem(t, "vUnCom=12.345678\r\n"));
  EXPECT_TRUE(Contem(t, "Versao=2\r\n"));  // no version stored reads 2.0
  EXPECT_TRUE(Contem(t, "dhEmi=16/09/2023 14:05:09\r\n"));
  EXPECT_TRUE(Contem(t, "dhSaiEnt=17/09/2023\r\n"));  // midnight: the date alone
}

// A value with line breaks, "[" or escapes stays one value: it cannot open a
// section or add a key, and it reads back unchanged.
TEST(NFeIniExport, ValuesCannotInjectLinesAndReadBackUnchanged) {
  // Each value tries a different trick: a CRLF followed by a section header and a key, bare LF and
  // CR, a whole header on its own, backslash sequences that look like escapes, and a trailing
  // backslash.
  const std::string valores[] = {
      "linha 1\r\n[Emitente]\r\nxNome=INVASOR",
      "a\nb\rc",
      "[Total]",
      "C:\\pasta\\0A\\5B",
      "texto com \\x41 e \\x5B",
      "fim com barra\\",
  };
  for (const auto& v : valores) {
    TNFe nfe;
    ComChave(nfe);
    nfe.Emit.xNome = "EMITENTE";
    nfe.InfAdic.infCpl = v;
    const std::string t = Exportar(nfe);
    // With xNome set, the real Emitente section exists. find and rfind agreeing means the header
    // appears only once, so the injected header never became a line of its own.
    EXPECT_EQ(t.find("[Emitente]"), t.rfind("[Emitente]")) << v;
    TNFe lido;
    LerNFeIni(lido, t, kConfig);
    // The exact round trip shows that backslashes in the data stay apart from any escapes the
    // writer adds.
    EXPECT_EQ(lido.InfAdic.infCpl, v);
    EXPECT_EQ(lido.Emit.xNome, "EMITENTE");
  }
}

// Entry 1000 must neither overwrite entry 100 nor make the import loop.
TEST(NFeIniExport, EntriesBeyondTheCounterWidthKeepTheirOwnSection) {
  // Each counter is zero-padded to its width. A counter wider than its width switches the name to
  // "_" followed by the plain number.
  EXPECT_EQ(ini::NomeSecao("Volume", {{7, 3}}), "Volume007");
  EXPECT_EQ(ini::NomeSecao("origComb", {{1, 3}, {2, 2}}), "origComb00102");
  EXPECT_EQ(ini::NomeSecao("Volume", {{1000, 3}}), "Volume_1000");
  // Run together, these two counter pairs would give the same digits (1001234), so their names
  // must differ.
  EXPECT_NE(ini::NomeSecao("Lacre", {{100, 3}, {1234, 3}}), ini::NomeSecao("Lacre", {{1001, 3}, {234, 3}}));

  // autXML has the 2-digit counter: its entry 100 is past the width.
  TNFe nfe;
  ComChave(nfe);
  // Entries are numbered 1 to 101 and each entry's CNPJCPF equals its position, so any shift or
  // overwrite shows in the values.
  for (int i = 1; i <= 101; ++i) nfe.autXML.New()->CNPJCPF = std::to_string(i);
  const std::string t = Exportar(nfe);
  EXPECT_TRUE(Contem(t, "[autXML99]\r\nCNPJCPF=99\r\n[autXML_100]\r\nCNPJCPF=100\r\n"));
  EXPECT_FALSE(Contem(t, "[autXML10]\r\nCNPJCPF=100"));
  TNFe lido;
  LerNFeIni(lido, t, kConfig);
  ASSERT_EQ(lido.autXML.Count(), 101);
  // Index 9 is entry 10. Its section autXML10 still holds "10", so entry 100 did not overwrite it.
  EXPECT_EQ(lido.autXML.Items(9)->CNPJCPF, "10");
  EXPECT_EQ(lido.autXML.Items(100)->CNPJCPF, "101");
}

// ---- import ------------------------------------------------------------------------------

struct TCasoImport {
  // Shown through SCOPED_TRACE, so a failed check names its case.
  const char* nome;
  std::string ini;
  std::function<void(const TNFe&)> verificar;
};

// These texts end lines with LF only; the file test uses CRLF, and both forms read.
TEST(NFeIniImport, EdgeCases) {
  const std::vector<TCasoImport> casos = {
      {"ide when Identificacao is missing", "[ide]\nnatOp=A\n",
       [](const TNFe& n) { EXPECT_EQ(n.Ide.natOp, "A"); }},
      {"Identificacao wins over ide", "[ide]\nnatOp=A\n[Identificacao]\nnatOp=B\n",
       [](const TNFe& n) { EXPECT_EQ(n.Ide.natOp, "B"); }},
      {"section names ignore case", "[identificacao]\nNATOP=C\n", [](const TNFe& n) { EXPECT_EQ(n.Ide.natOp, "C"); }},
      {"a present empty tag key hides the alias", "[Identificacao]\nnatOp=\nNaturezaOperacao=X\n",
       [](const TNFe& n) { EXPECT_EQ(n.Ide.natOp, ""); }},
      {"the alias when the tag key is missing", "[Identificacao]\nNaturezaOperacao=X\n",
       [](const TNFe& n) { EXPECT_EQ(n.Ide.natOp, "X"); }},
      {"a second section of the same name is ignored",
       "[Emitente]\nxNome=PRIMEIRO\n[Emitente]\nxNome=SEGUNDO\nxFant=SEGUNDA\n",
       [](const TNFe& n) {
         // The repeated Emitente section is skipped whole, so even its xFant, which the first
         // section lacks, is not read.
         EXPECT_EQ(n.Emit.xNome, "PRIMEIRO");
         EXPECT_EQ(n.Emit.xFant, "");
       }},
      {"decimal texts", "[Total]\nvBC=1.234,56\nvICMS=1,234.56\nvST=1234,56\nvProd=abc\nvNF=1.23456\n",
       [](const TNFe& n) {
         // "1.234,56", "1,234.56" and "1234,56" all read as 1234.56, whichever of comma or dot
         // groups the thousands.
         EXPECT_EQ(n.Total.ICMSTot.vBC, Currency::Parse("1234.56"));
         EXPECT_EQ(n.Total.ICMSTot.vICMS, Currency::Parse("1234.56"));
         EXPECT_EQ(n.Total.ICMSTot.vST, Currency::Parse("1234.56"));
         // Text that is not a number reads as zero.
         EXPECT_EQ(n.Total.ICMSTot.vProd, Currency{});
         // Currency keeps four decimals and rounds: 1.23456 becomes 1.2346, not 1.2345.
         EXPECT_EQ(n.Total.ICMSTot.vNF, Currency::Parse("1.2346"));
       }},
      {"ValorNota fills vNF", "[Total]\nValorNota=10\n",
       [](const TNFe& n) { EXPECT_EQ(n.Total.ICMSTot.vNF, Currency(10)); }},
      {"dhEmi zero, a chain of names, a UTC offset",
       "[Identificacao]\ndhEmi=0\nSaida=17/09/2023 08:30:00-03:00\n[ide]\nx=1\n",
       [](const TNFe& n) {
         // dhEmi=0 gives a zero date. Saida fills dSaiEnt, and the -03:00 offset is dropped, not
         // applied, so 08:30 stays 08:30.
         EXPECT_EQ(n.Ide.dEmi, 0);
         EXPECT_EQ(n.Ide.dSaiEnt, EncodeDateTime(2023, 9, 17, 8, 30, 0));
       }},
      {"no identification section: the defaults", "[Emitente]\nUF=SP\ncMun=3550308\n",
       [](const TNFe& n) {
         // With no identification section, defaults fill in. cUF comes from the issuer's UF SP as
         // 35, and cMunFG is the issuer's cMun.
         EXPECT_EQ(n.Ide.modelo, 65);
         EXPECT_EQ(n.Ide.serie, 1);
         EXPECT_EQ(n.Ide.tpNF, tnSaida);
         EXPECT_EQ(n.Ide.idDest, doInterna);
         EXPECT_EQ(n.Ide.tpImp, tiRetrato);
         EXPECT_EQ(n.Ide.tpEmis, teContingencia);   // the configuration's 2
         EXPECT_EQ(n.Ide.tpAmb, taHomologacao);     // the configuration's
         EXPECT_EQ(n.Ide.verProc, "VIZuNFe");
         EXPECT_EQ(n.Ide.finNFe, fnNormal);
         EXPECT_EQ(n.Ide.cUF, 35);
         EXPECT_EQ(n.Ide.cMunFG, 3550308);
         // The version is the configuration's ve310, not a value from the text.
         EXPECT_EQ(static_cast<double>(n.infNFe.Versao), 3.10);
       }},
      {"items by either name, ending at the first gap",
       "[Produto001]\ncProd=A\n[det002]\ncProd=B\n[Produto004]\ncProd=D\n",
       [](const TNFe& n) {
         // det002 counts as an item name just like Produto. The missing 003 ends the list, so
         // Produto004 is never read. nItem is the entry's position.
         ASSERT_EQ(n.Det.Count(), 2);
         EXPECT_EQ(n.Det.Items(1)->Prod.cProd, "B");
         EXPECT_EQ(n.Det.Items(1)->Prod.nItem, 2);
       }},
      {"cProd=FIM ends the items; an empty code does not",
       "[Produto001]\ncProd=\n[Produto002]\ncProd=FIM\n[Produto003]\ncProd=C\n",
       [](const TNFe& n) { EXPECT_EQ(n.Det.Count(), 1); }},
      {"cProd wins over Codigo for the field; tributary values default to the commercial ones",
       "[Produto001]\nCodigo=A\ncProd=B\nuCom=UN\nqCom=1,23456\nvUnCom=12,345678\n",
       [](const TNFe& n) {
         // cProd is read before the Codigo alias. The absent uTrib, qTrib and vUnTrib copy their
         // commercial counterparts.
         const TProd& p = n.Det.Items(0)->Prod;
         EXPECT_EQ(p.cProd, "B");
         EXPECT_EQ(p.uTrib, "UN");
         // qCom is rounded to four decimals, while vUnCom is a double and keeps all six.
         EXPECT_EQ(p.qCom, Currency::Parse("1.2346"));
         EXPECT_EQ(p.qTrib, p.qCom);
         EXPECT_EQ(p.vUnCom, 12.345678);
         EXPECT_EQ(p.vUnTrib, 12.345678);
       }},
      {"references: inferred kinds, and an explicit Tipo alone",
       "[NFref001]\nrefNFe=K\n[NFref002]\nIE=1\nCNPJ=2\n[NFref003]\nTipo=NFe\n[NFref004]\nCNPJ=9\n",
       [](const TNFe& n) {
         // The kind of each reference follows its keys: refNFe makes a note-key reference, and IE
         // with CNPJ fills RefNFP. Tipo=NFe alone still creates an entry with an empty key, and
         // CNPJ alone fills RefNF.
         ASSERT_EQ(n.Ide.NFref.Count(), 4);
         EXPECT_EQ(n.Ide.NFref.Items(0)->refNFe, "K");
         EXPECT_EQ(n.Ide.NFref.Items(1)->RefNFP.IE, "1");
         EXPECT_EQ(n.Ide.NFref.Items(1)->RefNFP.CNPJCPF, "2");
         EXPECT_EQ(n.Ide.NFref.Items(2)->refNFe, "");
         EXPECT_EQ(n.Ide.NFref.Items(3)->RefNF.CNPJ, "9");
       }},
      {"autXML with two digits, CPF kept as digits", "[autXML01]\nCPF=123.456.789-09\n",
       [](const TNFe& n) {
         // The section number has two digits, the CPF key is accepted, and its punctuation is
         // stripped down to the digits.
         ASSERT_EQ(n.autXML.Count(), 1);
         EXPECT_EQ(n.autXML.Items(0)->CNPJCPF, "12345678909");
       }},
      {"ICMS with only CSOSN", "[Produto001]\ncProd=A\n[ICMS001]\nCSOSN=102\n",
       [](const TNFe& n) {
         EXPECT_EQ(n.Det.Items(0)->Imposto.ICMS.CSOSN, csosn102);
         // With only CSOSN present, CST stays at its default cst00.
         EXPECT_EQ(n.Det.Items(0)->Imposto.ICMS.CST, cst00);
       }},
      {"IPI with a CST that is no IPI code", "[Produto001]\ncProd=A\n[IPI001]\nCST=77\nvIPI=5\ncEnq=999\n",
       [](const TNFe& n) {
         // 77 is not an IPI code, so CST falls back to ipi00, and vIPI and cEnq from the same
         // section stay empty.
         EXPECT_EQ(n.Det.Items(0)->Imposto.IPI.CST, ipi00);
         EXPECT_EQ(n.Det.Items(0)->Imposto.IPI.vIPI, Currency{});
         EXPECT_EQ(n.Det.Items(0)->Imposto.IPI.cEnq, "");
       }},
      {"PISST with only Quantidade", "[Produto001]\ncProd=A\n[PISST001]\nQuantidade=2\n",
       [](const TNFe& n) { EXPECT_EQ(n.Det.Items(0)->Imposto.PISST.qBCProd, Currency(2)); }},
      {"ISSQN with a zero base is not read", "[Produto001]\ncProd=A\n[ISSQN001]\nvBC=0\nvAliq=5\n",
       [](const TNFe& n) { EXPECT_EQ(n.Det.Items(0)->Imposto.ISSQN.vAliq, Currency{}); }},
      {"origComb with letters in cUFOrig",
       "[Produto001]\ncProd=A\n[Combustivel001]\ncProdANP=1\n[origComb00101]\ncUFOrig=SP\npOrig=5\n",
       [](const TNFe& n) {
         // Letters in the numeric cUFOrig read as 0. The section name carries item 1, then origin
         // 01.
         ASSERT_EQ(n.Det.Items(0)->Prod.comb.origComb.Count(), 1);
         EXPECT_EQ(n.Det.Items(0)->Prod.comb.origComb.Items(0)->cUFOrig, 0);
       }},
      {"a missing nSeqAdi is the addition's position",
       "[Produto001]\ncProd=A\n[DI001001]\nnDi=1\n[LADI001001001]\nnAdicao=1\n[adi001001002]\nnAdicao=2\n",
       [](const TNFe& n) {
         // LADI and adi both name additions. The second one has no nSeqAdi and takes its position,
         // 2.
         const auto& adi = n.Det.Items(0)->Prod.DI.Items(0)->adi;
         ASSERT_EQ(adi.Count(), 2);
         EXPECT_EQ(adi.Items(1)->nSeqAdi, 2);
       }},
      {"two payments: the positive change counts", "[pag001]\ntPag=01\nvTroco=5\n[pag002]\ntPag=03\nvTroco=0\n",
       [](const TNFe& n) {
         // The later zero change does not replace the earlier 5. tPag 03 reads as fpCartaoCredito.
         EXPECT_EQ(n.pag.Count(), 2);
         EXPECT_EQ(n.pag.vTroco, Currency(5));
         EXPECT_EQ(n.pag.Items(1)->tPag, fpCartaoCredito);
       }},
      {"a volume with only a brand, another with only the gross weight",
       "[Volume001]\nMarca=X\n[vol002]\nPesoBruto=3,5\n",
       [](const TNFe& n) {
         // vol002 is accepted as a volume name. A volume with a single key still counts, and its
         // missing qVol is 0.
         ASSERT_EQ(n.Transp.Vol.Count(), 2);
         EXPECT_EQ(n.Transp.Vol.Items(0)->marca, "X");
         EXPECT_EQ(n.Transp.Vol.Items(1)->pesoB, Currency::Parse("3.5"));
         EXPECT_EQ(n.Transp.Vol.Items(1)->qVol, 0);
       }},
      {"a procNFe section is not read", "[procNFe]\nnProt=123\n",
       [](const TNFe& n) { EXPECT_EQ(n.procNFe.nProt, ""); }},
      {"hexadecimal integers", "[Identificacao]\nnNF=0x1F\ncNF=abc\n",
       [](const TNFe& n) {
         // A 0x prefix reads as hexadecimal (0x1F is 31), and "abc" reads as 0.
         EXPECT_EQ(n.Ide.nNF, 31);
         EXPECT_EQ(n.Ide.cNF, 0);
       }},
  };
  // The version, emission form 2 and environment set here are what the defaults case expects to
  // find.
  TConfiguracaoNFeIni c;
  c.VersaoDF = ve310;
  c.FormaEmissaoCodigo = 2;
  c.Ambiente = taHomologacao;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TNFe nfe;
    LerNFeIni(nfe, caso.ini, c);
    caso.verificar(nfe);
  }
}

TEST(NFeIniImport, StrictValuesEndTheImportAndLeaveTheDocumentAsItWas) {
  // Each text holds a value that must parse strictly: a date, an addition number, an ISSQN with
  // only a base, a day of the sugarcane supply.
  const std::string casos[] = {
      "[Identificacao]\ndhEmi=amanha\n",
      "[Produto001]\ncProd=A\n[DI001001]\nnDi=1\n[LADI001001001]\nnAdicao=um\n",
      "[Produto001]\ncProd=A\n[ISSQN001]\nvBC=10\n",
      "[cana]\nsafra=2023\n[forDia001]\ndia=dez\n",
  };
  for (const auto& ini : casos) {
    TNFe nfe;
    nfe.Emit.xNome = "ANTES";
    nfe.Det.New()->Prod.cProd = "ANTIGO";
    TNFe antes;
    // Snapshot of the document before the import, taken with destination first.
    CopiarCampos(antes, nfe);
    // The Emitente section comes before the bad value. The check that follows shows its new name
    // does not survive the failure, and the existing item remains.
    EXPECT_THROW(LerNFeIni(nfe, "[Emitente]\nxNome=DEPOIS\n" + ini, kConfig), std::exception) << ini;
    EXPECT_EQ(PrimeiraDiferenca(antes, nfe), "") << ini;
  }
}

TEST(NFeIniImport, FileOrTextAndTheLoadersFailures) {
  TNFe nfe;
  // An empty text is neither a file nor INI content and throws runtime_error.
  EXPECT_THROW(LerNFeIni(nfe, "", kConfig), std::runtime_error);
  try {
    // A text that names a missing file throws, and the message quotes the path.
    LerNFeIni(nfe, "/nao/existe.ini", kConfig);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Arquivo: /nao/existe.ini não encontrado.");
  }
  // The process id in the name keeps concurrent test runs from sharing the file.
  const auto arquivo = std::filesystem::temp_directory_path() / ("nfeini_" + std::to_string(::getpid()) + ".ini");
  // Written in binary mode so the CRLF line ends reach the reader as they are.
  std::ofstream(arquivo, std::ios::binary) << "[Identificacao]\r\nnatOp=VENDA\r\n";
  LerNFeIni(nfe, arquivo.string(), kConfig);
  std::filesystem::remove(arquivo);
  EXPECT_EQ(nfe.Ide.natOp, "VENDA");
  // Not cleared first: a second read appends its entries (and its missing
  // keys read as their defaults).
  LerNFeIni(nfe, "[pag001]\ntPag=01\n", kConfig);
  LerNFeIni(nfe, "[pag001]\ntPag=02\n", kConfig);
  EXPECT_EQ(nfe.pag.Count(), 2);
  // natOp read as "" because the later texts lack the key and the import writes defaults for
  // missing keys.
  EXPECT_EQ(nfe.Ide.natOp, "");
}

// Text from elsewhere: any bytes either read or end with an exception.
TEST(NFeIniImport, AnyBytesReadOrFailCleanly) {
  // Fixed hostile inputs: invalid UTF-8, a NUL, control bytes, huge exponents, overflowing
  // integers, a bare "0x", nan and inf, malformed section lines, and text that looks like escapes.
  const std::string entradas[] = {
      "[Produto001]\ncProd=\xff\xfe" + std::string(1, '\0') + "\x01\n[ICMS001]\nCST=\x80\nvBC=1e999\n",
      "[Total]\nvNF=99999999999999999999\nvBC=-1e300\n[Identificacao]\nnNF=99999999999\ncNF=0x\n",
      "[pag001]\ntpag=01\nvTroco=nan\n[Volume001]\nqVol=inf\n",
      "[[[]]]\n=\n[\n]\n[x]=y\n\\x5B\\x0A=\n",
  };
  // A fixed seed makes the 200 random texts the same on every run.
  std::uint32_t semente = 12345;
  for (int n = 0; n < 200; ++n) {
    std::string s = "[Produto001]\ncProd=A\n";
    for (int i = 0; i < 300; ++i) {
      // A linear congruential step on an unsigned 32-bit value, wrapping on overflow.
      semente = semente * 1664525u + 1013904223u;
      const char alfabeto[] = "[]=\n\r;0123456789,.-xX\\ProdutICMSvBCFIM\xc3\xa7\xff";
      // The high bits pick the character, and sizeof minus 1 leaves out the terminating NUL.
      // Section words in the alphabet let some texts form real keys and sections.
      s += alfabeto[(semente >> 16) % (sizeof alfabeto - 1)];
    }
    TNFe nfe;
    // Any exception is accepted; the test only requires that the import return or throw.
    try {
      LerNFeIni(nfe, s, kConfig);
    } catch (const std::exception&) {
    }
  }
  for (const auto& e : entradas) {
    TNFe nfe;
    try {
      LerNFeIni(nfe, e, kConfig);
    } catch (const std::exception&) {
    }
  }
  TNFe nfe;
  // This input must read without throwing, and its out-of-range values fall back to their
  // defaults.
  LerNFeIni(nfe, entradas[1], kConfig);
  EXPECT_EQ(nfe.Total.ICMSTot.vNF, Currency{});  // out of range: the default
  EXPECT_EQ(nfe.Ide.nNF, 0);
}

}  // namespace
}  // namespace vizu
