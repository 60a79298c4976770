// The local authority's transport over real TLS on loopback: the client
// certificate rule, HTTP bodies (Content-Length, chunked, 100-continue),
// SOAP 1.1 and 1.2, the connection faults, the records, and the program run
// as a child process with a watched script folder.
#include "autoridade/VIZuAutoridadeLocal.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <atomic>
#include <random>
#include <set>
#include <thread>

#include "autoridade/AutoridadeTeste.h"
#include "webservices/PKITeste.h"

extern char** environ;

namespace vizu::teste {
namespace {

using autoridade::TFalha;
using autoridade::TRoteiro;
using autoridade::TServico;
namespace fs = std::filesystem;

class AutoridadeLocal : public AutoridadeTeste {};

// Raw bytes over TLS with the test e-CNPJ; whatever comes back until the
// authority closes.
std::string EnviarBruto(int porta, const std::string& bytes) {
  // The authority may close while the bytes still go out.
  std::signal(SIGPIPE, SIG_IGN);
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  SSL_CTX_use_certificate_file(ctx.get(), Pki().cnpj.pem.c_str(), SSL_FILETYPE_PEM);
  SSL_CTX_use_PrivateKey_file(ctx.get(), Pki().cnpj.chave.c_str(), SSL_FILETYPE_PEM);
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in end{};
  end.sin_family = AF_INET;
  end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  end.sin_port = htons(static_cast<std::uint16_t>(porta));
  std::string resposta;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&end), sizeof end) == 0) {
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx.get()), SSL_free);
    SSL_set_fd(ssl.get(), fd);
    if (SSL_connect(ssl.get()) == 1) {
      SSL_write(ssl.get(), bytes.data(), static_cast<int>(bytes.size()));
      ::shutdown(fd, SHUT_WR);
      char b[4096];
      int n;
      while ((n = SSL_read(ssl.get(), b, sizeof b)) > 0) resposta.append(b, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return resposta;
}

TEST_F(AutoridadeLocal, SoAceitaClienteComCertificadoDaACConfiavel) {
  struct Caso {
    const char* nome;
    OpcoesEnvio opcoes;
    bool aceito;
  };
  OpcoesEnvio semCertificado;
  semCertificado.comCertificado = false;
  OpcoesEnvio outraAC;
  outraAC.certificado = Pki().estranho.pem;
  outraAC.chave = Pki().estranho.chave;
  OpcoesEnvio servidorDeOutraAC;
  servidorDeOutraAC.caServidor = Pki().outraCaPem;
  const Caso casos[] = {{"e-CNPJ da AC de teste", {}, true},
                        {"sem certificado", semCertificado, false},
                        {"certificado de outra AC", outraAC, false},
                        {"cliente que confia só em outra AC", servidorDeOutraAC, false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::size_t antes = autoridade->TotalRegistros();
    const RespostaEnvio r = Postar(TServico::StatusServico, ConsStatServ(), c.opcoes);
    if (c.aceito) {
      EXPECT_EQ(r.erroCurl, 0) << r.mensagemCurl;
      EXPECT_EQ(r.status, 200);
      EXPECT_EQ(Tag(r.corpo, "cStat"), "107");
      ASSERT_EQ(autoridade->TotalRegistros(), antes + 1);
      EXPECT_NE(autoridade->Registros().back().CertificadoCliente.find("EMPRESA TESTE LTDA:11222333000181"),
                std::string::npos);
    } else {
      EXPECT_NE(r.erroCurl, 0);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(autoridade->TotalRegistros(), antes);  // nothing reached the services
    }
  }
}

TEST_F(AutoridadeLocal, CorpoPorTamanhoFragmentadoOuComContinueDaAMesmaResposta) {
  OpcoesEnvio fragmentado;
  fragmentado.fragmentado = true;
  OpcoesEnvio continua;
  continua.esperarContinue = true;
  const std::string nota = NotaAssinada(1);
  for (const auto& o : {OpcoesEnvio{}, fragmentado, continua}) {
    autoridade->LimparRoteiros();
    const RespostaEnvio r = Postar(TServico::Autorizacao, EnviNFe({nota}), o);
    ASSERT_EQ(r.erroCurl, 0) << r.mensagemCurl;
    EXPECT_EQ(Tag(r.corpo, "cStat"), "103");
    const auto reg = autoridade->Registros().back();
    EXPECT_EQ(reg.Fragmentado, o.fragmentado);
    EXPECT_TRUE(reg.SchemaValido) << reg.ErroSchema;
    ASSERT_EQ(reg.Assinaturas.size(), 1u);
    EXPECT_TRUE(reg.Assinaturas[0].Valida) << reg.Assinaturas[0].Mensagem;
    // The message as a document of its own, out of the envelope.
    EXPECT_EQ(reg.Mensagem.rfind("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>12<", 0), 0u);
    EXPECT_NE(reg.Mensagem.find(DigestDe(nota)), std::string::npos);
  }
}

TEST_F(AutoridadeLocal, RespondeNaVersaoSoapDoPedido) {
  OpcoesEnvio soap11;
  soap11.soap11 = true;
  const RespostaEnvio r11 = Postar(TServico::StatusServico, ConsStatServ(), soap11);
  EXPECT_EQ(r11.contentType, "text/xml; charset=utf-8");
  EXPECT_NE(r11.corpo.find("http://schemas.xmlsoap.org/soap/envelope/"), std::string::npos);
  EXPECT_EQ(autoridade->Registros().back().VersaoSoap, 11);
  EXPECT_EQ(autoridade->Registros().back().SoapAction, "http://www.portalfiscal.inf.br/nfe/wsdl/acao");

  const RespostaEnvio r12 = Postar(TServico::StatusServico, ConsStatServ());
  EXPECT_EQ(r12.contentType, "application/soap+xml; charset=utf-8");
  EXPECT_NE(r12.corpo.find("http://www.w3.org/2003/05/soap-envelope"), std::string::npos);
  // The reply wrapper takes the namespace of the request's body element.
  EXPECT_NE(r12.corpo.find("<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"),
            std::string::npos);
  const auto reg = autoridade->Registros().back();
  EXPECT_EQ(reg.VersaoSoap, 12);
  EXPECT_EQ(reg.SoapAction, "http://www.portalfiscal.inf.br/nfe/wsdl/acao");
  EXPECT_EQ(reg.NamespaceServico, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4");
}

TEST_F(AutoridadeLocal, CaminhoMetodoEEnvelopeInvalidos) {
  struct Caso {
    std::string url;
    std::string corpo;
    std::string metodo;
    long status;
  };
  const Caso casos[] = {
      {autoridade->URL("/ws/Inexistente"), Envelope(ConsStatServ(), "x"), "POST", 404},
      {URL(TServico::StatusServico), "", "GET", 405},
      {URL(TServico::StatusServico), "isto não é XML", "POST", 500},
      {URL(TServico::StatusServico), Envelope("<semNamespace/>", "x"), "POST", 500},
      // A message of another service on this path.
      {URL(TServico::StatusServico), Envelope(ConsSitNFe(kChaveTeste), "x"), "POST", 500},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.url + " " + c.corpo);
    OpcoesEnvio o;
    o.metodo = c.metodo;
    const RespostaEnvio r = Enviar(c.url, c.corpo, o);
    ASSERT_EQ(r.erroCurl, 0) << r.mensagemCurl;
    EXPECT_EQ(r.status, c.status);
    if (c.status == 500) {
      EXPECT_NE(r.corpo.find("soap:Sender"), std::string::npos);
    }
  }
  // Random bytes in the body: a SOAP Fault.
  std::mt19937 gerador(20);
  std::string lixo(4096, '\0');
  for (char& ch : lixo) ch = static_cast<char>(gerador());
  EXPECT_EQ(Enviar(URL(TServico::StatusServico), lixo).status, 500);

  // Broken HTTP after a valid TLS handshake: 400 or a closed connection,
  // and the authority goes on serving.
  const std::string brutos[] = {
      lixo + "\r\n\r\n",
      "POST /ws/NfeStatusServico HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nZZ\r\n",
      "POST /ws/NfeStatusServico HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
      "POST /ws/NfeStatusServico HTTP/1.1\r\nSem dois pontos\r\n\r\n",
      "POST /ws/NfeStatusServico HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n",
      "POST /ws/NfeStatusServico HTTP/1.1\r\n\r\n",
      std::string(70000, 'A'),
  };
  for (const auto& b : brutos) {
    const std::string r = EnviarBruto(autoridade->Porta(), b);
    EXPECT_TRUE(r.empty() || r.rfind("HTTP/1.1 4", 0) == 0) << r.substr(0, 80);
  }
  EXPECT_EQ(Tag(Postar(TServico::StatusServico, ConsStatServ()).corpo, "cStat"), "107");
}

TEST_F(AutoridadeLocal, FalhasRoteirizadas) {
  // Each fault scripted for one status request.
  auto postarCom = [&](TFalha falha, const OpcoesEnvio& o = {}) {
    TRoteiro roteiro;
    roteiro.Falha = falha;
    roteiro.AtrasoMs = 600000;
    autoridade->Roteirizar(TServico::StatusServico, roteiro);
    return Postar(TServico::StatusServico, ConsStatServ(), o);
  };

  // http500: a SOAP Fault with status 500.
  RespostaEnvio r = postarCom(TFalha::Http500);
  EXPECT_EQ(r.status, 500);
  EXPECT_NE(r.corpo.find("<soap:Fault>"), std::string::npos);
  EXPECT_NE(r.corpo.find("soap:Receiver"), std::string::npos);

  // vazio: status 200, nothing in the body.
  r = postarCom(TFalha::CorpoVazio);
  EXPECT_EQ(r.erroCurl, 0);
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(r.corpo.empty());

  // desconectar: the request is read whole, then the connection goes.
  r = postarCom(TFalha::Desconectar);
  EXPECT_NE(r.erroCurl, 0);
  EXPECT_EQ(r.status, 0);
  auto reg = autoridade->Registros().back();
  EXPECT_EQ(reg.Falha, TFalha::Desconectar);
  EXPECT_EQ(reg.StatusHttp, 0);
  EXPECT_EQ(reg.Corpo, Envelope(ConsStatServ(), "NFeStatusServico4"));
  EXPECT_FALSE(reg.SchemaValido);  // dropped before any check

  // descartar: the request is handled as usual, then the connection goes
  // without the reply.
  r = postarCom(TFalha::Descartar);
  EXPECT_NE(r.erroCurl, 0);
  EXPECT_EQ(r.status, 0);
  reg = autoridade->Registros().back();
  EXPECT_EQ(reg.Falha, TFalha::Descartar);
  EXPECT_EQ(reg.StatusHttp, 0);
  EXPECT_TRUE(reg.SchemaValido) << reg.ErroSchema;
  EXPECT_TRUE(reg.Resposta.empty());

  // atraso: the client's time-out comes first; the authority lets go when it
  // leaves instead of waiting out the delay.
  OpcoesEnvio curto;
  curto.tempoLimiteMs = 300;
  const std::size_t antes = autoridade->TotalRegistros();
  r = postarCom(TFalha::Atraso, curto);
  EXPECT_EQ(r.erroCurl, 28);  // CURLE_OPERATION_TIMEDOUT
  // Recorded on arrival; marked undelivered once the client has gone.
  for (int i = 0; i < 500 && (autoridade->TotalRegistros() == antes || autoridade->Registros().back().StatusHttp != 0);
       ++i)
    usleep(10000);
  EXPECT_EQ(autoridade->Registros().back().Falha, TFalha::Atraso);
  EXPECT_EQ(autoridade->Registros().back().StatusHttp, 0);

  // prefixos: every element prefixed, no default namespace left.
  r = postarCom(TFalha::Prefixos);
  EXPECT_NE(r.corpo.find("<env:Envelope"), std::string::npos);
  EXPECT_NE(r.corpo.find("<nfe:retConsStatServ"), std::string::npos);
  EXPECT_NE(r.corpo.find("<nfe:cStat>107</nfe:cStat>"), std::string::npos);
  EXPECT_EQ(r.corpo.find("xmlns=\""), std::string::npos);

  // The queue is spent: the ordinary reply again.
  EXPECT_EQ(Tag(Postar(TServico::StatusServico, ConsStatServ()).corpo, "cStat"), "107");
}

TEST_F(AutoridadeLocal, CorpoLiteralRoteirizadoVoltaComoEstaEMaiorAtrasoTerminaAoParar) {
  TRoteiro literal;
  literal.TemCorpo = true;
  literal.Corpo = "corpo roteirizado \xC3\xA7\r\n";
  literal.StatusHttp = 202;
  literal.ContentType = "text/plain";
  autoridade->Roteirizar(TServico::Autorizacao, literal);
  const RespostaEnvio r = Enviar(URL(TServico::Autorizacao), "qualquer coisa");
  EXPECT_EQ(r.status, 202);
  EXPECT_EQ(r.contentType, "text/plain");
  EXPECT_EQ(r.corpo, literal.Corpo);

  // A delay in progress ends when the authority stops.
  TRoteiro atraso;
  atraso.Falha = TFalha::Atraso;
  atraso.AtrasoMs = 600000;
  autoridade->Roteirizar(TServico::StatusServico, atraso);
  std::thread cliente([&] { Postar(TServico::StatusServico, ConsStatServ()); });
  // The held request is recorded on arrival.
  for (int i = 0; i < 1000 && autoridade->TotalRegistros() < 2; ++i) usleep(10000);
  ASSERT_EQ(autoridade->TotalRegistros(), 2u);
  autoridade->Parar();
  cliente.join();
  EXPECT_EQ(autoridade->Registros().back().StatusHttp, 0);
}

TEST_F(AutoridadeLocal, ClientesSimultaneos) {
  // One slow client does not hold up the others.
  TRoteiro atraso;
  atraso.Falha = TFalha::Atraso;
  atraso.AtrasoMs = 600000;
  autoridade->Roteirizar(TServico::StatusServico, atraso);
  std::thread lento([&] { Postar(TServico::StatusServico, ConsStatServ()); });
  for (int i = 0; i < 1000 && autoridade->TotalRegistros() == 0; ++i) usleep(10000);
  std::vector<std::thread> clientes;
  std::atomic<int> respostas{0};
  for (int i = 0; i < 8; ++i) {
    clientes.emplace_back([&] {
      if (Tag(Postar(TServico::ConsultaCadastro, ConsCad()).corpo, "cStat") == "111") ++respostas;
    });
  }
  for (auto& c : clientes) c.join();
  EXPECT_EQ(respostas.load(), 8);
  autoridade->Parar();  // which ends the held reply
  lento.join();
  std::set<int> numeros;
  for (const auto& r : autoridade->Registros()) numeros.insert(r.Numero);
  EXPECT_EQ(numeros.size(), 9u);
}

TEST_F(AutoridadeLocal, RegistrosEmArquivo) {
  Postar(TServico::StatusServico, ConsStatServ());
  const std::string base = pasta + "/registros/000001-NfeStatusServico";
  ASSERT_TRUE(fs::exists(base + ".json"));
  EXPECT_EQ(LerArquivo(base + "-pedido.xml"), Envelope(ConsStatServ(), "NFeStatusServico4"));
  EXPECT_EQ(LerArquivo(base + "-resposta.xml"), autoridade->Registros().front().Resposta);
  const std::string json = LerArquivo(base + ".json");
  EXPECT_NE(json.find("\"schema\": \"consStatServ_v4.00.xsd\""), std::string::npos);
  EXPECT_NE(json.find("\"schemaValido\": true"), std::string::npos);
  EXPECT_NE(json.find("\"statusHttp\": 200"), std::string::npos);
}

// ---- The program ----------------------------------------------------------------------------------

class Programa {
 public:
  explicit Programa(const std::vector<std::string>& args) {
    int saida[2];
    if (::pipe(saida) != 0) return;
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, saida[1], 1);
    posix_spawn_file_actions_addclose(&acoes, saida[0]);
    std::vector<char*> argv;
    std::vector<std::string> todos = {VIZU_AUTORIDADE_PROGRAMA};
    todos.insert(todos.end(), args.begin(), args.end());
    for (auto& a : todos) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn(&pid_, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    ::close(saida[1]);
    saida_ = ::fdopen(saida[0], "r");
  }
  ~Programa() {
    if (pid_ > 0) Parar();
    if (saida_) std::fclose(saida_);
  }
  std::string PrimeiraLinha() {
    char linha[64] = {};
    if (saida_ == nullptr || std::fgets(linha, sizeof linha, saida_) == nullptr) return "";
    return linha;
  }
  int Parar() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* saida_ = nullptr;
};

TEST(AutoridadeLocalPrograma, PortaNaPrimeiraLinhaTabelaERoteirosPorArquivo) {
  const std::string pasta = PastaTemporaria();
  fs::create_directories(pasta + "/roteiros");
  GravarArquivo(pasta + "/senha", std::string(PKITeste::kSenha) + "\n");
  Programa p({"--certificado", Pki().servidor.pem, "--chave", Pki().servidor.chave, "--ca-clientes", Pki().caPem,
              "--assinatura", Pki().autoridade.pfx, "--senha-arquivo", pasta + "/senha", "--tabela",
              pasta + "/tabela.ini", "--roteiros", pasta + "/roteiros", "--registros", pasta + "/registros",
              "--schemas", PastaSchemas()});
  const std::string linha = p.PrimeiraLinha();
  const int porta = std::atoi(linha.c_str());
  ASSERT_GT(porta, 0) << linha;
  const std::string base = "https://127.0.0.1:" + std::to_string(porta);

  // The table is written once the port is known, the script as a file.
  GravarArquivo(pasta + "/tabela.ini", TabelaTeste(base));
  GravarArquivo(pasta + "/roteiros/resposta.txt", "mensagem literal do roteiro");
  GravarArquivo(pasta + "/roteiros/01.tmp",
                "; scripted by file\n[nfestatusservico]\ncStat=108\n\n[NfeStatusServico]\ncorpo=@resposta.txt\n"
                "statusHttp=200\ncontentType=text/plain\n");
  fs::rename(pasta + "/roteiros/01.tmp", pasta + "/roteiros/01.roteiro");
  GravarArquivo(pasta + "/roteiros/02.roteiro", "[NfeStatusServico]\nfalha=explodir\n");

  const std::string env = Envelope(ConsStatServ(), "NFeStatusServico4");
  RespostaEnvio r = Enviar(base + "/ws/NfeStatusServico", env);
  ASSERT_EQ(r.erroCurl, 0) << r.mensagemCurl;
  EXPECT_EQ(Tag(r.corpo, "cStat"), "108");
  EXPECT_EQ(Tag(r.corpo, "xMotivo"), "Serviço Paralisado Momentaneamente (curto prazo)");
  EXPECT_EQ(Enviar(base + "/ws/NfeStatusServico", env).corpo, "mensagem literal do roteiro");
  EXPECT_EQ(Tag(Enviar(base + "/ws/NfeStatusServico", env).corpo, "cStat"), "107");

  // Loaded scripts are gone; a bad one stays, renamed, with its reason.
  EXPECT_FALSE(fs::exists(pasta + "/roteiros/01.roteiro"));
  EXPECT_TRUE(fs::exists(pasta + "/roteiros/02.invalido"));
  EXPECT_NE(LerArquivo(pasta + "/roteiros/02.erro").find("linha 2: falha desconhecida \"explodir\""),
            std::string::npos);
  EXPECT_TRUE(fs::exists(pasta + "/registros/000003-NfeStatusServico.json"));
  EXPECT_EQ(p.Parar(), 0);
  fs::remove_all(pasta);
}

TEST(AutoridadeLocalPrograma, OpcoesInvalidasTerminamComUso) {
  std::string saida;
  EXPECT_EQ(Executar(std::string(VIZU_AUTORIDADE_PROGRAMA) + " --porta 70000", &saida), 2);
  EXPECT_NE(saida.find("porta inválida"), std::string::npos);
  EXPECT_EQ(Executar(std::string(VIZU_AUTORIDADE_PROGRAMA) + " --porta 0", &saida), 2);
  EXPECT_NE(saida.find("uso: vizu-autoridade-local"), std::string::npos);
  EXPECT_EQ(Executar(std::string(VIZU_AUTORIDADE_PROGRAMA) + " --certificado /nao/existe --chave x --ca-clientes " +
                         Pki().caPem + " --assinatura " + Pki().autoridade.pfx,
                     &saida),
            1);
  EXPECT_NE(saida.find("certificado do servidor \"/nao/existe\""), std::string::npos);
}

}  // namespace
}  // namespace vizu::teste
