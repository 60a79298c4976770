// The approximate-tax table update and the period dialog. The refill reads
// the whole file before it touches the table and runs in one transaction, so
// the notes never meet an empty or half-filled table.
#include "app/settings/UAtualizarTabelaIBPT.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QUrl>
#include <QVBoxLayout>

#include "app/data/UDados.h"
#include "app/shell/UFuncoes.h"
#include "foundation/tables/VIZuIBPTax.h"
#include "foundation/base/VIZuRecursos.h"
#include "foundation/tables/VIZuSocket.h"
#include "app/shell/UAvisosComuns.h"

namespace vizu {

namespace {

using comum::RaizOuPadrao;

// An informational box with only an OK button and no title.
void MensagemSimples(const QString& texto) { MensagemDialogo(texto, mbOk, QString(), TTipoDialogo::Informacao); }

void SalvarTabela(const std::string& arquivo, const ListaDeTextos& linhas) {
  const QString nome = QString::fromStdString(arquivo);
  // Creates the table's folder on first use; failure stops the save before any file is touched.
  if (!QDir().mkpath(QFileInfo(nome).absolutePath())) throw std::runtime_error("pasta não criada: " + arquivo);
  // UTF-8 with its mark, so the reader does not take it for Windows-1252.
  const std::string texto = "\xEF\xBB\xBF" + TextoDasLinhas(linhas);
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves the previous table file intact.
  QSaveFile f(nome);
  if (!f.open(QIODevice::WriteOnly) || f.write(texto.data(), static_cast<qint64>(texto.size())) < 0 ||
      !f.commit()) {
    throw std::runtime_error(f.errorString().toStdString());
  }
}

}  // namespace

std::string ArquivoTabelaIBPT(const std::string& raiz) {
  // The file lives under the given root, or the default root when it is empty.
  return RaizOuPadrao(raiz) + "Lumeno Systems/IBPT/TabelaIBPT.csv";
}

QString URLTabelaIBPT(const QString& uf, const std::string& arquivoConfiguracao) {
  // An empty setting yields an empty address, which the caller treats as a download failure.
  QString base = LeIniConexao("CONSULTAS", "URL_IBPT", arquivoConfiguracao).trimmed();
  if (base.isEmpty()) return {};
  if (!base.endsWith('/')) base += '/';
  // The state is trimmed, uppercased and percent-encoded: a base "srv" and state " sp" give
  // "srv/tabelaibpt/TabelaIBPTaxSP.csv".
  return base + "tabelaibpt/TabelaIBPTax" + QString::fromLatin1(QUrl::toPercentEncoding(uf.trimmed().toUpper())) +
         ".csv";
}

TResultadoIBPT AtualizarTabelaIBPT(TDados& dados, const QString& uf, const std::string& raiz,
                                   const std::function<void(const QString&)>& mensagem) {
  TResultadoIBPT r;
  const std::string base = RaizOuPadrao(raiz);
  const std::string arquivo = ArquivoTabelaIBPT(base);
  // Progress texts are optional; without a callback nothing is reported.
  auto diz = [&](const QString& t) {
    if (mensagem) mensagem(t);
  };

  diz(QStringLiteral("Aguarde... baixando tabelas"));
  // The download and the refill are separate steps. A failed download is only recorded, and the
  // refill still runs from whatever file is already saved.
  try {
    const QString url = URLTabelaIBPT(uf, base + "Connection.ini");
    if (url.isEmpty()) throw std::runtime_error("endereço da tabela não configurado");
    TVIZuIBPTax download;
    download.URLDownload = url.toStdString();
    download.DownloadTabela();
    // An empty download is refused before saving, so it never overwrites the stored file.
    if (download.Itens().Count() == 0) throw std::runtime_error("a tabela baixada não tem linhas");
    SalvarTabela(arquivo, download.Arquivo);
    r.baixou = true;
  } catch (const std::exception& e) {
    r.erroDownload = QString::fromUtf8(e.what());
  }

  diz(QStringLiteral("Aguarde... atualizando tabelas"));
  try {
    TVIZuIBPTax tabela;
    // The file is fully read before the transaction starts; an unreadable or empty file leaves the
    // table untouched.
    if (!tabela.AbrirTabela(arquivo)) throw std::runtime_error("a tabela não tem linhas: " + arquivo);
    dados.IniciarTransacao();
    try {
      // Deletion and inserts share the transaction, so the old rows disappear only if every insert
      // succeeds.
      TConsulta q(dados, "Delete from IBPt");
      q.Executar();
      q.SetSQL(
          "Insert into ibpt(\n"
          "ncm,nacionalfederal,importadosfederal,\n"
          "estadual,municipal)\n"
          "values(?,?,?,?,?)");
      for (int i = 0; i < tabela.Itens().Count(); ++i) {
        const TVIZuIBPTaxRegistro& item = *tabela.Itens().GetItem(i);
        q.SetParametro(0, QString::fromStdString(item.NCM));
        q.SetParametro(1, item.FederalNacional);
        q.SetParametro(2, item.FederalImportado);
        q.SetParametro(3, item.Estadual);
        q.SetParametro(4, item.Municipal);
        q.Executar();
      }
      dados.Confirmar();
      // The row count and success flag are set only after the commit.
      r.linhas = tabela.Itens().Count();
      r.atualizou = true;
    } catch (...) {
      // Any failure, not just std::exception, rolls back and is rethrown so the outer handler
      // records the message.
      dados.Desfazer();
      throw;
    }
  } catch (const std::exception& e) {
    r.erro = QString::fromUtf8(e.what());
  }
  return r;
}

// ---- The update screen ----------------------------------------------------------------------

TFrmAtualizarTabelaIBPT::TFrmAtualizarTabelaIBPT(TDados& dados, const QString& codigoEmitente,
                                                 const std::string& raiz, QWidget* dono)
    : QDialog(dono), FDados(dados), FCodigoEmitente(codigoEmitente.trimmed().toInt()), FRaiz(raiz) {
  setWindowTitle("Atualizar Tabela IBPT");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  auto* l = new QVBoxLayout(this);
  LblMensagem = new QLabel(".....", this);
  LblMensagem->setWordWrap(true);
  SpeedButton1 = new QPushButton("Confirma", this);
  auto* fechar = new QPushButton("Fechar", this);
  l->addWidget(LblMensagem);
  l->addWidget(SpeedButton1);
  l->addWidget(fechar);
  connect(SpeedButton1, &QPushButton::clicked, this, &TFrmAtualizarTabelaIBPT::SpeedButton1Click);
  connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmAtualizarTabelaIBPT::SpeedButton1Click() {
  if (!MsgConfirma(QStringLiteral("Confirma opção? "))) return;
  QString uf;
  try {
    // Reads the issuer's state to choose which state's table is downloaded.
    TConsulta q(FDados, "Select UF from Emitente with (noLock) where Codigo=:P0");
    q.SetParametro(0, FCodigoEmitente);
    q.Abrir();
    if (!q.Vazia()) uf = q.Texto("UF");
  } catch (const std::exception&) {
    // Without a state the download fails and says so below.
  }
  auto mostra = [this](const QString& t) {
    LblMensagem->setText(t);
    // Repaints at once because the update runs on the UI thread and would otherwise block the
    // label from showing each step.
    LblMensagem->repaint();
  };
  const TResultadoIBPT r = AtualizarTabelaIBPT(FDados, uf, FRaiz, mostra);
  // A download failure is reported on its own; the label below still reports whether the table was
  // refilled from the saved file.
  if (!r.baixou) MensagemSimples(QStringLiteral("Erro ao tentar Baixar arquivo atualizado."));
  if (r.atualizou) {
    LblMensagem->setText(QStringLiteral("Fim Processamento"));
  } else {
    LblMensagem->setText(QStringLiteral("Erro ao tentar atualizar Tabela.\r\n") + r.erro +
                         QStringLiteral("\r\nA tabela anterior foi mantida."));
  }
}

// ---- The period dialog ----------------------------------------------------------------------

TFrmPeriodo::TFrmPeriodo(TAoMudar aoMudar, const QDate& hoje, QWidget* dono)
    : QDialog(dono), FAoMudar(std::move(aoMudar)) {
  setWindowTitle(QStringLiteral("    Período"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  auto* l = new QFormLayout(this);
  dtDataInicial = new QDateEdit(hoje, this);
  dtDataFinal = new QDateEdit(hoje, this);
  for (QDateEdit* d : {dtDataInicial, dtDataFinal}) {
    d->setDisplayFormat("dd/MM/yyyy");
    d->setCalendarPopup(true);
    // Every change to either date reports both dates, already formatted, to the callback.
    connect(d, &QDateEdit::dateChanged, this, [this] {
      if (FAoMudar) FAoMudar(dtDataInicial->date().toString("dd/MM/yyyy"), dtDataFinal->date().toString("dd/MM/yyyy"));
    });
  }
  l->addRow("Data inicial", dtDataInicial);
  l->addRow("Data final", dtDataFinal);
  Image1 = new QPushButton("Fechar", this);
  l->addRow(Image1);
  connect(Image1, &QPushButton::clicked, this, [this] { Image1Click(); });
  // Reports the initial period once, since setting the dates at construction happens before the
  // connections exist.
  if (FAoMudar) FAoMudar(hoje.toString("dd/MM/yyyy"), hoje.toString("dd/MM/yyyy"));
}

bool TFrmPeriodo::PeriodoValido() {
  // Equal dates are a valid one-day period; only a final date before the initial one is refused.
  if (dtDataFinal->date() < dtDataInicial->date()) {
    MensagemSimples(QStringLiteral("A Data inicial não pode ser maior que a Final"));
    return false;
  }
  return true;
}

bool TFrmPeriodo::Image1Click() {
  if (!PeriodoValido()) return false;
  QDialog::accept();
  return true;
}

// Esc and the window's own close go through the same check as the image.
void TFrmPeriodo::reject() {
  // Esc is refused while the period is inverted, and the message is shown.
  if (PeriodoValido()) QDialog::reject();
}
void TFrmPeriodo::accept() { Image1Click(); }

void TFrmPeriodo::closeEvent(QCloseEvent* evento) {
  // Ignoring the event keeps the window open until the dates are put in order.
  if (dtDataFinal->date() < dtDataInicial->date()) {
    PeriodoValido();
    evento->ignore();
    return;
  }
  QDialog::closeEvent(evento);
}

}  // namespace vizu
