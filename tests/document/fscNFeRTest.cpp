// The NF-e reader: entry, identification, parties, and texts written the way
// other issuers write them.
#include "document/fscNFeR.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "document/fscNFe.h"
#include "fscNFeRTestXml.h"
#include "foundation/base/VIZuDFeException.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/fiscal/fscAuxiliar.h"

namespace vizu {
namespace {

using namespace teste_nfer;

// Runs Ler and returns the text of any EVIZuException it throws, or a fixed marker when nothing is
// thrown, so a test can compare the exact message. Other exception types are not caught and reach
// the test.
std::string MensagemDe(TNFe& nfe, const std::string& xml) {
  try {
    Ler(nfe, xml);
  } catch (const EVIZuException& e) {
    return e.what();
  }
  return "(nada lançado)";
}

// ---- Entry ------------------------------------------------------------------

TEST(TNFeRAtributos, IdAusenteOuSemDigitosParaAntesDeQualquerGrupo) {
  // The Id is missing, has the prefix but no digits, or is empty. Each must stop the read with the
  // same message before ide, emit or autXML is touched.
  const std::vector<std::string> aberturas = {
      "<NFe><infNFe versao=\"4.00\">",
      "<NFe><infNFe Id=\"NFe\" versao=\"4.00\">",
      "<NFe><infNFe Id=\"\" versao=\"4.00\">",
  };
  for (const std::string& abertura : aberturas) {
    SCOPED_TRACE(abertura);
    TNFe nfe;
    nfe.Emit.xNome = "antes";
    // The list already holds one authorised party. Since a successful read empties this list (see
    // AutorizadosEmOrdemEListaEsvaziadaACadaLeitura), a count of 1 afterwards shows the Id check
    // runs before that clearing.
    nfe.autXML.New()->CNPJCPF = "1";
    const std::string xml = abertura +
                            "<ide><cUF>35</cUF></ide><emit><xNome>depois</xNome></emit>"
                            "<autXML><CPF>2</CPF></autXML></infNFe></NFe>";
    EXPECT_EQ(MensagemDe(nfe, xml), "Não encontrei o atributo: Id");
    EXPECT_EQ(nfe.Emit.xNome, "antes");
    EXPECT_EQ(nfe.Ide.cUF, 0);
    ASSERT_EQ(nfe.autXML.Count(), 1);
  }
}

TEST(TNFeRAtributos, VersaoAusenteOuNaoNumericaParaComAMensagem) {
  // The version attribute is absent, empty or non-numeric. All three give the same message.
  for (const std::string& versao : {std::string(), std::string(" versao=\"\""),
                                    std::string(" versao=\"abc\"")}) {
    SCOPED_TRACE(versao);
    TNFe nfe;
    // A preset of 3.10 that must survive the failed read, showing the failure leaves Versao
    // untouched.
    nfe.infNFe.Versao = 3.10;
    const std::string xml = "<NFe><infNFe Id=\"NFe" + kChave + "\"" + versao +
                            "><ide><cUF>35</cUF></ide></infNFe></NFe>";
    EXPECT_EQ(MensagemDe(nfe, xml), "Não encontrei o atributo: versao");
    EXPECT_DOUBLE_EQ(nfe.infNFe.Versao, 3.10);
    EXPECT_EQ(nfe.infNFe.ID, "NFe" + kChave);  // stored before the version is looked at
    EXPECT_EQ(nfe.Ide.cUF, 0);
  }
}

TEST(TNFeRAtributos, AtributosSaoOsDoProprioInfNFe) {
  // In an envelope the protocol has an Id and a versao of its own; they do
  // not stand in for missing ones of infNFe.
  const std::string protocolo =
      "<protNFe versao=\"4.00\"><infProt Id=\"ID135230000000001\"><cStat>100</cStat></infProt></protNFe>";
  // Only the protocol carries an Id here. Reading still fails on infNFe's missing Id.
  TNFe semId;
  EXPECT_EQ(MensagemDe(semId, "<nfeProc><NFe><infNFe versao=\"4.00\"></infNFe></NFe>" + protocolo +
                                  "</nfeProc>"),
            "Não encontrei o atributo: Id");
  TNFe semVersao;
  EXPECT_EQ(MensagemDe(semVersao, "<nfeProc><NFe><infNFe Id=\"NFe" + kChave + "\"></infNFe></NFe>" +
                                      protocolo + "</nfeProc>"),
            "Não encontrei o atributo: versao");
}

// A comma decimal separator is accepted, so "4,00" reads as 4.0. The Id is kept with its "NFe"
// prefix.
TEST(TNFeRAtributos, VersaoComVirgulaEIdComoEscrito) {
  TNFe nfe;
  EXPECT_TRUE(Ler(nfe, "<NFe><infNFe Id=\"NFe" + kChave + "\" versao=\"4,00\"></infNFe></NFe>"));
  EXPECT_DOUBLE_EQ(nfe.infNFe.Versao, 4.0);
  EXPECT_EQ(nfe.infNFe.ID, "NFe" + kChave);
}

TEST(TNFeRAtributos, EnvelopeUsaOsAtributosDoInfNFe) {
  // nfeProc carries its own versao before infNFe's; the reader skips to the
  // one of infNFe.
  TNFe nfe;
  // The envelope's versao of 9.99 comes first in the text. The expected 3.10 shows the reader
  // takes infNFe's own attribute.
  Ler(nfe, "<nfeProc versao=\"9.99\"><NFe><infNFe versao=\"3.10\" Id=\"NFe" + kChave +
               "\"><ide><cUF>35</cUF></ide></infNFe></NFe></nfeProc>");
  EXPECT_DOUBLE_EQ(nfe.infNFe.Versao, 3.10);
  EXPECT_EQ(nfe.Ide.cUF, 35);
}

// ---- Identification ----------------------------------------------------------

TEST(TNFeRIde, DatasPorVersao) {
  // One ide holds both the date-only elements (dEmi, dSaiEnt, hSaiEnt) and the date-time ones
  // (dhEmi, dhSaiEnt). The version decides which set fills the shared fields.
  const std::string ide =
      "<ide><dEmi>2010-05-04</dEmi><dSaiEnt>2010-05-05</dSaiEnt><hSaiEnt>13:14:15</hSaiEnt>"
      "<dhEmi>2023-09-16T10:20:30-03:00</dhEmi><dhSaiEnt>2023-09-17T01:02:03+01:00</dhSaiEnt></ide>";
  {
    TNFe nfe;
    Ler(nfe, DocNFe(ide, "2.00"));
    EXPECT_DOUBLE_EQ(nfe.Ide.dEmi, EncodeDate(2010, 5, 4));
    EXPECT_DOUBLE_EQ(nfe.Ide.dSaiEnt, EncodeDate(2010, 5, 5));
    EXPECT_DOUBLE_EQ(nfe.Ide.hSaiEnt, EncodeTime(13, 14, 15));
  }
  {
    TNFe nfe;
    Ler(nfe, DocNFe(ide, "3.10"));
    // The clock time as written; the offset is dropped.
    EXPECT_DOUBLE_EQ(nfe.Ide.dEmi, EncodeDateTime(2023, 9, 16, 10, 20, 30, 0));
    EXPECT_DOUBLE_EQ(nfe.Ide.dSaiEnt, EncodeDateTime(2023, 9, 17, 1, 2, 3, 0));
    // At 3.10 the hSaiEnt element is present in the text, yet the field stays at zero.
    EXPECT_DOUBLE_EQ(nfe.Ide.hSaiEnt, 0);
  }
}

TEST(TNFeRIde, CodigoNumericoLidoMantemAChave) {
  // Zero, or absent from a key whose code is zero: kept as zeros, never
  // drawn again.
  const std::string chaveZero = "35230911222333000181550010000000011000000000";
  // An absent cNF and an explicit all-zero cNF must both give kCodigoNumericoLidoZero. Neither may
  // give a freshly drawn code.
  for (const std::string& cnf : {std::string(), std::string("<cNF>00000000</cNF>")}) {
    TNFe nfe;
    Ler(nfe, "<NFe><infNFe Id=\"NFe" + chaveZero + "\" versao=\"4.00\"><ide><cUF>35</cUF>" + cnf +
                 "</ide></infNFe></NFe>");
    EXPECT_EQ(nfe.Ide.cNF, kCodigoNumericoLidoZero) << cnf;
  }
  // Absent: the code of the key read.
  TNFe semCodigo;
  Ler(semCodigo, DocNFe("<ide><cUF>35</cUF></ide>"));
  // With no cNF element, the code is taken from the key itself.
  EXPECT_EQ(semCodigo.Ide.cNF, CodigoNumericoDaChave(kChave));
  TNFe nfe;
  // "00001234" is read as the integer 1234; the leading zeros are not kept.
  Ler(nfe, DocNFe("<ide><cNF>00001234</cNF></ide>"));
  EXPECT_EQ(nfe.Ide.cNF, 1234);
}

TEST(TNFeRIde, OffsetsDasDatasLidos) {
  TNFe nfe;
  // The offsets are stored apart from the clock time: dhEmi keeps 10:20:30 and its "-02:00" goes
  // to dEmiFuso. A trailing "Z" is stored as "+00:00".
  Ler(nfe, DocNFe("<ide><dhEmi>2023-09-16T10:20:30-02:00</dhEmi><dhSaiEnt>2023-09-17T01:02:03-04:00"
                  "</dhSaiEnt><dhCont>2023-09-16T09:00:00Z</dhCont></ide>"));
  EXPECT_DOUBLE_EQ(nfe.Ide.dEmi, EncodeDateTime(2023, 9, 16, 10, 20, 30, 0));
  EXPECT_EQ(nfe.Ide.dEmiFuso, "-02:00");
  EXPECT_EQ(nfe.Ide.dSaiEntFuso, "-04:00");
  EXPECT_EQ(nfe.Ide.dhContFuso, "+00:00");
  TNFe semFuso;
  Ler(semFuso, DocNFe("<ide><dhEmi>2023-09-16T10:20:30</dhEmi></ide>"));
  // A date-time written without an offset leaves its offset field empty.
  EXPECT_EQ(semFuso.Ide.dEmiFuso, "");
}

TEST(TNFeRIde, CamposPorVersao) {
  const std::string ide =
      "<ide><indPag>1</indPag><idDest>2</idDest><indFinal>1</indFinal><indPres>1</indPres>"
      "<indIntermed>1</indIntermed></ide>";
  struct Caso {
    std::string versao;
    TfscDestinoOperacao idDest;
    TfscConsumidorFinal indFinal;
    TfscPresencaComprador indPres;
    TindIntermed indIntermed;
  };
  // The rows show which version starts reading each field. idDest, indFinal and indPres change
  // from the 2.00 row at 3.10, while indIntermed changes only at 4.00.
  const std::vector<Caso> casos = {
      {"2.00", doInterna, cfNao, pcNao, iiSemOperacao},
      {"3.10", doInterestadual, cfConsumidorFinal, pcPresencial, iiSemOperacao},
      {"4.00", doInterestadual, cfConsumidorFinal, pcPresencial, iiOperacaoComIntermediador},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.versao);
    TNFe nfe;
    Ler(nfe, DocNFe(ide, c.versao));
    EXPECT_EQ(nfe.Ide.indPag, ipPrazo);  // at every version
    EXPECT_EQ(nfe.Ide.idDest, c.idDest);
    EXPECT_EQ(nfe.Ide.indFinal, c.indFinal);
    EXPECT_EQ(nfe.Ide.indPres, c.indPres);
    EXPECT_EQ(nfe.Ide.indIntermed, c.indIntermed);
  }
  TNFe nfe;
  Ler(nfe, DocNFe("<ide><cUF>35</cUF></ide>"));
  // With no indPag element the field becomes ipNenhum rather than keeping a value.
  EXPECT_EQ(nfe.Ide.indPag, ipNenhum);  // the code of the empty text
}

TEST(TNFeRIde, ReferenciasDeCadaTipo) {
  TNFe nfe;
  // A stale reference placed before reading. The count of 4 and the new first item show it is not
  // kept at the front.
  nfe.Ide.NFref.New()->refNFe = "velha";
  Ler(nfe, DocCompleto());
  ASSERT_EQ(nfe.Ide.NFref.Count(), 4);

  const TNFrefCollectionItem& nfeRef = *nfe.Ide.NFref.Items(0);
  EXPECT_EQ(nfeRef.refNFe, "35230912345678000190550010000000021000000020");
  EXPECT_EQ(nfeRef.RefECF.modelo, ECFModRefVazio);

  // Each reference fills only the subgroup of its own kind. The other subgroups stay as a new item
  // holds them, as the NF item's empty refNFe and RefNFP show.
  const TNFrefCollectionItem& nf = *nfe.Ide.NFref.Items(1);
  EXPECT_EQ(nf.refNFe, "");
  EXPECT_EQ(nf.RefNF.cUF, 35);
  EXPECT_EQ(nf.RefNF.AAMM, "2308");
  EXPECT_EQ(nf.RefNF.CNPJ, "12345678000190");
  EXPECT_EQ(nf.RefNF.modelo, 1);
  EXPECT_EQ(nf.RefNF.serie, 2);
  EXPECT_EQ(nf.RefNF.nNF, 77);
  // The producer's reference stays as the new item made it; the model "01"
  // is no ECF code.
  EXPECT_EQ(nf.RefNFP.CNPJCPF, "");
  EXPECT_EQ(nf.RefNFP.cUF, 0);
  EXPECT_EQ(nf.RefECF.modelo, ECFModRefVazio);

  const TNFrefCollectionItem& nfp = *nfe.Ide.NFref.Items(2);
  EXPECT_EQ(nfp.RefNFP.cUF, 31);
  EXPECT_EQ(nfp.RefNFP.CNPJCPF, "12345678909");
  EXPECT_EQ(nfp.RefNFP.IE, "ISENTO");
  EXPECT_EQ(nfp.RefNFP.modelo, "4");  // the leading zero is lost
  EXPECT_EQ(nfp.RefNFP.nNF, 5);
  EXPECT_EQ(nfp.RefNF.cUF, 0);

  const TNFrefCollectionItem& ecf = *nfe.Ide.NFref.Items(3);
  // The ECF reference keeps nECF and nCOO as text, as written.
  EXPECT_EQ(ecf.RefECF.modelo, ECFModRef2D);
  EXPECT_EQ(ecf.RefECF.nECF, "12");
  EXPECT_EQ(ecf.RefECF.nCOO, "345");
}

// ---- Parties ---------------------------------------------------------------

TEST(TNFeRPartes, EmitenteEDestinatario) {
  TNFe nfe;
  Ler(nfe, DocCompleto());
  EXPECT_EQ(nfe.Emit.CNPJCPF, "12345678000190");
  EXPECT_EQ(nfe.Emit.xNome, "Emitente Ltda");
  EXPECT_EQ(nfe.Emit.xFant, "Loja");
  EXPECT_EQ(nfe.Emit.IE, "111222333444");
  EXPECT_EQ(nfe.Emit.IEST, "999");
  EXPECT_EQ(nfe.Emit.IM, "12345");
  EXPECT_EQ(nfe.Emit.CNAE, "4711302");
  // The code read maps to the enumeration value crtRegimeNormal.
  EXPECT_EQ(nfe.Emit.CRT, crtRegimeNormal);
  EXPECT_EQ(nfe.Emit.EnderEmit.xCpl, "Sala 1");
  EXPECT_EQ(nfe.Emit.EnderEmit.CEP, 1001000);  // leading zero lost
  EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "Brasil");
  EXPECT_EQ(nfe.Emit.EnderEmit.fone, "1133334444");

