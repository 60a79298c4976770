// Tests of the e-mail component: the MIME structure of built messages read
// back by an independent parser (python's email package), and SMTP sends to
// a scripted loopback server (plain, STARTTLS, implicit TLS) with retries,
// step failure texts, and no password anywhere but the encrypted AUTH.
#include "webservices/mail/VIZuMail.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sstream>

#include "webservices/PKITeste.h"
#include "webservices/ServidorSMTPTeste.h"

namespace vizu {
namespace {

using nlohmann::json;
using teste::EstruturaMime;
using teste::ModoSMTP;
using teste::ServidorSMTPTeste;

// Password shared by the scripted server and the client; the SMTP tests search logs, error texts
// and ResultString for it to prove that it travels only inside the TLS-protected AUTH.
constexpr const char* kSenha = "s3nh@-Secreta!";
// The content has a non-ASCII character (UTF-8), so the hex comparisons also prove that base64
// encoding and decoding keep multi-byte characters exact.
const std::string kXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe><infNFe>São Paulo</infNFe></NFe>";

// Turns each byte into two lowercase hex digits, high nibble first. For example, byte 0xC3 becomes
// "c3". Parts holding NULs or non-ASCII bytes can then be compared as printable strings.
std::string Hex(const std::string& bytes) {
  static const char* k = "0123456789abcdef";
  std::string r;
  for (unsigned char b : bytes) {
    r += k[b >> 4];
    r += k[b & 15];
  }
  return r;
}

class MailTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary folder. The XML file is named with a 44-digit key plus
  // "-nfe.xml", and the attachment's "arquivo" is checked against that exact name.
  void SetUp() override {
    pasta = teste::PastaTemporaria();
    arquivoXml = pasta + "/35240111222333000181550010000000011000000010-nfe.xml";
    teste::GravarArquivo(arquivoXml, kXml);
  }
  void TearDown() override {
    // Clears any clock set by a test (see the fixed clock of the embedded-figure test) so that
    // later tests use the real time. The error_code overload keeps a failed delete from throwing
    // during teardown.
    DefinirRelogio({});
    std::error_code ec;
    std::filesystem::remove_all(pasta, ec);
  }
  // A mail as the e-mail screen composes it, addressed to the server.
  void Preparar(TVIZuMail& m, const std::string& porta) {
    m.Host = "127.0.0.1";
    m.Port = porta;
    m.CAFile = teste::CASMTP();
    m.From = "emissor@empresa.com.br";
    m.FromName = "Padaria São João";
    m.Subject = "Arquivo Nota fiscal Eletrônica";
    m.AddAddress("cliente@destino.com.br");
    m.Body = {"Segue o XML da nota."};
    // The description "Nfe" and adInline reappear in the parsed part as "descricao" and
    // "disposicao".
    m.AddAttachment(arquivoXml, "Nfe", adInline);
  }
  // Builds the message and has the external parser describe it. The JSON keys used below are
  // "partes" (flattened parts with nesting "nivel"), "cabecalhos", "ordem", "from", "to", "cc",
  // "reply_to" and "defeitos".
  json Montar(TVIZuMail& m) {
    m.BuildMimeMess();
    return EstruturaMime(m.MensagemMIME());
  }
  std::string pasta;
  std::string arquivoXml;
};

// ---- MIME structure ------------------------------------------------------------------

TEST_F(MailTest, TelaDeEmailGeraMixedComOArquivoApenas) {
  TVIZuMail m;
  Preparar(m, "25");
  json e = Montar(m);
  EXPECT_TRUE(e["defeitos"].empty()) << e.dump();
  // Only the root and the attachment appear: Body is set but IsHTML is false, and in that case the
  // body is not sent.
  ASSERT_EQ(e["partes"].size(), 2u) << e.dump();
  EXPECT_EQ(e["partes"][0]["tipo"], "multipart/mixed");
  const json& p = e["partes"][1];
  EXPECT_EQ(p["nivel"], 1);
  EXPECT_EQ(p["disposicao"], "inline");
  EXPECT_EQ(p["arquivo"], "35240111222333000181550010000000011000000010-nfe.xml");
  EXPECT_EQ(p["descricao"], "Nfe");
  EXPECT_EQ(p["codificacao"], "base64");
  // The attachment decodes to exactly the bytes written in SetUp.
  EXPECT_EQ(p["hex"], Hex(kXml));
  EXPECT_EQ(e["cabecalhos"]["Subject"], "Arquivo Nota fiscal Eletrônica");
  EXPECT_EQ(e["cabecalhos"]["X-Mailer"], "Synapse - VIZuMail");
  EXPECT_EQ(e["from"][0]["nome"], "Padaria São João");
  EXPECT_EQ(e["from"][0]["endereco"], "emissor@empresa.com.br");
  EXPECT_EQ(e["to"][0]["endereco"], "cliente@destino.com.br");
}

TEST_F(MailTest, EstruturasDosCorpos) {
  struct Caso {
    const char* nome;
    bool html;
    bool comBody;
    bool comAlt;
    std::vector<std::string> esperado;  // "nivel tipo [descricao]"
  };
  // A text/plain part comes from AltBody, and Body gives a text/html part only under IsHTML. With
  // both present, the root becomes multipart/alternative and the HTML plus the attachments nest
  // one level down in multipart/related.
  const Caso casos[] = {
      {"só texto simples", false, false, true,
       {"0 multipart/mixed", "1 text/plain Message text", "1 application/xml Nfe"}},
      {"Body sem IsHTML não vai", false, true, false, {"0 multipart/mixed", "1 application/xml Nfe"}},
      {"HTML sem alternativo", true, true, false,
       {"0 multipart/mixed", "1 text/html HTML text", "1 application/xml Nfe"}},
      {"HTML com alternativo", true, true, true,
       {"0 multipart/alternative", "1 text/plain Message text", "1 multipart/related", "2 text/html HTML text",
        "2 application/xml Nfe"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TVIZuMail m;
    Preparar(m, "25");
    m.IsHTML = c.html;
    // Cleared so that only the case's flags decide which bodies exist.
    m.Body.clear();
    if (c.comBody) m.Body = {"<p>Olá, <b>cliente</b></p>"};
    if (c.comAlt) m.AltBody = {"Olá, cliente", "segunda linha"};
    json e = Montar(m);
    EXPECT_TRUE(e["defeitos"].empty()) << e.dump();
    std::vector<std::string> obtido;
    for (const auto& p : e["partes"]) {
      std::string s = std::to_string(p["nivel"].get<int>()) + " " + p["tipo"].get<std::string>();
      if (!p["descricao"].is_null()) s += " " + p["descricao"].get<std::string>();
      obtido.push_back(s);
      if (p["tipo"] == "text/plain") {
        // Each AltBody line ends with CRLF, the last one included.
        EXPECT_EQ(p["texto"], "Olá, cliente\r\nsegunda linha\r\n");
        EXPECT_EQ(p["charset"], "utf-8");
        EXPECT_EQ(p["disposicao"], "inline");
      }
      if (p["tipo"] == "text/html") {
        EXPECT_EQ(p["texto"], "<p>Olá, <b>cliente</b></p>\r\n");
      }
    }
    EXPECT_EQ(obtido, c.esperado);
  }
}

TEST_F(MailTest, FiguraEmbutidaGanhaContentIDEAnexoDeMemoriaSeuNome) {
  // Fixes the time at 10:30:45.123, so the name generated for the memory attachment is "file_"
  // followed by hhmmss and the milliseconds, giving "file_103045123".
  DefinirRelogio([] { return EncodeDateTime(2026, 12, 12, 10, 30, 45, 123); });
  TVIZuMail m;
  Preparar(m, "25");
  m.IsHTML = true;
  // The reference is written "CID:Logo.png" with different case from the attachment "logo.png",
  // yet that part still gets the Content-ID "<logo.png>".
  m.Body = {"<img src=\"CID:Logo.png\">"};
  m.AltBody = {"texto"};
  // The explicit length keeps the embedded NUL bytes, which a plain C-string constructor would cut
  // off.
  const std::string png("\x89PNG\r\n\x1a\n\0\0binario", 17);
  teste::GravarArquivo(pasta + "/logo.png", png);
  m.AddAttachment(pasta + "/logo.png", "logo.png", adInline);
  std::istringstream memoria(std::string("conteúdo\0em memória", 20));
  memoria.get();  // the whole stream is taken from its start
  // A description made only of spaces counts as none, so the generated name serves as both file
  // name and description.
  m.AddAttachment(&memoria, "  ", adAttachment);
  json e = Montar(m);
  EXPECT_TRUE(e["defeitos"].empty()) << e.dump();
  // The seven parts are alternative root, text/plain, related, html, Nfe, logo and memory, so the
  // indexes 4, 5 and 6 below refer to the last three.
  ASSERT_EQ(e["partes"].size(), 7u) << e.dump();
  const json& logo = e["partes"][5];
  EXPECT_EQ(logo["tipo"], "image/png");
  EXPECT_EQ(logo["cid"], "<logo.png>");
  EXPECT_EQ(logo["hex"], Hex(png));
  EXPECT_TRUE(e["partes"][4]["cid"].is_null());  // "Nfe" is not referenced
  const json& mem = e["partes"][6];
  EXPECT_EQ(mem["arquivo"], "file_103045123");
  EXPECT_EQ(mem["descricao"], "file_103045123");
  EXPECT_EQ(mem["disposicao"], "attachment");
  EXPECT_EQ(mem["hex"], Hex(std::string("conteúdo\0em memória", 20)));
}

TEST_F(MailTest, CabecalhosCodificadosEListas) {
  TVIZuMail m;
  Preparar(m, "25");
  // The subject is long and carries accents, so it must be sent as encoded words folded over
  // several lines. It still has to decode back to the same text, and the loop at the end limits
  // every line length.
  m.Subject = std::string(30, 'x') + " ação çãõ éèê " + std::string(40, 'y') + " fim";
  // The ";" inside the quotes is not a separator, so "to" holds cliente, b, "c;d" and Ana, four
  // entries.
  m.AddAddress("b@x.com; \"c;d\"@y.com");  // the quotes protect the ";"
  m.AddAddress("ana@z.com", "Ana Conceição");
  m.AddCC("copia@x.com", "Cópia \"Fiel\"");
  m.AddReplyTo("r1@x.com;r2@x.com");
  m.AddBCC("oculto@x.com");
  m.ReadingConfirmation = true;
  m.DeliveryConfirmation = true;
  m.Priority = MP_high;
  teste::GravarArquivo(pasta + "/Relação de notas \"março\".txt", "x");
  // An empty description falls back to the file name, and the accents and quotes must survive
  // parameter encoding.
  m.AddAttachment(pasta + "/Relação de notas \"março\".txt", "", adAttachment);
  json e = Montar(m);
  EXPECT_EQ(e["partes"].back()["arquivo"], "Relação de notas \"março\".txt");
  EXPECT_EQ(e["partes"].back()["descricao"], "Relação de notas \"março\".txt");
  EXPECT_TRUE(e["defeitos"].empty()) << e.dump();
  EXPECT_EQ(e["cabecalhos"]["Subject"], m.Subject);
  ASSERT_EQ(e["to"].size(), 4u) << e.dump();
  EXPECT_EQ(e["to"][1]["endereco"], "b@x.com");
  EXPECT_EQ(e["to"][3]["nome"], "Ana Conceição");
  EXPECT_EQ(e["to"][3]["endereco"], "ana@z.com");
  EXPECT_EQ(e["cc"][0]["nome"], "Cópia \"Fiel\"");
  ASSERT_EQ(e["reply_to"].size(), 2u);
  EXPECT_EQ(e["reply_to"][1]["endereco"], "r2@x.com");
  EXPECT_EQ(e["cabecalhos"]["X-Priority"], "1 (Highest)");
  // The blind copy never shows; Return-Receipt-To comes before the reading receipt.
  EXPECT_EQ(m.MensagemMIME().find("oculto@"), std::string::npos);
  // "ordem" lists the header names in the order they appear in the message.
  std::vector<std::string> ordem = e["ordem"];
  auto pos = [&](const std::string& h) { return std::find(ordem.begin(), ordem.end(), h) - ordem.begin(); };
  EXPECT_LT(pos("Return-Receipt-To"), pos("Disposition-Notification-To"));
  // If the header were missing, find would return end and the position would equal the size, so
  // this also proves the header is present.
  EXPECT_LT(pos("Disposition-Notification-To"), static_cast<long>(ordem.size()));
  // Scans every line, including a last line with no newline. The count excludes the '\n' but
  // includes any '\r'.
  for (std::size_t i = 0, ini = 0; i <= m.MensagemMIME().size(); ++i) {
    if (i == m.MensagemMIME().size() || m.MensagemMIME()[i] == '\n') {
      EXPECT_LE(i - ini, 100u) << m.MensagemMIME().substr(ini, i - ini);
      ini = i + 1;
    }
  }
}

TEST_F(MailTest, ListasAnexosAtribuicaoETentativas) {
  TVIZuMail m;
  // Zero attempts is raised to the minimum of 1.
  m.SetAttempts(0);
  EXPECT_EQ(m.Attempts(), 1);
  m.AddAddress("a@x.com;b@x.com");
  m.AddAddress("c@x.com;d@x.com", "Nome");
  // Without a name the text is split on ";". With a name, the whole text becomes a single address
  // under a quoted display name.
  EXPECT_EQ(m.MIMEMess().ToList, (ListaDeTextos{"a@x.com", "b@x.com", "\"Nome\" <c@x.com;d@x.com>"}));
  EXPECT_THROW(m.AddAttachment(pasta + "/nao-existe.xml"), EVIZuMailException);
  try {
    m.AddAttachment(static_cast<std::istream*>(nullptr));
    ADD_FAILURE();
  } catch (const EVIZuMailException& e) {
    EXPECT_STREQ(e.what(), "Add Attachment: Access Violation.");
  }
  bool chamado = false;
  // When the handler sets throwIt to false, the failure surfaces as EVIZuAbortSilencioso instead
  // of EVIZuMailException.
  m.OnMailException = [&](TVIZuMail&, const std::exception& e, bool& throwIt) {
    chamado = std::string(e.what()) == "Add Attachment: File not Exists.";
    throwIt = false;
  };
  EXPECT_THROW(m.AddAttachment(pasta + "/nao-existe.xml"), EVIZuAbortSilencioso);
  EXPECT_TRUE(chamado);

  m.AddAttachment(arquivoXml);
  m.Body = {"b"};
  m.Tag = 7;
  m.TimeOut = 5;
  TVIZuMail c;
  // Copies the address lists, Tag and Body, and recreates the attachments as new objects with the
  // same content and disposition. TimeOut is not copied.
  c.Assign(&m);
  EXPECT_EQ(c.MIMEMess().ToList, m.MIMEMess().ToList);
  ASSERT_EQ(c.Attachments().Count(), 1);
  EXPECT_NE(c.Attachments()[0], m.Attachments()[0]);
  EXPECT_EQ(c.Attachments()[0]->Stream, kXml);
  EXPECT_EQ(c.Attachments()[0]->Disposition, adInline);
  EXPECT_EQ(c.Tag, 7);
  EXPECT_EQ(c.TimeOut, 0);  // not copied
  TVIZuComponent outro;
  // Assign accepts only another mail component.
  EXPECT_THROW(c.Assign(&outro), EVIZuMailException);
  m.Clear();
  EXPECT_TRUE(m.MIMEMess().ToList.empty());
  EXPECT_EQ(m.Attachments().Count(), 0);
  EXPECT_TRUE(m.Body.empty());
}

TEST_F(MailTest, SalvaEmArquivoELimpa) {
  TVIZuMail m;
  Preparar(m, "25");
  // SaveToFile builds the message and then clears the attachments. SaveToStream still writes the
  // built text, which is why it matches the file.
  m.SaveToFile(pasta + "/m.eml");
  json e = EstruturaMime(teste::LerArquivo(pasta + "/m.eml"));
  EXPECT_EQ(e["partes"][1]["hex"], Hex(kXml));
  EXPECT_EQ(m.Attachments().Count(), 0);
  std::ostringstream s;
  EXPECT_TRUE(m.SaveToStream(s));
  EXPECT_EQ(s.str(), teste::LerArquivo(pasta + "/m.eml"));
}

// ---- SMTP ------------------------------------------------------------------------------

TEST_F(MailTest, EnviaPorSMTPSimplesComAnexoXml) {
  ServidorSMTPTeste srv(ModoSMTP::Plain);
  TVIZuMail m;
  Preparar(m, srv.Porta());
  m.AddCC("copia@x.com", "Cópia");
  m.AddBCC("oculto@x.com");
  std::vector<TMailStatus> status;
  m.OnMailProcess = [&](TVIZuMail&, TMailStatus s) { status.push_back(s); };
  bool depois = false;
  // This runs before the composition is cleared, so the attachment is still present here, though
  // it is gone once Send returns.
  m.OnAfterMailProcess = [&](TVIZuMail& s) { depois = s.Attachments().Count() == 1; };
  m.Send();
  EXPECT_TRUE(depois);
  const std::string enviada = m.MensagemMIME();
  auto cmds = srv.Comandos();
  ASSERT_GE(cmds.size(), 6u);
  // SIZE announces the byte length of the built message, which must equal what the server stores.
  EXPECT_EQ(cmds[1], "0: MAIL FROM:<emissor@empresa.com.br> SIZE=" + std::to_string(enviada.size()));
  EXPECT_EQ(cmds[2], "0: RCPT TO:<cliente@destino.com.br>");
  EXPECT_EQ(cmds[3], "0: RCPT TO:<copia@x.com>");
  // BCC receives its own RCPT, while its address stays out of every header.
  EXPECT_EQ(cmds[4], "0: RCPT TO:<oculto@x.com>");
  EXPECT_EQ(cmds[5], "0: DATA");
  EXPECT_EQ(cmds.back(), "0: QUIT");
  auto msgs = srv.Mensagens();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0], enviada);
  json e = EstruturaMime(msgs[0]);
  EXPECT_EQ(e["partes"][1]["hex"], Hex(kXml));
  // The status events follow the session order: building, login, the three recipient lists, data,
  // logout and done.
  EXPECT_EQ(status, (std::vector<TMailStatus>{pmsStartProcess, pmsConfigHeaders, pmsAddingMimeParts, pmsLoginSMTP,
                                              pmsStartSends, pmsSendTo, pmsSendCC, pmsSendBCC, pmsSendData,
                                              pmsLogoutSMTP, pmsDone}));
  // The composition is cleared; the sender and the built message stay.
  EXPECT_EQ(m.Attachments().Count(), 0);
  EXPECT_TRUE(m.MIMEMess().ToList.empty());
  EXPECT_EQ(m.From, "emissor@empresa.com.br");
}

TEST_F(MailTest, AutenticaSoSobTLS) {
  struct Caso {
    ModoSMTP modo;
    bool ssl, tls;
  };
  // Covers both encryption paths: upgrading a plain connection with STARTTLS, and implicit TLS
  // from connect.
  for (const Caso& c : {Caso{ModoSMTP::StartTLS, false, true}, Caso{ModoSMTP::SSL, true, false}}) {
    SCOPED_TRACE(c.ssl ? "implicito" : "starttls");
    ServidorSMTPTeste srv(c.modo, {{"usuario", "emissor@empresa.com.br"}, {"senha", kSenha}});
    TVIZuMail m;
    Preparar(m, srv.Porta());
    m.Username = "emissor@empresa.com.br";
    m.Password = kSenha;
    m.SetSSL = c.ssl;
    m.SetTLS = c.tls;
    m.Send();
    ASSERT_EQ(srv.Mensagens().size(), 1u);
    bool autenticou = false;
    // The server logs AUTH entries with "senha" and a "tls" flag. The check requires that the
    // password and the MAIL FROM command both arrived over TLS.
    for (const auto& j : srv.Registro()) {
      if (j.contains("senha")) {
        autenticou = j["senha"] == kSenha && j["tls"] == true;
      }
      if (j.contains("cmd") && j["cmd"] == "MAIL FROM:<emissor@empresa.com.br> SIZE=" +
                                                std::to_string(m.MensagemMIME().size())) {
        EXPECT_EQ(j["tls"], true);
      }
    }
    EXPECT_TRUE(autenticou) << srv.RegistroBruto();
    EXPECT_EQ(m.SMTP().ResultString.find(kSenha), std::string::npos);
  }
}

TEST_F(MailTest, SenhaNuncaVaiSemCriptografia) {
  // No TLS asked: refused before connecting.
  ServidorSMTPTeste srv(ModoSMTP::Plain, {{"auth_sem_tls", true}, {"usuario", "u"}, {"senha", kSenha}});
  TVIZuMail m;
  Preparar(m, srv.Porta());
  m.Username = "u";
  m.Password = kSenha;
  try {
    m.Send();
    ADD_FAILURE();
  } catch (const EVIZuMailException& e) {
    EXPECT_TRUE(ComecaCom(e.what(), "SMTP Error: Unable to Login.\r\n")) << e.what();
    EXPECT_NE(std::string(e.what()).find("criptografia"), std::string::npos);
  }
  EXPECT_EQ(srv.Conexoes(), 0);
  // STARTTLS asked but not offered: the session stops before AUTH.
  TVIZuMail t;
  Preparar(t, srv.Porta());
  t.Username = "u";
  t.Password = kSenha;
  t.SetTLS = true;
  EXPECT_THROW(t.Send(), EVIZuMailException);
  // The counter includes the earlier refused attempt (0), so all three connections come from the
  // default number of tries of this send.
  EXPECT_EQ(srv.Conexoes(), 3);
  EXPECT_EQ(srv.RegistroBruto().find(kSenha), std::string::npos);
  EXPECT_EQ(t.GetLastSmtpError().find(kSenha), std::string::npos);
}

TEST_F(MailTest, ServidorNaoConfiavelRecusado) {
  ServidorSMTPTeste srv(ModoSMTP::SSL);
  TVIZuMail m;
  Preparar(m, srv.Porta());
  m.SetSSL = true;
  // The certificate is from another test PKI, so server verification fails. A single attempt keeps
  // the test short.
  m.CAFile = teste::Pki().cnpj.pem;  // not the server's CA
  m.SetAttempts(1);
  EXPECT_THROW(m.Send(), EVIZuMailException);
  EXPECT_TRUE(ComecaCom(m.GetLastSmtpError(), "SMTP Error: Unable to Login.\r\n")) << m.GetLastSmtpError();
  EXPECT_TRUE(srv.Mensagens().empty());
}

TEST_F(MailTest, FalhasDeCadaPassoComTentativas) {
  struct Caso {
    const char* comando;
    const char* resposta;
    const char* mensagem;
  };
  // The key "*|CMD" scripts the reply on every connection. RCPT#n is the n-th recipient command:
  // to, cc and bcc in that order. DATAEND is the reply after the message body is sent. In the AUTH
  // case, the server's password differs from the client's.
  const Caso casos[] = {
      {"AUTH", "535 5.7.8 credenciais recusadas", "SMTP Error: Unable to Login.\r\n535 5.7.8 credenciais recusadas\r\n67 - "},
      {"MAIL", "550 5.1.0 remetente recusado", "SMTP Error: Unable to send MailFrom.\r\n550 5.1.0 remetente recusado"},
      {"RCPT#1", "550 5.1.1 sem caixa", "SMTP Error: Unable to send MailTo.\r\n550 5.1.1 sem caixa"},
      {"RCPT#2", "550 5.1.1 sem caixa cc", "SMTP Error: Unable to send CC list.\r\n550 5.1.1 sem caixa cc"},
      {"RCPT#3", "550 5.1.1 sem caixa bcc", "SMTP Error: Unable to send BCC list.\r\n550 5.1.1 sem caixa bcc"},
      {"DATA", "554 5.3.0 sem dados", "SMTP Error: Unable to send Mail data.\r\n554 5.3.0 sem dados"},
      {"DATAEND", "552 5.3.4 grande demais", "SMTP Error: Unable to send Mail data.\r\n552 5.3.4 grande demais"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.comando);
    ServidorSMTPTeste srv(ModoSMTP::StartTLS, {{"usuario", "u"},
                                               {"senha", c.comando == std::string("AUTH") ? "outra" : kSenha},
                                               {"respostas", {{std::string("*|") + c.comando, c.resposta}}}});
    TVIZuMail m;
    Preparar(m, srv.Porta());
    m.Username = "u";
    m.Password = kSenha;
    m.SetTLS = true;
    m.AddCC("cc@x.com");
    m.AddBCC("bcc@x.com");
    TMailStatus ultimo = pmsDone;
    m.OnMailProcess = [&](TVIZuMail&, TMailStatus s) { ultimo = s; };
    try {
      m.Send();
      ADD_FAILURE();
    } catch (const EVIZuMailException& e) {
      EXPECT_EQ(std::string(e.what()), m.GetLastSmtpError());
      EXPECT_TRUE(ComecaCom(e.what(), c.mensagem)) << e.what();
      // Each distinct reply once, however many tries.
      EXPECT_EQ(ContarOcorrencias(e.what(), c.resposta), 1) << e.what();
      EXPECT_EQ(std::string(e.what()).find(kSenha), std::string::npos);
    }
    EXPECT_EQ(srv.Conexoes(), 3);
    // Only in the DATAEND case has the server already received the body before rejecting it.
    EXPECT_TRUE(srv.Mensagens().empty() || std::string(c.comando) == "DATAEND");
    EXPECT_EQ(ultimo, pmsError);
    // The attachments are cleared even when the send fails.
    EXPECT_EQ(m.Attachments().Count(), 0);
  }
}

TEST_F(MailTest, NovaTentativaQueDaCertoEntregaUmaVez) {
  // "0|MAIL" fails only on the first connection. The retry on the second connection succeeds, and
  // the message is delivered once.
  ServidorSMTPTeste srv(ModoSMTP::Plain, {{"respostas", {{"0|MAIL", "451 4.3.0 tente depois"}}}});
  TVIZuMail m;
  Preparar(m, srv.Porta());
  m.Send();
  EXPECT_EQ(srv.Conexoes(), 2);
  EXPECT_EQ(srv.Mensagens().size(), 1u);
}

TEST_F(MailTest, ConfirmacaoDeEntregaExigeDSN) {
  {
    ServidorSMTPTeste srv(ModoSMTP::Plain);
    TVIZuMail m;
    Preparar(m, srv.Porta());
    m.DeliveryConfirmation = true;
    try {
      m.Send();
      ADD_FAILURE();
    } catch (const EVIZuMailException& e) {
      EXPECT_STREQ(e.what(), "SMTP Error: The SMTP Server does not support Delivery Status Notification");
    }
    // Without the DSN extension, the send stops before any MAIL command.
    for (const auto& c : srv.Comandos()) EXPECT_EQ(c.find("MAIL"), std::string::npos) << c;
  }
  ServidorSMTPTeste srv(ModoSMTP::Plain, {{"extensoes", {"DSN"}}});
  TVIZuMail m;
  Preparar(m, srv.Porta());
  m.DeliveryConfirmation = true;
  m.Send();
  ASSERT_EQ(srv.Mensagens().size(), 1u);
  EXPECT_NE(srv.Mensagens()[0].find("Return-Receipt-To: "), std::string::npos);
}

TEST_F(MailTest, ServidorNaoInformadoEExcecaoSilenciada) {
  TVIZuMail m;
  Preparar(m, "25");
  // A host of only spaces is treated as not informed, the same as an empty one.
  m.Host = " ";
  EXPECT_THROW(m.Send(), EVIZuMailException);
  EXPECT_EQ(m.GetLastSmtpError(), "SMTP Error: Server not informed");
  Preparar(m, "25");
  m.Host = "";
  std::string visto;
  m.OnMailException = [&](TVIZuMail&, const std::exception& e, bool& throwIt) {
    visto = e.what();
    throwIt = false;
  };
  EXPECT_THROW(m.Send(), EVIZuAbortSilencioso);
  EXPECT_EQ(visto, "SMTP Error: Server not informed");
}

TEST_F(MailTest, EnvioEmSegundoPlanoUsaUmaCopia) {
  // "1|RCPT" affects only the second connection, so the first background send succeeds and the
  // second, limited to one attempt, fails.
  ServidorSMTPTeste srv(ModoSMTP::Plain, {{"respostas", {{"1|RCPT", "550 recusado"}}}});
  std::atomic<int> feitos{0}, falhas{0};
  TVIZuMail m;
  Preparar(m, srv.Porta());
  // In the background, Send works on a copy, so m keeps its composition between calls.
  m.UseThread = true;
  m.SetAttempts(1);
  m.OnAfterMailProcess = [&](TVIZuMail&) { ++feitos; };
  m.OnMailException = [&](TVIZuMail&, const std::exception&, bool& throwIt) {
    // Background failures reach the handler with throwIt already false.
    EXPECT_FALSE(throwIt);
    ++falhas;
  };
  std::atomic<int> sincronizadas{0};
  // Events raised from the background are passed through this synchronizer. Only the two events
  // that have handlers go through it, once each, since OnMailProcess is not set.
  DefinirSincronizadorEmail([&](const std::function<void()>& chamada) {
    ++sincronizadas;
    chamada();
  });
  m.Send();
  EXPECT_EQ(m.Attachments().Count(), 1);  // the caller's object keeps its content
  m.Send();                                // the second session is refused at RCPT
  // Waits for both background sends before checking the counters.
  AguardarEnviosEmSegundoPlano();
  EXPECT_EQ(feitos, 1);
  EXPECT_EQ(falhas, 1);
  EXPECT_EQ(srv.Mensagens().size(), 1u);
  EXPECT_EQ(sincronizadas, 2);  // the two events with handlers
  // Restores the default synchronizer so later tests are unaffected.
  DefinirSincronizadorEmail({});
  EXPECT_THROW(SendMailInThread(nullptr), EVIZuMailException);
}

}  // namespace
}  // namespace vizu
