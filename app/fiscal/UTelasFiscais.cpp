// The shared state and helpers of the fiscal screens.
#include "app/fiscal/UTelasFiscais.h"

#include <QDir>
#include <QFileInfo>

#include "app/shell/UDialogos.h"
#include "app/shell/UFuncoes.h"
#include "app/fiscal/UPreparacaoNFe.h"
#include "app/data/UDados.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/base/VIZuRecursos.h"

namespace vizu {

QDateTime AgoraNoEstado(TDados& dados, int codigoEmitente) {
  // Read where a failure could not be shown (a screen being shown): an
  // issuer that cannot be read is dated by the table's default zone.
  QString uf;
  // The lookup failing and no matching row are treated alike: uf stays empty and the empty text is
  // passed to the zone lookup.
  try {
    TConsulta q(dados, "select UF from Emitente where Codigo=:P0");
    q.SetParametro(0, codigoEmitente);
    q.Abrir();
    if (!q.Vazia()) uf = q.Texto("UF").trimmed();
  } catch (const std::exception&) {
  }
  return DataHoraQt(DataHoraAtualNaUF(uf.toStdString()));
}

QDateTime AgoraNoEstado(const TContextoFiscal& contexto) {
  // The code is trimmed and converted to an integer. The placeholder "Codigo do Emitente" does not
  // parse and so gives 0, which the lookup then uses as the issuer's code.
  return AgoraNoEstado(contexto.dados, contexto.codigoEmitente().trimmed().toInt());
}

void PrepararComponente(TContextoFiscal& contexto) {
  TPreparacaoNFe(contexto.nfe, contexto.dados, contexto.ambiente).getPrepararAmbiente();
}

QString PastaRaizXml(const QString& ambiente) {
  // Only "1" after trimming selects production, so " 1 " does; "01", "2" or an empty text all give
  // the test folder.
  return QString::fromStdString(PastaRaiz()) +
         (ambiente.trimmed() == QLatin1String("1") ? QStringLiteral("XML_NFeTavro/") : QStringLiteral("XML_NfeTeste/"));
}

// Each path component keeps its exact name when that exists. Otherwise it takes the first
// case-blind match in the name-sorted listing of the folder built so far, or "." for a relative
// path. If any component has no match, the whole original path is returned. Empty components are
// dropped, so repeated slashes collapse. The trailing "/" added after the last component is
// chopped at the end.
QString LocalizarSemCaixa(const QString& caminho) {
  if (caminho.isEmpty() || QFileInfo::exists(caminho)) return caminho;
  const QStringList partes = caminho.split('/', Qt::SkipEmptyParts);
  QString atual = caminho.startsWith('/') ? QStringLiteral("/") : QString();
  for (const QString& parte : partes) {
    const QString exato = atual + parte;
    if (QFileInfo::exists(exato)) {
      atual = exato + '/';
      continue;
    }
    QString achado;
    const QStringList nomes =
        QDir(atual.isEmpty() ? QStringLiteral(".") : atual).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& nome : nomes) {
      if (nome.compare(parte, Qt::CaseInsensitive) == 0) {
        achado = nome;
        break;
      }
    }
    if (achado.isEmpty()) return caminho;
    atual += achado + '/';
  }
  atual.chop(1);
  return atual;
}

QStringList ArquivosXml(const QString& pasta) {
  const QString real = LocalizarSemCaixa(pasta);
  QDir dir(real);
  if (!dir.exists()) return {};
  QStringList r;
  // Only regular files are listed, and only their names are returned, without the folder; the
  // caller joins them to the folder.
  for (const QFileInfo& f : dir.entryInfoList(QDir::Files, QDir::Name)) {
    if (f.fileName().endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) r << f.fileName();
  }
  return r;
}

std::int64_t NumeroLoteEvento(const QDateTime& agora) {
  // The text is converted to an integer, so a month below 10 loses its leading zero and the number
  // has nine digits. "hh" is a 24-hour value here because the format has no AM/PM part.
  return agora.toString(QStringLiteral("MMddyyhhmm")).toLongLong();
}

QDateTime DataHoraQt(TDateTime valor) {
  // A zero TDateTime is the unset value and maps to a null QDateTime, which TextoDataHora turns
  // into an empty text.
  if (valor == 0) return {};
  int a = 0, m = 0, d = 0, h = 0, n = 0, s = 0, z = 0;
  DecodeDateTime(valor, a, m, d, h, n, s, z);
  return QDateTime(QDate(a, m, d), QTime(h, n, s, z));
}

QString TextoDataHora(TDateTime valor) {
  if (valor == 0) return {};
  return DataHoraQt(valor).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

void ExibirErro(const std::exception& erro) {
  MensagemDialogo(QString::fromUtf8(erro.what()), mbOk, QStringLiteral("Erro"), TTipoDialogo::Erro);
}

bool ExecutarComando(const std::function<void()>& comando) {
  // EAbortSilencioso derives from std::exception, so its handler must come first; otherwise its
  // fixed "Operação interrompida" text would be shown. An exception of any other type is not
  // caught here.
  try {
    comando();
    return true;
  } catch (const EAbortSilencioso&) {
    return false;
  } catch (const std::exception& e) {
    ExibirErro(e);
    return false;
  }
}

}  // namespace vizu
