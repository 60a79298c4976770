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
#include <fstream>
#include <map>
#include <sstream>
#include <atomic>
#include <random>
#include <set>
#include <thread>

#include "autoridade/AutoridadeTeste.h"
#include "webservices/PKITeste.h"

// posix_spawn in Programa passes this environment, the test process's own, to the spawned program.
extern char** environ;

namespace vizu::teste {
namespace {

using autoridade::TFalha;
using autoridade::TRoteiro;
using autoridade::TServico;
namespace fs = std::filesystem;

// Each test gets a freshly started authority with its own folder from AutoridadeTeste::SetUp.
class AutoridadeLocal : public AutoridadeTeste {};

// Raw bytes over TLS with the test e-CNPJ; whatever comes back until the
// authority closes.
std::string EnviarBruto(int porta, const std::string& bytes) {
  // The authority may close while the bytes still go out.
  std::signal(SIGPIPE, SIG_IGN);
  // The client context presents the test e-CNPJ, so the handshake passes the authority's
  // client-certificate rule and only the HTTP bytes are malformed. No verify mode is set, so
  // OpenSSL's default of not verifying the server certificate applies.
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  SSL_CTX_use_certificate_file(ctx.get(), Pki().cnpj.pem.c_str(), SSL_FILETYPE_PEM);
  SSL_CTX_use_PrivateKey_file(ctx.get(), Pki().cnpj.chave.c_str(), SSL_FILETYPE_PEM);
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in end{};
  end.sin_family = AF_INET;
  end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  end.sin_port = htons(static_cast<std::uint16_t>(porta));
  std::string resposta;
  // If connect or the handshake fails, resposta stays empty, which the caller accepts the same way
  // as a connection closed without a reply.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&end), sizeof end) == 0) {
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx.get()), SSL_free);
    SSL_set_fd(ssl.get(), fd);
    if (SSL_connect(ssl.get()) == 1) {
      // One write of the whole buffer. Shutting the socket's write side afterwards lets the
      // authority see end of input, and the loop then reads until it closes or an error comes.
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

// Only a client that holds a certificate from the test CA and trusts the server's certificate from
// that CA gets through. Every other case fails in the TLS handshake, so curl reports an error, no
// HTTP status exists and no record is added.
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
    // Record count before each case, to tell whether this request reached the services.
    const std::size_t antes = autoridade->TotalRegistros();
    const RespostaEnvio r = Postar(TServico::StatusServico, ConsStatServ(), c.opcoes);
    if (c.aceito) {
      EXPECT_EQ(r.erroCurl, 0) << r.mensagemCurl;
      EXPECT_EQ(r.status, 200);
      EXPECT_EQ(Tag(r.corpo, "cStat"), "107");
      ASSERT_EQ(autoridade->TotalRegistros(), antes + 1);
      // The record keeps the client certificate's subject, which includes the test e-CNPJ's
      // company name and CNPJ.
      EXPECT_NE(autoridade->Registros().back().CertificadoCliente.find("EMPRESA TESTE LTDA:11222333000181"),
                std::string::npos);
    } else {
      EXPECT_NE(r.erroCurl, 0);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(autoridade->TotalRegistros(), antes);  // nothing reached the services
    }
  }
}

// One signed note is sent three ways: with Content-Length, chunked, and with 100-continue. Each
// must get the same 103 receipt, a valid schema and exactly one valid signature, and the record
// must say whether the body came chunked.
TEST_F(AutoridadeLocal, CorpoPorTamanhoFragmentadoOuComContinueDaAMesmaResposta) {
  OpcoesEnvio fragmentado;
  fragmentado.fragmentado = true;
  OpcoesEnvio continua;
  continua.esperarContinue = true;
  const std::string nota = NotaAssinada(1);
  for (const auto& o : {OpcoesEnvio{}, fragmentado, continua}) {
    // Clears any scripted replies before each send, so all three requests get the ordinary reply.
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
    // Finding the note's own digest inside the recorded message shows that the note's bytes
    // survived body decoding unchanged.
    EXPECT_NE(reg.Mensagem.find(DigestDe(nota)), std::string::npos);
  }
}

// The reply's Content-Type and envelope namespace follow the request's SOAP version. The record
// keeps that version, the action (from the SOAPAction header in 1.1, from Content-Type in 1.2) and
// the body element's namespace.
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
  // An unknown path gives 404 and GET gives 405. A body that is not a usable envelope, or that
  // carries another service's message, gives 500 with a sender fault.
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
  // The fixed seed 20 sends the same 4096 bytes on every run, so a failure can be repeated.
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
  // Each raw request must get either nothing back or a reply whose status line starts with 4, such
  // as 400.
  for (const auto& b : brutos) {
    const std::string r = EnviarBruto(autoridade->Porta(), b);
    EXPECT_TRUE(r.empty() || r.rfind("HTTP/1.1 4", 0) == 0) << r.substr(0, 80);
  }
  // This ordinary request afterwards shows that none of the malformed connections stopped the
  // authority.
  EXPECT_EQ(Tag(Postar(TServico::StatusServico, ConsStatServ()).corpo, "cStat"), "107");
}

