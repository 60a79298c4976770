#include "document/fscProcNFe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "foundation/VIZuUtilDateTime.h"
#include "foundation/fscTimeZone.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;

const std::string kChave = "35230912345678000190550010000000011000000010";
const std::string kOutraChave = "35230912345678000190550010000000021000000020";
const std::string kChaveAM = "13230912345678000190550010000000031000000030";
const std::string kNs = "http://www.portalfiscal.inf.br/nfe";

std::string ElementoNFe(const std::string& chave) {
  return "<NFe xmlns=\"" + kNs + "\"><infNFe versao=\"4.00\" Id=\"NFe" + chave +
         "\"><ide><cUF>35</cUF></ide></infNFe></NFe>";
}

std::string ProtocoloRecibo(const std::string& chave, const std::string& nProt) {
  return "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL_009_V4</verAplic>"
         "<chNFe>" + chave + "</chNFe><dhRecbto>2023-09-16T10:20:30-03:00</dhRecbto><nProt>" +
         nProt + "</nProt><digVal>abc=</digVal><cStat>100</cStat>"
         "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
}

std::string Envelope(const std::string& nfe, const std::string& protocolo) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" xmlns=\"" + kNs +
         "\">" + nfe + protocolo + "</nfeProc>";
}

std::string Alertas(const TGerador& g) {
  std::string r;
  for (const auto& linha : g.ListaDeAlertas) r += linha + "\n";
  return r;
}
int QuantidadeDeAlertas(const TGerador& g) { return static_cast<int>(g.ListaDeAlertas.size()); }

class TProcNFeTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    pasta_ = fs::temp_directory_path() /
             ("procnfe-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
              "-" + std::to_string(::getpid()));
    fs::create_directories(pasta_);
    // The protocol's offset comes from the built-in table of the states, so
    // the tests do not depend on the machine's zone.
    fusoAnterior_.Assign(FusoHorarioGlobal());
    FusoHorarioGlobal().SetModoDeteccao(tzFSC);
    proc_.Versao = "4.00";
  }
  void TearDown() override {
    FusoHorarioGlobal().Assign(fusoAnterior_);
    std::error_code erro;
    fs::remove_all(pasta_, erro);
  }

  std::string Gravar(const std::string& nome, const std::string& texto) {
    const fs::path caminho = pasta_ / nome;
    std::ofstream(caminho, std::ios::binary) << texto << "\n";
    return caminho.string();
  }

  fs::path pasta_;
  TTimeZoneConf fusoAnterior_;
  TProcNFe proc_;
};

TEST_F(TProcNFeTeste, TextosProntosViramOEnvelope) {
  // A declaration and a wrapper around the NF-e are dropped.
  proc_.XML_NFe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><enviNFe><idLote>1</idLote>" +
                  ElementoNFe(kChave) + ElementoNFe(kOutraChave) + "</enviNFe>";
  proc_.XML_prot = ProtocoloRecibo(kChave, "135230000000001");
  proc_.PathNFe = (pasta_ / "nao-existe.xml").string();  // never read on this path
  EXPECT_TRUE(proc_.GerarXML());
  EXPECT_EQ("", Alertas(proc_.Gerador));
  EXPECT_EQ(Envelope(ElementoNFe(kChave), ProtocoloRecibo(kChave, "135230000000001")),
            proc_.Gerador.ArquivoFormatoXML);
}

TEST_F(TProcNFeTeste, SoUmDosTextosNaoGeraNadaEFalha) {
  proc_.XML_NFe = ElementoNFe(kChave);
  proc_.XML_prot = ProtocoloRecibo(kChave, "1");
  ASSERT_TRUE(proc_.GerarXML());

  proc_.XML_prot.clear();
  EXPECT_FALSE(proc_.GerarXML());
  EXPECT_EQ("", proc_.Gerador.ArquivoFormatoXML);  // the earlier envelope is gone
  EXPECT_EQ(0, QuantidadeDeAlertas(proc_.Gerador));
}

