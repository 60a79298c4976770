// The component base: the service-address lookups as a table of cases
// (redirections, versions, fallback key, circular "Usar", missing section or
// service, WSDL and SOAP-action sections, schema version preferred), the
// built-in table checked address by address against the published lists,
// the file that replaces it, whole-file saving and the log funnel.
#include "webservices/component/VIZuDFe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/ConfiguracaoTeste.h"
#include "webservices/PKITeste.h"
#include "webservices/ServidorSMTPTeste.h"
#include "webservices/integrator/VIZuIntegrador.h"
#include "webservices/mail/VIZuMail.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;

using teste::LerArquivo;
using teste::MensagemDe;
using ComponenteDFe = teste::TesteComRaiz;

// Splits on '\n' only; std::getline drops the newline but keeps any '\r'.
ListaDeTextos Linhas(const std::string& texto) {
  ListaDeTextos r;
  std::istringstream in(texto);
  for (std::string l; std::getline(in, l);) r.push_back(l);
  return r;
}

// A small table: redirections, versions, a fallback key, a loop, action
// sections.
constexpr const char* kTabela = R"(; comment
[NFe_AC_H]
Usar=NFe_SVRS_H
[NFe_SVRS_H]
NfeStatusServico_4.00=https://svrs/status4
NfeConsultaCadastro_2.00=https://svrs/cad2
[NFe_MA_H]
Usar=NFe_SVRS_H
NfeConsultaCadastro_2.00=https://ma/cad2
[NFe_GO_H]
NfeStatusServico_3.10=https://go/status310
NfeStatusServico_2.00=https://go/status200
NFESTATUSSERVICO_1.00=https://go/status100
NfeInutilizacao=https://go/inut
NfeInutilizacao_x=https://go/inutx
[NFe_BA_H]
SoapAction=SOAP_BA
WSDL=WSDL_BA
nfestatusservico_4.00=https://ba/status4
[SOAP_BA]
NfeStatusServico_4.00=acao-ba
[WSDL_BA]
NfeStatusServico_4.00=wsdl-ba
[NFe_L1_H]
Usar=NFe_L2_H
[NFe_L2_H]
Usar=NFe_L1_H
[NFe_PERDIDO_H]
Usar=NFe_NADA_H
[NFe_VAZIO_H]
Outro_4.00=https://x
)";

