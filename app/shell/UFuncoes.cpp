// The screens' small helpers: message boxes through the dialog service, the
// connection settings file (replaced whole on write), date parts, text
// stripping and the CNPJ check.
#include "app/shell/UFuncoes.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>

#include <fstream>
#include <sstream>

#include "app/data/EVIZuDados.h"
#include "app/data/UDados.h"
#include "foundation/tables/VIZuSocket.h"
#include "foundation/util/VIZuUtilFilesIO.h"

namespace vizu {

namespace {

// An empty path means the default connection file from ArquivoConexao(), so reads and writes
// without a path share one file.
std::string ArquivoOuPadrao(const std::string& arquivo) { return arquivo.empty() ? ArquivoConexao() : arquivo; }

// A file that is missing or cannot be opened gives an empty ini. A read then returns "", and a
// write starts a file holding only the key written.
TMemIniFile LerIni(const std::string& arquivo) {
  TMemIniFile ini;
  std::ifstream f(arquivo, std::ios::binary);
  if (!f) return ini;
  std::stringstream texto;
  texto << f.rdbuf();
  ini.SetStrings(LinhasDoTexto(texto.str()));
  return ini;
}

}  // namespace

TResultadoModal MensagemDialogo(const QString& texto, TBotoesDialogo botoes, const QString& titulo,
                                TTipoDialogo tipo) {
  return Dialogos().Mensagem({texto, titulo, tipo, botoes});
}

void MsgAtencao(const QString& texto) {
  Dialogos().Mensagem({texto, QStringLiteral("ATENÇÃO"), TTipoDialogo::Informacao, mbOk});
}

bool MsgConfirma(const QString& texto) {
  return Dialogos().Mensagem({texto, QStringLiteral("CONFIRMAÇÃO"), TTipoDialogo::Confirmacao, mbSim | mbNao}) ==
         TResultadoModal::Sim;
}

QString LeIniConexao(const QString& secao, const QString& chave, const std::string& arquivo) {
  const TMemIniFile ini = LerIni(ArquivoOuPadrao(arquivo));
  return QString::fromStdString(ini.ReadString(secao.toStdString(), chave.toStdString(), ""));
}

// Reads the current file before writing, so that every other section and key is written back
// unchanged and only this one is replaced.
void GravaIniConexao(const QString& secao, const QString& chave, const QString& valor, const std::string& arquivo) {
  const std::string nome = ArquivoOuPadrao(arquivo);
  TMemIniFile ini = LerIni(nome);
  ini.WriteString(secao.toStdString(), chave.toStdString(), valor.toStdString());
  // Written whole or not at all: the database connection depends on it.
  QSaveFile f(QString::fromStdString(nome));
  // QSaveFile writes to a temporary file and replaces the target only on commit(). If the open,
  // the write or the commit fails, the old file stays as it was and the error names the file and
  // gives Qt's reason.
  const std::string texto = TextoDasLinhas(ini.GetStrings());
  if (!f.open(QIODevice::WriteOnly) || f.write(texto.data(), static_cast<qint64>(texto.size())) < 0 ||
      !f.commit()) {
    throw EVIZuDados("Não foi possível gravar " + nome + ": " + f.errorString().toStdString());
  }
}

int RetornaAno(const QDate& data) { return data.year(); }
int RetornaHora(const QDateTime& dataHora) { return dataHora.time().hour(); }
int RetornaMinuto(const QDateTime& dataHora) { return dataHora.time().minute(); }

// Months 1 to 12 map to index m - 1, so March gives m = 3 and kMeses[2]. An invalid date gives a
// month outside that range and so an empty string.
QString NomeMes(const QDate& data) {
  static const char* const kMeses[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                       "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
  const int m = data.month();
  return m >= 1 && m <= 12 ? QString::fromUtf8(kMeses[m - 1]) : QString();
}

QString RetornaDataArquivo(const QString& arquivo) {
  const QFileInfo info(arquivo);
  if (!info.exists()) return {};
  return info.lastModified().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

QString RetornaVersaoArquivo(const QString& executavel) {
  return QString::fromStdString(VersaoDoArquivo(executavel.toStdString()));
}

// Longer host names are cut to their first 15 characters; shorter ones are returned as they are.
QString NomeComputador() { return QSysInfo::machineHostName().left(15); }

QString TrocaPontoPorVirgula(const QString& texto) { return QString(texto).replace('.', ','); }

QString RetiraPontos(const QString& texto) { return QString(texto).remove('.'); }

QString RetiraMascara(const QString& texto) {
  QString r = texto;
  // Each listed character is removed wherever it occurs, so "(11) 1234-5678" becomes "1112345678".
  for (QChar c : {u'.', u'-', u'/', u',', u'(', u')', u' ', u';'}) r.remove(c);
  return r;
}

QString SubstituiTexto(const QString& texto, const QString& antigo, const QString& novo) {
  // An empty `antigo` leaves the text exactly as it is.
  if (antigo.isEmpty()) return texto;
  return QString(texto).replace(antigo, novo, Qt::CaseSensitive);
}

bool ValidaCNPJ(const QString& texto) {
  // The length and the all-zeros case are rejected before any digit is read. Any non-digit among
  // the 14 characters also returns false.
  if (texto.size() != 14 || texto == QStringLiteral("00000000000000")) return false;
  int d[14];
  for (int i = 0; i < 14; ++i) {
    const char16_t c = texto[i].unicode();
    if (c < u'0' || c > u'9') return false;
    d[i] = c - u'0';
  }
  // Weights 2..9 then 2.. again, from the last digit of the base backwards.
  auto digito = [&](int ultimo) {
    int soma = 0;
    int peso = 2;
    for (int i = ultimo; i >= 0; --i) {
      soma += d[i] * peso;
      peso = peso == 9 ? 2 : peso + 1;
    }
    const int r = soma % 11;
    // A remainder of 0 or 1 gives the check digit 0; any other remainder r gives 11 - r. For
    // example, a sum of 103 gives r = 4 and the digit 7.
    return r < 2 ? 0 : 11 - r;
  };
  // The second digit is computed over 13 digits, including the first check digit at weight 2, so
  // both check digits must match for the CNPJ to pass.
  return digito(11) == d[12] && digito(12) == d[13];
}

}  // namespace vizu