TEST_F(TProcNFeTeste, NFeSemElementoNFeNaoGeraEnvelope) {
  proc_.XML_NFe = "<outro/>";
  proc_.XML_prot = ProtocoloRecibo(kChave, "1");
  EXPECT_FALSE(proc_.GerarXML());
  EXPECT_EQ("", proc_.Gerador.ArquivoFormatoXML);
}

TEST_F(TProcNFeTeste, ArquivosAusentes) {
  struct Caso {
    const char* nome;
    bool comNFe;
    const char* recibo;
    const char* situacao;
    const char* alerta;
  };
  const Caso casos[] = {
      {"NFe ausente", false, "", "", "ID:XR04/NFE(NFE) - Arquivo não encontrado."},
      {"NFe ausente sem chave", false, "", "",
       "ID:XR01/ID/NFE(Numero da chave da NFe) - Nenhum valor informado."},
      {"recibo ausente", true, "ret-nao-existe.xml", "",
       "ID:XR06/PROTOCOLO(PROTOCOLO) - Arquivo não encontrado."},
      {"situacao ausente", true, "", "sit-nao-existe.xml",
       "ID:XR06/SITUAÇÃO(SITUAÇÃO) - Arquivo não encontrado."},
  };
  for (const auto& c : casos) {
    TProcNFe proc;
    proc.Versao = "4.00";
    proc.PathNFe = c.comNFe ? Gravar("nfe.xml", ElementoNFe(kChave)) : (pasta_ / "x.xml").string();
    if (*c.recibo) proc.PathRetConsReciNFe = (pasta_ / c.recibo).string();
    if (*c.situacao) proc.PathRetConsSitNFe = (pasta_ / c.situacao).string();
    EXPECT_FALSE(proc.GerarXML()) << c.nome;
    EXPECT_NE(std::string::npos, Alertas(proc.Gerador).find(c.alerta))
        << c.nome << "\n" << Alertas(proc.Gerador);
    EXPECT_EQ("", proc.Gerador.ArquivoFormatoXML) << c.nome;
  }
}

TEST_F(TProcNFeTeste, SemRespostaNemChaveNemProtocolo) {
  proc_.PathNFe = Gravar("nfe.xml", "<NFe xmlns=\"" + kNs + "\"><infNFe></infNFe></NFe>");
  EXPECT_FALSE(proc_.GerarXML());
  EXPECT_NE(std::string::npos,
            Alertas(proc_.Gerador).find("ID:XR06/RECIBO/SITUAÇÃO(RECIBO/SITUAÇÃO) - Arquivo não "
                                        "encontrado."));
}

TEST_F(TProcNFeTeste, ProtocoloCompostoDosCampos) {
  proc_.PathNFe = Gravar("nfe.xml", "<?xml version=\"1.0\"?>" + ElementoNFe(kChave));
  proc_.chNFe = "ignorada: a chave vem do arquivo";
  proc_.tpAmb = taHomologacao;
  proc_.verAplic = "SP_NFE_PL_009_V4";
  proc_.dhRecbto = EncodeDateTime(2023, 9, 16, 10, 20, 30, 0);
  proc_.nProt = "135230000000001";
  proc_.digVal = "abc=";
  proc_.cStat = 100;
  proc_.xMotivo = "Autorizado o uso & <teste> \"ok\"";
  const std::string protocolo =
      "<protNFe versao=\"4.00\"><infProt Id=\"ID135230000000001\"><tpAmb>2</tpAmb>"
      "<verAplic>SP_NFE_PL_009_V4</verAplic><chNFe>" + kChave + "</chNFe>"
      "<dhRecbto>2023-09-16T10:20:30-03:00</dhRecbto><nProt>135230000000001</nProt>"
      "<digVal>abc=</digVal><cStat>100</cStat>"
      "<xMotivo>Autorizado o uso &amp; &lt;teste&gt; &quot;ok&quot;</xMotivo>"
      "<cMsg>0</cMsg><xMsg></xMsg></infProt></protNFe>";
  EXPECT_TRUE(proc_.GerarXML()) << Alertas(proc_.Gerador);
  EXPECT_EQ(kChave, proc_.chNFe);
  EXPECT_EQ(protocolo, proc_.XML_prot);
  EXPECT_EQ(Envelope(ElementoNFe(kChave), protocolo), proc_.Gerador.ArquivoFormatoXML);
}

