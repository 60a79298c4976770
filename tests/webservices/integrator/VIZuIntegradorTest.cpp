// Tests of the fiscal integrator client: the command file round trip with a
// simulated integrator in temporary folders, session matching, time-outs and
// the rewriting of untaken commands on a fake clock (no real waiting),
// backups and logs.
#include "webservices/integrator/VIZuIntegrador.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "webservices/IntegradorTeste.h"
#include "webservices/PKITeste.h"
#include "webservices/integrator/fscVFPeW.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;

using teste::RespostaDaSessao;

// The test class is also the simulated integrator, so tests reach its folder (pasta), fake clock
// (agora), received file name and command, and the integrador hook directly.
class IntegradorTest : public ::testing::Test, public teste::IntegradorSimulado {
 protected:
  void SetUp() override {
    // Preparar(integ) links the client to the simulated folders before any call is made.
    Preparar(integ);
    // Each log line is recorded; tratado=false lets the client also write the line to ArqLOG,
    // which the round-trip test reads back.
    integ.OnGravarLog = [this](const std::string& linha, bool& tratado) {
      log.push_back(linha);
      tratado = false;
    };
  }
  void TearDown() override { Encerrar(); }

  TVIZuIntegrador integ;
  std::vector<std::string> log;
};

// A full round trip: the command is written to the input folder, the reply with the matching
// session is read from output and parsed, and copies and a log are kept.
TEST_F(IntegradorTest, IdaEVoltaDeUmComandoPelaSessao) {
  // The output folder is given back with a trailing slash.
  EXPECT_EQ(integ.PastaOutput(), pasta + "/out/");
  integ.ArqLOG = pasta + "/integrador.log";
  integ.SetPastaBackup(pasta + "/bkp");
  // The handler overrides the generated session number, so the file names and the command carry
  // 4242.
  integ.OnGetNumeroSessao = [](std::int32_t& n) { n = 4242; };
  integ.NomeComponente = "NFE";
  // The command below shows the H prefix (HNfeStatusServico). The file name is the lower-cased
  // name plus the clock's 20261212100000 and the session.
  integ.SetNomeMetodo("NfeStatusServico", true);
  const std::string dados(200, 'A');
  // Each entry is split at '=' into name and value. The 200-character value passes whole, the
  // CDATA value is copied unescaped, and '&' becomes &amp;.
  integ.Parametros = {"versaoDados=4.00", "cUF=35", "dados=" + dados, "cdata=<![CDATA[<x>]]>", "amp=a&b"};
  // A reply of another session is left alone.
  teste::GravarArquivo(pasta + "/out/outra.xml", RespostaDaSessao(4243, "<Resposta><retorno>x</retorno></Resposta>"));
  // The reply comes with padding spaces and a newline around it. The result shows both are ignored
  // and the leading backslash-quote of retorno is dropped, while the log keeps it.
  AtenderCom([](std::int32_t s, const std::string&) {
    return "  " + RespostaDaSessao(s, "<IntegradorResposta><Codigo>AP</Codigo><Valor>ok</Valor></IntegradorResposta>"
                                      "<Resposta><retorno>\\\"100|Servico em Operacao|2026</retorno></Resposta>") +
           "\n";
  });
  std::string r = integ.Enviar(true);
  EXPECT_EQ(r, "100|Servico em Operacao|2026");
  // Respostas splits the result at each '|' into its fields.
  EXPECT_EQ(integ.Respostas(), (ListaDeTextos{"100", "Servico em Operacao", "2026"}));
  EXPECT_EQ(integ.NumeroSessao(), 4242);
  EXPECT_EQ(arquivoRecebido, "hnfestatusservico-20261212100000-4242.xml");
  EXPECT_EQ(comandoRecebido,
            "<Integrador><Identificador><Valor>4242</Valor></Identificador><Componente Nome=\"NFE\">"
            "<Metodo Nome=\"HNfeStatusServico\"><Parametros>"
            "<Parametro><Nome>numeroSessao</Nome><Valor>4242</Valor></Parametro>"
            "<Parametro><Nome>versaoDados</Nome><Valor>4.00</Valor></Parametro>"
            "<Parametro><Nome>cUF</Nome><Valor>35</Valor></Parametro>"
            "<Parametro><Nome>dados</Nome><Valor>" + dados + "</Valor></Parametro>"
            "<Parametro><Nome>cdata</Nome><Valor><![CDATA[<x>]]></Valor></Parametro>"
            "<Parametro><Nome>amp</Nome><Valor>a&amp;b</Valor></Parametro>"
            "</Parametros></Metodo></Componente></Integrador>");
  // The backup copy of the command must be well-formed XML according to xmllint.
  EXPECT_EQ(teste::Executar("xmllint --noout '" + pasta + "/bkp/20261212/hnfestatusservico-20261212100000-4242.xml'"), 0);
  EXPECT_EQ(integ.Parametros.size(), 5u);  // the session line went only into the command
  // The input folder is empty once the command was taken, and the other session's reply stays in
  // output untouched.
  EXPECT_EQ(Arquivos("in"), std::vector<std::string>{});
  EXPECT_EQ(Arquivos("out"), std::vector<std::string>{"outra.xml"});
  // Backups go into a folder named after the date; the reply copy keeps the method's case and adds
  // "resposta".
  EXPECT_EQ(Arquivos("bkp/20261212"),
            (std::vector<std::string>{"HNfeStatusServico-20261212100000-resposta-4242.xml",
                                      "hnfestatusservico-20261212100000-4242.xml"}));
  EXPECT_EQ(integ.ComandoIntegrador().IntegradorResposta.Codigo, "AP");
  EXPECT_EQ(integ.ComandoIntegrador().IntegradorResposta.Identificador, 4242);
  const std::string arqLog = teste::LerArquivo(integ.ArqLOG);
  // Log lines start with the fake clock's date and time, down to milliseconds.
  EXPECT_NE(arqLog.find("12/12/26 10:00:00:000 - Criando arquivo: "), std::string::npos);
  EXPECT_NE(arqLog.find("Sess\xE3o: 4242, Resposta: \\\"100|"), std::string::npos);  // 8-bit log
  EXPECT_FALSE(log.empty());

  // A handler that takes the lines keeps them out of the file.
  integ.OnGravarLog = [](const std::string&, bool& tratado) { tratado = true; };
  integ.DoLog("nada");
  // With tratado set to true, the file is left exactly as it was.
  EXPECT_EQ(teste::LerArquivo(integ.ArqLOG), arqLog);
}

