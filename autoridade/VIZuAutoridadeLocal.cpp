// The local authority's server: TLS with a required client certificate
// (and, for the demonstration's CNPJ registry, a port without one),
// HTTP/1.1 request reading (Content-Length and chunked bodies), routing by the
// service-address table, the faults that act on the connection, and the
// records of every request. What each service answers is in
// VIZuAutoridadeServicos.
#include "autoridade/VIZuAutoridadeLocal.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <thread>

#include "autoridade/VIZuAutoridadeCadastroCNPJ.h"
#include "autoridade/VIZuAutoridadeServicos.h"
#include "foundation/util/VIZuUtilStrings.h"

namespace vizu::autoridade {

namespace {

namespace fs = std::filesystem;

// Limits: a header block of about 64 KiB (65536 bytes) before its blank line, and a body of 32 MiB
// (33554432 bytes), whether Content-Length announces it or the chunks add up to it. The 15 seconds
// go to SO_RCVTIMEO in Atender, so a client that sends nothing for that long makes the next read
// fail.
constexpr std::size_t kMaxCabecalhos = 64 * 1024;
constexpr std::size_t kMaxCorpo = 32 * 1024 * 1024;
constexpr int kEsperaLeituraSeg = 15;


// Empties this thread's OpenSSL error queue into one text with entries joined by "; ". The
// exception then carries every queued reason, and the queue is left empty. Returns "" when nothing
// was queued.
std::string ErroOpenSSL() {
  std::string r;
  while (unsigned long e = ERR_get_error()) {
    char b[256];
    ERR_error_string_n(e, b, sizeof b);
    if (!r.empty()) r += "; ";
    r += b;
  }
  return r;
}

// Reason phrase for the status line. Only the codes this server builds itself are named; any other
// code a service answers with is sent with the word "Status".
std::string Motivo(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    default: return "Status";
  }
}

}  // namespace

// Named (not file-local) types: TAutoridadeLocal::Impl holds pointers that
// free through them.
namespace tls {
struct LiberarSSL {
  void operator()(SSL* s) const { SSL_free(s); }
};
struct LiberarCtx {
  void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
}  // namespace tls

using tls::LiberarCtx;
using tls::LiberarSSL;

namespace {

// One TLS connection and what has been read from it but not used yet.
class Conexao {
 public:
  // Borrows the SSL object. Atender's unique_ptr owns it, so a Conexao must not outlive that
  // scope.
  Conexao(SSL* ssl) : ssl_(ssl) {}

  // Reads more bytes into the buffer; false at the end of the stream or on
  // an error (the client left, the read timed out).
  bool Ler() {
    // One SSL_read per call, at most 16 KiB. A result of 0 or less covers the peer's close and
    // errors, including the receive timeout set in Atender.
    char bloco[16384];
    const int n = SSL_read(ssl_, bloco, sizeof bloco);
    if (n <= 0) return false;
    buffer.append(bloco, static_cast<std::size_t>(n));
    return true;
  }

  // Bytes up to and including the delimiter, or false.
  bool LerAte(std::string_view delimitador, std::size_t limite, std::string& saida) {
    for (;;) {
      // The limit is checked only while the delimiter is still missing, so it bounds how far the
      // buffer grows for a peer that never sends it. For example, chunk-size lines are cut off
      // past 1024 bytes.
      const auto p = buffer.find(delimitador);
      if (p != std::string::npos) {
        saida = buffer.substr(0, p + delimitador.size());
        buffer.erase(0, p + delimitador.size());
        return true;
      }
      if (buffer.size() > limite || !Ler()) return false;
    }
  }

  // Appends to saida instead of replacing it; this is what lets the chunked reader gather every
  // chunk into r.Corpo. An n of 0 returns true at once.
  bool LerBytes(std::size_t n, std::string& saida) {
    while (buffer.size() < n)
      if (!Ler()) return false;
    saida.append(buffer, 0, n);
    buffer.erase(0, n);
    return true;
  }

