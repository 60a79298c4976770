// The distribution reply reader on documents packed by the test: each kind
// of document read into its fields, namespace prefixes of other issuers, an
// unknown schema recorded on its item, the unpacking caps, corrupt payloads
// and arbitrary bytes.
#include "webservices/messages/fscRetDistDFeInt.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/base/VIZuDFeException.h"
#include "webservices/DistribuicaoTeste.h"

namespace vizu {
namespace {

using teste::DocZip;
using teste::kChaveTeste;
using teste::MensagemDe;
using teste::RetDistDFeInt;

// The prefix expected in front of every unpacked item's XML, ahead of the exact text the test
// packed.
constexpr const char* kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Sets the input and returns the result of LerXml; tests that read several texts with one object
// go through here.
bool Ler(TRetDistDFeInt& ret, const std::string& texto) {
  ret.Leitor.Arquivo = texto;
  return ret.LerXml();
}

TEST(RetDistDFeInt, LeCadaTipoDeDocumento) {
  TRetDistDFeInt ret;
  // Four documents, one for each known schema, with NSUs 1 to 4 in order, so items can be checked
  // by index.
  const std::string docs = DocZip("000000000000001", "resNFe_v1.01.xsd", teste::ResumoNFe()) +
                           DocZip("000000000000002", "resEvento_v1.01.xsd", teste::ResumoEvento()) +
                           DocZip("000000000000003", "procNFe_v4.00.xsd", teste::ProcNFe(101)) +
                           DocZip("000000000000004", "procEventoNFe_v1.00.xsd", teste::ProcEventoNFe());
  ASSERT_TRUE(Ler(ret, RetDistDFeInt(138, docs)));
  EXPECT_EQ(ret.versao, "1.01");
  EXPECT_EQ(ret.tpAmb, taHomologacao);
  EXPECT_EQ(ret.cStat, 138);
  EXPECT_EQ(ret.xMotivo, "Documento localizado");
  // Dates are compared through DataHoraFormatada as dd/mm/yyyy hh:mm:ss.
  EXPECT_EQ(DataHoraFormatada(ret.dhResp), "10/03/2024 12:00:00");
  EXPECT_EQ(ret.ultNSU, "000000000000004");
  EXPECT_EQ(ret.maxNSU, "000000000000004");
  ASSERT_EQ(ret.docZip.Count(), 4);

  const TdocZipCollectionItem& res = *ret.docZip.GetItem(0);
  EXPECT_EQ(res.NSU, "000000000000001");
  EXPECT_TRUE(res.SchemaConhecido);
  EXPECT_EQ(res.schema, schresNFe);
  EXPECT_TRUE(res.Erro.empty());
  // The item's XML is the unpacked document with the declaration added in front.
  EXPECT_EQ(res.XML, kDeclaracao + teste::ResumoNFe());
  EXPECT_EQ(res.resDFe.chDFe, kChaveTeste);
  EXPECT_EQ(res.resDFe.CNPJCPF, "11222333000181");
  EXPECT_EQ(res.resDFe.xNome, "EMPRESA & FILHOS LTDA");
  EXPECT_EQ(res.resDFe.IE, "111111111111");
  EXPECT_EQ(DataHoraFormatada(res.resDFe.dhEmi), "15/01/2024 10:00:00");
  EXPECT_EQ(res.resDFe.tpNF, tnSaida);
  // vNF is a decimal that is compared through its Texto() form.
  EXPECT_EQ(res.resDFe.vNF.Texto(), "1234.56");
  EXPECT_EQ(res.resDFe.nProt, "135240000000001");
  EXPECT_EQ(res.resDFe.cSitDFe, snAutorizado);

  const TdocZipCollectionItem& ev = *ret.docZip.GetItem(1);
  EXPECT_EQ(ev.schema, schresEvento);
  EXPECT_EQ(ev.resEvento.cOrgao, 35);
  EXPECT_EQ(ev.resEvento.CNPJCPF, "11222333000181");
  EXPECT_EQ(ev.resEvento.chDFe, kChaveTeste);
  EXPECT_EQ(ev.resEvento.tpEvento, teCancelamento);
  EXPECT_EQ(ev.resEvento.nSeqEvento, 1);
  EXPECT_EQ(ev.resEvento.xEvento, "Cancelamento");
  EXPECT_EQ(ev.resEvento.nProt, "135240000000002");

  // A full processed note is read into the same resDFe summary used for a resNFe; the 101 passed
  // to ProcNFe must surface as snCancelado.
  const TdocZipCollectionItem& proc = *ret.docZip.GetItem(2);
  EXPECT_EQ(proc.schema, schprocNFe);
  EXPECT_EQ(proc.resDFe.chDFe, kChaveTeste);
  EXPECT_EQ(proc.resDFe.CNPJCPF, "11222333000181");
  EXPECT_EQ(proc.resDFe.xNome, "EMPRESA TESTE LTDA");
  EXPECT_EQ(proc.resDFe.IE, "110042490114");
  EXPECT_EQ(DataHoraFormatada(proc.resDFe.dhEmi), "10/03/2024 09:00:00");
  EXPECT_EQ(proc.resDFe.vNF.Texto(), "10");
  EXPECT_EQ(proc.resDFe.nProt, "135240000000001");
  EXPECT_EQ(proc.resDFe.cSitDFe, snCancelado);

  // A procEventoNFe fills procEvento with both the event and the authority's answer, the latter
  // under RetinfEvento.
  const TdocZipCollectionItem& pe = *ret.docZip.GetItem(3);
  EXPECT_EQ(pe.schema, schprocEventoNFe);
  // The Id is "ID", then the event code 110111, then the key, then the sequence as two digits.
  EXPECT_EQ(pe.procEvento.Id, std::string("ID110111") + kChaveTeste + "01");
  EXPECT_EQ(pe.procEvento.cOrgao, 35);
  EXPECT_EQ(pe.procEvento.CNPJ, "11222333000181");
  EXPECT_EQ(pe.procEvento.chDFe, kChaveTeste);
  EXPECT_EQ(pe.procEvento.tpEvento, teCancelamento);
  EXPECT_EQ(pe.procEvento.nSeqEvento, 1);
  EXPECT_EQ(pe.procEvento.verEvento, "1.00");
  EXPECT_EQ(pe.procEvento.detEvento.versao, "1.00");
  EXPECT_EQ(pe.procEvento.detEvento.nProt, "135240000000001");
  EXPECT_EQ(pe.procEvento.detEvento.xJust, "Cancelamento por erro de digitacao");
  EXPECT_EQ(pe.procEvento.RetinfEvento.Id, "ID135240000000003");
  EXPECT_EQ(pe.procEvento.RetinfEvento.cStat, 135);
  EXPECT_EQ(pe.procEvento.RetinfEvento.xEvento, "Cancelamento registrado");
  EXPECT_EQ(pe.procEvento.RetinfEvento.CNPJDest, "11444777000161");
  EXPECT_EQ(pe.procEvento.RetinfEvento.nProt, "135240000000003");
}

TEST(RetDistDFeInt, DocumentosComPrefixosDeOutroEmissor) {
  // Another issuer's software writes every element with a prefix and
  // single-quoted attributes.
  const std::string resumo =
      "<n:resNFe xmlns:n='http://www.portalfiscal.inf.br/nfe' versao='1.01'><n:chNFe>" + std::string(kChaveTeste) +
      "</n:chNFe><n:CPF>12345678909</n:CPF><n:xNome>PESSOA</n:xNome><n:tpNF>0</n:tpNF><n:vNF>1.00</n:vNF>"
      "<n:cSitNFe>3</n:cSitNFe></n:resNFe>";
  TRetDistDFeInt ret;
  // Both the outer reply and the packed document use prefixes (ns2 and n), and the summary carries
  // a CPF instead of a CNPJ.
  ASSERT_TRUE(Ler(ret, "<ns2:retDistDFeInt xmlns:ns2=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\">"
                       "<ns2:cStat>138</ns2:cStat><ns2:loteDistDFeInt>" +
                           DocZip("000000000000009", "resNFe_v1.01.xsd", resumo) +
                           "</ns2:loteDistDFeInt></ns2:retDistDFeInt>"));
  ASSERT_EQ(ret.docZip.Count(), 1);
  const TdocZipCollectionItem& item = *ret.docZip.GetItem(0);
  // The prefixed text is kept unchanged apart from the added declaration.
  EXPECT_EQ(item.XML, kDeclaracao + resumo);
  EXPECT_EQ(item.resDFe.chDFe, kChaveTeste);
  // A CPF lands in the same CNPJCPF field as a CNPJ would.
  EXPECT_EQ(item.resDFe.CNPJCPF, "12345678909");
  // tpNF 0 maps to tnEntrada, and cSitNFe 3 maps to snCancelado.
  EXPECT_EQ(item.resDFe.tpNF, tnEntrada);
  EXPECT_EQ(item.resDFe.cSitDFe, snCancelado);
}

TEST(RetDistDFeInt, NotaDoLeiauteAntigoComDataSemHora) {
  // Layout 2.00 notes carry dEmi (a date) instead of dhEmi; the key is the
  // 44 characters after "NFe" in the Id, whatever follows.
  const std::string proc =
      "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><NFe><infNFe Id = 'NFe" +
      std::string(kChaveTeste) + "' versao=\"2.00\"><ide><dEmi>2012-05-10</dEmi><tpNF>0</tpNF></ide><emit><CPF>"
      "12345678909</CPF><xNome>PRODUTOR RURAL</xNome><IE>ISENTO</IE></emit><total><ICMSTot><vNF>0.50</vNF>"
      "</ICMSTot></total></infNFe></NFe><protNFe versao=\"2.00\"><infProt><cStat>110</cStat></infProt></protNFe>"
      "</nfeProc>";
  // The Id attribute is single-quoted with spaces around the equals sign, and the protocol status
  // is 110.
  TRetDistDFeInt ret;
  ASSERT_TRUE(Ler(ret, RetDistDFeInt(138, DocZip("000000000000001", "procNFe_v2.00.xsd", proc))));
  const TresDFe& r = ret.docZip.GetItem(0)->resDFe;
  EXPECT_EQ(r.chDFe, kChaveTeste);
  EXPECT_EQ(r.CNPJCPF, "12345678909");
  EXPECT_EQ(r.IE, "ISENTO");
  // Only the date is compared, since dEmi has no time.
  EXPECT_EQ(DataFormatada(r.dhEmi), "10/05/2012");
  EXPECT_EQ(r.tpNF, tnEntrada);
  // 0.50 is shown as 0.5 by Texto().
  EXPECT_EQ(r.vNF.Texto(), "0.5");
  // Protocol status 110 gives snDenegado.
  EXPECT_EQ(r.cSitDFe, snDenegado);
}

TEST(RetDistDFeInt, EsquemaDesconhecidoFicaNoItemSemPararOLote) {
  TRetDistDFeInt ret;
  // The unknown schema comes first, so the known document after it proves that reading went on.
  const std::string docs = DocZip("000000000000001", "resNFeNovo_v9.99.xsd", "<resNFeNovo/>") +
                           DocZip("000000000000002", "resNFe_v1.01.xsd", teste::ResumoNFe());
  ASSERT_TRUE(Ler(ret, RetDistDFeInt(138, docs)));
  ASSERT_EQ(ret.docZip.Count(), 2);
  const TdocZipCollectionItem& novo = *ret.docZip.GetItem(0);
  EXPECT_FALSE(novo.SchemaConhecido);
  EXPECT_EQ(novo.schemaTexto, "resNFeNovo_v9.99.xsd");
  // The error must name the schema as "sch" followed by its text before the version, the form the
  // known values take (as in schresNFe).
  EXPECT_NE(novo.Erro.find("schresNFeNovo"), std::string::npos) << novo.Erro;
  EXPECT_TRUE(novo.XML.empty());
  EXPECT_FALSE(novo.InfZip.empty());  // nothing of it is lost
  EXPECT_EQ(ret.docZip.GetItem(1)->resDFe.chDFe, kChaveTeste);
}

TEST(RetDistDFeInt, ConteudoCorrompidoOuGrandeDemaisFalhaComONSU) {
  // One byte over the default per-document cap, even before the tags are added.
  const std::string grande(TRetDistDFeInt::kTamanhoMaximoDocumento + 1, ' ');
  // Each bad document comes with the start of the message it must raise. The gzip case pins only
  // the NSU prefix and leaves the decompressor's own text open.
  struct Caso {
    std::string doc;
    std::string mensagem;
  } casos[] = {
      {"<docZip NSU=\"000000000000007\" schema=\"resNFe_v1.01.xsd\">não é base64!</docZip>",
       "Documento NSU 000000000000007: Conteúdo Base64 inválido"},
      {"<docZip NSU=\"000000000000007\" schema=\"resNFe_v1.01.xsd\">" + EncodeBase64("isto não é gzip") + "</docZip>",
       "Documento NSU 000000000000007: "},
      {DocZip("000000000000007", "resNFe_v1.01.xsd", "<resNFe>" + grande + "</resNFe>"),
       "Documento NSU 000000000000007: Conteúdo descompactado maior que o limite de " +
           std::to_string(TRetDistDFeInt::kTamanhoMaximoDocumento) + " bytes"},
  };
  for (const Caso& c : casos) {
    TRetDistDFeInt ret;
    // A valid document with NSU 6 comes before the bad one, so the partial result can be checked
    // after the throw.
    ret.Leitor.Arquivo = RetDistDFeInt(138, DocZip("000000000000006", "resNFe_v1.01.xsd", teste::ResumoNFe()) + c.doc);
    // MensagemDe runs the read and yields the message of what it raised; ComecaCom compares only
    // the start.
    const std::string erro = MensagemDe([&] { ret.LerXml(); });
    EXPECT_TRUE(ComecaCom(erro, c.mensagem)) << erro;
    // What came before the bad document stays read.
    EXPECT_EQ(ret.cStat, 138);
    EXPECT_EQ(ret.ultNSU, "000000000000004");
    EXPECT_EQ(ret.docZip.GetItem(0)->resDFe.chDFe, kChaveTeste);
  }
}

TEST(RetDistDFeInt, LoteQuePassaDoLimiteTotal) {
  // Each document is within its own cap; together they are not.
  const std::string doc =
      DocZip("000000000000001", "resNFe_v1.01.xsd", "<resNFe>" + std::string(980, ' ') + "</resNFe>");
  // Each payload is 8 + 980 + 9 = 997 bytes, which is under the 1000 cap.
  TRetDistDFeInt ret;
  // Caps set on the object replace the defaults for its later reads.
  ret.TamanhoMaximoDocumento = 1000;
  ret.TamanhoMaximoLote = 2500;
  ret.Leitor.Arquivo = RetDistDFeInt(138, doc + doc);
  // Two documents, 1994 bytes in all, fit within 2500.
  ASSERT_TRUE(ret.LerXml());
  ret.Leitor.Arquivo = RetDistDFeInt(138, doc + doc + doc);
  // With a third document the remaining budget is 2500 − 1994 = 506 bytes, and the message reports
  // that figure, not the 1000 per-document cap. All three documents share NSU 1.
  EXPECT_EQ(MensagemDe([&] { ret.LerXml(); }),
            "Documento NSU 000000000000001: Conteúdo descompactado maior que o limite de 506 bytes");
}

TEST(RetDistDFeInt, SemRetornoOuComBytesQuaisquer) {
  TRetDistDFeInt ret;
  // A different message reads as false, and cStat stays 0.
  EXPECT_FALSE(Ler(ret, "<retConsStatServ><cStat>107</cStat></retConsStatServ>"));
  EXPECT_EQ(ret.cStat, 0);
  // Status 137 with an empty lot still reads, with no items.
  EXPECT_TRUE(Ler(ret, RetDistDFeInt(137, "")));
  EXPECT_EQ(ret.docZip.Count(), 0);

  // Truncated and odd texts neither crash nor hang; they read or raise.
  const std::string inteiro = RetDistDFeInt(138, DocZip("000000000000001", "resNFe_v1.01.xsd", teste::ResumoNFe()));
  // Tries every seventh prefix of a complete reply, starting from the empty one.
  for (std::size_t corte = 0; corte < inteiro.size(); corte += 7) {
    TRetDistDFeInt r;
    r.Leitor.Arquivo = inteiro.substr(0, corte);
    // Only the library's exception is tolerated; any other type escapes the try and fails the
    // test.
    try {
      r.LerXml();
    } catch (const EVIZuDFeException&) {
    }
  }
  std::string bytes;
  // 131 is odd, so i * 131 + 7 passes through all 256 byte values every 256 steps, and the 4096
  // bytes hold each value 16 times; the text must not read as a reply.
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 131 + 7) % 256);
  TRetDistDFeInt r;
  EXPECT_FALSE(Ler(r, bytes));
  // An open tag with no end is not a reply either.
  EXPECT_FALSE(Ler(r, "<retDistDFeInt"));
}

}  // namespace
}  // namespace vizu
