// Loopback SMTP server and MIME parser of the e-mail tests (see the header).
#include "webservices/ServidorSMTPTeste.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "webservices/PKITeste.h"
#include "webservices/mail/VIZuMail.h"

extern "C" char** environ;

namespace vizu::teste {

namespace {

std::string Dados(const std::string& arquivo) {
  return std::string(VIZU_TEST_SOURCE_DIR) + "/tests/webservices/dados/" + arquivo;
}

// A server certificate for 127.0.0.1 under the test CA, made once per
// program in a folder of its own.
struct CertificadoServidor {
  std::string pasta, cert, chave;
  CertificadoServidor() {
    const PKITeste& pki = Pki();
    pasta = PastaTemporaria();
    cert = pasta + "/servidor.pem";
    chave = pasta + "/servidor.key";
    GravarArquivo(pasta + "/servidor.ext",
                  "[v3]\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                  "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n");
    std::string saida;
    // The steps are joined with && so the first failure stops the chain and gives a nonzero exit
    // code; every path is single-quoted for the shell.
    const std::string cmd = "cd '" + pasta + "' && cp '" + pki.pasta + "/folha.key' servidor.key" +
                            " && openssl req -new -key servidor.key -subj /CN=127.0.0.1 -out servidor.csr" +
                            " && openssl x509 -req -in servidor.csr -CA '" + pki.caPem + "' -CAkey '" + pki.pasta +
                            "/ca.key' -set_serial 0x5317 -days 30 -sha256 -out servidor.pem" +
                            " -extfile servidor.ext -extensions v3";
    if (Executar(cmd, &saida) != 0) throw std::runtime_error("certificado do servidor SMTP: " + saida);
  }
  // The folder is removed through an error_code, so a failed removal is ignored and the destructor
  // never throws.
  ~CertificadoServidor() {
    std::error_code ec;
    std::filesystem::remove_all(pasta, ec);
  }
};

// A function-local static: the certificate is made on the first call only and destroyed at program
// exit, so every server of the run shares it.
const CertificadoServidor& Certificado() {
  static CertificadoServidor c;
  return c;
}

}  // namespace

std::string CASMTP() { return Pki().caPem; }

// Writes the script and an empty record file, starts python3 servidor_smtp.py with the
// certificate, key, mode, script and record paths, and takes the port from the first line the
// child prints on its stdout.
ServidorSMTPTeste::ServidorSMTPTeste(ModoSMTP modo, const nlohmann::json& script) {
  const CertificadoServidor& cert = Certificado();
  pasta_ = PastaTemporaria();
  GravarArquivo(pasta_ + "/script.json", script.dump());
  GravarArquivo(pasta_ + "/registro.jsonl", "");
  int saida[2];
  if (::pipe(saida) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  // The pipe's write end becomes the child's stdout and its read end is closed in the child, so
  // EOF reaches the parent once the child ends.
  posix_spawn_file_actions_adddup2(&acoes, saida[1], 1);
  posix_spawn_file_actions_addclose(&acoes, saida[0]);
  std::string programa = Dados("servidor_smtp.py"), c = cert.cert, k = cert.chave;
  // Any mode other than Plain or StartTLS is passed as "ssl".
  std::string m = modo == ModoSMTP::Plain ? "plain" : modo == ModoSMTP::StartTLS ? "starttls" : "ssl";
  std::string s = pasta_ + "/script.json", r = pasta_ + "/registro.jsonl";
  char* args[] = {const_cast<char*>("python3"), programa.data(), c.data(), k.data(), m.data(), s.data(), r.data(),
                  nullptr};
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "python3", &acoes, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&acoes);
  ::close(saida[1]);
  if (rc != 0) {
    ::close(saida[0]);
    throw std::runtime_error("python3 não iniciou");
  }
  pid_ = pid;
  std::string linha;
  char ch;
  // Reads one byte at a time up to the first newline; each poll waits at most 20 s, and a timeout,
  // an error or EOF ends the loop with whatever was read.
  pollfd p{saida[0], POLLIN, 0};
  while (::poll(&p, 1, 20000) > 0 && ::read(saida[0], &ch, 1) == 1 && ch != '\n') linha += ch;
  ::close(saida[0]);
  // atoi gives 0 for an empty or non-numeric line, so a child that printed no port fails the check
  // below.
  porta_ = std::atoi(linha.c_str());
  if (porta_ <= 0) throw std::runtime_error("servidor SMTP de teste não iniciou");
}

// SIGTERM and then waitpid, so the child is reaped before its folder is removed.
ServidorSMTPTeste::~ServidorSMTPTeste() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  std::error_code ec;
  std::filesystem::remove_all(pasta_, ec);
}

std::string ServidorSMTPTeste::RegistroBruto() const { return LerArquivo(pasta_ + "/registro.jsonl"); }

// One JSON object per non-empty line; a malformed line makes nlohmann::json::parse throw.
std::vector<nlohmann::json> ServidorSMTPTeste::Registro() const {
  std::vector<nlohmann::json> r;
  std::istringstream in(RegistroBruto());
  std::string linha;
  while (std::getline(in, linha))
    if (!linha.empty()) r.push_back(nlohmann::json::parse(linha));
  return r;
}

// Only entries with "cmd" count; "c" must hold an integer, e.g. {"c":1,"cmd":"EHLO x"} gives "1:
// EHLO x".
std::vector<std::string> ServidorSMTPTeste::Comandos() const {
  std::vector<std::string> r;
  for (const auto& j : Registro())
    if (j.contains("cmd")) r.push_back(std::to_string(j["c"].get<int>()) + ": " + j["cmd"].get<std::string>());
  return r;
}

int ServidorSMTPTeste::Conexoes() const {
  int n = 0;
  for (const auto& j : Registro())
    if (j.contains("conectou")) ++n;
  return n;
}

// Each message is stored base64-encoded in the record; it is decoded by the base64 tool through
// m.b64, which each message overwrites, and the tool's exit code is not checked.
std::vector<std::string> ServidorSMTPTeste::Mensagens() const {
  std::vector<std::string> r;
  for (const auto& j : Registro()) {
    if (!j.contains("mensagem")) continue;
    std::string saida;
    std::string arq = pasta_ + "/m.b64";
    GravarArquivo(arq, j["mensagem"].get<std::string>());
    Executar("base64 -d '" + arq + "'", &saida);
    r.push_back(saida);
  }
  return r;
}

// The temporary folder is removed before the exit code is checked, so it is removed on failure
// too; stderr goes to /dev/null, so saida holds only the script's JSON.
nlohmann::json EstruturaMime(const std::string& mensagem) {
  std::string pasta = PastaTemporaria();
  GravarArquivo(pasta + "/msg.eml", mensagem);
  std::string saida;
  int rc = Executar("python3 '" + Dados("estrutura_mime.py") + "' '" + pasta + "/msg.eml' 2>/dev/null", &saida);
  std::error_code ec;
  std::filesystem::remove_all(pasta, ec);
  if (rc != 0) throw std::runtime_error("estrutura_mime.py falhou: " + saida);
  return nlohmann::json::parse(saida);
}

// Porta() is already text, so it is assigned as it is.
void ApontarParaServidor(TVIZuMail& mail, const ServidorSMTPTeste& srv) {
  mail.Host = "127.0.0.1";
  mail.Port = srv.Porta();
  mail.CAFile = CASMTP();
  mail.From = "emissor@empresa.com.br";
}

}  // namespace vizu::teste