  bool Escrever(std::string_view dados) {
    std::size_t enviado = 0;
    while (enviado < dados.size()) {
      // Pieces of at most 1 MiB (1 << 20 = 1048576 bytes) keep the length within SSL_write's int.
      // A failed write, such as the peer having left, returns false.
      const int n = SSL_write(ssl_, dados.data() + enviado, static_cast<int>(std::min<std::size_t>(dados.size() - enviado, 1 << 20)));
      if (n <= 0) return false;
      enviado += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Public because LerRequisicao checks it to tell a client that sent nothing from one that sent a
  // partial request.
  std::string buffer;

 private:
  SSL* ssl_;
};

// The outcome of reading one HTTP request.
enum class TLeitura { Ok, Fechada, Invalida, SemTamanho, Grande };

// Fills r from the request line, headers and body, in that order, answering 100-continue between
// headers and body. Fechada means nothing usable arrived. SemTamanho is a POST with neither chunks
// nor length, and Grande is a body over kMaxCorpo.
TLeitura LerRequisicao(Conexao& c, TRegistro& r) {
  std::string cabecalho;
  if (!c.LerAte("\r\n\r\n", kMaxCabecalhos, cabecalho))
    return c.buffer.empty() ? TLeitura::Fechada : TLeitura::Invalida;
  std::size_t fimLinha = cabecalho.find("\r\n");
  const std::string linha = cabecalho.substr(0, fimLinha);
  const auto e1 = linha.find(' ');
  const auto e2 = linha.rfind(' ');
  if (e1 == std::string::npos || e2 == e1 || linha.compare(e2 + 1, 5, "HTTP/") != 0) return TLeitura::Invalida;
  r.Metodo = linha.substr(0, e1);
  const std::string alvo = linha.substr(e1 + 1, e2 - e1 - 1);
  r.Caminho = alvo.substr(0, alvo.find_first_of("?#"));
  std::size_t pos = fimLinha + 2;
  // The block always ends in "\r\n\r\n", so size()-2 is where the final empty line starts. For
  // "GET / HTTP/1.1\r\nA: b\r\n\r\n" (24 bytes), pos goes 16 → 22 and the loop stops at 22 after
  // one header.
  while (pos < cabecalho.size() - 2) {
    const auto fim = cabecalho.find("\r\n", pos);
    const std::string h = cabecalho.substr(pos, fim - pos);
    pos = fim + 2;
    const auto dp = h.find(':');
    // A line without a colon, or with an empty name, spoils the whole request. Names and values
    // are trimmed with Aparar, and order and duplicates are kept.
    if (dp == std::string::npos || dp == 0) return TLeitura::Invalida;
    r.Cabecalhos.emplace_back(Aparar(h.substr(0, dp)), Aparar(h.substr(dp + 1)));
  }

  // The interim reply goes only after every header is in and before any body byte is read, since
  // such a client holds its body until it arrives.
  if (MinusculasASCII(r.Cabecalho("Expect")) == "100-continue") {
    if (!c.Escrever("HTTP/1.1 100 Continue\r\n\r\n")) return TLeitura::Fechada;
  }
  // Only the exact value "chunked" is accepted; for example, "gzip, chunked" is refused. Once
  // chunked is chosen, Content-Length is never looked at.
  const std::string te = MinusculasASCII(r.Cabecalho("Transfer-Encoding"));
  if (!te.empty()) {
    if (te != "chunked") return TLeitura::Invalida;
    r.Fragmentado = true;
    for (;;) {
      std::string linhaTamanho;
      if (!c.LerAte("\r\n", 1024, linhaTamanho)) return TLeitura::Invalida;
      std::string hex = Aparar(linhaTamanho.substr(0, linhaTamanho.find(';')));
      // The size is the hex before any ";" extension, at most 8 digits, so stoul stays within
      // 0xFFFFFFFF. "1a;x=y" gives 26 bytes.
      if (hex.empty() || hex.size() > 8 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return TLeitura::Invalida;
      const std::size_t tamanho = std::stoul(hex, nullptr, 16);
      // Checked against the running total before the chunk is read, so many small chunks cannot
      // pass 32 MiB either.
      if (r.Corpo.size() + tamanho > kMaxCorpo) return TLeitura::Grande;
      // The zero-size chunk ends the body; trailer fields are read and thrown away up to the empty
      // line.
      if (tamanho == 0) {
        // Trailer lines up to the empty line.
        for (;;) {
          std::string trailer;
          if (!c.LerAte("\r\n", kMaxCabecalhos, trailer)) return TLeitura::Invalida;
          if (trailer == "\r\n") return TLeitura::Ok;
        }
      }
      std::string fimPedaco;
      // Each chunk's data is appended to r.Corpo and must be followed by exactly "\r\n".
      if (!c.LerBytes(tamanho, r.Corpo) || !c.LerBytes(2, fimPedaco) || fimPedaco != "\r\n") return TLeitura::Invalida;
    }
  }
  const std::string cl = r.Cabecalho("Content-Length");
  // With no length and no chunks, a request without a body is fine, except a POST, which gets 411.
  if (cl.empty()) return r.Metodo == "POST" ? TLeitura::SemTamanho : TLeitura::Ok;
  // Only digits and at most 12 of them, so stoull cannot overflow and "-1" or "+5" is refused. An
  // oversized length is refused before any body byte is read.
  if (cl.size() > 12 || cl.find_first_not_of("0123456789") != std::string::npos) return TLeitura::Invalida;
  const std::size_t tamanho = std::stoull(cl);
  if (tamanho > kMaxCorpo) return TLeitura::Grande;
  return c.LerBytes(tamanho, r.Corpo) ? TLeitura::Ok : TLeitura::Invalida;
}

// Pretty-printed with a 2-space indent; headers become [name, value] pairs in arrival order. The
// replace handler turns invalid UTF-8 into U+FFFD, so dump does not throw on odd header bytes.
std::string JsonRegistro(const TRegistro& r) {
  nlohmann::json j;
  j["numero"] = r.Numero;
  j["metodo"] = r.Metodo;
  j["caminho"] = r.Caminho;
  j["servico"] = ServicoParaTexto(r.Servico);
  j["cabecalhos"] = nlohmann::json::array();
  for (const auto& [n, v] : r.Cabecalhos) j["cabecalhos"].push_back({n, v});
  j["fragmentado"] = r.Fragmentado;
  j["certificadoCliente"] = r.CertificadoCliente;
  j["versaoSoap"] = r.VersaoSoap;
  j["soapAction"] = r.SoapAction;
  j["namespaceServico"] = r.NamespaceServico;
  j["zipado"] = r.Zipado;
  j["schema"] = r.Schema;
  j["schemaValido"] = r.SchemaValido;
  j["erroSchema"] = r.ErroSchema;
  j["assinaturas"] = nlohmann::json::array();
  for (const auto& a : r.Assinaturas) j["assinaturas"].push_back({{"id", a.Id}, {"valida", a.Valida}, {"mensagem", a.Mensagem}});
  j["falha"] = FalhaParaTexto(r.Falha);
  j["statusHttp"] = r.StatusHttp;
  j["mensagem"] = r.Mensagem;
  return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The highest number of the records in the folder ("000123-..." files),
// 0 when there is none.
int UltimoRegistro(const std::string& pasta) {
  int maior = 0;
  std::error_code ec;
  // A missing folder sets ec and yields no entries, so the result is 0.
  for (const auto& e : fs::directory_iterator(pasta, ec)) {
    const std::string nome = e.path().filename().string();
    const std::size_t traco = nome.find('-');
    // Takes names whose first dash comes after 6 to 9 leading characters, all digits, so stoi
    // stays within int. "000123-NfeAutorizacao.json" counts as 123.
    if (traco < 6 || traco == std::string::npos || traco > 9) continue;
    if (nome.find_first_not_of("0123456789") != traco) continue;
    maior = std::max(maior, std::stoi(nome.substr(0, traco)));
  }
  return maior;
}

// A listening socket on 127.0.0.1 and the port it took.
int Escutar(int portaPedida, int& porta) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  int sim = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
  sockaddr_in end{};
  end.sin_family = AF_INET;
  // Loopback only: no other host can connect.
  end.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A requested port of 0 lets the kernel choose; getsockname below reads the port actually taken,
  // which Porta() and URL() report.
  end.sin_port = htons(static_cast<std::uint16_t>(portaPedida));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&end), sizeof end) != 0 || ::listen(fd, 64) != 0) {
    // errno is saved before close can change it.
    const std::string erro = std::strerror(errno);
    ::close(fd);
    throw std::runtime_error("porta " + std::to_string(portaPedida) + ": " + erro);
  }
  socklen_t tam = sizeof end;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&end), &tam);
  porta = ntohs(end.sin_port);
  return fd;
}

