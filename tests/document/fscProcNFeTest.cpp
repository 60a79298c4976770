/*
 * Tests TProcNFe, which joins a note's NFe element and a protNFe into one nfeProc envelope and
 * puts it in Gerador.ArquivoFormatoXML. The note comes from the XML_NFe text or from the file at
 * PathNFe. The protocol comes from the XML_prot text, from the matching protocol of a receipt
 * reply (PathRetConsReciNFe) or of a situation reply (PathRetConsSitNFe), or else is composed from
 * the fields tpAmb through xMsg. Problems are reported as lines in Gerador.ListaDeAlertas, and a
 * failed GerarXML leaves the envelope empty. The fixture gives each test its own temporary folder
 * and pins the global time-zone mode, restoring both afterwards.
 */
#include "document/fscProcNFe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <unistd.h>

#include "document/NFeTestFixtures.h"
#include "document/NFeWTrechos.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/fiscal/fscTimeZone.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;

// kChave is the note written in most cases, and kOutraChave is another note found in the same
// replies. kChaveAM is the key whose composed protocol gets -04:00 in ProtocoloCompostoIdEFuso.
const std::string kChave = "35230912345678000190550010000000011000000010";
const std::string kOutraChave = "35230912345678000190550010000000021000000020";
const std::string kChaveAM = "13230912345678000190550010000000031000000030";
const std::string kNs = "http://www.portalfiscal.inf.br/nfe";

// A minimal NFe element: the tests only rely on its Id, which carries the key after "NFe", to
// match protocols.
std::string ElementoNFe(const std::string& chave) {
  return "<NFe xmlns=\"" + kNs + "\"><infNFe versao=\"4.00\" Id=\"NFe" + chave +
         "\"><ide><cUF>35</cUF></ide></infNFe></NFe>";
}

// A protocol as a receipt reply gives it, with no Id on infProt; an empty nProt models a protocol
// of the key without a number.
std::string ProtocoloRecibo(const std::string& chave, const std::string& nProt) {
  return "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL_009_V4</verAplic>"
         "<chNFe>" + chave + "</chNFe><dhRecbto>2023-09-16T10:20:30-03:00</dhRecbto><nProt>" +
         nProt + "</nProt><digVal>abc=</digVal><cStat>100</cStat>"
         "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
}

// The expected output: the declaration, then nfeProc with its namespace, holding the NFe and then
// the protocol with no whitespace between them.
std::string Envelope(const std::string& nfe, const std::string& protocolo) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" xmlns=\"" + kNs +
         "\">" + nfe + protocolo + "</nfeProc>";
}

// One alert per line, so a failure prints them all and find can look for a fragment in any of
// them.
std::string Alertas(const TGerador& g) {
  std::string r;
  for (const auto& linha : g.ListaDeAlertas) r += linha + "\n";
  return r;
}
int QuantidadeDeAlertas(const TGerador& g) { return static_cast<int>(g.ListaDeAlertas.size()); }

class TProcNFeTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name and the process id in the folder name keep tests and concurrent runs from
    // sharing files.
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
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code erro;
    fs::remove_all(pasta_, erro);
  }

  std::string Gravar(const std::string& nome, const std::string& texto) {
    const fs::path caminho = pasta_ / nome;
    // The file is written in binary with a newline after the text; the expected envelopes hold no
    // newline, so the newline does not reach the output.
    std::ofstream(caminho, std::ios::binary) << texto << "\n";
    return caminho.string();
  }

  fs::path pasta_;
  TTimeZoneConf fusoAnterior_;
  // Ready with Versao 4.00; tests with several cases build their own TProcNFe so each case starts
  // empty.
  TProcNFe proc_;
};

// With both texts set, they are used as they are: only the first NFe element, the one with kChave,
// goes into the envelope. PathNFe names a missing file, yet no alert is raised.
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

// The first call succeeds. Clearing the protocol text makes the second call fail, and it raises no
// alert.
TEST_F(TProcNFeTeste, SoUmDosTextosNaoGeraNadaEFalha) {
  proc_.XML_NFe = ElementoNFe(kChave);
  proc_.XML_prot = ProtocoloRecibo(kChave, "1");
  ASSERT_TRUE(proc_.GerarXML());

  proc_.XML_prot.clear();
  EXPECT_FALSE(proc_.GerarXML());
  EXPECT_EQ("", proc_.Gerador.ArquivoFormatoXML);  // the earlier envelope is gone
  EXPECT_EQ(0, QuantidadeDeAlertas(proc_.Gerador));
}