  EXPECT_EQ(nfe.Dest.CNPJCPF, "12345678909");
  // The indicator read maps to inNaoContribuinte.
  EXPECT_EQ(nfe.Dest.indIEDest, inNaoContribuinte);
  EXPECT_EQ(nfe.Dest.Email, "cliente@example.com");
  EXPECT_EQ(nfe.Dest.EnderDest.xMun, "Belo Horizonte");
  EXPECT_EQ(nfe.Dest.EnderDest.cMun, 3106200);
}

TEST(TNFeRPartes, PaisPadraoSoNosEnderecosDasPartes) {
  TNFe nfe;
  // Country code and name are cleared first, so the expected 1058 and "BRASIL" can only come from
  // the reader. The defaults apply to the emitter's and recipient's addresses, but not to retirada
  // or entrega.
  nfe.Emit.EnderEmit.cPais = 0;
  nfe.Emit.EnderEmit.xPais = "";
  Ler(nfe, DocNFe("<emit><xNome>E</xNome><enderEmit><xLgr>R</xLgr></enderEmit></emit>"
                  "<dest><xNome>D</xNome><enderDest><xLgr>S</xLgr></enderDest></dest>"
                  "<retirada><xLgr>T</xLgr></retirada><entrega><xLgr>U</xLgr></entrega>"));
  EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
  EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
  EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1058);
  EXPECT_EQ(nfe.Dest.EnderDest.xPais, "BRASIL");
  EXPECT_EQ(nfe.Retirada.cPais, 0);
  EXPECT_EQ(nfe.Retirada.xPais, "");
  EXPECT_EQ(nfe.Entrega.xLgr, "U");
  EXPECT_EQ(nfe.Entrega.cPais, 0);
}