// The simulated integrator never answers, so the client must give up after the expected wait,
// measured on the fake clock.
TEST_F(IntegradorTest, TempoLimiteEReescritaDoComandoNaoApanhado) {
  struct Caso {
    std::int32_t timeout;
    std::int32_t timeoutComando;
    double esperaSegundos;
  };
  // A client timeout of 10 with no command timeout still waits 25 s, 60 waits 60 s, and a command
  // timeout of 40 takes over from the client's 10.
  for (const Caso& c : {Caso{10, 0, 25}, Caso{60, 0, 60}, Caso{10, 40, 40}}) {
    SCOPED_TRACE(c.esperaSegundos);
    integ.SetTimeout(c.timeout);
    std::set<std::string> nomes;
    // The simulator calls this hook during the wait, and it collects every name seen in the input
    // folder, renamed ones included.
    integrador = [&] {
      for (const auto& n : Arquivos("in")) nomes.insert(n);
    };
    const TDateTime inicio = agora;
    try {
      integ.ComandoIntegrador().EnviaComando(7, "Metodo-X", "<a/>", c.timeoutComando);
      // The call must throw; reaching this line fails the case.
      ADD_FAILURE();
    } catch (const EComandoIntegradorException& e) {
      EXPECT_STREQ(e.what(), "Sem Resposta do Integrador");
    }
    EXPECT_TRUE(integ.ErroTimeout());
    // The elapsed fake time is converted from days to seconds and must be less than half a second
    // over the expected wait.
    const double segundos = (agora - inicio) * kSegundosPorDia;
    EXPECT_GE(segundos, c.esperaSegundos);
    EXPECT_LT(segundos, c.esperaSegundos + 0.5);
    // The untaken command is removed when the client gives up.
    EXPECT_TRUE(Arquivos("in").empty());
    EXPECT_EQ(Arquivos(""), (std::vector<std::string>{"in", "out"}));  // no backup folder set: no copies
    // The first name, then one new name every 5 s with the time as a suffix.
    EXPECT_TRUE(nomes.count("metodo-x-7.xml"));
    EXPECT_TRUE(nomes.count("metodo-x-7-100005.xml"));
    EXPECT_TRUE(nomes.count("metodo-x-7-100010.xml"));
    // The first name plus one more every 5 s: a 25 s wait gives 5 or 6 names, and 60 s gives 12 or
    // 13.
    EXPECT_GE(nomes.size(), static_cast<std::size_t>(c.esperaSegundos / 5));
    EXPECT_LE(nomes.size(), static_cast<std::size_t>(c.esperaSegundos / 5) + 1);
    // Resetting the clock keeps the 100005 and 100010 suffixes valid for the next case.
    agora = EncodeDateTime(2026, 12, 12, 10, 0, 0);
  }
}

