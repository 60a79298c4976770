// The distribution request writer: the three searches, which one wins, the
// NSUs written whole as 15 digits (past 2^31 too), texts that are no NSU,
// the key's check digit as an alert, and every request checked against the
// official schema with xmllint.
#include "webservices/messages/fscDistDFeInt.h"

#include <gtest/gtest.h>

#include <string>

#include "webservices/PKITeste.h"

namespace vizu {
namespace {

TEST(DistDFeInt, BuscasENSUs) {
  // The test key, whose check digit is right (modulo 11 over weights 2 to 9
  // from the right gives 7), and the key with a wrong one.
  const std::string chave = teste::kChaveTeste;
  std::string chaveErrada = chave;
  chaveErrada.back() = '1';
  struct Caso {
    std::string cnpjcpf, ultNSU, nsu, chave;
    int cUFAutor;
    std::string corpo;
    bool semAlerta;
  } casos[] = {
      {"11444777000161", "123", "", "", 35,
       "<cUFAutor>35</cUFAutor><CNPJ>11444777000161</CNPJ><distNSU><ultNSU>000000000000123</ultNSU></distNSU>", true},
      {"11444777000161", " 3000000000 ", "", "", 35, "<distNSU><ultNSU>000003000000000</ultNSU></distNSU>", true},
      {"11444777000161", "", "999999999999999", "", 35, "<consNSU><NSU>999999999999999</NSU></consNSU>", true},
      // NSU and key both set: the NSU query only.
      {"11444777000161", "5", "2147483648", chave, 35,
       "<CNPJ>11444777000161</CNPJ><consNSU><NSU>000002147483648</NSU></consNSU></distDFeInt>", true},
      {"11444777000161", "", "", chave, 35, "<consChNFe><chNFe>" + chave + "</chNFe></consChNFe>", true},
      // A key that fails its check digit still goes, with an alert.
      {"11444777000161", "", "", chaveErrada, 35, "<consChNFe><chNFe>" + chaveErrada + "</chNFe></consChNFe>", false},
      // Texts that are no NSU of at most 15 digits count as 0.
      {"11444777000161", "abc", "", "", 35, "<ultNSU>000000000000000</ultNSU>", true},
      {"11444777000161", "1234567890123456", "", "", 35, "<ultNSU>000000000000000</ultNSU>", true},
      {"11444777000161", "-5", "", "", 35, "<ultNSU>000000000000000</ultNSU>", true},
      // A CPF party; no author state written when it is 0.
      {"123.456.789-09", "0", "", "", 0, "<tpAmb>1</tpAmb><CPF>12345678909</CPF><distNSU>", true},
  };
  const std::string arquivo = teste::PastaTemporaria() + "/dist.xml";
  for (const Caso& c : casos) {
    TDistDFeInt dist("1.01", "xmlns=\"http://www.portalfiscal.inf.br/nfe\"", "", "consChNFe", "chNFe", true);
    dist.tpAmb = taProducao;
    dist.cUFAutor = c.cUFAutor;
    dist.CNPJCPF = c.cnpjcpf;
    dist.ultNSU = c.ultNSU;
    dist.NSU = c.nsu;
    dist.Chave = c.chave;
    EXPECT_EQ(dist.GerarXML(), c.semAlerta) << c.corpo;
    const std::string& xml = dist.Gerador.ArquivoFormatoXML;
    EXPECT_NE(xml.find(c.corpo), std::string::npos) << xml;
    EXPECT_TRUE(xml.starts_with("<distDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><tpAmb>1"))
        << xml;
    if (!c.semAlerta) {
      ASSERT_EQ(dist.Gerador.ListaDeAlertas.size(), 1u);
      EXPECT_NE(dist.Gerador.ListaDeAlertas[0].find("Chave do DFe inválida"), std::string::npos);
    }
    teste::GravarArquivo(arquivo, xml);
    std::string saida;
    EXPECT_EQ(teste::Executar("xmllint --noout --schema '" + teste::PastaSchemas() + "/distDFeInt_v1.01.xsd' '" +
                                  arquivo + "'",
                              &saida),
              0)
        << xml << "\n"
        << saida;
  }
}

TEST(DistDFeInt, EnvelopeDoServicoENomeDoArquivo) {
  TDistDFeInt dist("1.01", "xmlns=\"http://www.portalfiscal.inf.br/nfe\"", "nfeDadosMsg", "consChNFe", "chNFe", false);
  dist.cUFAutor = 35;
  dist.CNPJCPF = "11444777000161";
  ASSERT_TRUE(dist.GerarXML());
  EXPECT_EQ(dist.Gerador.ArquivoFormatoXML,
            "<nfeDadosMsg><distDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><tpAmb>2</tpAmb>"
            "<CNPJ>11444777000161</CNPJ><distNSU><ultNSU>000000000000000</ultNSU></distNSU></distDFeInt>"
            "</nfeDadosMsg>");
  EXPECT_EQ(dist.ObterNomeArquivo(EncodeDateTime(2024, 3, 10, 8, 7, 6, 0)), "20240310080706-con-dist-dfe.xml");
}

}  // namespace
}  // namespace vizu