TEST(TNFeRPartes, DestinatarioAusenteOuSemIndicadorDeIE) {
  {
    TNFe nfe;
    nfe.Dest.xNome = "mantido";
    nfe.Dest.indIEDest = inIsento;
    // With no dest group, indIEDest is still set to inNaoContribuinte while the other recipient
    // fields keep their values.
    Ler(nfe, DocNFe("<emit><xNome>E</xNome></emit>"));
    EXPECT_EQ(nfe.Dest.indIEDest, inNaoContribuinte);
    EXPECT_EQ(nfe.Dest.xNome, "mantido");
  }
  {
    TNFe nfe;
    nfe.Dest.indIEDest = inIsento;
    nfe.Dest.IM = "antes";
    Ler(nfe, DocNFe("<dest><xNome>D</xNome></dest>"));
    EXPECT_EQ(nfe.Dest.indIEDest, inContribuinte);  // the conversion's failure value
    EXPECT_EQ(nfe.Dest.IM, "");  // a found group overwrites every field
  }
  {
    // Below 3.10 neither the indicator nor IM are read.
    TNFe nfe;
    nfe.Dest.indIEDest = inIsento;
    nfe.Dest.IM = "antes";
    // At 2.00 both elements are present in the text but ignored. Both fields keep their preset
    // values.
    Ler(nfe, DocNFe("<dest><xNome>D</xNome><indIEDest>9</indIEDest><IM>1</IM></dest>", "2.00"));
    EXPECT_EQ(nfe.Dest.indIEDest, inIsento);
    EXPECT_EQ(nfe.Dest.IM, "antes");
  }
}