// Covers a missing method name, an Erro reply, a reply code other than AP, and an input folder
// that does not exist.
TEST_F(IntegradorTest, FalhasDoComandoEDaResposta) {
  EXPECT_THROW(
      {
        try {
          integ.Enviar(false);
        } catch (const EIntegradorException& e) {
          EXPECT_STREQ(e.what(), "NomeMetodo não definido");
          // Rethrowing after the text check lets EXPECT_THROW still see the type.
          throw;
        }
      },
      EIntegradorException);
  // Before throwing, the client logs the exception's class name and message.
  EXPECT_EQ(log.back(), "EIntegradorException: NomeMetodo não definido");

  integ.NomeMetodo = "M";
  AtenderCom([](std::int32_t s, const std::string&) {
    return RespostaDaSessao(s, "<Erro><Mensagem>Certificado vencido</Mensagem></Erro>");
  });
  try {
    integ.Enviar(false);
    ADD_FAILURE();
  } catch (const EIntegradorException& e) {
    // An Erro reply raises its whole XML as the message and also keeps it in ErroResposta.
    EXPECT_EQ(std::string(e.what()), "<Erro><Mensagem>Certificado vencido</Mensagem></Erro>");
    EXPECT_EQ(integ.ErroResposta(), e.what());
  }

  AtenderCom([](std::int32_t s, const std::string&) {
    return RespostaDaSessao(s, "<IntegradorResposta><Codigo>EE</Codigo></IntegradorResposta><retorno>r</retorno>");
  });
  // A code such as EE does not throw, and the returned text still contains it.
  EXPECT_NE(integ.Enviar(false).find("<Codigo>EE</Codigo>"), std::string::npos);
  // UltimaResposta holds the full reply, starting at the Integrador envelope.
  EXPECT_EQ(integ.UltimaResposta().substr(0, 12), "<Integrador>");

  integ.SetPastaInput(pasta + "/nao-existe");
  try {
    integ.Enviar(false);
    ADD_FAILURE();
  } catch (const EComandoIntegradorException& e) {
    // Creating the command file fails in a missing folder, and the message names the path with the
    // lower-cased method m.
    EXPECT_TRUE(ComecaCom(e.what(), "Erro ao criar o arquivo: " + pasta + "/nao-existe/m-")) << e.what();
  }
  // A creation failure does not set the timeout flag.
  EXPECT_FALSE(integ.ErroTimeout());
}

