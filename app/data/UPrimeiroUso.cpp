// The first-run command of the program: the first user and issuer.
#include "app/data/UPrimeiroUso.h"

#include <QRegularExpression>

#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <string>

#include "app/data/UDemonstracao.h"
#include "app/data/VIZuDialetoSQL.h"
#include "app/data/VIZuEsquema.h"
#include "app/data/VIZuSenhas.h"
#include "foundation/fiscal/VIZuValidador.h"

namespace vizu {

namespace {

// The UF must match one of the 27 codes exactly; callers trim and upper-case it first.
bool UFValida(const QString& uf) {
  static const QStringList ufs = QString("AC AL AM AP BA CE DF ES GO MA MG MS MT PA PB PE PI PR RJ RN RO RR RS SC SE "
                                         "SP TO")
                                     .split(' ');
  return ufs.contains(uf);
}

// The IBGE code as typed: digits only, read whole ("35503O8", "3550308x"
// and "abc" are no code, never a part of one or 0).
int CodigoMunicipioDigitado(const QString& texto) {
  // At most nine digits keeps toInt within int range. The seven-digit length is not checked here:
  // CriarEmitente refuses any code the municipality table lacks.
  static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,9}$"));
  if (!digitos.match(texto).hasMatch())
    throw EVIZuDados("Município inválido em --municipio: '" + texto.toStdString() +
                     "' não é um código do IBGE (7 dígitos).");
  return texto.toInt();
}

// Refuses, before anything is written, a text the column would not hold
// whole: the name typed is the name stored, or none is.
void CabeNaColuna(const QString& valor, const char* tabela, const char* coluna, const char* campo) {
  // A width of 0 or less is taken as no known limit, and the text passes. With a width of 30, a
  // 31-character name throws "… tem 31 caracteres; o máximo é 30. Nada foi gravado."
  const int largura = LarguraDaColuna(QString::fromLatin1(tabela), QString::fromLatin1(coluna));
  const qsizetype n = CaracteresDoTexto(valor);
  if (largura > 0 && n > largura)
    throw EVIZuDados(QString("%1 tem %2 caracteres; o máximo é %3. Nada foi gravado.")
                         .arg(QString::fromUtf8(campo))
                         .arg(n)
                         .arg(largura)
                         .toStdString());
}

// The command's writes go in one transaction (or in the caller's, when one
// is open), and another program creating the same name or issuer at once
// waits for it: the check and the insert are one step.
template <typename F>
int NumaTransacao(TDados& dados, const char* tabela, F&& gravar) {
  // The transaction is begun and confirmed here only when none was open; inside a caller's, a
  // failure is rethrown and the undoing is left to that caller.
  const bool propria = !dados.EmTransacao();
  if (propria) dados.IniciarTransacao();
  try {
    // SHARE ROW EXCLUSIVE conflicts with itself, so a second command on the same table waits until
    // the first commits, and its check then sees the row already written. On SQLite no lock
    // statement is sent.
    if (dados.Motor() == TMotorBanco::PostgreSQL)
      ExecutarDireto(dados.Conexao(), QString("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(tabela));
    const int codigo = gravar();
    if (propria) dados.Confirmar();
    return codigo;
  } catch (...) {
    // Undoes only a transaction this call began, and only while it is still open.
    if (propria && dados.EmTransacao()) dados.Desfazer();
    throw;
  }
}

}  // namespace

// The name and password are trimmed and upper-cased before any check, so " demo " becomes "DEMO".
// Only the hash of the password is stored.
int CriarUsuario(TDados& dados, const QString& nome, const std::string& senha) {
  const QString n = nome.trimmed().toUpper();
  const QString s = QString::fromStdString(senha).trimmed().toUpper();
  if (n.isEmpty()) throw EVIZuDados("Informe o nome do usuário.");
  CabeNaColuna(n, "Usuarios", "nome", "O nome do usuário");
  // The 1 to 6 limit applies after trimming; a password of spaces alone is refused as empty.
  if (s.isEmpty() || s.size() > 6) throw EVIZuDados("A senha deve ter de 1 a 6 caracteres.");
  const QString hash = QString::fromStdString(GerarHashSenha(s.toStdString()));
  const int codigo = NumaTransacao(dados, "Usuarios", [&] {
    TConsulta busca(dados, "select codigo from Usuarios with (noLock) where nome=:P0");
    busca.SetParametro(0, n);
    busca.Abrir();
    // A name already taken throws inside the transaction, so nothing is written.
    if (!busca.Vazia())
      throw EVIZuDados("Usuário já cadastrado: " + n.toStdString() + " (código " +
                       std::to_string(busca.Inteiro("codigo")) + ").");
    // The row written is found by the code it was given, never by its name.
    TConsulta q(dados, "insert into Usuarios (nome, senha, Situacao) values (:P0, :P1, :P2) returning codigo");
    q.SetParametro(0, n);
    q.SetParametro(1, hash);
    q.SetParametro(2, "0");
    // Opened rather than executed, because the returning clause gives the new code as a row.
    q.Abrir();
    if (q.Vazia()) throw EVIZuDados("O usuário " + n.toStdString() + " não foi gravado.");
    return q.Inteiro("codigo");
  });
  dados.QUsuarios.Abrir();
  return codigo;
}

// Every check that can refuse the input runs before the transaction, so a refused issuer leaves
// nothing written.
int CriarEmitente(TDados& dados, const TNovoEmitente& e) {
  const QString cnpj = e.cnpj.trimmed();
  const QString uf = e.uf.trimmed().toUpper();
  // Both the check digits and a length of exactly 14 are required after trimming. A formatted
  // "11.222.333/0001-81" has 18 characters and is refused.
  if (!CNPJValido(cnpj.toStdString()) || cnpj.size() != 14) throw EVIZuDados("CNPJ inválido: " + cnpj.toStdString());
  if (!UFValida(uf)) throw EVIZuDados("UF inválida: " + uf.toStdString());
  const QString nome = e.nome.trimmed().toUpper();
  if (nome.isEmpty()) throw EVIZuDados("Informe o nome do emitente.");
  const QString ie = e.ie.trimmed().toUpper();
  const QString fantasia = e.fantasia.trimmed().toUpper();
  const QString serie = e.serieCertificado.trimmed().toUpper();
  CabeNaColuna(nome, "Emitente", "Nome", "O nome do emitente");
  CabeNaColuna(ie, "Emitente", "IE", "A inscrição estadual");
  CabeNaColuna(fantasia, "Emitente", "Fantasia", "O nome fantasia");
  CabeNaColuna(serie, "Emitente", "SerirCert", "A série do certificado");
  QString municipio = e.municipio;
  // With no code given, no lookup is made and CodMunicipio is stored as 0.
  if (e.codMunicipio) {
    // A code the table lacks gives notes the authority refuses.
    TConsulta m(dados, "select NOME from CodMunicipio with (noLock) where Codigo=:P0");
    m.SetParametro(0, static_cast<double>(*e.codMunicipio));
    m.Abrir();
    if (m.Vazia())
      throw EVIZuDados("Município " + std::to_string(*e.codMunicipio) +
                       " não consta da tabela de municípios do IBGE.");
    // A municipality name the caller gave wins over the table's name; either one is upper-cased
    // next.
    if (municipio.isEmpty()) municipio = m.Texto("NOME");
  }
  municipio = municipio.toUpper();
  // The width is checked only now, because the name may have come from the table.
  CabeNaColuna(municipio, "Emitente", "Municipio", "O nome do município");
  const int codigo = NumaTransacao(dados, "Emitente", [&] {
    TConsulta busca(dados, "select Codigo from Emitente with (noLock) where Cnpj=:P0");
    busca.SetParametro(0, cnpj);
    busca.Abrir();
    if (!busca.Vazia())
      throw EVIZuDados("Emitente já cadastrado: CNPJ " + cnpj.toStdString() + " (código " +
                       std::to_string(busca.Inteiro("Codigo")) + ").");
    TConsulta q(dados,
                "insert into Emitente (Nome, Cnpj, IE, Fantasia, Municipio, CodMunicipio, UF, CPais, Pais, UF_WEB, "
                "Ambiente, SerirCert, VisualizaDANFE, NViasDANFE, NumeroNFProd, NumeroNFHomolg, Campo_1, "
                "FonteInforma, tipoCertificado) values (:P0, :P1, :P2, :P3, :P4, :P5, :P6, 1058, 'BRASIL', :P7, "
                "'2', :P8, 'V', 1, 1, 1, :P9, 'IBPT', 'A1') returning Codigo");
    // The order matches P0 to P9. The UF fills both UF and UF_WEB, and the regime goes to Campo_1.
    const QVariant valores[] = {nome, cnpj, ie, fantasia, municipio, e.codMunicipio.value_or(0), uf, uf, serie,
                                e.regime};
    for (int i = 0; i < 10; ++i) q.SetParametro(i, valores[i]);
    q.Abrir();
    if (q.Vazia()) throw EVIZuDados("O emitente " + nome.toStdString() + " não foi gravado.");
    return q.Inteiro("Codigo");
  });
  dados.QEmitente.Abrir();
  return codigo;
}

// An existing file is never overwritten. A new one is written to a .tmp name and renamed, so a
// failed write leaves no partial Connection.ini.
void CriarConfiguracaoPadrao(const std::string& raiz) {
  std::string r = raiz;
  if (r.empty() || r.back() != '/') r += '/';
  const std::string arquivo = r + "Connection.ini";
  std::error_code ec;
  if (std::filesystem::exists(arquivo, ec)) return;
  std::filesystem::create_directories(r, ec);
  const std::string tmp = arquivo + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    // LOCAL=LOCALHOST with an empty SRV selects the embedded SQLite file.
    f << "[INFO]\nDB=VIZuNFe\nSRV=\nLOCAL=LOCALHOST\nUSER_SRV_ALTER=\n\n[DANFE]\nIMPRIMEFANTASIA=N\n";
    if (!f.flush()) throw EVIZuDados("Não foi possível gravar " + arquivo);
  }
  std::filesystem::rename(tmp, arquivo, ec);
  if (ec) throw EVIZuDados("Não foi possível gravar " + arquivo + ": " + ec.message());
}

// Returns false, leaving codigo untouched, when the first argument is none of the three commands.
// Otherwise it returns true, with codigo 0 on success or 1 with the message written to erros. The
// 2 remains only if something other than a std::exception escapes.
bool ExecutarPrimeiroUso(const QStringList& args, std::istream& entrada, std::ostream& saida, std::ostream& erros,
                         int& codigo, const TOpcoesDados& opcoes) {
  const bool usuario = !args.isEmpty() && args[0] == "--criar-usuario";
  const bool emitente = !args.isEmpty() && args[0] == "--criar-emitente";
  const bool demonstracao = !args.isEmpty() && args[0] == "--criar-demonstracao";
  if (!usuario && !emitente && !demonstracao) return false;
  codigo = 2;
  try {
    if (demonstracao) {
      QString serie;
      // The only accepted forms are the bare command or the command followed by "--certificado
      // SERIE".
      if (args.size() == 3 && args[1] == "--certificado") serie = args[2];
      else if (args.size() != 1) throw EVIZuDados("Uso: --criar-demonstracao [--certificado SERIE]");
      CriarConfiguracaoPadrao(RaizDasOpcoes(opcoes));
      TDados dados(opcoes);
      const QStringList criados = CriarDemonstracao(dados, serie);
      if (criados.isEmpty()) saida << "Demonstração: nada a criar.\n";
      for (const QString& c : criados) saida << "Demonstração: " << c.toStdString() << ".\n";
      codigo = 0;
      return true;
    }
    if (usuario && args.size() != 2) throw EVIZuDados("Uso: --criar-usuario NOME (a senha na entrada padrão)");
    TNovoEmitente novo;
    if (emitente) {
      if (args.size() < 4) throw EVIZuDados("Uso: --criar-emitente CNPJ NOME UF [opções]");
      novo.cnpj = args[1];
      novo.nome = args[2];
      novo.uf = args[3];
      // valor() advances i past the value it takes. With "--ie 123 --simples", i=4 reads 123, the
      // loop then moves to i=6 and reads --simples.
      for (qsizetype i = 4; i < args.size(); ++i) {
        const QString& o = args[i];
        auto valor = [&]() -> QString {
          if (i + 1 >= args.size()) throw EVIZuDados("Falta o valor de " + o.toStdString());
          return args[++i];
        };
        if (o == "--ie") {
          novo.ie = valor();
        } else if (o == "--fantasia") {
          novo.fantasia = valor();
        } else if (o == "--municipio") {
          // The code is parsed here, so a bad one fails before the database is opened.
          novo.codMunicipio = CodigoMunicipioDigitado(valor());
        } else if (o == "--certificado") {
          novo.serieCertificado = valor();
        } else if (o == "--simples") {
          novo.regime = "1";
        } else {
          throw EVIZuDados("Opção desconhecida: " + o.toStdString());
        }
      }
    }
    std::string senha;
    // The password is the first line of standard input and never appears among the arguments.
    if (usuario) std::getline(entrada, senha);
    // The settings file is created first, because the TDados constructor throws when it is
    // missing.
    CriarConfiguracaoPadrao(RaizDasOpcoes(opcoes));
    TDados dados(opcoes);
    // What is told is what was stored, read back by its code.
    if (usuario) {
      // The output is read back by the new code, so it shows the stored, upper-cased name.
      const int c = CriarUsuario(dados, args[1], senha);
      TConsulta u(dados, "select nome from Usuarios with (noLock) where codigo=:P0");
      u.SetParametro(0, c);
      u.Abrir();
      if (u.Vazia()) throw EVIZuDados("O usuário de código " + std::to_string(c) + " não foi encontrado.");
      saida << "Usuário " << u.Texto("nome").toStdString() << " criado (código " << c << ").\n";
    } else {
      const int c = CriarEmitente(dados, novo);
      TConsulta em(dados, "select Nome, Cnpj, UF, Municipio, CodMunicipio from Emitente with (noLock) where "
                          "Codigo=:P0");
      em.SetParametro(0, c);
      em.Abrir();
      if (em.Vazia()) throw EVIZuDados("O emitente de código " + std::to_string(c) + " não foi encontrado.");
      saida << "Emitente " << em.Texto("Nome").toStdString() << " criado (código " << c
            << "), em homologação.\n"
            << "CNPJ " << em.Texto("Cnpj").toStdString() << ", UF " << em.Texto("UF").toStdString();
      // The municipality is printed only when one was stored.
      if (!em.Texto("Municipio").isEmpty())
        saida << ", município " << em.Texto("Municipio").toStdString() << " (" << em.Inteiro("CodMunicipio")
              << ")";
      saida << ".\n";
    }
    codigo = 0;
  } catch (const std::exception& e) {
    erros << e.what() << "\n";
    codigo = 1;
  }
  return true;
}

}  // namespace vizu
