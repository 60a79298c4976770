// A scripted SMTP server on the loopback interface for the e-mail tests
// (python3 in a child process, plain, STARTTLS or implicit TLS with a
// certificate for 127.0.0.1 issued by the test CA), and the independent
// MIME check of a message by python's email package.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vizu {
class TVIZuMail;
}

namespace vizu::teste {

enum class ModoSMTP { Plain, StartTLS, SSL };

class ServidorSMTPTeste {
 public:
  // `script`: {"usuario", "senha", "extensoes": [...], "auth_sem_tls",
  // "respostas": {"<conexão>|<COMANDO>" or "*|<COMANDO>": "reply"}} with the
  // commands GREETING, EHLO, STARTTLS, AUTH, MAIL, RCPT, RCPT#n, DATA,
  // DATAEND, QUIT.
  explicit ServidorSMTPTeste(ModoSMTP modo, const nlohmann::json& script = nlohmann::json::object());
  ~ServidorSMTPTeste();
  ServidorSMTPTeste(const ServidorSMTPTeste&) = delete;
  ServidorSMTPTeste& operator=(const ServidorSMTPTeste&) = delete;

  std::string Porta() const { return std::to_string(porta_); }
  // Every record line: {"c": connection, "cmd"|"usuario"+"senha"|"mensagem"|"conectou"|"erro", "tls"}.
  std::vector<nlohmann::json> Registro() const;
  // Commands received, in order, as "connection: command" (AUTH lines only by their verb).
  std::vector<std::string> Comandos() const;
  int Conexoes() const;
  // The messages received (DATA), in order.
  std::vector<std::string> Mensagens() const;
  // The whole record as text (to search for secrets).
  std::string RegistroBruto() const;

 private:
  std::string pasta_;
  int pid_ = -1;
  int porta_ = 0;
};

// The CA certificate that verifies the server.
std::string CASMTP();

// The e-mail component pointed at the server (plain connection, the test CA,
// a fixed sender).
void ApontarParaServidor(TVIZuMail& mail, const ServidorSMTPTeste& srv);

// The message parsed by python's email package: headers, addresses, parts
// (depth-first, with "nivel") and defects.
nlohmann::json EstruturaMime(const std::string& mensagem);

}  // namespace vizu::teste