TEST_F(AutoridadeLocal, FalhasRoteirizadas) {
  // Each fault scripted for one status request.
  auto postarCom = [&](TFalha falha, const OpcoesEnvio& o = {}) {
    // Each Roteirizar queues one script, and the next status request consumes it. AtrasoMs only
    // matters in the Atraso case, but it is set on every script.
    TRoteiro roteiro;
    roteiro.Falha = falha;
    roteiro.AtrasoMs = 600000;
    autoridade->Roteirizar(TServico::StatusServico, roteiro);
    return Postar(TServico::StatusServico, ConsStatServ(), o);
  };

  // http500: a SOAP Fault with status 500.
  RespostaEnvio r = postarCom(TFalha::Http500);
  // A scripted 500 carries a receiver fault, unlike the sender faults for bad requests.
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
  // Desconectar: curl sees an error with no status line. The record still holds the full request
  // body but no schema result.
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
  // A 300 ms client time-out against a 600 s delay makes sure the client gives up first; curl code
  // 28 is its time-out.
  curto.tempoLimiteMs = 300;
  const std::size_t antes = autoridade->TotalRegistros();
  r = postarCom(TFalha::Atraso, curto);
  EXPECT_EQ(r.erroCurl, 28);  // CURLE_OPERATION_TIMEDOUT
  // Recorded on arrival; marked undelivered once the client has gone.
  for (int i = 0; i < 500 && (autoridade->TotalRegistros() == antes || autoridade->Registros().back().StatusHttp != 0);
       ++i)
    usleep(10000);
  // The loop above polls for up to 500 × 10 ms, that is 5 s, until a new record exists and its
  // StatusHttp has turned to 0.
  EXPECT_EQ(autoridade->Registros().back().Falha, TFalha::Atraso);
  EXPECT_EQ(autoridade->Registros().back().StatusHttp, 0);

  // prefixos: every element prefixed, no default namespace left.
  r = postarCom(TFalha::Prefixos);
  // Prefixos: the same 107 reply with env: and nfe: prefixes on every element and no default
  // namespace declaration.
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
  // A UTF-8 "ç" and a CRLF, which must come back byte for byte. The request body is not SOAP at
  // all, yet the literal reply is still sent.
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
  // Waits up to 10 s for the second record (the literal reply made the first). The held request is
  // recorded on arrival, before its delay starts.
  ASSERT_EQ(autoridade->TotalRegistros(), 2u);
  // Parar must cut the 600 s delay short, or the join below would wait that long.
  autoridade->Parar();
  cliente.join();
  // The held reply never went out, so its record keeps status 0.
  EXPECT_EQ(autoridade->Registros().back().StatusHttp, 0);
}

TEST_F(AutoridadeLocal, ClientesSimultaneos) {
  // One slow client does not hold up the others.
  TRoteiro atraso;
  atraso.Falha = TFalha::Atraso;
  atraso.AtrasoMs = 600000;
  autoridade->Roteirizar(TServico::StatusServico, atraso);
  // Waits until the slow request is recorded, so it is already being held before the eight others
  // start.
  std::thread lento([&] { Postar(TServico::StatusServico, ConsStatServ()); });
  for (int i = 0; i < 1000 && autoridade->TotalRegistros() == 0; ++i) usleep(10000);
  std::vector<std::thread> clientes;
  std::atomic<int> respostas{0};
  for (int i = 0; i < 8; ++i) {
    clientes.emplace_back([&] {
      // Each of the eight cadastre queries must get its 111 reply while the slow one is still
      // held.
      if (Tag(Postar(TServico::ConsultaCadastro, ConsCad()).corpo, "cStat") == "111") ++respostas;
    });
  }
  for (auto& c : clientes) c.join();
  EXPECT_EQ(respostas.load(), 8);
  autoridade->Parar();  // which ends the held reply
  lento.join();
  std::set<int> numeros;
  for (const auto& r : autoridade->Registros()) numeros.insert(r.Numero);
  // Nine distinct record numbers: the eight queries plus the held request, so concurrent requests
  // never share a number.
  EXPECT_EQ(numeros.size(), 9u);
}