TEST_F(TProcNFeTeste, ProtocoloCompostoIdEFuso) {
  struct Caso {
    std::string chave;
    std::string verAplic;
    std::string versao;
    std::string nProt;
    std::string id;
    std::string dhRecbto;
  };
  const Caso casos[] = {
      {kChave, "SP_NFE", "4.00", "135", "ID135", "2023-09-16T10:20:30-03:00"},
      {kChave, "SP_NFE", "4.00", "ID135", "ID135", "2023-09-16T10:20:30-03:00"},
      {kChaveAM, "SVRS202309", "4.00", "135", "ID135", "2023-09-16T10:20:30-04:00"},
      {kChave, "AM_NFE", "3.10", "135", "ID135", "2023-09-16T10:20:30-04:00"},
      {kChave, "AC_NFE", "2.00", "135", "ID135", "2023-09-16T10:20:30"},
  };
  for (const auto& c : casos) {
    TProcNFe proc;
    proc.PathNFe = Gravar("nfe.xml", ElementoNFe(c.chave));
    proc.verAplic = c.verAplic;
    proc.Versao = c.versao;
    proc.nProt = c.nProt;
    proc.dhRecbto = EncodeDateTime(2023, 9, 16, 10, 20, 30, 0);
    EXPECT_TRUE(proc.GerarXML()) << c.verAplic << Alertas(proc.Gerador);
    EXPECT_NE(std::string::npos, proc.XML_prot.find("<infProt Id=\"" + c.id + "\">"))
        << c.nProt << "\n" << proc.XML_prot;
    EXPECT_NE(std::string::npos,
              proc.XML_prot.find("<dhRecbto>" + c.dhRecbto + "</dhRecbto>"))
        << c.verAplic << " " << c.versao << "\n" << proc.XML_prot;
  }
}

TEST_F(TProcNFeTeste, ReciboComVariosProtocolosUsaOdaChave) {
  const std::string nosso = ProtocoloRecibo(kChave, "135230000000002");
  const std::string reply = "<retConsReciNFe versao=\"4.00\" xmlns=\"" + kNs +
                            "\"><tpAmb>2</tpAmb><cStat>104</cStat>" +
                            ProtocoloRecibo(kOutraChave, "135230000000001") + nosso +
                            ProtocoloRecibo("35230912345678000190550010000000041000000040",
                                            "135230000000003") +
                            "</retConsReciNFe>";
  proc_.PathNFe = Gravar("nfe.xml", ElementoNFe(kChave));
  proc_.PathRetConsReciNFe = Gravar("ret.xml", reply);
  // A protocol number of the caller does not make another note's protocol ours.
  proc_.nProt = "999";
  EXPECT_TRUE(proc_.GerarXML()) << Alertas(proc_.Gerador);
  EXPECT_EQ(0, QuantidadeDeAlertas(proc_.Gerador));  // the other note's alert is cleared
  EXPECT_EQ("135230000000002", proc_.nProt);
  EXPECT_EQ(nosso, proc_.XML_prot);
  EXPECT_EQ(Envelope(ElementoNFe(kChave), nosso), proc_.Gerador.ArquivoFormatoXML);
}