TEST_F(IntegradorTest, NumeroDeSessaoEConsulta) {
  std::int32_t proposto = -1;
  integ.OnGetNumeroSessao = [&](std::int32_t& n) {
    proposto = n;
    n = 0;
  };
  // The handler sees the proposed number and answers 0. The returned value is still the proposal,
  // so a 0 does not replace it. Proposals lie between 0 and 999998.
  std::int32_t n = integ.GerarNumeroSessao();
  EXPECT_EQ(n, proposto);
  EXPECT_GE(n, 0);
  EXPECT_LE(n, 999998);
  integ.OnGetNumeroSessao = [](std::int32_t& s) { s = 99; };
  AtenderCom([](std::int32_t s, const std::string&) { return RespostaDaSessao(s, "<retorno>1|2</retorno>"); });
  // The queried number 12 is sent as the numeroSessao parameter of a ConsultaNumeroSessao
  // component.
  EXPECT_EQ(integ.ConsultarNumeroSessaoIntegrador(12), "1|2");
  EXPECT_NE(comandoRecebido.find("<Componente Nome=\"ConsultaNumeroSessao\"><Metodo Nome=\"numeroSessao\">"
                                 "<Parametros><Parametro><Nome>numeroSessao</Nome><Valor>12</Valor>"),
            std::string::npos);
  // The call is logged before anything else, with its argument.
  EXPECT_EQ(log.front(), "ConsultarNumeroSessaoIntegrador( 12 )");
  // Clear resets the session number to 0 and empties the method name.
  integ.Clear();
  EXPECT_EQ(integ.NumeroSessao(), 0);
  EXPECT_TRUE(integ.NomeMetodo.empty());
}

// ---- VFP-e ----------------------------------------------------------------------------

std::string Comando(const std::string& metodo, const std::string& chave, const std::string& params) {
  // The expected envelope of a VFP-e request: the fixed identifier 77, the validator key among the
  // constructor parameters, then the method's own parameters.
  return "<Integrador><Identificador><Valor>77</Valor></Identificador><Componente Nome=\"VFP-e\"><Metodo Nome=\"" +
         metodo + "\"><Construtor><Parametros><Parametro><Nome>chaveAcessoValidador</Nome><Valor>" + chave +
         "</Valor></Parametro></Parametros></Construtor><Parametros>" + params +
         "</Parametros></Metodo></Componente></Integrador>";
}

// One name and value parameter, in the form the writers emit.
std::string P(const std::string& nome, const std::string& valor) {
  return "<Parametro><Nome>" + nome + "</Nome><Valor>" + valor + "</Valor></Parametro>";
}