TEST_F(ComponenteDFe, BuscaDeEnderecosPorCasos) {
  TVIZuDFe c;
  // Replaces the component's service table with kTabela, so every case below reads only these
  // sections.
  c.Configuracoes().WebServices().SetParams(Linhas(kTabela));
  struct Caso {
    const char* nome;
    std::string modelo, uf, servico;
    double versao;
    std::string url, versaoFinal, servicoWsdl, acao, erro;
  };
  // Every lookup error names the resource in quotes.
  const std::string rec = "\"VIZuServicos\"";
  // Worked cases. MA has its own NfeConsultaCadastro_2.00, so its Usar is not followed for that
  // key, but it is followed for status. GO asked for 4 finds 3.10 and 2.00 and picks 3.10. Asked
  // for 1, it matches the upper-case key. NfeInutilizacao has no version suffix, so the asked 4.00
  // is kept. BA's SoapAction and WSDL name sections whose same key yields the action and WSDL
  // names.
  const Caso casos[] = {
      {"Usar leva ao endereço e à versão do destino", "NFe", "AC", "NfeConsultaCadastro", 4, "https://svrs/cad2",
       "2.00", "", "", ""},
      {"endereço próprio vence o Usar", "NFe", "MA", "NfeConsultaCadastro", 4, "https://ma/cad2", "2.00", "", "", ""},
      {"Usar quando a seção não tem o serviço", "NFe", "MA", "NfeStatusServico", 4, "https://svrs/status4", "4.00", "",
       "", ""},
      {"maior versão abaixo da pedida", "NFe", "GO", "NfeStatusServico", 4, "https://go/status310", "3.10", "", "", ""},
      {"chave em outra caixa", "NFe", "GO", "nfestatusservico", 1, "https://go/status100", "1.00", "", "", ""},
      {"versão exata", "NFe", "GO", "NfeStatusServico", 2, "https://go/status200", "2.00", "", "", ""},
      {"chave sem versão: versão pedida mantida", "NFe", "GO", "NfeInutilizacao", 4, "https://go/inut", "4.00", "", "",
       ""},
      {"seções de WSDL e SoapAction", "NFe", "BA", "NfeStatusServico", 4, "https://ba/status4", "4.00", "wsdl-ba",
       "acao-ba", ""},
      {"serviço ausente sem Usar", "NFe", "VAZIO", "NfeStatusServico", 4, "", "", "", "",
       "URL para o serviço \"NfeStatusServico\" não encontrada na sessão \"NFe_VAZIO_H\" no arquivo " + rec},
      {"Usar circular", "NFe", "L1", "NfeStatusServico", 4, "", "", "", "",
       "Redirecionamento circular detectado: Sessão \"NFe_L1_H\" no arquivo " + rec},
      {"Usar para seção ausente", "NFe", "PERDIDO", "NfeStatusServico", 4, "", "", "", "",
       "Sessão \"NFe_NADA_H\", não encontrada no arquivo " + rec},
      {"seção ausente", "NFCe", "SP", "NfeStatusServico", 4, "", "", "", "",
       "Sessão \"NFCe_SP_H\", não encontrada no arquivo " + rec},
      {"modelo vazio", "", "SP", "NfeStatusServico", 4, "", "", "", "", "ModeloDFe não pode ser vazio"},
      {"UF vazia", "NFe", "", "NfeStatusServico", 4, "", "", "", "", "UF não pode ser vazia"},
  };
  // versao is copied per case because the lookup writes the chosen version back into it; url,
  // servico and acao start empty each time.
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    double versao = k.versao;
    std::string url, servico, acao;
    const std::string erro = MensagemDe(
        [&] { c.LerServicoDeParams(k.modelo, k.uf, taHomologacao, k.servico, versao, url, servico, acao); });
    // Error cases check only the message, since the outputs are not meaningful after a throw.
    if (!k.erro.empty()) {
      EXPECT_EQ(erro, k.erro);
      continue;
    }
    EXPECT_EQ(erro, "<sem exceção>");
    EXPECT_EQ(url, k.url);
    // The version is compared as text, so 3.1 must come back as "3.10".
    EXPECT_EQ(c.VersaoSchemaParaTexto(versao), k.versaoFinal);
    EXPECT_EQ(servico, k.servicoWsdl);
    EXPECT_EQ(acao, k.acao);
  }
}

