// The private PostgreSQL server of the data module's tests.
#include "PostgresTeste.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "foundation/tables/VIZuIBGE.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace vizu::teste {

namespace fs = std::filesystem;

namespace {

// The highest version folder holding bin/initdb wins, compared as numbers: with 9 and 16
// installed, 16 is chosen, where text order would pick 9.
std::string PastaBinarios() {
  std::vector<fs::path> achadas;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    if (fs::exists(e.path() / "bin" / "initdb")) achadas.push_back(e.path() / "bin");
  }
  if (achadas.empty()) throw std::runtime_error("initdb não encontrado em /usr/lib/postgresql/*/bin (setup.sh)");
  std::sort(achadas.begin(), achadas.end(), [](const fs::path& a, const fs::path& b) {
    return std::stoi(a.parent_path().filename().string()) < std::stoi(b.parent_path().filename().string());
  });
  return achadas.back().string();
}

// At most one instance: made on first use by Servidor() and deleted by the environment's TearDown.
class ServidorPostgres {
 public:
  ServidorPostgres() {
    pasta_ = PastaTemporaria("vizu-pg");
    bin_ = PastaBinarios();
    if (::geteuid() == 0) {
      // The server refuses to run as root.
      const passwd* pw = ::getpwnam("postgres");
      if (pw == nullptr) throw std::runtime_error("usuário postgres inexistente");
      // The data folder must belong to the user that runs the server, and every command is then
      // run as that user.
      if (::chown(pasta_.c_str(), pw->pw_uid, pw->pw_gid) != 0) throw std::runtime_error("chown " + pasta_);
      prefixo_ = "runuser -u postgres -- ";
    }
    // Trust authentication lets user vizu connect over the socket without a password; -N skips
    // syncing to disk, for speed.
    Rodar(bin_ + "/initdb -D " + pasta_ + "/dados -U vizu -A trust -E UTF8 --locale=C.UTF-8 --no-sync -N");
    Iniciar();
  }
  ~ServidorPostgres() {
    // Called directly instead of through Rodar, so a failing stop does not throw from the
    // destructor.
    if (iniciado_) std::system((prefixo_ + bin_ + "/pg_ctl -D " + pasta_ + "/dados -m immediate -w -s stop").c_str());
    std::error_code ec;
    fs::remove_all(pasta_, ec);
  }

  TParametrosConexao NovoBanco() {
    // Names run teste1, teste2, … for the server's life.
    const QString nome = QString("teste%1").arg(++contador_);
    {
      QSqlDatabase adm = QSqlDatabase::addDatabase("QPSQL", "vizu-teste-admin");
      // A folder as host name makes the driver use the Unix socket in it.
      adm.setHostName(QString::fromStdString(pasta_));
      adm.setDatabaseName("postgres");
      adm.setUserName("vizu");
      if (!adm.open()) throw std::runtime_error(adm.lastError().text().toStdString());
      QSqlQuery q(adm);
      if (!q.exec("CREATE DATABASE " + nome)) throw std::runtime_error(q.lastError().text().toStdString());
      adm.close();
    }
    // The QSqlDatabase handle is destroyed by the end of the block above before the connection
    // name is removed, as Qt expects.
    QSqlDatabase::removeDatabase("vizu-teste-admin");
    TParametrosConexao p;
    p.tipo = TTipoConexao::ServidorLocal;
    p.servidor = QString::fromStdString(pasta_);
    p.banco = nome;
    p.usuario = "vizu";
    return p;
  }

  const std::string& Pasta() const { return pasta_; }