// A text with no NFe element fails even with a valid protocol beside it.
TEST_F(TProcNFeTeste, NFeSemElementoNFeNaoGeraEnvelope) {
  proc_.XML_NFe = "<outro/>";
  proc_.XML_prot = ProtocoloRecibo(kChave, "1");
  EXPECT_FALSE(proc_.GerarXML());
  EXPECT_EQ("", proc_.Gerador.ArquivoFormatoXML);
}

// Only a fragment of the alerts is checked. The first two rows have the same inputs, so a missing
// NFe file reports both XR04 and XR01.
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
    // Gravar overwrites nfe.xml in each case, while x.xml is never written.
    proc.PathNFe = c.comNFe ? Gravar("nfe.xml", ElementoNFe(kChave)) : (pasta_ / "x.xml").string();
    // An empty name leaves that reply path unset, so that source is not used at all.
    if (*c.recibo) proc.PathRetConsReciNFe = (pasta_ / c.recibo).string();
    if (*c.situacao) proc.PathRetConsSitNFe = (pasta_ / c.situacao).string();
    EXPECT_FALSE(proc.GerarXML()) << c.nome;
    EXPECT_NE(std::string::npos, Alertas(proc.Gerador).find(c.alerta))
        << c.nome << "\n" << Alertas(proc.Gerador);
    EXPECT_EQ("", proc.Gerador.ArquivoFormatoXML) << c.nome;
  }
}

// The note has no Id and no reply path is set; the XR06 alert names receipt and situation
// together.
TEST_F(TProcNFeTeste, SemRespostaNemChaveNemProtocolo) {
  proc_.PathNFe = Gravar("nfe.xml", "<NFe xmlns=\"" + kNs + "\"><infNFe></infNFe></NFe>");
  EXPECT_FALSE(proc_.GerarXML());
  EXPECT_NE(std::string::npos,
            Alertas(proc_.Gerador).find("ID:XR06/RECIBO/SITUAÇÃO(RECIBO/SITUAÇÃO) - Arquivo não "
                                        "encontrado."));
}

// With no reply file the protocol is composed from the fields. chNFe is replaced by the key from
// the file's Id, and the Id is "ID" plus nProt. dhRecbto gets -03:00 from the table, and xMotivo
// has its &, <, > and quote escaped.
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
      "</infProt></protNFe>";
  EXPECT_TRUE(proc_.GerarXML()) << Alertas(proc_.Gerador);
  EXPECT_EQ(kChave, proc_.chNFe);
  EXPECT_EQ(protocolo, proc_.XML_prot);
  EXPECT_EQ(Envelope(ElementoNFe(kChave), protocolo), proc_.Gerador.ArquivoFormatoXML);
}

// Empty nProt, digVal and xMsg are left out, not written as empty elements. cMsg is written only
// when xMsg is set: row two has cMsg 7 but no xMsg, so no cMsg, while row three writes cMsg 0.
TEST_F(TProcNFeTeste, ProtocoloCompostoDeixaDeForaOpcionaisVazios) {
  struct Caso {
    std::string nProt;
    std::string digVal;
    int cMsg;
    std::string xMsg;
    std::string esperado;  // from nProt through xMotivo's successor
  };
  const Caso casos[] = {
      {"135", "", 0, "", "<nProt>135</nProt><cStat>100</cStat><xMotivo>ok</xMotivo></infProt>"},
      {"135", "d=", 7, "", "<nProt>135</nProt><digVal>d=</digVal><cStat>100</cStat>"
                           "<xMotivo>ok</xMotivo></infProt>"},
      {"135", "", 0, "aviso", "<cStat>100</cStat><xMotivo>ok</xMotivo><cMsg>0</cMsg>"
                              "<xMsg>aviso</xMsg></infProt>"},
      {"", "", 12, "aviso", "</dhRecbto><cStat>100</cStat><xMotivo>ok</xMotivo><cMsg>12</cMsg>"
                            "<xMsg>aviso</xMsg></infProt>"},
  };
  for (const auto& c : casos) {
    TProcNFe proc;
    proc.Versao = "4.00";
    proc.PathNFe = Gravar("nfe.xml", ElementoNFe(kChave));
    proc.verAplic = "SP";
    proc.dhRecbto = EncodeDateTime(2023, 9, 16, 10, 20, 30, 0);
    proc.nProt = c.nProt;
    proc.digVal = c.digVal;
    proc.cStat = 100;
    proc.xMotivo = "ok";
    proc.cMsg = c.cMsg;
    proc.xMsg = c.xMsg;
    EXPECT_TRUE(proc.GerarXML()) << Alertas(proc.Gerador);
    EXPECT_NE(std::string::npos, proc.XML_prot.find(c.esperado)) << proc.XML_prot;
    // None of the optional elements may show up empty in any case.
    for (const char* vazio : {"<nProt></nProt>", "<digVal></digVal>", "<xMsg></xMsg>"})
      EXPECT_EQ(std::string::npos, proc.XML_prot.find(vazio)) << proc.XML_prot;
    // cMsg is present exactly when xMsg is not empty.
    EXPECT_EQ(c.xMsg.empty(), proc.XML_prot.find("<cMsg>") == std::string::npos);
  }
}