// The version announced: the highest schema file not above the one asked,
// else the table's.
TEST_F(ComponenteDFe, VersaoDoSchemaPreferida) {
  TVIZuNFe c;
  // The table offers only 4.00; the version announced then depends on which schema files the
  // folder holds.
  c.Configuracoes().WebServices().SetParams(Linhas("[NFe_SP_H]\nNfeStatusServico_4.00=https://sp/status4\n"));
  const std::string schemas = pasta + "/schemas";
  fs::create_directories(schemas);
  c.Configuracoes().Arquivos().SetPathSchemas(schemas);

  // An empty schema folder is an error, and the message ends the folder with a slash.
  EXPECT_EQ(MensagemDe([&] { c.LerVersaoDeParams("NFe", "SP", taHomologacao, "NfeStatusServico", 4); }),
            "Nenhum arquivo de Schema encontrado na pasta: \r\n" + schemas + "/");

  // The list of a folder is read once; another folder is read anew.
  for (const char* p : {"/so310", "/ambas"}) {
    // Both folders get a v3.10 file; only "ambas" also gets v4.00.
    fs::create_directories(schemas + p);
    std::ofstream(schemas + p + "/consStatServ_v3.10.xsd") << "<x/>";
  }
  std::ofstream(schemas + "/ambas/consStatServ_v4.00.xsd") << "<x/>";
  c.Configuracoes().Arquivos().SetPathSchemas(schemas + "/so310");
  // "so310" holds only v3.10, so asking 4 yields 3.1. After the folder changes to "ambas", the
  // same request yields 4, which shows the new folder's list was read.
  EXPECT_DOUBLE_EQ(c.LerVersaoDeParams("NFe", "SP", taHomologacao, "NfeStatusServico", 4), 3.1);
  c.Configuracoes().Arquivos().SetPathSchemas(schemas + "/ambas");
  EXPECT_DOUBLE_EQ(c.LerVersaoDeParams("NFe", "SP", taHomologacao, "NfeStatusServico", 4), 4);
  double v = 4;
  EXPECT_EQ(c.LocalizarSchema("consStatServ", v), schemas + "/ambas/consStatServ_v4.00.xsd");
  // No schema version is at or below 0, so the search finds nothing and returns an empty path.
  v = 0;
  EXPECT_EQ(c.LocalizarSchema("consStatServ", v), "");
  EXPECT_EQ(c.VersaoDoNomeSchema("consStatServ_v4.00.xsd"), "4.00");
  EXPECT_EQ(c.VersaoDoNomeSchema("consStatServ.xsd"), "");
}

// ---- The built-in table against the published lists ----------------------------------------

std::vector<std::vector<std::string>> LerTSV(const std::string& nome) {
  // Reads a data file from the source tree, skips empty lines and lines starting with '#', and
  // splits the rest on tabs with no trimming.
  std::vector<std::vector<std::string>> linhas;
  std::istringstream in(LerArquivo(std::string(VIZU_TEST_SOURCE_DIR) + "/tests/webservices/dados/" + nome));
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    std::vector<std::string> campos;
    std::istringstream cl(l);
    for (std::string c; std::getline(cl, c, '\t');) campos.push_back(c);
    linhas.push_back(campos);
  }
  return linhas;
}

// Only model code "55" is NFe; any other code maps to NFCe.
std::string Modelo(const std::string& m) { return m == "55" ? "NFe" : "NFCe"; }
// Authority codes without a hyphen map to the table's SVC-AN and SVC-RS names; others pass
// unchanged.
std::string Autoridade(const std::string& a) { return a == "SVCAN" ? "SVC-AN" : a == "SVCRS" ? "SVC-RS" : a; }
// The table's service names for the lists' names.
std::string ServicoDaTabela(const std::string& s) {
  static const std::map<std::string, std::string> nomes = {
      {"NfeRetAutorizacao", "NFeRetAutorizacao"}, {"NfeDistribuicaoDFe", "NFeDistribuicaoDFe"},
      {"RecepcaoEPEC", "EventoEPEC"},             {"CscNFCe", "AdministrarCSCNFCe"},
      {"NfeConsultaQR", "URL-QRCode"}};
  auto i = nomes.find(s);
  // Names not in the map are already the table's names.
  return i == nomes.end() ? s : i->second;
}