TEST_F(TProcNFeTeste, ReciboSemProtocoloDaChave) {
  struct Caso {
    const char* nome;
    std::string protocolos;
    int alertas;
  };
  const Caso casos[] = {
      {"so de outras notas",
       ProtocoloRecibo(kOutraChave, "1") + ProtocoloRecibo(kChaveAM, "2"), 2},
      {"da chave sem numero", ProtocoloRecibo(kChave, ""), 1},
      {"nenhum protocolo", "", 1},
  };
  for (const auto& c : casos) {
    TProcNFe proc;
    proc.Versao = "4.00";
    proc.nProt = "999";
    proc.PathNFe = Gravar("nfe.xml", ElementoNFe(kChave));
    proc.PathRetConsReciNFe =
        Gravar("ret.xml", "<retConsReciNFe>" + c.protocolos + "</retConsReciNFe>");
    EXPECT_FALSE(proc.GerarXML()) << c.nome;
    EXPECT_EQ(c.alertas, QuantidadeDeAlertas(proc.Gerador)) << c.nome << Alertas(proc.Gerador);
    EXPECT_NE(std::string::npos,
              Alertas(proc.Gerador)
                  .find("ID:XR01/PROTOCOLO/NFe(Numero do protocolo) - Nenhum valor informado."))
        << c.nome;
    EXPECT_EQ("", proc.XML_prot) << c.nome;
    EXPECT_EQ("", proc.Gerador.ArquivoFormatoXML) << c.nome;
  }
}

TEST_F(TProcNFeTeste, ReciboComFechamentosEstranhosNaoInventaProtocolos) {
  // A protocol closed with a suffix, then a long reply: the walk over the
  // protocols once found that one again every few characters and hung; now
  // each protocol of the reply is looked at once.
  std::string outros;
  for (int i = 0; i < 2000; ++i) outros += ProtocoloRecibo(kOutraChave, std::to_string(i));
  const std::string estranho = "<protNFe versao=\"4.00\"><infProt><chNFe>" + kOutraChave +
                               "</chNFe><nProt>1</nProt></infProt></protNFe:x>";
  const std::string nosso = ProtocoloRecibo(kChave, "135230000000002");
  proc_.PathNFe = Gravar("nfe.xml", ElementoNFe(kChave));
  proc_.PathRetConsReciNFe =
      Gravar("ret.xml", "<retConsReciNFe>" + outros + nosso + estranho + std::string(100000, ' ') +
                            "</retConsReciNFe>");
  EXPECT_TRUE(proc_.GerarXML()) << Alertas(proc_.Gerador).substr(0, 300);
  EXPECT_EQ(nosso, proc_.XML_prot);

  TProcNFe proc;
  proc.Versao = "4.00";
  proc.PathNFe = proc_.PathNFe;
  proc.PathRetConsReciNFe =
      Gravar("ret2.xml", "<retConsReciNFe>" + estranho + std::string(100000, ' ') + "</retConsReciNFe>");
  EXPECT_FALSE(proc.GerarXML());
  EXPECT_EQ(1, QuantidadeDeAlertas(proc.Gerador)) << Alertas(proc.Gerador).substr(0, 300);
}

std::string RespostaSituacao(const std::string& chave, const std::string& cStat) {
  return "<retConsSitNFe versao=\"4.00\" xmlns=\"" + kNs +
         "\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL_009_V4</verAplic><cStat>" + cStat +
         "</cStat><xMotivo>Situacao</xMotivo><cUF>35</cUF>"
         "<dhRecbto>2023-09-20T09:00:00-03:00</dhRecbto><chNFe>" + chave +
         "</chNFe><protNFe versao=\"4.00\"><infProt Id=\"ID135230000000042\"><tpAmb>2</tpAmb>"
         "<verAplic>SP_NFE_PL_009_V4</verAplic><chNFe>" + chave +
         "</chNFe><dhRecbto>2023-09-16T10:20:35-03:00</dhRecbto><nProt>135230000000042</nProt>"
         "<digVal>abc=</digVal><cStat>100</cStat><xMotivo>Autorizado</xMotivo></infProt>"
         "</protNFe><retCancNFe versao=\"4.00\"><infCanc Id=\"ID135230000000099\">"
         "<tpAmb>2</tpAmb><dhRecbto>2023-09-17T08:00:00-03:00</dhRecbto>"
         "<nProt>135230000000099</nProt></infCanc></retCancNFe></retConsSitNFe>";
}