// The rows set Versao themselves. The Id is "ID" plus nProt, and an nProt already starting with ID
// is not prefixed again, so "ID135" stays ID135. The offset depends on the case: -03:00 and -04:00
// at the newer versions, and none at 2.00.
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

// The reply holds three protocols, and only the one whose chNFe matches the file's key is taken,
// byte for byte. Its nProt replaces the caller's 999.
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

// Each case fails with the XR01 alert and leaves both XML_prot and the envelope empty. The
// protocols of other notes in row one bring the count to two.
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

// The reply holds 2000 protocols of another note, then ours, then one closed by a suffixed tag and
// 100000 blanks. Ours must still be found. The second reply has only the odd protocol, so the call
// fails with exactly one alert.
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

// The note's own authorisation protocol as the authority writes it.
std::string ProtNFeAutorizacao(const std::string& chave) {
  // Id and nProt share one number; the tests expect XML_prot to equal this text byte for byte.
  return "<protNFe versao=\"4.00\"><infProt Id=\"ID135230000000042\"><tpAmb>2</tpAmb>"
         "<verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" + chave +
         "</chNFe><dhRecbto>2023-09-16T10:20:35-03:00</dhRecbto><nProt>135230000000042</nProt>"
         "<digVal>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</digVal><cStat>100</cStat>"
         "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
}

// The cancellation event with its registration, as a 4.00 situation reply
// carries it.
std::string ProcEventoCancelamento(const std::string& chave) {
  // The event's detEvento nProt names the note's protocol, while its registration has a number of
  // its own; neither becomes the taken protocol.
  return "<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"ID110111" + chave +
         "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000190</CNPJ><chNFe>" + chave +
         "</chNFe><dhEvento>2023-09-17T07:59:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
         "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
         "<descEvento>Cancelamento</descEvento><nProt>135230000000042</nProt>"
         "<xJust>Desistencia do comprador</xJust></detEvento></infEvento></evento>"
         "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic>"
         "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo>"
         "<chNFe>" + chave + "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento registrado"
         "</xEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2023-09-17T08:00:00-03:00</dhRegEvento>"
         "<nProt>135230000000099</nProt></infEvento></retEvento></procEventoNFe>";
}

// A situation reply of layout 4.00: the reply's own fields, then the groups.
std::string RespostaSituacao(const std::string& chave, const std::string& cStat,
                             const std::string& grupos) {
  // chNFe sits at the reply level, and the groups follow it before the closing tag.
  return "<retConsSitNFe versao=\"4.00\" xmlns=\"" + kNs +
         "\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><cStat>" + cStat +
         "</cStat><xMotivo>Situacao</xMotivo><cUF>35</cUF>"
         "<dhRecbto>2023-09-20T09:00:00-03:00</dhRecbto><chNFe>" + chave + "</chNFe>" + grupos +
         "</retConsSitNFe>";
}

// The cancellation as old layouts gave it, without the note's protocol.
std::string RetCancNFe(const std::string& dhRecbto) {
  // dhRecbto is a whole element or an empty string, so infCanc can lack it.
  return "<retCancNFe versao=\"2.00\"><infCanc Id=\"ID135230000000099\"><tpAmb>2</tpAmb>"
         "<verAplic>SP_NFE_PL_006</verAplic><cStat>101</cStat><xMotivo>Cancelamento homologado"
         "</xMotivo><cUF>35</cUF>" + dhRecbto + "<nProt>135230000000099</nProt></infCanc></retCancNFe>";
}