TEST_F(ComponenteDFe, TabelaEmbutidaConfereComAsListasPublicadas) {
  TVIZuNFe c;
  c.CarregarIniServicos();
  const TMemIniFile& ini = c.IniParams();
  // The embedded table must have exactly this many sections; adding or removing one changes this
  // count.
  EXPECT_EQ(ini.ReadSections().size(), 127u);

  // Every published address is in its section.
  std::set<std::tuple<std::string, std::string, std::string>> publicados;  // section, key, url
  const auto enderecos = LerTSV("nfe-service-addresses.tsv");
  ASSERT_GT(enderecos.size(), 100u);
  for (const auto& r : enderecos) {
    // Columns used: 0 model, 1 authority, 2 environment letter, 3 service, 4 version, 7 URL.
    ASSERT_EQ(r.size(), 8u);
    const std::string secao = Modelo(r[0]) + "_" + Autoridade(r[1]) + "_" + r[2];
    const std::string servico = ServicoDaTabela(r[3]);
    // The QR-code address key carries no version suffix. For example, NfeStatusServico version
    // 4.00 becomes key NfeStatusServico_4.00.
    const std::string chave = servico == "URL-QRCode" ? servico : servico + "_" + r[4];
    EXPECT_EQ(ini.ReadString(secao, chave, "<ausente>"), r[7]) << secao << " " << chave;
    // Section and key are upper-cased so the reverse check below matches regardless of case.
    publicados.emplace(MaiusculasASCII(secao), MaiusculasASCII(chave), r[7]);
  }
  for (const auto& r : LerTSV("nfce-consumer-query.tsv")) {
    // Column 0 "1" means production (P); anything else means homologation (H). Both the plain key
    // and the _2.00 key must hold the published URL.
    const std::string secao = "NFCe_" + r[1] + "_" + (r[0] == "1" ? "P" : "H");
    EXPECT_EQ(ini.ReadString(secao, "URL-ConsultaNFCe", ""), r[2]) << secao;
    EXPECT_EQ(ini.ReadString(secao, "URL-ConsultaNFCe_2.00", ""), r[2]) << secao;
  }

  // And every address of the table is a published one.
  for (const std::string& secao : ini.ReadSections()) {
    // Only NFe and NFCe sections hold addresses; other sections, such as the SoapAction and WSDL
    // ones, are skipped.
    if (!ComecaCom(secao, "NFe_") && !ComecaCom(secao, "NFCe_")) continue;
    for (const std::string& chave : ini.ReadSection(secao)) {
      const std::string k = MaiusculasASCII(chave);
      // Redirect, action and WSDL keys are not addresses, and consumer-query keys were checked
      // against their own list above.
      if (k == "USAR" || k == "SOAPACTION" || k == "WSDL" || ComecaCom(k, "URL-CONSULTANFCE")) continue;
      // Every URL-QRCode variant, versioned or not, is compared with the single unversioned QR key
      // stored in publicados.
      const std::string base = ComecaCom(k, "URL-QRCODE") ? "URL-QRCODE" : k;
      EXPECT_TRUE(publicados.count({MaiusculasASCII(secao), base, ini.ReadString(secao, chave, "")}))
          << secao << " " << chave;
    }
  }

  // Each state's lookup, through its redirection, reaches its authority's
  // published address.
  std::map<std::pair<std::string, std::string>, std::string> autorizador;
  // Maps model and state to its authority; a later row for the same pair overwrites an earlier
  // one.
  for (const auto& r : LerTSV("nfe-authorizers.tsv")) autorizador[{r[0], r[1]}] = Autoridade(r[2]);
  int conferidos = 0;
  for (const auto& [chave, aut] : autorizador) {
    const auto& [modelo, uf] = chave;
    // Only two-letter state codes are checked, and AN is skipped.
    if (uf.size() != 2 || uf == "AN") continue;
    const std::string usar = ini.ReadString(Modelo(modelo) + "_" + uf + "_P", "Usar", "");
    // A state served by itself has no Usar. Otherwise its production section redirects to the
    // authority's production section, e.g. NFe_AC_P to NFe_SVRS_P.
    EXPECT_EQ(usar, aut == uf ? "" : Modelo(modelo) + "_" + aut + "_P") << modelo << " " << uf;
    for (const auto& r : enderecos) {
      // Takes this authority's addresses for the same model, leaving out QR-code rows, which the
      // lookup by version does not cover.
      if (r[0] != modelo || Autoridade(r[1]) != aut || r[3] == "NfeConsultaQR") continue;
      // When a redirected state has its own key for this service and environment, that key wins
      // over the authority's, so the authority's URL is not expected.
      if (ini.ValueExists(Modelo(modelo) + "_" + uf + "_" + r[2], ServicoDaTabela(r[3]) + "_" + r[4]) && aut != uf)
        continue;  // a state's own address (MA's register query) comes first
      // A version text that does not parse becomes 0.
      const double versao = DecimalDeTextoOuPadrao(r[4], 0);
      EXPECT_EQ(c.LerURLDeParams(Modelo(modelo), uf, r[2] == "P" ? taProducao : taHomologacao,
                                 ServicoDaTabela(r[3]), versao),
                r[7])
          << modelo << " " << uf << " " << r[3];
      ++conferidos;
    }
  }
  // Guards against the loops above silently checking almost nothing.
  EXPECT_GT(conferidos, 500);
}