// Writes each of the four request types and compares the exact XML, including number formatting
// and escaping.
TEST(VFPeTest, EscritoresDasQuatroRequisicoes) {
  TEnviarPagamento pag;
  pag.Identificador = 77;
  pag.ChaveAcessoValidador = "K1";
  pag.ChaveRequisicao = "R-1";
  pag.Estabelecimento = "10";
  pag.SerialPOS = "POS&1";
  pag.CNPJ = "11222333000181";
  pag.IcmsBase = 1.5;
  pag.ValorTotalVenda = 10.5;
  pag.HabilitarMultiplosPagamentos = true;
  pag.CodigoMoeda = "BRL";
  pag.OrigemPagamento = "Mesa 1";
  // The '&' in the serial is escaped, and IcmsBase is written with two decimals.
  const std::string meio = P("ChaveRequisicao", "R-1") + P("Estabelecimento", "10") + P("SerialPos", "POS&amp;1") +
                           P("Cnpj", "11222333000181") + P("IcmsBase", "1.50");
  const std::string fim = P("HabilitarMultiplosPagamentos", "true") + P("HabilitarControleAntiFraude", "false") +
                          P("CodigoMoeda", "BRL") + P("EmitirCupomNFCE", "false") + P("OrigemPagamento", "Mesa 1");
  EXPECT_EQ(pag.AsXMLString(), Comando("EnviarPagamento", "K1", meio + P("ValorTotalVenda", "10.50") + fim));
  // With this validator key, the total is written with a comma and without padding (10,5), while
  // IcmsBase keeps 1.50.
  pag.ChaveAcessoValidador = kChaveValidadorValorComVirgula;
  EXPECT_EQ(pag.AsXMLString(), Comando("EnviarPagamento", kChaveValidadorValorComVirgula,
                                       meio + P("ValorTotalVenda", "10,5") + fim));

  TStatusPagamento st;
  st.Identificador = 77;
  st.ChaveAcessoValidador = "K";
  st.CodigoAutorizacao = "A1";
  st.Bin = "123456";
  st.DonoCartao = "FULANO";
  st.DataExpiracao = "12/30";
  st.InstituicaoFinanceira = "BANCO";
  st.Parcelas = 3;
  st.CodigoPagamento = "CP";
  // 99.999 is written as 100.00, rounded to two decimals.
  st.ValorPagamento = 99.999;
  st.IDFila = 12;
  st.Tipo = "1";
  st.UltimosQuatroDigitos = 4321;
  EXPECT_EQ(st.AsXMLString(),
            Comando("EnviarStatusPagamento", "K",
                    P("CodigoAutorizacao", "A1") + P("Bin", "123456") + P("DonoCartao", "FULANO") +
                        P("DataExpiracao", "12/30") + P("InstituicaoFinanceira", "BANCO") + P("Parcelas", "3") +
                        P("CodigoPagamento", "CP") + P("ValorPagamento", "100.00") + P("idFila", "12") +
                        P("Tipo", "1") + P("UltimosQuatroDigitos", "4321")));

  TVerificarStatusValidador v;
  v.Identificador = 77;
  v.ChaveAcessoValidador = "K";
  v.IDFila = 5;
  v.CNPJ = "11222333000181";
  // Parameter names differ between requests: here idFila and cnpj are in lower case.
  EXPECT_EQ(v.AsXMLString(),
            Comando("VerificarStatusValidador", "K", P("idFila", "5") + P("cnpj", "11222333000181")));

  TRespostaFiscal rf;
  rf.Identificador = 77;
  rf.ChaveAcessoValidador = "K";
  rf.IDFila = 1;
  rf.ChaveAcesso = "CH";
  rf.Nsu = "N";
  rf.NumerodeAprovacao = "AP";
  rf.Bandeira = "VISA";
  rf.Adquirente = "ADQ";
  rf.CNPJ = "C";
  rf.ImpressaoFiscal = "I";
  rf.NumeroDocumento = "D";
  EXPECT_EQ(rf.AsXMLString(),
            Comando("RespostaFiscal", "K",
                    P("idFila", "1") + P("ChaveAcesso", "CH") + P("Nsu", "N") + P("NumerodeAprovacao", "AP") +
                        P("Bandeira", "VISA") + P("Adquirente", "ADQ") + P("CNPJ", "C") +
                        P("ImpressaoFiscal", "I") + P("NumeroDocumento", "D")));

  // Clear keeps the currency, the origin and the three Booleans.
  pag.Clear();
  // The identifier, keys, CNPJ and total go back to empty or zero.
  EXPECT_EQ(pag.Identificador, 0);
  EXPECT_TRUE(pag.ChaveRequisicao.empty() && pag.CNPJ.empty() && pag.ChaveAcessoValidador.empty());
  EXPECT_EQ(pag.ValorTotalVenda, 0);
  EXPECT_EQ(pag.CodigoMoeda, "BRL");
  EXPECT_EQ(pag.OrigemPagamento, "Mesa 1");
  EXPECT_TRUE(pag.HabilitarMultiplosPagamentos);
  st.Clear();
  EXPECT_EQ(st.Parcelas, 0);
  EXPECT_TRUE(st.Bin.empty());
}