// For each status, the note's protNFe is taken as it is, nProt is read from it, and the events
// after it are left out of the envelope.
TEST_F(TProcNFeTeste, SituacaoJuntaOProtocoloDaPropriaNota) {
  // Authorised, and cancelled by event (101, 151, 155): the note's own
  // protNFe, as the authority wrote it, whatever comes after it.
  const std::pair<const char*, std::string> casos[] = {
      {"100", ""},
      {"101", ProcEventoCancelamento(kChave)},
      {"151", ProcEventoCancelamento(kChave)},
      {"155", ProcEventoCancelamento(kChave)},
  };
  for (const auto& [cStat, eventos] : casos) {
    TProcNFe proc;
    proc.Versao = "4.00";
    proc.PathNFe = Gravar("nfe.xml", ElementoNFe(kChave));
    proc.PathRetConsSitNFe = Gravar(
        "sit.xml", RespostaSituacao(kChave, cStat, ProtNFeAutorizacao(kChave) + eventos));
    EXPECT_TRUE(proc.GerarXML()) << cStat << Alertas(proc.Gerador);
    EXPECT_EQ(ProtNFeAutorizacao(kChave), proc.XML_prot) << cStat;
    EXPECT_EQ("135230000000042", proc.nProt);
    EXPECT_EQ(Envelope(ElementoNFe(kChave), ProtNFeAutorizacao(kChave)),
              proc.Gerador.ArquivoFormatoXML);
  }
}

// With only infCanc, the protocol is composed from its Id, nProt and cStat, plus the reply's
// tpAmb, verAplic and xMotivo. The receipt time is infCanc's own, or else the reply's
// 2023-09-20T09:00:00-03:00.
TEST_F(TProcNFeTeste, SituacaoAntigaSoComInfCanc) {
  struct Caso {
    const char* nome;
    std::string dhRecbto;  // in infCanc, optional there
    std::string esperado;  // the receipt time taken
  };
  const Caso casos[] = {
      {"com recebimento", "<dhRecbto>2023-09-17T08:00:00-03:00</dhRecbto>",
       "2023-09-17T08:00:00-03:00"},
      {"sem recebimento", "", "2023-09-20T09:00:00-03:00"},
  };
  for (const auto& c : casos) {
    TProcNFe proc;
    proc.Versao = "4.00";
    proc.PathNFe = Gravar("nfe.xml", ElementoNFe(kChave));
    proc.PathRetConsSitNFe =
        Gravar("sit.xml", RespostaSituacao(kChave, "101", RetCancNFe(c.dhRecbto)));
    const std::string protocolo =
        "<protNFe versao=\"4.00\"><infProt Id=\"ID135230000000099\"><tpAmb>2</tpAmb>"
        "<verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" + kChave + "</chNFe><dhRecbto>" +
        c.esperado + "</dhRecbto><nProt>135230000000099</nProt><cStat>101</cStat>"
        "<xMotivo>Situacao</xMotivo></infProt></protNFe>";
    EXPECT_TRUE(proc.GerarXML()) << c.nome << Alertas(proc.Gerador);
    EXPECT_EQ(protocolo, proc.XML_prot) << c.nome;
    EXPECT_EQ(Envelope(ElementoNFe(kChave), protocolo), proc.Gerador.ArquivoFormatoXML);
  }
}