  void Iniciar() {
    if (iniciado_) return;
    // -k puts the socket in the temporary folder and an empty listen_addresses disables TCP; the
    // durability settings are turned off for speed.
    Rodar(bin_ + "/pg_ctl -D " + pasta_ + "/dados -l " + pasta_ + "/log -w -s -o \"-k " + pasta_ +
          " -c listen_addresses= -c fsync=off -c full_page_writes=off -c synchronous_commit=off\" start");
    iniciado_ = true;
  }
  void Parar() {
    if (!iniciado_) return;
    Rodar(bin_ + "/pg_ctl -D " + pasta_ + "/dados -m fast -w -s stop");
    iniciado_ = false;
  }
  // The options of the first start are kept by pg_ctl.
  void Reiniciar(const std::string& modo) {
    Rodar(bin_ + "/pg_ctl -D " + pasta_ + "/dados -l " + pasta_ + "/log -m " + modo + " -w -s restart");
    iniciado_ = true;
  }

 private:
  void Rodar(const std::string& comando) {
    // Output of each command is appended to saida.txt; a nonzero status throws with the command
    // and the folder.
    const std::string c = prefixo_ + comando + " >>" + pasta_ + "/saida.txt 2>&1";
    if (std::system(c.c_str()) != 0) throw std::runtime_error("falhou: " + comando + " (veja " + pasta_ + ")");
  }

  std::string pasta_, bin_, prefixo_;
  bool iniciado_ = false;
  int contador_ = 0;
};

ServidorPostgres* servidor = nullptr;

// Stops the server when the test program ends.
class Ambiente : public ::testing::Environment {
 public:
  void TearDown() override {
    delete servidor;
    servidor = nullptr;
  }
};
const auto* const ambiente = ::testing::AddGlobalTestEnvironment(new Ambiente);

ServidorPostgres& Servidor() {
  if (servidor == nullptr) servidor = new ServidorPostgres;
  return *servidor;
}

}  // namespace

TParametrosConexao NovoBancoPostgres() { return Servidor().NovoBanco(); }

std::string TextoDaConexao(const TParametrosConexao& p) {
  if (p.tipo == TTipoConexao::Embutida) return "sqlite:" + p.arquivo.toStdString();
  return "pg:" + p.servidor.toStdString() + ":" + p.banco.toStdString();
}

TParametrosConexao ConexaoDoTexto(const std::string& texto) {
  TParametrosConexao p;
  if (texto.rfind("sqlite:", 0) == 0) {
    p.tipo = TTipoConexao::Embutida;
    p.arquivo = QString::fromStdString(texto.substr(7));
  } else {
    // The search for ':' starts after "pg:"; e.g. "pg:/tmp/vizu-pg-abc:teste1" gives the folder
    // "/tmp/vizu-pg-abc" and the database "teste1". A folder holding ':' would be split wrongly.
    const std::size_t dois = texto.find(':', 3);
    p.tipo = TTipoConexao::ServidorLocal;
    p.servidor = QString::fromStdString(texto.substr(3, dois - 3));
    p.banco = QString::fromStdString(texto.substr(dois + 1));
    p.usuario = "vizu";
  }
  return p;
}
const std::string& PastaSocketPostgres() { return Servidor().Pasta(); }
void ReiniciarServidorPostgres(const std::string& modo) { Servidor().Reiniciar(modo); }
void PararServidorPostgres() { Servidor().Parar(); }
void IniciarServidorPostgres() { Servidor().Iniciar(); }

TOpcoesDados OpcoesDeTeste(const std::string& raiz, TVIZuIBGE& ibge) {
  ibge.PastaCache = raiz;
  ibge.URLServico = "http://127.0.0.1:1";
  TOpcoesDados opcoes;
  opcoes.raiz = raiz;
  opcoes.ibge = &ibge;
  opcoes.arquivoSegredos = raiz + "segredos";
  return opcoes;
}

std::string PastaTemporaria(const char* prefixo) {
  std::string modelo = (fs::temp_directory_path() / (std::string(prefixo) + "-XXXXXX")).string();
  // mkdtemp replaces the trailing XXXXXX in the string itself with a unique name and creates the
  // folder.
  if (::mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("mkdtemp");
  return modelo;
}

}  // namespace vizu::teste