TEST_F(AutoridadeLocal, RegistrosEmArquivo) {
  Postar(TServico::StatusServico, ConsStatServ());
  // Each record's files are named after its six-digit number and service: .json for the metadata,
  // -pedido.xml for the request body and -resposta.xml for the reply.
  const std::string base = pasta + "/registros/000001-NfeStatusServico";
  ASSERT_TRUE(fs::exists(base + ".json"));
  EXPECT_EQ(LerArquivo(base + "-pedido.xml"), Envelope(ConsStatServ(), "NFeStatusServico4"));
  EXPECT_EQ(LerArquivo(base + "-resposta.xml"), autoridade->Registros().front().Resposta);
  const std::string json = LerArquivo(base + ".json");
  EXPECT_NE(json.find("\"schema\": \"consStatServ_v4.00.xsd\""), std::string::npos);
  EXPECT_NE(json.find("\"schemaValido\": true"), std::string::npos);
  EXPECT_NE(json.find("\"statusHttp\": 200"), std::string::npos);
}

// ---- What the authority keeps across a restart -----------------------------------------------------

// The numbers of the records in the folder ("000123-..." files).
std::set<int> NumerosDosRegistros(const std::string& pasta) {
  std::set<int> r;
  for (const auto& e : fs::directory_iterator(pasta)) {
    const std::string nome = e.path().filename().string();
    // Keeps names whose first six characters are digits followed by '-', so
    // "000123-NfeAutorizacao.json" gives 123. The three files of one record count once in the set,
    // and names like "estado-autoridade.jsonl" are skipped.
    if (nome.size() > 7 && nome[6] == '-' && nome.find_first_not_of("0123456789") == 6) r.insert(std::stoi(nome.substr(0, 6)));
  }
  return r;
}

TEST_F(AutoridadeLocal, ReiniciadaNaMesmaPastaContinuaDeOndeParou) {
  // Before: a batch still in processing for two queries, asked once; note 1
  // authorised in it; note 2 authorised synchronously, then cancelled.
  TRoteiro emProcessamento;
  // The batch answers "in processing" (105) to two receipt queries. One is spent before the
  // restart, so the remaining count must survive it.
  emProcessamento.EmProcessamento = 2;
  autoridade->Roteirizar(TServico::Autorizacao, emProcessamento);
  const std::string nRec = Tag(Postar(TServico::Autorizacao, EnviNFe({NotaAssinada(1)})).corpo, "nRec");
  ASSERT_FALSE(nRec.empty());
  ASSERT_EQ(Tag(Postar(TServico::RetAutorizacao, ConsReciNFe(nRec)).corpo, "cStat"), "105");
  const std::string sincrona = Tag(Postar(TServico::Autorizacao, EnviNFe({NotaAssinada(2)}, true)).corpo, "infProt");
  ASSERT_EQ(Tag(sincrona, "cStat"), "100");
  ASSERT_EQ(Tag(Postar(TServico::RecepcaoEvento, EnvEvento({EventoAssinado(ChaveNota(2))})).corpo, "cStat"), "128");
  // Number of the last record before the restart; the next run's records must continue from it.
  const int ultimo = autoridade->Registros().back().Numero;
  const std::string registros = pasta + "/registros";
  // Kept to prove that the restarted authority does not overwrite the earlier run's files.
  const std::string primeiro = LerArquivo(registros + "/000001-NfeAutorizacao-resposta.xml");

  // Destroying the first authority stops it. The new one uses the same configuration and therefore
  // the same folder, and it must reload the state left there.
  autoridade.reset();
  autoridade = std::make_unique<autoridade::TAutoridadeLocal>(Configuracao());
  autoridade->Iniciar();
  autoridade->CarregarTabela(TabelaTeste());

  // The receipt from before: one more 105, then its protocol.
  EXPECT_EQ(Tag(Postar(TServico::RetAutorizacao, ConsReciNFe(nRec)).corpo, "cStat"), "105");
  const RespostaEnvio recibo = Postar(TServico::RetAutorizacao, ConsReciNFe(nRec));
  EXPECT_EQ(Tag(recibo.corpo, "cStat"), "104");
  const std::string prot1 = Tag(recibo.corpo, "infProt");
  EXPECT_EQ(Tag(prot1, "cStat"), "100");
  EXPECT_EQ(Tag(prot1, "chNFe"), ChaveNota(1));
  // The protocol query: the same protocols; the cancellation with its event.
  const RespostaEnvio consulta1 = Postar(TServico::ConsultaProtocolo, ConsSitNFe(ChaveNota(1)));
  EXPECT_EQ(Tag(consulta1.corpo, "cStat"), "100");
  EXPECT_EQ(Tag(Tag(consulta1.corpo, "infProt"), "nProt"), Tag(prot1, "nProt"));
  const RespostaEnvio consulta2 = Postar(TServico::ConsultaProtocolo, ConsSitNFe(ChaveNota(2)));
  EXPECT_EQ(Tag(consulta2.corpo, "cStat"), "101");
  EXPECT_EQ(Tag(Tag(consulta2.corpo, "infProt"), "nProt"), Tag(sincrona, "nProt"));
  EXPECT_EQ(Tags(consulta2.corpo, "procEventoNFe").size(), 1u);
  // The numbers and keys used before.
  NotaTeste outraChave;
  outraChave.numero = 1;
  outraChave.codigo = 20000002;
  // Same number and series as note 1 but another numeric code, so a different key. The reply must
  // be 539, quoting the original key and its receipt.
  const std::string dup = Tag(Postar(TServico::Autorizacao, EnviNFe({NotaAssinada(outraChave)}, true)).corpo, "infProt");
  EXPECT_EQ(Tag(dup, "cStat"), "539");
  EXPECT_EQ(Tag(dup, "xMotivo"), "Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso [chNFe:" +
                                      ChaveNota(1) + "][nRec:" + nRec + "]");
  // The very same note sent again is a plain duplicate (204).
  EXPECT_EQ(Tag(Tag(Postar(TServico::Autorizacao, EnviNFe({NotaAssinada(1)}, true)).corpo, "infProt"), "cStat"), "204");
  // A new note: a protocol never issued before.
  const std::string prot3 = Tag(Postar(TServico::Autorizacao, EnviNFe({NotaAssinada(3)}, true)).corpo, "infProt");
  EXPECT_EQ(Tag(prot3, "cStat"), "100");
  const std::set<std::string> protocolos = {Tag(prot1, "nProt"), Tag(sincrona, "nProt"), Tag(prot3, "nProt"),
                                            Tag(Tag(consulta2.corpo, "retEvento"), "nProt")};
  EXPECT_EQ(protocolos.size(), 4u);
  // The new protocol compares greater, as text, than the last one issued before the restart.
  EXPECT_GT(Tag(prot3, "nProt"), Tag(sincrona, "nProt"));

  // The records go on from the last number; those of before stay.
  EXPECT_EQ(autoridade->Registros().front().Numero, ultimo + 1);
  // The highest number on disk equals the old last number plus this run's record count, so
  // numbering has no gap and no reuse.
  EXPECT_EQ(*NumerosDosRegistros(registros).rbegin(), ultimo + static_cast<int>(autoridade->TotalRegistros()));
  EXPECT_EQ(LerArquivo(registros + "/000001-NfeAutorizacao-resposta.xml"), primeiro);

  // One authority per folder.
  autoridade::TAutoridadeLocal outra(Configuracao());
  // A second authority on a folder already in use must throw from Iniciar with that message.
  // Reaching the next line is itself the failure.
  try {
    outra.Iniciar();
    ADD_FAILURE() << "duas autoridades na mesma pasta";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("em uso por outra autoridade"), std::string::npos) << e.what();
  }
}