TEST(TNFeRPartes, LocaisEAvulsa) {
  TNFe nfe;
  Ler(nfe, DocCompleto());
  EXPECT_EQ(nfe.Retirada.CNPJCPF, "11222333000181");
  EXPECT_EQ(nfe.Retirada.xBairro, "Industrial");
  EXPECT_EQ(nfe.Entrega.CNPJCPF, "98765432100");
  // CEP is numeric, while Entrega.IE stays text: its "0012345" keeps the leading zeros that the
  // emitter's CEP loses.
  EXPECT_EQ(nfe.Entrega.CEP, 30100001);
  EXPECT_EQ(nfe.Entrega.cPais, 1058);
  EXPECT_EQ(nfe.Entrega.fone, "3199998888");
  EXPECT_EQ(nfe.Entrega.Email, "e@example.com");
  EXPECT_EQ(nfe.Entrega.IE, "0012345");

  TNFe avulsa;
  Ler(avulsa, DocNFe("<avulsa><CNPJ>00394460000141</CNPJ><xOrgao>SEFAZ</xOrgao><matr>1</matr>"
                     "<xAgente>Fiscal</xAgente><fone>11</fone><UF>SP</UF><nDAR>99</nDAR>"
                     "<dEmi>2023-09-01</dEmi><vDAR>12.3456</vDAR><repEmi>R1</repEmi>"
                     "<dPag>2023-09-02</dPag></avulsa>"));
  EXPECT_EQ(avulsa.Avulsa.CNPJ, "00394460000141");
  EXPECT_EQ(avulsa.Avulsa.xAgente, "Fiscal");
  EXPECT_DOUBLE_EQ(avulsa.Avulsa.dEmi, EncodeDate(2023, 9, 1));
  // vDAR keeps all four decimals, compared as a Currency parsed from the same text.
  EXPECT_EQ(avulsa.Avulsa.vDAR, Currency::Parse("12.3456"));
  EXPECT_DOUBLE_EQ(avulsa.Avulsa.dPag, EncodeDate(2023, 9, 2));
}

