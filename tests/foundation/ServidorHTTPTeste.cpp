/*
 * Implements the loopback test servers and the compression helpers that fixtures use.
 * ServidorHTTPTeste starts a thread in its constructor that runs the accept loop of its
 * EscutaLoopback. Each connection goes through Atender, which reads one request, records it under
 * the mutex, asks the test's handler for a response, writes that response with Content-Length and
 * Connection: close, then half-closes. The destructor signals the loop to stop and joins the
 * thread, so the handler only runs while the object lives. ServidorHTTPSTeste instead makes a
 * temporary folder with a self-signed certificate, starts a python3 HTTPS server as a child
 * process and learns its port from the first line the child prints.
 */
#include "ServidorHTTPTeste.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vizu::teste {

namespace {

// A stuck client must not hang the test run forever.
constexpr int kEsperaMs = 15000;

// Loops because send may write fewer bytes than asked. MSG_NOSIGNAL turns a peer that already
// closed into an error instead of a SIGPIPE that would end the test program. Returns false on the
// first error or zero-byte send.
bool EnviarTudo(int fd, const std::string& dados) {
  std::size_t enviado = 0;
  while (enviado < dados.size()) {
    ssize_t n = ::send(fd, dados.data() + enviado, dados.size() - enviado, MSG_NOSIGNAL);
    if (n <= 0) return false;
    enviado += static_cast<std::size_t>(n);
  }
  return true;
}

// Compresses in a single deflate call with Z_FINISH. The output buffer is compressBound plus 64
// bytes of room for the wrapper, so the whole stream is expected to fit and end with Z_STREAM_END.
// Any other result throws, after deflateEnd has freed the stream.
std::string Compactar(const std::string& dados, int windowBits) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string saida(compressBound(static_cast<uLong>(dados.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  int rc = deflate(&z, Z_FINISH);
  saida.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return saida;
}

}  // namespace

// In zlib, adding 16 to the 15-bit window asks for a gzip header and trailer, while 15 alone gives
// the zlib wrapper.
std::string CompactarGzip(const std::string& dados) { return Compactar(dados, 15 + 16); }
std::string CompactarZlib(const std::string& dados) { return Compactar(dados, 15); }

RespostaHTTP RespostaHTTP::Texto(std::string corpo, std::string contentType) {
  RespostaHTTP r;
  r.Cabecalhos.emplace_back("Content-Type", std::move(contentType));
  r.Corpo = std::move(corpo);
  return r;
}

// The reason phrase follows the status: 301, 303 and 307 get their own, and any other status, 302
// included, is sent as Found. Only Location is set and the body stays empty.
RespostaHTTP RespostaHTTP::Redirecionar(int status, std::string location) {
  RespostaHTTP r;
  r.Status = status;
  r.Motivo = status == 301 ? "Moved Permanently" : status == 303 ? "See Other"
             : status == 307 ? "Temporary Redirect" : "Found";
  r.Cabecalhos.emplace_back("Location", std::move(location));
  return r;
}

RespostaHTTP RespostaHTTP::Erro(int status, std::string motivo, std::string corpo) {
  RespostaHTTP r;
  r.Status = status;
  r.Motivo = std::move(motivo);
  r.Cabecalhos.emplace_back("Content-Type", "text/plain");
  r.Corpo = std::move(corpo);
  return r;
}

// escuta_ is already bound before this body runs, so Porta and URL are valid as soon as the
// constructor returns. The thread stays in Laco until the destructor calls Parar.
ServidorHTTPTeste::ServidorHTTPTeste(Tratador tratador) : tratador_(std::move(tratador)) {
  thread_ = std::thread([this] { escuta_.Laco([this](int fd) { Atender(fd); }); });
}

// Parar makes the stop pipe readable, which wakes the poll in Laco so the join can return. Laco
// only checks the pipe between connections, so a request being served finishes first.
ServidorHTTPTeste::~ServidorHTTPTeste() {
  escuta_.Parar();
  if (thread_.joinable()) thread_.join();
}

std::string ServidorHTTPTeste::URL(const std::string& caminho) const {
  return "http://127.0.0.1:" + std::to_string(Porta()) + caminho;
}

std::string ServidorHTTPTeste::URLLocalhost(const std::string& caminho) const {
  return "http://localhost:" + std::to_string(Porta()) + caminho;
}

// Locks because Atender appends to requisicoes_ from the server thread while the test reads the
// list.
std::size_t ServidorHTTPTeste::TotalRequisicoes() const {
  std::lock_guard<std::mutex> trava(mutex_);
  return requisicoes_.size();
}

std::vector<RequisicaoHTTP> ServidorHTTPTeste::Requisicoes() const {
  std::lock_guard<std::mutex> trava(mutex_);
  return requisicoes_;
}

// Compares Caminho, so both "/a?x=1" and "/a" count for "/a".
std::size_t ServidorHTTPTeste::ContarCaminho(const std::string& caminho) const {
  std::lock_guard<std::mutex> trava(mutex_);
  std::size_t n = 0;
  for (const auto& r : requisicoes_)
    if (r.Caminho() == caminho) ++n;
  return n;
}

void ServidorHTTPTeste::ZerarContagem() {
  std::lock_guard<std::mutex> trava(mutex_);
  requisicoes_.clear();
}

// Each read waits at most kEsperaMs and appends up to 8192 bytes; a timeout, a closed peer or an
// error stops reading. When the head never arrives whole, nothing is recorded and no answer is
// sent.
void ServidorHTTPTeste::Atender(int fd) {
  char buf[8192];
  auto ler = [&](std::string& dados) -> bool {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kEsperaMs) <= 0) return false;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    dados.append(buf, static_cast<std::size_t>(n));
    return true;
  };
  RequisicaoHTTP req;
  if (!LerRequisicaoHTTP(ler, req)) return;