TEST_F(AutoridadeLocal, EstadoMeioGravadoNaoPerdeOQueJaEstava) {
  const std::string nota1 = Tag(Postar(TServico::Autorizacao, EnviNFe({NotaAssinada(1)}, true)).corpo, "infProt");
  ASSERT_EQ(Tag(nota1, "cStat"), "100");
  autoridade.reset();
  // A line cut short by a kill, and a compaction that never got renamed.
  const std::string estado = pasta + "/registros/estado-autoridade.jsonl";
  ASSERT_TRUE(fs::exists(estado));
  {
    // Appends half a JSON line with no newline, as a kill in the middle of a write would leave it.
    std::ofstream f(estado, std::ios::binary | std::ios::app);
    f << "{\"notas\":[{\"chave\":\"3524";
  }
  // A leftover compaction file holding truncated JSON.
  GravarArquivo(estado + ".tmp", "{\"contadores\":[1,");

  // Two restarts. The first reads the damaged files, and the second reads whatever the first left.
  // Each must still know note 1's protocol and must issue a new, different one.
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    autoridade = std::make_unique<autoridade::TAutoridadeLocal>(Configuracao());
    ASSERT_NO_THROW(autoridade->Iniciar());
    autoridade->CarregarTabela(TabelaTeste());
    const RespostaEnvio r = Postar(TServico::ConsultaProtocolo, ConsSitNFe(ChaveNota(1)));
    EXPECT_EQ(Tag(r.corpo, "cStat"), "100");
    EXPECT_EQ(Tag(Tag(r.corpo, "infProt"), "nProt"), Tag(nota1, "nProt"));
    const std::string nova = Tag(Postar(TServico::Autorizacao, EnviNFe({NotaAssinada(10 + vez)}, true)).corpo, "infProt");
    EXPECT_EQ(Tag(nova, "cStat"), "100");
    EXPECT_NE(Tag(nova, "nProt"), Tag(nota1, "nProt"));
    autoridade.reset();
  }
  // Each line of the journal reads whole.
  std::istringstream linhas(LerArquivo(estado));
  std::string linha;
  int quantas = 0;
  // Every line must begin with '{' and end with '}', so the torn line does not remain in the
  // journal after the restarts.
  while (std::getline(linhas, linha)) {
    ++quantas;
    EXPECT_EQ(linha.front(), '{');
    EXPECT_EQ(linha.back(), '}');
  }
  EXPECT_GT(quantas, 0);
  autoridade = std::make_unique<autoridade::TAutoridadeLocal>(Configuracao());
  autoridade->Iniciar();
  autoridade->CarregarTabela(TabelaTeste());
  // Notes 1, 10 and 11, authorised across three runs, are all still known.
  for (int n : {1, 10, 11})
    EXPECT_EQ(Tag(Postar(TServico::ConsultaProtocolo, ConsSitNFe(ChaveNota(n))).corpo, "cStat"), "100") << n;
}