TEST_F(TProcNFeTeste, SituacaoAutorizadaECancelada) {
  struct Caso {
    std::string cStat;
    std::string nProt;
    std::string dhRecbto;
  };
  const Caso casos[] = {
      {"100", "135230000000042", "2023-09-16T10:20:35-03:00"},
      {"101", "135230000000099", "2023-09-17T08:00:00-03:00"},
      {"155", "135230000000099", "2023-09-17T08:00:00-03:00"},
  };
  for (const auto& c : casos) {
    TProcNFe proc;
    proc.Versao = "4.00";
    proc.PathNFe = Gravar("nfe.xml", ElementoNFe(kChave));
    proc.PathRetConsSitNFe = Gravar("sit.xml", RespostaSituacao(kChave, c.cStat));
    const std::string protocolo =
        "<protNFe versao=\"4.00\"><infProt Id=\"ID" + c.nProt + "\"><tpAmb>2</tpAmb>"
        "<verAplic>SP_NFE_PL_009_V4</verAplic><chNFe>" + kChave + "</chNFe><dhRecbto>" +
        c.dhRecbto + "</dhRecbto><nProt>" + c.nProt + "</nProt><digVal>abc=</digVal><cStat>" +
        c.cStat + "</cStat><xMotivo>Situacao</xMotivo><cMsg></cMsg><xMsg></xMsg>"
        "</infProt></protNFe>";
    EXPECT_TRUE(proc.GerarXML()) << c.cStat << Alertas(proc.Gerador);
    EXPECT_EQ(protocolo, proc.XML_prot) << c.cStat;
    EXPECT_EQ(Envelope(ElementoNFe(kChave), protocolo), proc.Gerador.ArquivoFormatoXML);
  }
}

TEST_F(TProcNFeTeste, SituacaoDeOutraNotaNaoSeJunta) {
  proc_.PathNFe = Gravar("nfe.xml", ElementoNFe(kChave));
  proc_.PathRetConsSitNFe = Gravar("sit.xml", RespostaSituacao(kOutraChave, "100"));
  EXPECT_FALSE(proc_.GerarXML());
  EXPECT_EQ("", proc_.XML_prot);
  EXPECT_EQ("", proc_.Gerador.ArquivoFormatoXML);
}

TEST_F(TProcNFeTeste, AsDuasRespostasNaoGeramProtocolo) {
  proc_.PathNFe = Gravar("nfe.xml", ElementoNFe(kChave));
  proc_.PathRetConsReciNFe =
      Gravar("ret.xml", "<r>" + ProtocoloRecibo(kChave, "135230000000002") + "</r>");
  proc_.PathRetConsSitNFe = Gravar("sit.xml", RespostaSituacao(kChave, "100"));
  EXPECT_FALSE(proc_.GerarXML());
  EXPECT_EQ(0, QuantidadeDeAlertas(proc_.Gerador));
  EXPECT_EQ("", proc_.XML_prot);
  EXPECT_EQ("", proc_.Gerador.ArquivoFormatoXML);
}

TEST_F(TProcNFeTeste, AssignCopiaTudoMenosOGerador) {
  proc_.PathNFe = "a.xml";
  proc_.PathRetConsReciNFe = "b.xml";
  proc_.PathRetConsSitNFe = "c.xml";
  proc_.tpAmb = taHomologacao;
  proc_.verAplic = "SP";
  proc_.chNFe = kChave;
  proc_.dhRecbto = 45000.5;
  proc_.nProt = "135";
  proc_.digVal = "d";
  proc_.cStat = 100;
  proc_.xMotivo = "m";
  proc_.cMsg = 7;
  proc_.xMsg = "x";
  proc_.XML_NFe = "<NFe/>";
  proc_.XML_prot = "<protNFe/>";
  proc_.Gerador.ArquivoFormatoXML = "origem";
  TProcNFe copia;
  copia.Gerador.ArquivoFormatoXML = "destino";
  copia.Assign(proc_);
  EXPECT_EQ("", PrimeiraDiferenca(proc_, copia));
  EXPECT_EQ("destino", copia.Gerador.ArquivoFormatoXML);
}

}  // namespace
}  // namespace vizu