TEST_F(ComponenteDFe, ArquivoComONomeDaTabelaSubstituiAEmbutida) {
  TVIZuNFe c;
  // The default service-file path, under the configured folders; writing a file there replaces the
  // embedded table.
  const std::string arquivo = c.Configuracoes().Arquivos().IniServicos();
  EXPECT_EQ(fs::path(arquivo).filename(), "VIZuNFeServicos.ini");
  fs::create_directories(fs::path(arquivo).parent_path());
  // CRLF line ends must be read like plain newlines.
  std::ofstream(arquivo) << "[NFe_SP_H]\r\nNfeStatusServico_4.00=https://127.0.0.1/arquivo\r\n";
  EXPECT_EQ(c.LerURLDeParams("NFe", "SP", taHomologacao, "NfeStatusServico", 4), "https://127.0.0.1/arquivo");
  // Errors name the resource even when the table came from the file.
  EXPECT_EQ(MensagemDe([&] { c.LerURLDeParams("NFe", "RJ", taHomologacao, "NfeStatusServico", 4); }),
            "Sessão \"NFe_RJ_H\", não encontrada no arquivo \"VIZuNFeServicos\"");

  TVIZuNFe semArquivo;
  // A configured file that does not exist falls back to the embedded table, whose SP homologation
  // address is checked.
  semArquivo.Configuracoes().Arquivos().SetIniServicos(pasta + "/nao-existe.ini");
  EXPECT_EQ(semArquivo.LerURLDeParams("NFe", "SP", taHomologacao, "NfeStatusServico", 4),
            "https://homologacao.nfe.fazenda.sp.gov.br/ws/nfestatusservico4.asmx");
}

// ---- Saving and the log funnel ---------------------------------------------------------------