// With PastaRegistros empty, every run starts from nothing. Note 1 is unknown (217) both times and
// is authorised anew (100) both times, numbering restarts at 1, and nothing is written under the
// fixture's folder.
TEST_F(AutoridadeLocal, SemPastaDeRegistrosNadaFicaDeUmaParaOutra) {
  autoridade.reset();
  autoridade::TConfiguracao c = Configuracao();
  c.PastaRegistros.clear();
  for (const char* esperado : {"217", "217"}) {
    autoridade = std::make_unique<autoridade::TAutoridadeLocal>(c);
    autoridade->Iniciar();
    autoridade->CarregarTabela(TabelaTeste());
    EXPECT_EQ(Tag(Postar(TServico::ConsultaProtocolo, ConsSitNFe(ChaveNota(1))).corpo, "cStat"), esperado);
    EXPECT_EQ(Tag(Tag(Postar(TServico::Autorizacao, EnviNFe({NotaAssinada(1)}, true)).corpo, "infProt"), "cStat"),
              "100");
    EXPECT_EQ(autoridade->Registros().front().Numero, 1);
    autoridade.reset();
  }
  EXPECT_TRUE(NumerosDosRegistros(pasta + "/registros").empty());  // the fixture's folder, left alone
}

// ---- The program ----------------------------------------------------------------------------------

class Programa {
 public:
  // Starts the program with its standard output on a pipe. If the pipe cannot be made, nothing
  // starts: pid_ stays -1 and saida_ null, so PrimeiraLinha returns "".
  explicit Programa(const std::vector<std::string>& args) {
    int saida[2];
    if (::pipe(saida) != 0) return;
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    // In the child, the pipe's write end becomes stdout, and its copy of the read end is closed.
    posix_spawn_file_actions_adddup2(&acoes, saida[1], 1);
    posix_spawn_file_actions_addclose(&acoes, saida[0]);
    std::vector<char*> argv;
    std::vector<std::string> todos = {VIZU_AUTORIDADE_PROGRAMA};
    todos.insert(todos.end(), args.begin(), args.end());
    for (auto& a : todos) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn(&pid_, argv[0], &acoes, nullptr, argv.data(), environ);
    // The parent then closes its write end, so fgets sees end of file once the child exits instead
    // of blocking.
    posix_spawn_file_actions_destroy(&acoes);
    ::close(saida[1]);
    saida_ = ::fdopen(saida[0], "r");
  }
  // A program still running when the object goes away gets SIGTERM and is waited for.
  ~Programa() {
    if (pid_ > 0) Parar();
    if (saida_) std::fclose(saida_);
  }
  // Blocks until the program writes its first line, which holds its port, and reads at most 63
  // characters of it.
  std::string PrimeiraLinha() {
    char linha[64] = {};
    if (saida_ == nullptr || std::fgets(linha, sizeof linha, saida_) == nullptr) return "";
    return linha;
  }
  // SIGKILL: the process ends wherever it is, nothing flushed or closed.
  void Matar() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Setting pid_ to -1 keeps the destructor from signalling the process a second time.
    pid_ = -1;
  }
  int Parar() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // Returns the exit code after a normal exit, or -1 when a signal ended the process.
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
  // No port is given, so the program reports the port it chose on its first line of output.
  Programa p({"--certificado", Pki().servidor.pem, "--chave", Pki().servidor.chave, "--ca-clientes", Pki().caPem,
              "--assinatura", Pki().autoridade.pfx, "--senha-arquivo", pasta + "/senha", "--tabela",
              pasta + "/tabela.ini", "--roteiros", pasta + "/roteiros", "--registros", pasta + "/registros",
              "--schemas", PastaSchemas()});
  const std::string linha = p.PrimeiraLinha();
  // atoi stops at the newline. A line without leading digits gives 0, which fails the assertion.
  const int porta = std::atoi(linha.c_str());
  ASSERT_GT(porta, 0) << linha;
  const std::string base = "https://127.0.0.1:" + std::to_string(porta);

  // The table is written once the port is known, the script as a file.
  GravarArquivo(pasta + "/tabela.ini", TabelaTeste(base));
  // The body file named by "corpo=@resposta.txt" in the script below.
  GravarArquivo(pasta + "/roteiros/resposta.txt", "mensagem literal do roteiro");
  // Two sections, in that order, queue two scripts for the status service: a 108 reply, then the
  // literal body from resposta.txt. The section names differ in letter case. The script is written
  // as .tmp and renamed, so the .roteiro name appears only once the file is complete.
  GravarArquivo(pasta + "/roteiros/01.tmp",
                "; scripted by file\n[nfestatusservico]\ncStat=108\n\n[NfeStatusServico]\ncorpo=@resposta.txt\n"
                "statusHttp=200\ncontentType=text/plain\n");
  fs::rename(pasta + "/roteiros/01.tmp", pasta + "/roteiros/01.roteiro");
  // An unknown falha value: this file must be set aside with an error note, not loaded.
  GravarArquivo(pasta + "/roteiros/02.roteiro", "[NfeStatusServico]\nfalha=explodir\n");

  const std::string env = Envelope(ConsStatServ(), "NFeStatusServico4");
  // Three identical requests get 108, then the literal body, then the ordinary 107 once the queue
  // is empty.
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
  // The third status request is the third record.
  EXPECT_TRUE(fs::exists(pasta + "/registros/000003-NfeStatusServico.json"));
  // SIGTERM ends the program with exit status 0.
  EXPECT_EQ(p.Parar(), 0);
  fs::remove_all(pasta);
}