TEST(TNFeRPartes, AutorizadosEmOrdemEListaEsvaziadaACadaLeitura) {
  TNFe nfe;
  // One reader is used for two reads, so the second shows the list is emptied at the start of each
  // read rather than appended to.
  TNFeR leitor(nfe);
  leitor.Leitor.Arquivo = DocCompleto();
  leitor.LerXml();
  ASSERT_EQ(nfe.autXML.Count(), 2);
  EXPECT_EQ(nfe.autXML.Items(0)->CNPJCPF, "99888777000166");
  EXPECT_EQ(nfe.autXML.Items(1)->CNPJCPF, "11122233396");

  leitor.Leitor.Arquivo = DocNFe("<autXML><CNPJ>1</CNPJ></autXML>");
  leitor.LerXml();
  ASSERT_EQ(nfe.autXML.Count(), 1);
  EXPECT_EQ(nfe.autXML.Items(0)->CNPJCPF, "1");
}

TEST(TNFeRPartes, GruposAusentesMantemODocumento) {
  TNFe nfe;
  nfe.Emit.xNome = "E";
  nfe.Ide.natOp = "N";
  nfe.Retirada.xNome = "R";
  // An infNFe with no groups still reads successfully. Every preset field survives because an
  // absent group is not written.
  EXPECT_TRUE(Ler(nfe, DocNFe("")));
  EXPECT_EQ(nfe.Emit.xNome, "E");
  EXPECT_EQ(nfe.Ide.natOp, "N");
  EXPECT_EQ(nfe.Retirada.xNome, "R");
}