// Replies are read by tag name regardless of case, with entities such as &amp; decoded.
TEST(VFPeTest, LeitoresDasRespostas) {
  const std::string generico =
      "<Integrador><Identificador><VALOR>31</VALOR></Identificador><IntegradorResposta><codigo>AP</codigo>"
      "<valor>v</valor></IntegradorResposta>";
  TRespostaPagamento p;
  p.SetXML(generico + "<Resposta><idpagamento>123</idpagamento><Mensagem>Ok &amp; pago</Mensagem>"
                      "<StatusPagamento>APROVADO</StatusPagamento><retorno>R</retorno></Resposta></Integrador>");
  // The tags idpagamento, VALOR, codigo and valor all match, so matching ignores case.
  EXPECT_EQ(p.IDPagamento, 123);
  EXPECT_EQ(p.Mensagem, "Ok & pago");
  EXPECT_EQ(p.StatusPagamento, "APROVADO");
  EXPECT_EQ(p.Retorno, "R");
  EXPECT_EQ(p.IntegradorResposta.Identificador, 31);
  EXPECT_EQ(p.IntegradorResposta.Codigo, "AP");
  EXPECT_EQ(p.IntegradorResposta.Valor, "v");
  p.SetXML("<x/>");  // the reader clears first
  EXPECT_EQ(p.IDPagamento, 0);
  EXPECT_TRUE(p.IntegradorResposta.Codigo.empty());
  // XML() returns the last text given, even when nothing was parsed from it.
  EXPECT_EQ(p.XML(), "<x/>");

  TRespostaVerificarStatusValidador v;
  // The fields are read even though they sit directly under Integrador, not inside a Resposta
  // element.
  v.SetXML(generico + "<CodigoAutorizacao>A</CodigoAutorizacao><Bin>B</Bin><DonoCartao>D</DonoCartao>"
                      "<DataExpiracao>E</DataExpiracao><InstituicaoFinanceira>I</InstituicaoFinanceira>"
                      "<Parcelas>2</Parcelas><UltimosQuatroDigitos>1234</UltimosQuatroDigitos>"
                      "<CodigoPagamento>C</CodigoPagamento><ValorPagamento>10.25</ValorPagamento>"
                      "<IDFILA>9</IDFILA><Tipo>T</Tipo><retorno>ok</retorno></Integrador>");
  EXPECT_EQ(v.CodigoAutorizacao, "A");
  EXPECT_EQ(v.InstituicaoFinanceira, "I");
  EXPECT_EQ(v.Parcelas, 2);
  EXPECT_EQ(v.UltimosQuatroDigitos, 1234);
  EXPECT_DOUBLE_EQ(v.ValorPagamento, 10.25);
  EXPECT_EQ(v.IDFila, 9);
  EXPECT_EQ(v.Tipo, "T");
  EXPECT_EQ(v.Retorno, "ok");
  EXPECT_EQ(v.IntegradorResposta.Codigo, "AP");

  struct Caso {
    std::string xml;
    std::string esperado;
  };
  // Text with no tags comes back whole as the return value, a RETORNO tag gives its content, and
  // an envelope with no retorno gives an empty value.
  const Caso casos[] = {
      {"status 42 sem marcas", "status 42 sem marcas"},
      {"<RETORNO>77</RETORNO>", "77"},
      {generico + "</Integrador>", ""},
  };
  for (const auto& c : casos) {
    TRespostaStatusPagamento s;
    s.SetXML(c.xml);
    EXPECT_EQ(s.Retorno, c.esperado) << c.xml;
    TRetornoRespostaFiscal f;
    f.SetXML(c.xml);
    EXPECT_EQ(f.IdRespostaFiscal, c.esperado) << c.xml;
  }

  // The currency is set before reading; the XML lacks it, so it must survive SetAsXMLString.
  TEnviarPagamento e;
  e.CodigoMoeda = "BRL";
  // The tag names mix cases, and each one is still matched.
  e.SetAsXMLString("<x><IDENTIFICADOR>5</IDENTIFICADOR><chaveacessovalidador>K</chaveacessovalidador>"
                   "<ChaveRequisicao>R</ChaveRequisicao><estabelecimento>E</estabelecimento><Cnpj>C</Cnpj>"
                   "<serialpos>S</serialpos><IcmsBase>1.5</IcmsBase><ValorTotalVenda>20</ValorTotalVenda></x>");
  EXPECT_EQ(e.Identificador, 5);
  EXPECT_EQ(e.ChaveAcessoValidador, "K");
  EXPECT_EQ(e.ChaveRequisicao, "R");
  EXPECT_EQ(e.Estabelecimento, "E");
  EXPECT_EQ(e.CNPJ, "C");
  EXPECT_EQ(e.SerialPOS, "S");
  EXPECT_DOUBLE_EQ(e.IcmsBase, 1.5);
  EXPECT_DOUBLE_EQ(e.ValorTotalVenda, 20);
  EXPECT_EQ(e.CodigoMoeda, "BRL");
}