// The receipt's tMed from the command line, enforced: with the clock
// stopped, every query of the receipt comes too early (656).
TEST(AutoridadeLocalPrograma, TempoMedioExigidoPelaLinhaDeComando) {
  const std::string pasta = PastaTemporaria();
  GravarArquivo(pasta + "/senha", std::string(PKITeste::kSenha) + "\n");
  // --relogio stops the clock at kAgoraTeste, and --tmed 3 --exigir-tmed makes the receipt demand
  // 3 s before the first query. No records folder is given.
  Programa p({"--certificado", Pki().servidor.pem, "--chave", Pki().servidor.chave, "--ca-clientes", Pki().caPem,
              "--assinatura", Pki().autoridade.pfx, "--senha-arquivo", pasta + "/senha", "--tabela",
              pasta + "/tabela.ini", "--schemas", PastaSchemas(), "--relogio", std::to_string(kAgoraTeste),
              "--tmed", "3", "--exigir-tmed"});
  const int porta = std::atoi(p.PrimeiraLinha().c_str());
  ASSERT_GT(porta, 0);
  const std::string base = "https://127.0.0.1:" + std::to_string(porta);
  GravarArquivo(pasta + "/tabela.ini", TabelaTeste(base));
  RespostaEnvio r = Enviar(base + "/ws/NfeAutorizacao", Envelope(EnviNFe({NotaAssinada(1)}), "NFeAutorizacao4"));
  ASSERT_EQ(Tag(r.corpo, "cStat"), "103") << r.corpo;
  EXPECT_EQ(Tag(r.corpo, "tMed"), "3");
  // Queried at once under the stopped clock, the 3 s never pass, so the reply is 656.
  r = Enviar(base + "/ws/NfeRetAutorizacao", Envelope(ConsReciNFe(Tag(r.corpo, "nRec")), "NFeRetAutorizacao4"));
  EXPECT_EQ(Tag(r.corpo, "cStat"), "656");
  EXPECT_EQ(p.Parar(), 0);
  fs::remove_all(pasta);
}

