// The first-run command of the program: the first user and issuer.
#include "app/data/UPrimeiroUso.h"

#include <QRegularExpression>

#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <string>

#include "app/data/UDemonstracao.h"
#include "app/data/VIZuSenhas.h"
#include "foundation/fiscal/VIZuValidador.h"

namespace vizu {

namespace {

bool UFValida(const QString& uf) {
  static const QStringList ufs = QString("AC AL AM AP BA CE DF ES GO MA MG MS MT PA PB PE PI PR RJ RN RO RR RS SC SE "
                                         "SP TO")
                                     .split(' ');
  return ufs.contains(uf);
}

// The IBGE code as typed: digits only, read whole ("35503O8", "3550308x"
// and "abc" are no code, never a part of one or 0).
int CodigoMunicipioDigitado(const QString& texto) {
  static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,9}$"));
  if (!digitos.match(texto).hasMatch())
    throw EVIZuDados("Município inválido em --municipio: '" + texto.toStdString() +
                     "' não é um código do IBGE (7 dígitos).");
  return texto.toInt();
}

}  // namespace

int CriarUsuario(TDados& dados, const QString& nome, const std::string& senha) {
  const QString n = nome.trimmed().toUpper();
  const QString s = QString::fromStdString(senha).trimmed().toUpper();
  if (n.isEmpty()) throw EVIZuDados("Informe o nome do usuário.");
  if (s.isEmpty() || s.size() > 6) throw EVIZuDados("A senha deve ter de 1 a 6 caracteres.");
  TConsulta busca(dados, "select codigo from Usuarios with (noLock) where nome=:P0");
  busca.SetParametro(0, n);
  busca.Abrir();
  if (!busca.Vazia()) throw EVIZuDados("Usuário já cadastrado: " + n.toStdString());
  TConsulta q(dados, "insert into Usuarios (nome, senha, Situacao) values (:P0, :P1, :P2)");
  q.SetParametro(0, n);
  q.SetParametro(1, QString::fromStdString(GerarHashSenha(s.toStdString())));
  q.SetParametro(2, "0");
  q.Executar();
  busca.Abrir();
  dados.QUsuarios.Abrir();
  return busca.Inteiro("codigo");
}

int CriarEmitente(TDados& dados, const TNovoEmitente& e) {
  const QString cnpj = e.cnpj.trimmed();
  const QString uf = e.uf.trimmed().toUpper();
  if (!CNPJValido(cnpj.toStdString()) || cnpj.size() != 14) throw EVIZuDados("CNPJ inválido: " + cnpj.toStdString());
  if (!UFValida(uf)) throw EVIZuDados("UF inválida: " + uf.toStdString());
  if (e.nome.trimmed().isEmpty()) throw EVIZuDados("Informe o nome do emitente.");
  QString municipio = e.municipio;
  if (e.codMunicipio) {
    // A code the table lacks gives notes the authority refuses.
    TConsulta m(dados, "select NOME from CodMunicipio with (noLock) where Codigo=:P0");
    m.SetParametro(0, static_cast<double>(*e.codMunicipio));
    m.Abrir();
    if (m.Vazia())
      throw EVIZuDados("Município " + std::to_string(*e.codMunicipio) +
                       " não consta da tabela de municípios do IBGE.");
    if (municipio.isEmpty()) municipio = m.Texto("NOME");
  }
  TConsulta q(dados,
              "insert into Emitente (Nome, Cnpj, IE, Fantasia, Municipio, CodMunicipio, UF, CPais, Pais, UF_WEB, "
              "Ambiente, SerirCert, VisualizaDANFE, NViasDANFE, NumeroNFProd, NumeroNFHomolg, Campo_1, "
              "FonteInforma, tipoCertificado) values (:P0, :P1, :P2, :P3, :P4, :P5, :P6, 1058, 'BRASIL', :P7, "
              "'2', :P8, 'V', 1, 1, 1, :P9, 'IBPT', 'A1')");
  const QVariant valores[] = {e.nome.trimmed().toUpper(), cnpj, e.ie.trimmed().toUpper(),
                              e.fantasia.trimmed().toUpper(), municipio.toUpper(), e.codMunicipio.value_or(0), uf, uf,
                              e.serieCertificado.trimmed().toUpper(), e.regime};
  for (int i = 0; i < 10; ++i) q.SetParametro(i, valores[i]);
  q.Executar();
  q.SetSQL("select max(Codigo) as c from Emitente where Cnpj=:P0");
  q.SetParametro(0, cnpj);
  q.Abrir();
  dados.QEmitente.Abrir();
  return q.Inteiro("c");
}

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
    f << "[INFO]\nDB=VIZuNFe\nSRV=\nLOCAL=LOCALHOST\nUSER_SRV_ALTER=\n\n[DANFE]\nIMPRIMEFANTASIA=N\n";
    if (!f.flush()) throw EVIZuDados("Não foi possível gravar " + arquivo);
  }
  std::filesystem::rename(tmp, arquivo, ec);
  if (ec) throw EVIZuDados("Não foi possível gravar " + arquivo + ": " + ec.message());
}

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
    if (usuario) std::getline(entrada, senha);
    CriarConfiguracaoPadrao(RaizDasOpcoes(opcoes));
    TDados dados(opcoes);
    if (usuario) {
      const int c = CriarUsuario(dados, args[1], senha);
      saida << "Usuário " << args[1].trimmed().toUpper().toStdString() << " criado (código " << c << ").\n";
    } else {
      const int c = CriarEmitente(dados, novo);
      saida << "Emitente " << novo.nome.trimmed().toUpper().toStdString() << " criado (código " << c
            << "), em homologação.\n";
    }
    codigo = 0;
  } catch (const std::exception& e) {
    erros << e.what() << "\n";
    codigo = 1;
  }
  return true;
}

}  // namespace vizu