// VFP-e calls go through the same file exchange and parse the reply into the matching response
// type.
TEST_F(IntegradorTest, ChamadasVFPePeloIntegrador) {
  integ.OnGetNumeroSessao = [](std::int32_t& n) { n = 501; };
  AtenderCom([](std::int32_t s, const std::string&) {
    return RespostaDaSessao(s, "<IntegradorResposta><Codigo>AP</Codigo></IntegradorResposta>"
                               "<Resposta><IDPagamento>88</IDPagamento><retorno>aceito</retorno></Resposta>");
  });
  TEnviarPagamento pag;
  pag.ChaveAcessoValidador = "K";
  pag.ChaveRequisicao = "R";
  pag.Estabelecimento = "E";
  pag.SerialPOS = "S";
  pag.CNPJ = "C";
  pag.CodigoMoeda = "BRL";
  pag.OrigemPagamento = "O";
  pag.ValorTotalVenda = 3;
  auto r = integ.EnviarPagamento(pag);
  // The call writes the session number into the request, which is why the command sent equals the
  // request's AsXMLString after the call.
  EXPECT_EQ(pag.Identificador, 501);
  // This file name carries only the lower-cased method and the session, with no timestamp.
  EXPECT_EQ(arquivoRecebido, "enviarpagamento-501.xml");
  EXPECT_EQ(comandoRecebido, pag.AsXMLString());
  EXPECT_EQ(r->IDPagamento, 88);
  EXPECT_EQ(r->Retorno, "aceito");
  EXPECT_EQ(r->IntegradorResposta.Identificador, 501);
  EXPECT_NE(std::find(log.begin(), log.end(), "EnviarPagamento( " + pag.AsXMLString() + " )"), log.end());

  // A request that breaks the writer's rules is not sent.
  log.clear();
  // An empty ChaveRequisicao and a 100-character CNPJ break the writer's rules.
  pag.ChaveRequisicao = "";
  pag.CNPJ = std::string(100, '1');
  // The hook fails the test if the simulator ever runs, which shows that nothing was sent.
  integrador = [this] { ADD_FAILURE() << "sent: " << Arquivos("in").size(); };
  try {
    integ.EnviarPagamento(pag);
    ADD_FAILURE();
  } catch (const EIntegradorException& e) {
    EXPECT_TRUE(ComecaCom(e.what(), "Requisição EnviarPagamento inválida, não enviada:")) << e.what();
    // The message names the field that was rejected.
    EXPECT_NE(std::string(e.what()).find("ChaveRequisicao"), std::string::npos);
  }
  EXPECT_TRUE(Arquivos("in").empty());

  AtenderCom([](std::int32_t s, const std::string&) { return RespostaDaSessao(s, "<retorno>ID-9</retorno>"); });
  TRespostaFiscal rf;
  rf.ChaveAcessoValidador = "K";
  rf.IDFila = 1;
  // Every text field is filled, so the request passes the writer's checks.
  rf.ChaveAcesso = rf.Nsu = rf.NumerodeAprovacao = rf.Bandeira = rf.Adquirente = rf.CNPJ = rf.ImpressaoFiscal =
      rf.NumeroDocumento = "x";
  // The retorno of the reply becomes IdRespostaFiscal.
  EXPECT_EQ(integ.RespostaFiscal(rf)->IdRespostaFiscal, "ID-9");
}

}  // namespace
}  // namespace vizu