TEST(TNFeR, DataMalformadaParaALeitura) {
  TNFe nfe;
  // Month 13, day 45 throws EConversaoInvalida. The read is not all-or-nothing: natOp, written
  // before dhEmi, keeps the value already read.
  EXPECT_THROW(Ler(nfe, DocNFe("<ide><natOp>X</natOp><dhEmi>2023-13-45T10:00:00</dhEmi></ide>")),
               EConversaoInvalida);
  EXPECT_EQ(nfe.Ide.natOp, "X");  // filled up to the failing element
}

// ---- Texts of other issuers ------------------------------------------------------

// The canonical text with every element tag given a namespace prefix.
std::string ComPrefixos(const std::string& xml) {
  // The pattern matches '<', an optional '/', and a name starting with a letter, followed by
  // space, '>' or '/'. Declarations "<?" and comments "<!" do not start with a letter, so they are
  // left alone.
  static const std::regex tag(R"(<(/?)([A-Za-z][A-Za-z0-9_]*)([ >/]))");
  std::string r = std::regex_replace(xml, tag, "<$1nfe:$2$3");
  // One declaration of the prefix on each root.
  r = std::regex_replace(r, std::regex("<nfe:nfeProc "), "<nfe:nfeProc xmlns:nfe=\"" + kNs + "\" ");
  return r;
}