void Gravar(const fs::path& caminho, const std::string& dados) {
  // Binary mode writes the bytes unchanged; trunc replaces any earlier content of the file.
  std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
  f << dados;
}

}  // namespace

std::string TRegistro::Cabecalho(std::string_view nome) const {
  // The comparison is ASCII case-insensitive, and the first match in arrival order wins. An absent
  // header gives "", which callers cannot tell from an empty one.
  const std::string procurado = MinusculasASCII(nome);
  for (const auto& [n, v] : Cabecalhos)
    if (MinusculasASCII(n) == procurado) return v;
  return "";
}

class TAutoridadeLocal::Impl {
 public:
  explicit Impl(TConfiguracao c)
      : config(std::move(c)),
        servicos(config.PastaSchemas, config.PFXAssinatura, config.SenhaAssinatura, config.Relogio) {
    servicos.DefinirTempoMedio(config.TMed, config.ExigirTMed);
  }

  ~Impl() { Parar(); }

  // The server context is completed before anything is loaded; then the table, scripts and journal
  // are loaded, the sockets and the stop pipe opened, and the acceptor started last. A second call
  // while active does nothing.
  void Iniciar() {
    if (ativo) return;
    std::unique_ptr<SSL_CTX, LiberarCtx> c(SSL_CTX_new(TLS_server_method()));
    if (!c) throw std::runtime_error("contexto TLS: " + ErroOpenSSL());
    SSL_CTX_set_min_proto_version(c.get(), TLS1_2_VERSION);
    if (SSL_CTX_use_certificate_chain_file(c.get(), config.CertificadoServidor.c_str()) != 1)
      throw std::runtime_error("certificado do servidor \"" + config.CertificadoServidor + "\": " + ErroOpenSSL());
    if (SSL_CTX_use_PrivateKey_file(c.get(), config.ChaveServidor.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(c.get()) != 1)
      throw std::runtime_error("chave do servidor \"" + config.ChaveServidor + "\": " + ErroOpenSSL());
    if (SSL_CTX_load_verify_locations(c.get(), config.CAClientes.c_str(), nullptr) != 1)
      throw std::runtime_error("AC dos clientes \"" + config.CAClientes + "\": " + ErroOpenSSL());
    // The list of accepted client authorities goes into the handshake's certificate request, so a
    // client can pick the matching certificate.
    SSL_CTX_set_client_CA_list(c.get(), SSL_load_client_CA_file(config.CAClientes.c_str()));
    // A client without a certificate, or with one the loaded authority does not verify, fails the
    // handshake, so Conversar never runs for it.
    SSL_CTX_set_verify(c.get(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    servicos.CarregarCertificado();
    RecarregarTabela();
    CarregarRoteirosDaPasta();
    if (!config.PastaRegistros.empty()) {
      fs::create_directories(config.PastaRegistros);
      // What an authority on this folder knew before, and the numbers its
      // records took: this one goes on from there.
      servicos.AbrirEstado(config.PastaRegistros);
      // max keeps numbers rising both across Parar/Iniciar in one process and past records already
      // in the folder, so no "000123-..." file is overwritten.
      ultimoNumero = std::max(ultimoNumero.load(), UltimoRegistro(config.PastaRegistros));
    }
    struct FecharSeFalhar {
      Impl* impl;
      ~FecharSeFalhar() {
        if (impl != nullptr) impl->servicos.FecharEstado();
      }
    } fecharSeFalhar{this};

    escuta = Escutar(config.Porta, porta);
    if (config.PortaConsultaCNPJ >= 0) {
      // The registry is public: the same server certificate, no client one.
      std::unique_ptr<SSL_CTX, LiberarCtx> cc(SSL_CTX_new(TLS_server_method()));
      // No verify settings on this context, so the registry port takes any client without a
      // certificate.
      if (!cc || SSL_CTX_use_certificate_chain_file(cc.get(), config.CertificadoServidor.c_str()) != 1 ||
          SSL_CTX_use_PrivateKey_file(cc.get(), config.ChaveServidor.c_str(), SSL_FILETYPE_PEM) != 1) {
        ::close(escuta);
        escuta = -1;
        throw std::runtime_error("contexto TLS da consulta de CNPJ: " + ErroOpenSSL());
      }
      SSL_CTX_set_min_proto_version(cc.get(), TLS1_2_VERSION);
      try {
        escutaCadastro = Escutar(config.PortaConsultaCNPJ, portaCadastro);
      } catch (...) {
        ::close(escuta);
        escuta = -1;
        throw;
      }
      // Moved in only after the registry socket is listening too; on failure the main socket is
      // closed and reset first.
      ctxCadastro = std::move(cc);
    }
    // Parar writes to this pipe to wake both the poll in Aceitar and any worker held in Esperar.
    if (::pipe2(paraParar, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    // ctx is in place before the acceptor starts, since every worker's Atender reads it.
    ctx = std::move(c);
    parando = false;
    ativo = true;
    aceitador = std::thread([this] { Aceitar(); });
    fecharSeFalhar.impl = nullptr;
  }

  void Parar() {
    if (!ativo) return;
    // Steps, in order: wake and join the acceptor so no worker starts; shut the open sockets so
    // blocked reads and writes return; join the workers; only then free the sockets, pipe and
    // contexts they used.
    parando = true;
    const char b = 1;
    // Nothing ever reads this byte, so the pipe stays readable and wakes every poll on it from
    // here on.
    [[maybe_unused]] auto n = ::write(paraParar[1], &b, 1);
    if (aceitador.joinable()) aceitador.join();
    {
      std::lock_guard<std::mutex> g(travaConexoes);
      for (int fd : conexoesAbertas) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : trabalhadores)
      if (t.thread.joinable()) t.thread.join();
    trabalhadores.clear();
    ::close(escuta);
    if (escutaCadastro >= 0) ::close(escutaCadastro);
    ::close(paraParar[0]);
    ::close(paraParar[1]);
    escuta = -1;
    escutaCadastro = -1;
    portaCadastro = 0;
    ctx.reset();
    ctxCadastro.reset();
    servicos.FecharEstado();
    ativo = false;
  }

  void RecarregarTabela() {
    // Re-reads only when the file's time or size changed, so a call per request costs two stat
    // calls. A stat error keeps the table already loaded.
    if (config.ArquivoTabela.empty()) return;
    std::error_code ec;
    const auto quando = fs::last_write_time(config.ArquivoTabela, ec);
    if (ec) return;
    const auto tamanho = fs::file_size(config.ArquivoTabela, ec);
    std::lock_guard<std::mutex> g(travaArquivos);
    if (quando == tabelaLida && tamanho == tamanhoTabela) return;
    std::ifstream f(config.ArquivoTabela, std::ios::binary);
    servicos.CarregarTabela(std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()));
    tabelaLida = quando;
    tamanhoTabela = tamanho;
  }

  // Script files are taken in name order and removed once loaded; a bad one
  // is renamed ".invalido" with the reason beside it, so a test sees it.
  void CarregarRoteirosDaPasta() {
    if (config.PastaRoteiros.empty()) return;
    // Held across reading and loading, so two workers never load the same script file twice.
    std::lock_guard<std::mutex> g(travaArquivos);
    std::error_code ec;
    std::vector<fs::path> arquivos;
    for (const auto& e : fs::directory_iterator(config.PastaRoteiros, ec))
      if (e.path().extension() == ".roteiro") arquivos.push_back(e.path());
    // Path order, so "01-a.roteiro" loads before "02-b.roteiro".
    std::sort(arquivos.begin(), arquivos.end());
    for (const auto& a : arquivos) {
      std::ifstream f(a, std::ios::binary);
      const std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      try {
        for (auto& [s, r] : LerRoteiro(texto, config.PastaRoteiros)) servicos.Roteirizar(s, std::move(r));
        fs::remove(a, ec);
      } catch (const std::exception& e) {
        // The reason goes to "<name>.erro" and the file becomes "<name>.invalido"; its extension
        // no longer matches, so it is not tried again.
        Gravar(fs::path(a).replace_extension(".erro"), e.what());
        fs::rename(a, fs::path(a).replace_extension(".invalido"), ec);
      }
    }
  }

  void Aceitar() {
    for (;;) {
      // A negative descriptor (no registry) is ignored by poll.
      pollfd pf[3] = {{escuta, POLLIN, 0}, {paraParar[0], POLLIN, 0}, {escutaCadastro, POLLIN, 0}};
      if (::poll(pf, 3, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (parando || (pf[1].revents & POLLIN)) return;
      // When both ports are ready, the main one is accepted first; the registry connection stays
      // pending and is taken on the next turn.
      const bool cadastro = !(pf[0].revents & POLLIN) && (pf[2].revents & POLLIN);
      if (!(pf[0].revents & POLLIN) && !cadastro) continue;
      const int fd = ::accept4(cadastro ? escutaCadastro : escuta, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // Threads already done are joined as new ones come.
      trabalhadores.remove_if([](Trabalhador& t) {
        if (!t.terminado->load()) return false;
        t.thread.join();
        return true;
      });
      {
        std::lock_guard<std::mutex> g(travaConexoes);
        conexoesAbertas.insert(fd);
      }
      // Shared because both the thread and its list entry read it.
      auto terminado = std::make_shared<std::atomic<bool>>(false);
      trabalhadores.push_back(Trabalhador{std::thread([this, fd, terminado, cadastro] {
                                            Atender(fd, cadastro);
                                            terminado->store(true);
                                          }),
                                          terminado});
    }
  }

  // Holds the reply for the scripted time; false when the client left or the
  // authority is stopping first.
  bool Esperar(int fd, int ms) {
    // Any event on the client socket, whether data or its closing, or a byte on the stop pipe ends
    // the wait early. It returns true only when the full time passes. A signal starts the full
    // wait over.
    pollfd pf[2] = {{fd, POLLIN | POLLRDHUP, 0}, {paraParar[0], POLLIN, 0}};
    for (;;) {
      const int r = ::poll(pf, 2, ms);
      if (r < 0 && errno == EINTR) continue;
      return r == 0;
    }
  }

  void Atender(int fd, bool cadastro) {
    // A client that leaves while the reply is written must not end the
    // process: SIGPIPE stays blocked in this thread and the write just fails.
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
    // A client that stops sending for 15 s makes SSL_read fail, which frees this worker.
    timeval espera{kEsperaLeituraSeg, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);

    // false ends the connection without a TLS close_notify, so the client sees it cut abruptly.
    bool encerrarTls = true;
    {
      std::unique_ptr<SSL, LiberarSSL> ssl(SSL_new(cadastro ? ctxCadastro.get() : ctx.get()));
      if (ssl && SSL_set_fd(ssl.get(), fd) == 1 && SSL_accept(ssl.get()) == 1) {
        encerrarTls = cadastro ? ConversarCadastro(ssl.get()) : Conversar(ssl.get(), fd);
        if (encerrarTls) SSL_shutdown(ssl.get());
      }
      // Clears this thread's OpenSSL error queue, so reasons from failed handshakes do not pile
      // up.
      ERR_clear_error();
    }
    {
      std::lock_guard<std::mutex> g(travaConexoes);
      // Removed under the lock before close, so Parar never shuts a descriptor number the kernel
      // may already have reused.
      conexoesAbertas.erase(fd);
    }
    ::close(fd);
  }

  // One request and its reply; false when the connection is to be dropped
  // without a TLS close.
  bool Conversar(SSL* ssl, int fd) {
    Conexao c(ssl);
    TRegistro r;
    // The client certificate's subject as one-line text, kept to the 512-byte buffer.
    if (std::unique_ptr<X509, decltype(&X509_free)> cert(SSL_get1_peer_certificate(ssl), X509_free); cert) {
      char nome[512];
      X509_NAME_oneline(X509_get_subject_name(cert.get()), nome, sizeof nome);
      r.CertificadoCliente = nome;
    }
    const TLeitura leitura = LerRequisicao(c, r);
    if (leitura == TLeitura::Fechada) return false;
    // Only requests that sent some bytes take a number. The atomic increment gives concurrent
    // workers distinct numbers.
    r.Numero = ++ultimoNumero;

    TResposta resposta;
    resposta.ContentType = "text/plain; charset=utf-8";
    if (leitura == TLeitura::Invalida) {
      resposta.StatusHttp = 400;
      resposta.Corpo = "Requisição HTTP inválida";
    } else if (leitura == TLeitura::SemTamanho) {
      resposta.StatusHttp = 411;
      resposta.Corpo = "Content-Length ausente";
    } else if (leitura == TLeitura::Grande) {
      resposta.StatusHttp = 413;
      resposta.Corpo = "Corpo grande demais";
    } else if (r.Metodo != "POST") {
      resposta.StatusHttp = 405;
      resposta.Corpo = "Apenas POST";
    } else {
      // The table and scripts are re-read on every accepted POST, so editing their files takes
      // effect on the next request.
      RecarregarTabela();
      CarregarRoteirosDaPasta();
      const auto lista = servicos.ServicosDoCaminho(r.Caminho);
      if (lista.empty()) {
        resposta.StatusHttp = 404;
        resposta.Corpo = "Caminho sem serviço na tabela: " + r.Caminho;
      } else {
        resposta = servicos.Atender(r, lista, config.CAClientes);
      }
    }

    // The record is in place before the reply leaves (or is held), so a test
    // that has its reply, or waits for a held one, finds the record; a reply
    // that then does not go is noted.
    const bool entregar = resposta.Falha != TFalha::Desconectar && resposta.Falha != TFalha::Descartar;
    // Saved because r is moved into Registrar on the next lines.
    const int numero = r.Numero;
    r.StatusHttp = entregar ? resposta.StatusHttp : 0;
    r.Resposta = entregar ? resposta.Corpo : "";
    Registrar(std::move(r));
    if (!entregar) return false;
    // A held reply goes out only if the whole delay passes; if the client left or the authority is
    // stopping, the record is marked undelivered.
    if (resposta.Falha == TFalha::Atraso && !Esperar(fd, resposta.AtrasoMs)) {
      NaoEntregue(numero);
      return false;
    }
    // The body is cut before the header is built, so Content-Length matches the half: 1001 bytes
    // become 500.
    if (resposta.Falha == TFalha::Cortar) resposta.Corpo.resize(resposta.Corpo.size() / 2);
    const std::string cabecalho = "HTTP/1.1 " + std::to_string(resposta.StatusHttp) + " " +
                                  Motivo(resposta.StatusHttp) + "\r\nContent-Type: " + resposta.ContentType +
                                  "\r\nContent-Length: " + std::to_string(resposta.Corpo.size()) +
                                  "\r\nConnection: close\r\n\r\n";
    // "Connection: close" means one request per connection; Atender closes the socket after this
    // returns.
    if (c.Escrever(cabecalho + resposta.Corpo)) return true;
    NaoEntregue(numero);
    return false;
  }

  // One request to the CNPJ registry and its reply. It is no NF-e service:
  // nothing is recorded.
  bool ConversarCadastro(SSL* ssl) {
    Conexao c(ssl);
    TRegistro r;
    const TLeitura leitura = LerRequisicao(c, r);
    if (leitura == TLeitura::Fechada) return false;
    TResposta resposta;
    // Any outcome other than Ok, including SemTamanho and Grande, gets 400 here, while a GET
    // without a body is Ok.
    if (leitura != TLeitura::Ok) {
      resposta.StatusHttp = 400;
      resposta.ContentType = "text/plain; charset=utf-8";
      resposta.Corpo = "Requisição HTTP inválida";
    } else {
      resposta = RespostaConsultaCNPJ(r.Metodo, r.Caminho);
    }
    return c.Escrever("HTTP/1.1 " + std::to_string(resposta.StatusHttp) + " " + Motivo(resposta.StatusHttp) +
                      "\r\nContent-Type: " + resposta.ContentType +
                      "\r\nContent-Length: " + std::to_string(resposta.Corpo.size()) +
                      "\r\nConnection: close\r\n\r\n" + resposta.Corpo);
  }

  // Blanks the status and reply in memory and rewrites the record's files; an unknown number does
  // nothing.
  void NaoEntregue(int numero) {
    TRegistro copia;
    {
      std::lock_guard<std::mutex> g(travaRegistros);
      auto it = std::find_if(registros.begin(), registros.end(), [&](const TRegistro& r) { return r.Numero == numero; });
      if (it == registros.end()) return;
      it->StatusHttp = 0;
      it->Resposta.clear();
      copia = *it;
    }
    GravarArquivos(copia);
  }

  void GravarArquivos(const TRegistro& r) {
    if (config.PastaRegistros.empty()) return;
    char num[16];
    // "%06d": 7 becomes "000007". Numbers past 999999 take more digits, and UltimoRegistro reads
    // up to 9.
    std::snprintf(num, sizeof num, "%06d", r.Numero);
    const fs::path base = fs::path(config.PastaRegistros) / (std::string(num) + "-" + ServicoParaTexto(r.Servico));
    Gravar(base.string() + "-pedido.xml", r.Corpo);
    Gravar(base.string() + "-resposta.xml", r.Resposta);
    // The summary last: a test that sees it finds the bodies in place.
    Gravar(base.string() + ".json.tmp", JsonRegistro(r));
    std::error_code ec;
    // The rename swaps in the whole summary at once, so a reader never sees half a JSON file.
    fs::rename(base.string() + ".json.tmp", base.string() + ".json", ec);
  }

  void Registrar(TRegistro r) {
    // The files are written outside travaRegistros, so disk writes do not block Registros() or
    // other workers.
    GravarArquivos(r);
    std::lock_guard<std::mutex> g(travaRegistros);
    registros.push_back(std::move(r));
  }

  struct Trabalhador {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> terminado;
  };

  TConfiguracao config;
  TServicos servicos;
  std::unique_ptr<SSL_CTX, LiberarCtx> ctx;
  std::unique_ptr<SSL_CTX, LiberarCtx> ctxCadastro;
  int escuta = -1;
  int escutaCadastro = -1;
  int portaCadastro = 0;
  // [0] is the read end that poll watches, [1] the end Parar writes.
  int paraParar[2] = {-1, -1};
  int porta = 0;
  bool ativo = false;
  std::atomic<bool> parando{false};
  // Atomic because every worker increments it.
  std::atomic<int> ultimoNumero{0};
  std::thread aceitador;
  // Only the acceptor thread touches it while running, and Parar after joining that thread.
  std::list<Trabalhador> trabalhadores;
  std::mutex travaConexoes;
  std::set<int> conexoesAbertas;
  // Guards table reloads and script loading, and the two fields below that record the table file
  // last read.
  std::mutex travaArquivos;
  fs::file_time_type tabelaLida{};
  std::uintmax_t tamanhoTabela = 0;
  // mutable so the const Registros and TotalRegistros can lock it.
  mutable std::mutex travaRegistros;
  std::vector<TRegistro> registros;
};

TAutoridadeLocal::TAutoridadeLocal(TConfiguracao configuracao)
    : FImpl(std::make_unique<Impl>(std::move(configuracao))) {}

TAutoridadeLocal::~TAutoridadeLocal() = default;

void TAutoridadeLocal::Iniciar() { FImpl->Iniciar(); }
void TAutoridadeLocal::Parar() { FImpl->Parar(); }
// 0 before Iniciar. After Parar it keeps the last port, while the registry port is reset to 0.
int TAutoridadeLocal::Porta() const { return FImpl->porta; }
int TAutoridadeLocal::PortaConsultaCNPJ() const { return FImpl->portaCadastro; }

std::string TAutoridadeLocal::URL(std::string_view caminho) const {
  return "https://127.0.0.1:" + std::to_string(FImpl->porta) + std::string(caminho);
}

void TAutoridadeLocal::CarregarTabela(const std::string& texto) { FImpl->servicos.CarregarTabela(texto); }

void TAutoridadeLocal::Roteirizar(TServico servico, TRoteiro roteiro) {
  FImpl->servicos.Roteirizar(servico, std::move(roteiro));
}

void TAutoridadeLocal::CarregarRoteiro(const std::string& texto, const std::string& pastaBase) {
  // Applies the scripts at once; nothing is written to or read from the scripts folder.
  for (auto& [s, r] : LerRoteiro(texto, pastaBase)) FImpl->servicos.Roteirizar(s, std::move(r));
}

void TAutoridadeLocal::LimparRoteiros() { FImpl->servicos.LimparRoteiros(); }

void TAutoridadeLocal::AdicionarDocumentoDistribuicao(const std::string& cnpjCpf, const std::string& xml,
                                                      const std::string& schema) {
  FImpl->servicos.AdicionarDocumento(cnpjCpf, xml, schema);
}

std::vector<TRegistro> TAutoridadeLocal::Registros() const {
  std::lock_guard<std::mutex> g(FImpl->travaRegistros);
  std::vector<TRegistro> r = FImpl->registros;
  // Copied under the lock, then sorted, since workers append in completion order, not number
  // order.
  std::sort(r.begin(), r.end(), [](const TRegistro& a, const TRegistro& b) { return a.Numero < b.Numero; });
  return r;
}

std::size_t TAutoridadeLocal::TotalRegistros() const {
  std::lock_guard<std::mutex> g(FImpl->travaRegistros);
  return FImpl->registros.size();
}

}  // namespace vizu::autoridade