TEST_F(ComponenteDFe, GravarArquivoInteiroNaPastaPadrao) {
  TVIZuDFe c;
  const std::string salvar = pasta + "/salvar/sub";
  c.Configuracoes().Arquivos().SetPathSalvar(salvar);
  // With no declaration, the text is saved with a UTF-8 declaration in front, and the "<->"
  // sequences do not reach the file.
  ASSERT_TRUE(c.Gravar("a-ped.xml", "<a>x<-><-></a>"));
  EXPECT_EQ(LerArquivo(salvar + "/a-ped.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>x</a>");
  // A text that declares UTF-8 is kept as it is; a name with a folder goes there.
  const std::string declarado = "<?xml version=\"1.0\" encoding=\"utf-8\"?><b>ç</b>";
  ASSERT_TRUE(c.Gravar(pasta + "/outra/b.xml", declarado));
  EXPECT_EQ(LerArquivo(pasta + "/outra/b.xml"), declarado);
  // The third argument is the folder for a bare name; the file from the previous call is replaced.
  ASSERT_TRUE(c.Gravar("b.xml", "<c/>", pasta + "/outra"));
  EXPECT_EQ(LerArquivo(pasta + "/outra/b.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><c/>");

  // A path ending in a slash has no file name and raises the save error.
  EXPECT_EQ(MensagemDe([&] { c.Gravar(pasta + "/", "<a/>"); }), "Erro ao salvar.\r\nNome de arquivo não informado");

  // A file that cannot be replaced: an error, and no partial or temporary
  // file left behind.
  fs::create_directories(salvar + "/ocupado.xml/dentro");
  // A directory in place of the target makes the save fail.
  EXPECT_TRUE(ComecaCom(MensagemDe([&] { c.Gravar("ocupado.xml", "<a/>"); }), "Erro ao salvar.\r\n"));
  // After the failure only the two earlier entries remain, so no temporary file was left beside
  // them.
  for (const auto& e : fs::directory_iterator(salvar)) {
    EXPECT_TRUE(e.path().filename() == "a-ped.xml" || e.path().filename() == "ocupado.xml") << e.path();
  }
}

TEST_F(ComponenteDFe, LogTrataOErroQuandoOManipuladorAssume) {
  TVIZuDFe c;
  std::vector<std::string> log;
  bool assumir = false;
  // Every line reaches the handler; whether it takes the error depends on assumir at call time.
  c.OnGerarLog = [&](const std::string& linha, bool& tratado) {
    log.push_back(linha);
    tratado = assumir;
  };
  std::runtime_error causa("causa");
  // The cause's text follows the message after a CRLF.
  EXPECT_EQ(MensagemDe([&] { c.GerarException("Falhou", &causa); }), "Falhou\r\ncausa");
  assumir = true;
  // Once the handler sets tratado, GerarException returns without throwing.
  EXPECT_EQ(MensagemDe([&] { c.GerarException("De novo"); }), "<sem exceção>");
  // Both errors are logged with the "ERRO: " prefix, whether handled or not.
  EXPECT_EQ(log, (std::vector<std::string>{"ERRO: Falhou\r\ncausa", "ERRO: De novo"}));
  // A save failure taken by the handler: false, no exception.
  EXPECT_FALSE(c.Gravar(pasta + "/", "<a/>"));
}

// ---- Linked components ----------------------------------------------------------------------

// Links are not owned: reassigning the same one keeps it, replacing one stops
// the old one from clearing the link, and whichever side goes first is
// forgotten by the other (no dangling link, no call into a destroyed one).
TEST(LigacoesDFe, MailEIntegradorLimposQuandoSaem) {
  // A new component starts with no mail and no integrator link.
  TVIZuDFe dfe;
  EXPECT_EQ(dfe.MAIL(), nullptr);
  EXPECT_EQ(dfe.Integrador(), nullptr);
  auto mail = std::make_unique<TVIZuMail>();
  auto integ = std::make_unique<TVIZuIntegrador>();
  dfe.SetMAIL(mail.get());
  // Linking the same mail twice must not drop or duplicate the link.
  dfe.SetMAIL(mail.get());
  dfe.SetIntegrador(integ.get());
  EXPECT_EQ(dfe.MAIL(), mail.get());
  // Destroying the integrator clears that link only; the mail link stays.
  integ.reset();
  EXPECT_EQ(dfe.Integrador(), nullptr);
  EXPECT_EQ(dfe.MAIL(), mail.get());

  // A replaced link: the old component going away touches nothing.
  auto outro = std::make_unique<TVIZuMail>();
  dfe.SetMAIL(outro.get());
  // The replaced mail's destruction must not clear the link that now points to outro.
  mail.reset();
  EXPECT_EQ(dfe.MAIL(), outro.get());
  outro.reset();
  EXPECT_EQ(dfe.MAIL(), nullptr);

  // The linking component going first: the linked one outlives it.
  auto m2 = std::make_unique<TVIZuMail>();
  auto i2 = std::make_unique<TVIZuIntegrador>();
  {
    TVIZuDFe d2;
    d2.SetMAIL(m2.get());
    d2.SetIntegrador(i2.get());
    dfe.SetMAIL(m2.get());
  }
  m2.reset();
  EXPECT_EQ(dfe.MAIL(), nullptr);
}

TEST_F(ComponenteDFe, EnviarEmailPeloMailLigado) {
  TVIZuDFe dfe;
  // Sending with no linked mail component raises this error.
  EXPECT_EQ(MensagemDe([&] { dfe.EnviarEmail("a@b.com", "x"); }), "Componente VIZuMail não associado");

  teste::ServidorSMTPTeste srv(teste::ModoSMTP::Plain);
  TVIZuMail mail;
  mail.Host = "127.0.0.1";
  mail.Port = srv.Porta();
  mail.CAFile = teste::CASMTP();
  mail.From = "emissor@empresa.com.br";
  // Left from an earlier message: cleared before this one is composed.
  mail.AddAddress("antigo@x.com");
  teste::GravarArquivo(pasta + "/velho.txt", "velho");
  mail.AddAttachment(pasta + "/velho.txt");
  dfe.SetMAIL(&mail);

  const std::string anexo = pasta + "/danfe.txt";
  teste::GravarArquivo(anexo, "DANFE");
  const ListaDeTextos mensagem{"<p>Segue a <b>nota</b>.</p>", "Obrigado"};
  const ListaDeTextos cc{"copia@x.com"}, bcc{"oculto@x.com"}, responder{"resp@x.com"}, anexos{anexo};
  std::istringstream xml("<NFe>1</NFe>");
  // Arguments in order: to, subject, body, cc, attachments, document stream and its file name,
  // reply-to, bcc.
  dfe.EnviarEmail("cliente@destino.com.br", "Nota fiscal", &mensagem, &cc, &anexos, &xml, "nota-nfe.xml",
                  &responder, &bcc);

  auto cmds = srv.Comandos();
  // Recipients go out in order to, cc, bcc, then DATA.
  ASSERT_GE(cmds.size(), 6u);
  EXPECT_EQ(cmds[2], "0: RCPT TO:<cliente@destino.com.br>");
  EXPECT_EQ(cmds[3], "0: RCPT TO:<copia@x.com>");
  EXPECT_EQ(cmds[4], "0: RCPT TO:<oculto@x.com>");
  EXPECT_EQ(cmds[5], "0: DATA");
  auto msgs = srv.Mensagens();
  ASSERT_EQ(msgs.size(), 1u);
  const auto e = teste::EstruturaMime(msgs[0]);
  const std::string estrutura = e.dump();
  EXPECT_NE(estrutura.find("Nota fiscal"), std::string::npos) << estrutura;
  EXPECT_NE(estrutura.find("resp@x.com"), std::string::npos) << estrutura;
  // The blind copy is sent via RCPT but appears nowhere in the message.
  EXPECT_EQ(estrutura.find("oculto@x.com"), std::string::npos) << estrutura;  // blind copy not in headers
  EXPECT_EQ(estrutura.find("antigo@x.com"), std::string::npos) << estrutura;
  EXPECT_EQ(estrutura.find("velho.txt"), std::string::npos) << estrutura;
  // The plain-text part is the message without its tags; then the document
  // stream as an attachment under its name, then the other files.
  const auto& partes = e["partes"];
  // The part at index 0 is not checked. Then come the text part, the stream under its given name,
  // and then the attachment file.
  ASSERT_EQ(partes.size(), 4u) << e.dump(1);
  EXPECT_EQ(partes[1]["texto"], "Segue a nota.\r\nObrigado\r\n");
  EXPECT_EQ(partes[2]["arquivo"], "nota-nfe.xml");
  EXPECT_EQ(partes[2]["disposicao"], "attachment");
  // The hex of the stream's bytes.
  EXPECT_EQ(partes[2]["hex"], "3c4e46653e313c2f4e46653e");  // "<NFe>1</NFe>"
  EXPECT_EQ(partes[3]["arquivo"], "danfe.txt");
}

}  // namespace
}  // namespace vizu