// Every case fails with one XR01 alert. The "anterior" text set before the call is cleared, so a
// failed call leaves no stale envelope.
TEST_F(TProcNFeTeste, SituacaoSemProtocoloDaChaveNaoGeraNada) {
  struct Caso {
    const char* nome;
    std::string resposta;
  };
  const Caso casos[] = {
      {"cancelada so com o evento", RespostaSituacao(kChave, "101", ProcEventoCancelamento(kChave))},
      {"protocolo de outra nota",
       RespostaSituacao(kChave, "100", ProtNFeAutorizacao(kOutraChave))},
      {"resposta de outra nota",
       RespostaSituacao(kOutraChave, "101", ProtNFeAutorizacao(kOutraChave) + RetCancNFe(""))},
      {"rejeicao sem protocolo", RespostaSituacao(kChave, "217", "")},
  };
  for (const auto& c : casos) {
    TProcNFe proc;
    proc.Versao = "4.00";
    proc.PathNFe = Gravar("nfe.xml", ElementoNFe(kChave));
    proc.PathRetConsSitNFe = Gravar("sit.xml", c.resposta);
    proc.Gerador.ArquivoFormatoXML = "anterior";
    EXPECT_FALSE(proc.GerarXML()) << c.nome;
    EXPECT_EQ(1, QuantidadeDeAlertas(proc.Gerador)) << c.nome;
    EXPECT_NE(std::string::npos,
              Alertas(proc.Gerador)
                  .find("ID:XR01/PROTOCOLO/NFe(Numero do protocolo) - Nenhum valor informado."))
        << c.nome;
    EXPECT_EQ("", proc.XML_prot) << c.nome;
    EXPECT_EQ("", proc.Gerador.ArquivoFormatoXML) << c.nome;
  }
}

// Envelopes built from a real note of the writer, against the official
// schema of the authorised document.
TEST_F(TProcNFeTeste, EnvelopesValidamNoEsquemaOficial) {
  // fuso stays alive for the whole test, so every GerarXML call below uses the table's zones.
  teste::TFusoDaTabela fuso;
  TNFe nfe;
  teste::PreencherNFeMinima(nfe, 4.00);
  teste::AssinaturaFicticia(nfe);
  const teste::TSaidaNFeW escrita = teste::GerarNFeW(nfe);
  ASSERT_TRUE(escrita.ok);
  // substr(3) drops the "NFe" that begins the Id, leaving the key.
  const std::string chave = nfe.infNFe.ID.substr(3);
  const std::string arquivoNFe = Gravar("nfe.xml", escrita.xml);

  const std::string sit400 =
      RespostaSituacao(chave, "101", ProtNFeAutorizacao(chave) + ProcEventoCancelamento(chave));
  const std::string sitAntiga = RespostaSituacao(chave, "101", RetCancNFe(""));
  struct Caso {
    const char* nome;
    const std::string* resposta;  // null: composed from the fields
  };
  const Caso casos[] = {
      {"situacao 4.00 de nota cancelada", &sit400},
      {"situacao antiga so com infCanc", &sitAntiga},
      {"composto dos campos, sem mensagem", nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TProcNFe proc;
    proc.Versao = "4.00";
    proc.PathNFe = arquivoNFe;
    if (c.resposta) {
      proc.PathRetConsSitNFe = Gravar("sit.xml", *c.resposta);
    } else {
      proc.tpAmb = taHomologacao;
      proc.verAplic = "SP_NFE_PL009_V4";
      proc.dhRecbto = EncodeDateTime(2023, 9, 16, 10, 20, 30, 0);
      proc.nProt = "135230000000001";
      proc.digVal = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
      proc.cStat = 100;
      proc.xMotivo = "Autorizado o uso da NF-e";
    }
    // ASSERT stops the case here, so schema errors are only checked on envelopes that were built.
    ASSERT_TRUE(proc.GerarXML()) << Alertas(proc.Gerador);
    EXPECT_EQ(teste::ErrosDeEsquema(proc.Gerador.ArquivoFormatoXML, "procNFe_v4.00.xsd"), "");
  }
}

// With both replies set, the call fails with no alert and no protocol, even though each reply
// holds a matching one.
TEST_F(TProcNFeTeste, AsDuasRespostasNaoGeramProtocolo) {
  proc_.PathNFe = Gravar("nfe.xml", ElementoNFe(kChave));
  proc_.PathRetConsReciNFe =
      Gravar("ret.xml", "<r>" + ProtocoloRecibo(kChave, "135230000000002") + "</r>");
  proc_.PathRetConsSitNFe =
      Gravar("sit.xml", RespostaSituacao(kChave, "100", ProtNFeAutorizacao(kChave)));
  EXPECT_FALSE(proc_.GerarXML());
  EXPECT_EQ(0, QuantidadeDeAlertas(proc_.Gerador));
  EXPECT_EQ("", proc_.XML_prot);
  EXPECT_EQ("", proc_.Gerador.ArquivoFormatoXML);
}

// Assign copies every field that PrimeiraDiferenca compares, while the target's own Gerador is
// kept, so "destino" stays.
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