// Single quotes around every attribute value.
std::string ComAspasSimples(const std::string& xml) {
  // Attribute names may contain ':', so a prefixed attribute such as xmlns:nfe is requoted too.
  // Values holding '"', '<' or '>' do not match and keep their double quotes.
  static const std::regex atributo(R"(([A-Za-z:]+)="([^"<>]*)\")");
  return std::regex_replace(xml, atributo, "$1='$2'");
}

// Every element on a line of its own, indented, with the given line break;
// attributes on lines of their own too.
std::string Indentado(const std::string& xml, const std::string& quebra) {
  // Each "><" becomes a line break plus four spaces, so every tag gets the same indentation
  // whatever its depth.
  std::string r = std::regex_replace(xml, std::regex("><"), ">" + quebra + "    <");
  // For example, <infNFe Id="NFe1" versao="4.00"> becomes <infNFe, a break, six spaces, then
  // Id="NFe1" versao="4.00" >. Only the first attribute after a tag name moves to its own line.
  r = std::regex_replace(r, std::regex(R"((<[A-Za-z:]+) ([A-Za-z:]+=))"), "$1" + quebra + "      $2");
  // A space goes before '>' only after a double-quoted value. After ComAspasSimples this step
  // changes nothing.
  return std::regex_replace(r, std::regex(R"((="[^"]*")>)"), "$1 >");
}

TEST(TNFeROutrosEmissores, FormasDiferentesDaoOMesmoDocumento) {
  TNFe referencia;
  Ler(referencia, DocCompleto());

  struct Caso {
    std::string nome;
    std::string xml;
  };
  const std::vector<Caso> casos = {
      {"prefixos", ComPrefixos(DocCompleto())},
      {"aspas simples", ComAspasSimples(DocCompleto())},
      {"CR LF", Indentado(DocCompleto(), "\r\n")},
      {"LF", Indentado(DocCompleto(), "\n")},
      {"tudo junto", Indentado(ComAspasSimples(ComPrefixos(DocCompleto())), "\r\n")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Guards against a transformation that matched nothing, which would make the case compare the
    // canonical text with itself.
    ASSERT_NE(c.xml, DocCompleto());
    TNFe nfe;
    TNFeR leitor(nfe);
    leitor.Leitor.Arquivo = c.xml;
    EXPECT_TRUE(leitor.LerXml());
    // PrimeiraDiferenca returns the first differing field, so an empty result means every variant
    // reads to the same document as the canonical text.
    EXPECT_EQ(PrimeiraDiferenca(referencia, nfe), "");
    EXPECT_EQ(leitor.Leitor.Arquivo, c.xml);  // the caller's text is given back unchanged
  }
}

TEST(TNFeROutrosEmissores, ItemComAspasDiferentesDasDaVersao) {
  // versao in double quotes, nItem in single ones: each item number is read
  // in the quote it is written with.
  TNFe nfe;
  // The closing kTotal follows the two items.
  Ler(nfe, DocNFe("<det nItem='1'><prod><cProd>A</cProd></prod></det>"
                  "<det nItem='2'><prod><cProd>B</cProd></prod></det>" + kTotal));
  ASSERT_EQ(nfe.Det.Count(), 2);
  EXPECT_EQ(nfe.Det.Items(0)->Prod.cProd, "A");
  EXPECT_EQ(nfe.Det.Items(1)->Prod.nItem, 2);
}

TEST(TNFeROutrosEmissores, ComentariosEInstrucoesNaoAtrapalham) {
  TNFe nfe;
  Ler(nfe, "<?xml version='1.0'?><!-- gerado por outro sistema --><NFe><infNFe Id='NFe" + kChave +
               "' versao='4.00'><ide><natOp><![CDATA[A <b> & C]]></natOp></ide></infNFe></NFe>");
  EXPECT_EQ(nfe.Ide.natOp, "A <b> & C");
  EXPECT_DOUBLE_EQ(nfe.infNFe.Versao, 4.0);
}

TEST(TNFeROutrosEmissores, ComentariosEInstrucoesEmQualquerLugar) {
  // Comments and processing instructions are no content: inside values,
  // between groups, holding tags of their own. A comment holding a closing
  // tag with a suffix once gave thousands of phantom downloaders.
  TNFe nfe;
  // The comments and the processing instruction split natOp's text and hide tags. Their pieces
  // join into "VENDA" and the hidden autXML and vol tags are not counted. The 5000-hyphen run
  // makes the comment long and full of "--" sequences before its real end.
  Ler(nfe, DocNFe("<ide><natOp>VEN<!-- x -->DA<?pi y?></natOp><dhEmi><!--a-->2023-09-16T10:20:30-03:00</dhEmi>"
                  "</ide><!-- <autXML><CNPJ>9</CNPJ></autXML:velho> " + std::string(5000, '-') +
                  " --><autXML><CPF>11122233396</CPF></autXML><?x <autXML><CNPJ>8</CNPJ></autXML> ?>"
                  "<transp><modFrete>9</modFrete><vol><!-- </vol> --><qVol>2</qVol></vol></transp>"));
  EXPECT_EQ(nfe.Ide.natOp, "VENDA");
  int ano, mes, dia;
  DecodeDate(nfe.Ide.dEmi, ano, mes, dia);
  EXPECT_EQ(ano, 2023);
  ASSERT_EQ(nfe.autXML.Count(), 1);
  EXPECT_EQ(nfe.autXML.Items(0)->CNPJCPF, "11122233396");
  ASSERT_EQ(nfe.Transp.Vol.Count(), 1);
  EXPECT_EQ(nfe.Transp.Vol.Items(0)->qVol, 2);
}

TEST(TNFeROutrosEmissores, MilharesDeVolumesEItens) {
  std::string volumes, itens;
  // There are 3000 volumes, each with one seal, and 300 items. Checking the last entry of each
  // list shows none was dropped and their order is kept.
  for (int i = 1; i <= 3000; ++i)
    volumes += "<vol><qVol>" + std::to_string(i) + "</qVol><lacres><nLacre>L" + std::to_string(i) +
               "</nLacre></lacres></vol>";
  for (int i = 1; i <= 300; ++i) itens += Det(i, "<prod><cProd>P" + std::to_string(i) + "</cProd></prod>");
  TNFe nfe;
  Ler(nfe, DocNFe(itens + kTotal + "<transp><modFrete>9</modFrete>" + volumes + "</transp>"));
  ASSERT_EQ(nfe.Det.Count(), 300);
  EXPECT_EQ(nfe.Det.Items(299)->Prod.cProd, "P300");
  ASSERT_EQ(nfe.Transp.Vol.Count(), 3000);
  // Volume 3000 is the last of the list and must hold qVol 3000, which its position alone does not
  // prove.
  EXPECT_EQ(nfe.Transp.Vol.Items(2999)->qVol, 3000);
  ASSERT_EQ(nfe.Transp.Vol.Items(2999)->Lacres.Count(), 1);
  EXPECT_EQ(nfe.Transp.Vol.Items(2999)->Lacres.Items(0)->nLacre, "L3000");
}

}  // namespace
}  // namespace vizu