// The program killed (SIGKILL) while a client sends notes, then started
// again on the same folder: every protocol the client received is still
// the note's, a note whose reply was lost is either known (204 when sent
// again) or not at all (100), numbers used before are refused with 539,
// no protocol is issued twice, and the records go on after the last one.
TEST(AutoridadeLocalPrograma, MortaEReiniciadaNaMesmaPastaContinuaDeOndeParou) {
  const std::string pasta = PastaTemporaria();
  GravarArquivo(pasta + "/senha", std::string(PKITeste::kSenha) + "\n");
  const std::vector<std::string> args = {"--certificado", Pki().servidor.pem, "--chave", Pki().servidor.chave,
                                         "--ca-clientes", Pki().caPem, "--assinatura", Pki().autoridade.pfx,
                                         "--senha-arquivo", pasta + "/senha", "--tabela", pasta + "/tabela.ini",
                                         "--registros", pasta + "/registros", "--schemas", PastaSchemas(),
                                         "--relogio", std::to_string(kAgoraTeste)};
  // Each start gets a new port, so the table is rewritten with the new base after the first line
  // arrives.
  auto iniciar = [&](std::unique_ptr<Programa>& p) {
    p = std::make_unique<Programa>(args);
    const int porta = std::atoi(p->PrimeiraLinha().c_str());
    EXPECT_GT(porta, 0);
    const std::string base = "https://127.0.0.1:" + std::to_string(porta);
    GravarArquivo(pasta + "/tabela.ini", TabelaTeste(base));
    return base;
  };
  // A 10 s time-out keeps a request to the killed program from stalling the client thread.
  auto postar = [](const std::string& base, TServico s, const std::string& operacao, const std::string& msg) {
    OpcoesEnvio o;
    o.tempoLimiteMs = 10000;
    return Enviar(base + "/ws/" + autoridade::ServicoParaTexto(s), Envelope(msg, operacao), o);
  };

  // The notes are signed beforehand, so the client sends at full speed.
  constexpr int kNotas = 120;
  std::vector<std::string> notas;
  // All 120 notes are signed before the program runs, so the client sends at full speed and the
  // kill lands among fast requests.
  for (int n = 1; n <= kNotas; ++n) notas.push_back(NotaAssinada(n));

  std::unique_ptr<Programa> programa;
  std::string base = iniciar(programa);
  std::map<int, std::string> recebidos;  // number -> nProt the client got
  int enviadas = 0;
  std::atomic<int> autorizadas{0};
  std::thread cliente([&] {
    for (int n = 1; n <= kNotas; ++n) {
      // Set before sending, so after the kill it names the note that was in flight.
      enviadas = n;
      const RespostaEnvio r =
          postar(base, TServico::Autorizacao, "NFeAutorizacao4", EnviNFe({notas[static_cast<std::size_t>(n - 1)]}, true));
      // A curl error or a status other than 200 means the program is gone, and the client stops.
      if (r.erroCurl != 0 || r.status != 200) return;  // killed
      const std::string prot = Tag(r.corpo, "infProt");
      if (Tag(prot, "cStat") != "100") {
        ADD_FAILURE() << n << ": " << prot;
        return;
      }
      recebidos[n] = Tag(prot, "nProt");
      ++autorizadas;
    }
  });
  // Waits up to 20000 × 1 ms for at least ten authorisations, then kills the program.
  for (int i = 0; i < 20000 && autorizadas.load() < 10; ++i) usleep(1000);
  programa->Matar();
  cliente.join();
  ASSERT_GE(recebidos.size(), 10u);
  // The kill must land before the client has sent all notes; otherwise there was no in-flight note
  // to test.
  ASSERT_LT(recebidos.size(), static_cast<std::size_t>(kNotas)) << "o cliente terminou antes da morte";
  const std::set<int> antes = NumerosDosRegistros(pasta + "/registros");
  ASSERT_FALSE(antes.empty());
  const std::string primeiro = LerArquivo(pasta + "/registros/000001-NfeAutorizacao-pedido.xml");

  base = iniciar(programa);
  // Every protocol received is the note's.
  std::set<std::string> protocolos;
  for (const auto& [n, nProt] : recebidos) {
    const RespostaEnvio r = postar(base, TServico::ConsultaProtocolo, "NFeConsultaProtocolo4", ConsSitNFe(ChaveNota(n)));
    EXPECT_EQ(Tag(r.corpo, "cStat"), "100") << n;
    EXPECT_EQ(Tag(Tag(r.corpo, "infProt"), "nProt"), nProt) << n;
    protocolos.insert(nProt);
  }
  // The note in flight at the kill: sent again, it is known or new.
  const int emVoo = enviadas;
  const std::string reenvio =
      Tag(postar(base, TServico::Autorizacao, "NFeAutorizacao4", EnviNFe({notas[static_cast<std::size_t>(emVoo - 1)]}, true))
              .corpo,
          "infProt");
  EXPECT_TRUE(Tag(reenvio, "cStat") == "204" || Tag(reenvio, "cStat") == "100") << reenvio;
  if (Tag(reenvio, "cStat") == "100") protocolos.insert(Tag(reenvio, "nProt"));
  // A number used before, under another key.
  NotaTeste outra;
  // The lowest number the client received, under another numeric code: a different key for a used
  // number, which must give 539.
  outra.numero = recebidos.begin()->first;
  outra.codigo = 20000002;
  const std::string dup =
      Tag(postar(base, TServico::Autorizacao, "NFeAutorizacao4", EnviNFe({NotaAssinada(outra)}, true)).corpo, "infProt");
  EXPECT_EQ(Tag(dup, "cStat"), "539");
  EXPECT_NE(Tag(dup, "xMotivo").find("[chNFe:" + ChaveNota(outra.numero) + "]"), std::string::npos) << dup;
  // New notes: protocols never issued before.
  for (int n = kNotas + 1; n <= kNotas + 3; ++n) {
    const std::string prot =
        Tag(postar(base, TServico::Autorizacao, "NFeAutorizacao4", EnviNFe({NotaAssinada(n)}, true)).corpo, "infProt");
    EXPECT_EQ(Tag(prot, "cStat"), "100");
    EXPECT_TRUE(protocolos.insert(Tag(prot, "nProt")).second) << "protocolo repetido " << Tag(prot, "nProt");
  }
  // The records of this run come after those of the killed one, which stay.
  const std::set<int> depois = NumerosDosRegistros(pasta + "/registros");
  // One record per request of the new run: a query for each received protocol, the resend, the
  // duplicate and the three new notes.
  EXPECT_EQ(depois.size(), antes.size() + recebidos.size() + 2 + 3);
  EXPECT_EQ(*depois.begin(), *antes.begin());
  // The highest number grows by the same count, so the new run numbers on from the killed one with
  // no gap.
  EXPECT_EQ(*depois.rbegin(), *antes.rbegin() + static_cast<int>(recebidos.size()) + 2 + 3);
  EXPECT_EQ(LerArquivo(pasta + "/registros/000001-NfeAutorizacao-pedido.xml"), primeiro);
  EXPECT_EQ(programa->Parar(), 0);
  fs::remove_all(pasta);
}