  {
    // The request is recorded before the handler runs, so it still counts when the handler throws.
    std::lock_guard<std::mutex> trava(mutex_);
    requisicoes_.push_back(req);
  }
  RespostaHTTP resp;
  try {
    resp = tratador_(req);
  } catch (const std::exception& e) {
    // Only exceptions derived from std::exception become a 500. The client receives the exception
    // message as the body.
    resp = RespostaHTTP::Erro(500, "Internal Server Error", e.what());
  }
  std::string saida = "HTTP/1.1 " + std::to_string(resp.Status) + " " + resp.Motivo + "\r\n";
  for (const auto& [n, v] : resp.Cabecalhos) saida += n + ": " + v + "\r\n";
  // Added after the handler's headers and computed from the body size. With Connection: close the
  // reply also ends when the socket does.
  saida += "Content-Length: " + std::to_string(resp.Corpo.size()) + "\r\n";
  saida += "Connection: close\r\n\r\n";
  // A HEAD answer keeps the Content-Length of the body it would have sent but leaves the body out.
  if (req.Metodo != "HEAD") saida += resp.Corpo;
  EnviarTudo(fd, saida);
  ::shutdown(fd, SHUT_WR);
}

namespace {

constexpr const char* kScriptHTTPS = R"(import http.server, ssl, sys
class H(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def do_GET(self):
        if self.path.startswith('/redir'):
            self.send_response(302)
            self.send_header('Location', sys.argv[3])
            self.send_header('Content-Length', '0')
            self.send_header('Connection', 'close')
            self.end_headers()
            return
        b = b'seguro'
        self.send_response(200)
        self.send_header('Content-Type', 'text/plain')
        self.send_header('Content-Length', str(len(b)))
        self.send_header('Connection', 'close')
        self.end_headers()
        self.wfile.write(b)
    def log_message(self, *a):
        pass
s = http.server.HTTPServer(('127.0.0.1', 0), H)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(sys.argv[1], sys.argv[2])
s.socket = ctx.wrap_socket(s.socket, server_side=True)
print(s.server_address[1], flush=True)
s.serve_forever()
)";

}  // namespace

// Passed to posix_spawnp so that the child inherits this process's environment.
extern "C" char** environ;

// Every failing step returns early and leaves porta_ at 0, which is what Disponivel checks. pasta_
// is set only once the folder exists and pid_ only once the child started, and the destructor
// tests exactly these two.
ServidorHTTPSTeste::ServidorHTTPSTeste(const std::string& location) {
  std::string modelo = (std::filesystem::temp_directory_path() / "vizu-https-XXXXXX").string();
  if (::mkdtemp(modelo.data()) == nullptr) return;
  pasta_ = modelo;
  const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
                          " -addext subjectAltName=IP:127.0.0.1 -keyout '" + pasta_ + "/key.pem' -out '" +
                          pasta_ + "/cert.pem' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return;
  std::ofstream(pasta_ + "/srv.py") << kScriptHTTPS;

  // The child's stdout becomes the write end of this pipe. The parent closes its own copy of that
  // end after spawning, so the read below sees end of file if the child exits without printing.
  int saida[2];
  if (::pipe(saida) != 0) return;
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_adddup2(&acoes, saida[1], 1);
  posix_spawn_file_actions_addclose(&acoes, saida[0]);
  // Kept as named strings because args points into their buffers until posix_spawnp returns.
  std::string script = pasta_ + "/srv.py", cert = Certificado(), chave = pasta_ + "/key.pem";
  char* args[] = {const_cast<char*>("python3"), script.data(), cert.data(), chave.data(),
                  const_cast<char*>(location.c_str()), nullptr};
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "python3", &acoes, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&acoes);
  ::close(saida[1]);
  if (rc != 0) {
    ::close(saida[0]);
    return;
  }
  pid_ = pid;
  std::string linha;
  char c;
  // Reads the port one byte at a time up to the newline, with each wait bounded by kEsperaMs. An
  // empty line leaves porta_ at 0.
  pollfd p{saida[0], POLLIN, 0};
  while (::poll(&p, 1, kEsperaMs) > 0 && ::read(saida[0], &c, 1) == 1 && c != '\n') linha += c;
  ::close(saida[0]);
  if (!linha.empty()) porta_ = std::atoi(linha.c_str());
}

// SIGTERM followed by waitpid, so the child is reaped. The error_code overload of remove_all keeps
// the destructor from throwing.
ServidorHTTPSTeste::~ServidorHTTPSTeste() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  if (!pasta_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(pasta_, ec);
  }
}

// When porta_ is 0 the URL names port 0.
std::string ServidorHTTPSTeste::URL(const std::string& caminho) const {
  return "https://127.0.0.1:" + std::to_string(porta_) + caminho;
}

}  // namespace vizu::teste