// The program starts the foundation: the regional format is the one of its
// environment (the C locale here, not the Brazilian defaults) and the codes
// of the NF-e events in real replies are recognised.
TEST(AutoridadeLocalPrograma, DiagnosticoMostraAFundacaoIniciada) {
  std::string saida;
  // LC_ALL=C checks that the regional format comes from the environment, giving "." for decimals
  // and "," for thousands.
  ASSERT_EQ(Executar("LC_ALL=C " + std::string(VIZU_AUTORIDADE_PROGRAMA) + " --diagnostico", &saida), 0) << saida;
  EXPECT_NE(saida.find("Formato regional: decimal \".\", milhares \",\""), std::string::npos) << saida;
  for (const char* evento : {" 110110 (CCe),", " 110111 (Cancelamento),", " 210200 (ManifDestConfirmacao),",
                             " 110140 (EPECNFe),"})
    EXPECT_NE(saida.find(evento), std::string::npos) << evento << "\n" << saida;
  // "nenhum" must not appear anywhere in the output.
  EXPECT_EQ(saida.find("nenhum"), std::string::npos) << saida;
}

TEST(AutoridadeLocalPrograma, OpcoesInvalidasTerminamComUso) {
  std::string saida;
  // Exit status 2 with a specific message for an out-of-range port, a clock that is not a number
  // and a negative tmed.
  EXPECT_EQ(Executar(std::string(VIZU_AUTORIDADE_PROGRAMA) + " --porta 70000", &saida), 2);
  EXPECT_NE(saida.find("porta inválida"), std::string::npos);
  EXPECT_EQ(Executar(std::string(VIZU_AUTORIDADE_PROGRAMA) + " --relogio ontem", &saida), 2);
  EXPECT_NE(saida.find("relógio inválido: ontem"), std::string::npos);
  EXPECT_EQ(Executar(std::string(VIZU_AUTORIDADE_PROGRAMA) + " --tmed -1", &saida), 2);
  EXPECT_NE(saida.find("tmed inválido: -1"), std::string::npos);
  EXPECT_EQ(Executar(std::string(VIZU_AUTORIDADE_PROGRAMA) + " --porta 0", &saida), 2);
  EXPECT_NE(saida.find("uso: vizu-autoridade-local"), std::string::npos);
  // A certificate file that cannot be read ends with exit status 1, and the message names the
  // path.
  EXPECT_EQ(Executar(std::string(VIZU_AUTORIDADE_PROGRAMA) + " --certificado /nao/existe --chave x --ca-clientes " +
                         Pki().caPem + " --assinatura " + Pki().autoridade.pfx,
                     &saida),
            1);
  EXPECT_NE(saida.find("certificado do servidor \"/nao/existe\""), std::string::npos);
}

}  // namespace
}  // namespace vizu::teste
