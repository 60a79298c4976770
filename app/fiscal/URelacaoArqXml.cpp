// The XML list and the XML copy dialogs.
#include "app/fiscal/URelacaoArqXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

#include "app/data/UDados.h"
#include "app/fiscal/UOperacaoNFe.h"
#include "app/shell/UCamposTela.h"
#include "app/shell/UDialogos.h"
#include "app/shell/UFuncoes.h"
#include "webservices/component/VIZuNFe.h"
#include "app/shell/UAvisosComuns.h"

namespace vizu {

namespace {

// The name chosen in the list. It is shared by every instance and outlives the dialog.
// EscolherLinha sets it, Registrar reads it and ArquivoEscolhido returns it. A name from an
// earlier opening stays until another row is chosen.
QString gArquivoEscolhido;

using comum::Aviso;

// The button is created as a child of pai, so the dialog deletes it with itself.
QToolButton* BotaoImagem(QWidget* pai, const QString& dica) {
  auto* b = new QToolButton(pai);
  b->setText(QStringLiteral("X"));
  b->setToolTip(dica);
  return b;
}

// True only for exactly 44 ASCII digits, nothing before or after. A full 44-digit key passes; 43
// digits, or a key still carrying a letter prefix, does not. The expression is compiled once and
// reused.
bool EhChave(const QString& texto) {
  static const QRegularExpression chave(QStringLiteral("^[0-9]{44}$"));
  return chave.match(texto).hasMatch();
}

}  // namespace

// The copy dialog opens this portal query in the browser after putting the key on the clipboard.
QString EnderecoConsultaCompleta() {
  return QStringLiteral(
      "https://www.nfe.fazenda.gov.br/portal/consultaRecaptcha.aspx?tipoConsulta=completa&tipoConteudo=XbSeqxE8pl8=");
}

// ---- File list --------------------------------------------------------------------------------

TFRelacaoArqXml::TFRelacaoArqXml(TContextoFiscal contexto, QWidget* pai, QDate hoje)
    : QDialog(pai), FContexto(std::move(contexto)), FHoje(hoje.isValid() ? hoje : AgoraNoEstado(FContexto).date()) {
  // FHoje is the given day, or today in the issuer's state when none is given. Only its year and
  // month matter: they pick the folder that is listed.
  setWindowTitle(QStringLiteral("Relação de Notas"));
  auto* l = new QVBoxLayout(this);
  Image1 = BotaoImagem(this, QStringLiteral("Fechar | "));
  l->addWidget(Image1, 0, Qt::AlignRight);
  // Two read-only columns: the key and the note number taken from it.
  sg = new QTableWidget(0, 2, this);
  sg->setHorizontalHeaderLabels({QStringLiteral("CHAVE DE ACESSO"), QStringLiteral("NÚMERO")});
  sg->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sg->setSelectionBehavior(QAbstractItemView::SelectRows);
  l->addWidget(sg);
  SpeedButton1 = new QPushButton(QStringLiteral("Confirma"), this);
  l->addWidget(SpeedButton1);
  connect(sg, &QTableWidget::cellClicked, this, [this](int linha, int) { EscolherLinha(linha); });
  // The arrows choose as a click does.
  connect(sg, &QTableWidget::currentCellChanged, this, [this](int linha, int) { EscolherLinha(linha); });
  // Confirming registers the chosen note but leaves the window open. Only the close image ends it,
  // with reject.
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { Confirmar(); });
  connect(Image1, &QToolButton::clicked, this, &QDialog::reject);
  // The window opens on its list: Enter must not land on the close image.
  Image1->setFocusPolicy(Qt::NoFocus);
  sg->setFocus();

  // The list is filled once, here, from the folder of FHoje's month. Opening the dialog again is
  // the only way to refresh it.
  ExecutarComando([this] {
    // Only the notes' own files: the folder also keeps voidings and events,
    // whose names do not start with a note's key and would be listed as
    // notes that cannot be chosen.
    static const QRegularExpression nota(QStringLiteral("^[0-9]{44}-nfe\\.xml$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QStringList arquivos = ArquivosXml(PastaDoMes()).filter(nota);
    sg->setRowCount(static_cast<int>(arquivos.size()));
    for (int i = 0; i < arquivos.size(); ++i) {
      // The first 44 characters of a matching name are the key.
      sg->setItem(i, 0, new QTableWidgetItem(arquivos[i].left(44)));
      // In the standard 44-digit key, the nine characters from index 25 are the note number. A
      // note numbered 1234 shows as 000001234.
      sg->setItem(i, 1, new QTableWidgetItem(arquivos[i].mid(25, 9)));
    }
  });
  // A whole 44-digit key and the number in view: the list is as wide as its
  // columns, and the window as wide as the list.
  const QFontMetrics fm(sg->font());
  // The padding is two widths of 'M', added to each column's minimum.
  const int folga = 2 * fm.horizontalAdvance(QLatin1Char('M'));
  sg->resizeColumnsToContents();
  // The width of 44 eights plus the padding, so a whole key shows without elision in any font.
  sg->setColumnWidth(0, std::max(sg->columnWidth(0), fm.horizontalAdvance(QString(44, QLatin1Char('8'))) + folga));
  sg->setColumnWidth(1, std::max(sg->columnWidth(1), fm.horizontalAdvance(QStringLiteral("000000000")) + folga));
  // The headers, both columns, both frames and a vertical scroll bar are summed, so the list never
  // needs a horizontal bar.
  sg->setMinimumWidth(sg->verticalHeader()->sizeHint().width() + sg->columnWidth(0) + sg->columnWidth(1) +
                      2 * sg->frameWidth() + sg->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sg));
  // Stretching is turned on only after the widths are fixed, so the minimums above hold.
  sg->horizontalHeader()->setStretchLastSection(true);
}

// Static: callers read the last choice after the dialog is gone.
QString TFRelacaoArqXml::ArquivoEscolhido() { return gArquivoEscolhido; }

// The issuer's CNPJ and the yyyyMM of FHoje, under the environment's XML root, ending with a
// slash.
QString TFRelacaoArqXml::PastaDoMes() const {
  return PastaRaizXml(FContexto.ambiente()) + FContexto.dados.QEmitente.Texto("Cnpj").trimmed() +
         QStringLiteral("/NFe/") + FHoje.toString(QStringLiteral("yyyyMM")) + '/';
}

// currentCellChanged reports -1 when the current cell is lost, and a row may have no item. Both
// leave the earlier choice untouched.
void TFRelacaoArqXml::EscolherLinha(int linha) {
  if (linha < 0 || linha >= sg->rowCount() || sg->item(linha, 0) == nullptr) return;
  // The suffix's case need not match the disk: the file is found later with LocalizarSemCaixa.
  gArquivoEscolhido = sg->item(linha, 0)->text() + QStringLiteral("-NFe.xml");
}

// Returns true only when Registrar returns normally. Any throw, the quiet refusals included,
// leaves it false.
bool TFRelacaoArqXml::Confirmar() {
  bool gravou = false;
  ExecutarComando([&] {
    Registrar();
    gravou = true;
  });
  return gravou;
}

// Throws to stop without writing; a refusal already told the user ends the
// command quietly.
void TFRelacaoArqXml::Registrar() {
  TDados& dados = FContexto.dados;
  TVIZuNFe& nfe = FContexto.nfe;
  // A chosen name is a key and a fixed suffix; anything else is not a file
  // of this folder.
  if (!EhChave(gArquivoEscolhido.left(44))) throw std::runtime_error("Nenhum arquivo selecionado");
  // The note read below is held until its row is written, across the
  // question: nothing else may empty the component's list meanwhile.
  const TNotasRetidas retidas;
  // Clearing first makes Items(0) the note just read, not one left in the shared list by another
  // screen.
  nfe.NotasFiscais().Clear();
  nfe.NotasFiscais().LoadFromFile(LocalizarSemCaixa(PastaDoMes() + gArquivoEscolhido).toStdString());
  // A file that does not load as a note leaves the list empty.
  if (nfe.NotasFiscais().Count() == 0) throw std::runtime_error("Nenhuma nota fiscal foi selecionada!");
  const TNFe& n = nfe.NotasFiscais().Items(0)->NFe();
  const int numero = n.Ide.nNF;
  // infNFe's ID is the letters NFe followed by the key, so mid(3, 44) keeps only the 44 digits.
  const QString chave = QString::fromStdString(n.infNFe.ID).mid(3, 44);
  const QString cnpjEmitente = dados.QEmitente.Texto("Cnpj").trimmed();
  const QString ambiente = FContexto.ambiente().trimmed();

  // A note already registered under its number or under its key.
  TConsulta& q = dados.QPesqLancamentonfe;
  // A note matches another by number or by key, but only for this issuer and environment. A
  // different file with an already registered number is refused too.
  q.SetSQL(
      "select * from VendaNfe with (noLock) where CnpjEmitente=:P0 and (numNota=:P1 or chaveNfe=:P2) and "
      "ambiente=:P3");
  q.SetParametro(0, cnpjEmitente);
  q.SetParametro(1, numero);
  q.SetParametro(2, chave);
  q.SetParametro(3, ambiente);
  q.Abrir();
  if (!q.Vazia()) {
    Aviso(QStringLiteral("A nota Selecionada, já está relacionada"));
    throw EAbortSilencioso();
  }
  // No user row, or no current one, stores an empty user name.
  const QString usuario =
      dados.QUsuarios.Vazia() || dados.QUsuarios.Eof() ? QString() : dados.QUsuarios.Texto("nome");
  // The row keeps the note's texts as the document holds them, or nothing
  // is stored and the person is told which one does not fit.
  const QString cliente = QString::fromStdString(n.Dest.xNome);
  const QString documento = QString::fromStdString(n.Dest.CNPJCPF);
  // Each value is checked against its VendaNfe column. There is no field to focus (nullptr); the
  // message only goes to the person.
  if (!TextosCabem({{nullptr, QStringLiteral("Destinatário (xNome)"), cliente, "VendaNfe", "Cliente"},
                    {nullptr, QStringLiteral("CNPJ / CPF do destinatário"), documento, "VendaNfe", "cpfCNPJ"},
                    {nullptr, QStringLiteral("Usuário"), usuario, "VendaNfe", "Usuario"}},
                   [](const QString& m) { Aviso(m); })) {
    throw EAbortSilencioso();
  }
  // The question comes after every check, so the person is asked only when the row can be written.
  if (!MsgConfirma(QStringLiteral("Confirma"))) throw EAbortSilencioso();

  // The insert and its commit run in one transaction, undone below on any std::exception.
  dados.IniciarTransacao();
  try {
    TConsulta& p = dados.QProcessa;
    p.SetSQL(
        "insert into VendaNfe (numNota, dtEmissao, Cliente, cpfCNPJ, Status, descStatus, chaveNfe, Valor, Usuario,"
        " ambiente, CnpjEmitente) values (:P0, :P1, :P2, :P3, :P4, :P5, :P6, :P7, :P8, :P9, :P10)");
    // Status 0 with the text Digitada. The order follows P0 to P10 in the insert.
    const QVariant valores[] = {numero,
                                DataHoraQt(n.Ide.dEmi),
                                cliente,
                                documento,
                                0,
                                QStringLiteral("Digitada"),
                                chave,
                                n.Total.ICMSTot.vNF.ToDouble(),
                                usuario,
                                ambiente,
                                cnpjEmitente};
    // 11 is the number of values and of parameters; the three must change together.
    for (int i = 0; i < 11; ++i) p.SetParametro(i, valores[i]);
    p.Executar();
    dados.Confirmar();
  } catch (const std::exception& e) {
    // The error is shown here, so it leaves as a quiet abort like the refusals above.
    dados.Desfazer();
    Aviso(QStringLiteral("Erro ao tentar gravar os dados. \n") + QString::fromUtf8(e.what()));
    throw EAbortSilencioso();
  }
}

// ---- Copy of a downloaded file ----------------------------------------------------------------

TfrmCopiarXml::TfrmCopiarXml(TContextoFiscal contexto, const QString& chaveSelecionada, QWidget* pai)
    : QDialog(pai), FContexto(std::move(contexto)), FNfe(std::make_unique<TVIZuNFe>()) {
  // The dialog owns its own NF-e component, so reading many files here never touches the shared
  // component's note list.
  setWindowTitle(QStringLiteral("Copiar XML Válido"));
  auto* l = new QVBoxLayout(this);
  Image1 = BotaoImagem(this, QStringLiteral("Finaliza | App"));
  l->addWidget(Image1, 0, Qt::AlignRight);
  cdsDados = new QTableWidget(0, 2, this);
  cdsDados->setHorizontalHeaderLabels({QStringLiteral("NumeroNota"), QStringLiteral("ChaveNota")});
  cdsDados->setEditTriggers(QAbstractItemView::NoEditTriggers);
  cdsDados->setSelectionBehavior(QAbstractItemView::SelectRows);
  // One row at a time: the copy takes the current row's key.
  cdsDados->setSelectionMode(QAbstractItemView::SingleSelection);
  l->addWidget(cdsDados);
  l->addWidget(new QLabel(QStringLiteral("Local  "), this));
  edtOrigem = new QLineEdit(this);
  edtDestino = new QLineEdit(this);
  edtOrigem->setReadOnly(true);
  edtDestino->setReadOnly(true);
  auto* linhaOrigem = new QHBoxLayout;
  linhaOrigem->addWidget(new QLabel(QStringLiteral("Origem "), this));
  linhaOrigem->addWidget(edtOrigem);
  l->addLayout(linhaOrigem);
  auto* linhaDestino = new QHBoxLayout;
  linhaDestino->addWidget(new QLabel(QStringLiteral("Destino"), this));
  linhaDestino->addWidget(edtDestino);
  l->addLayout(linhaDestino);
  sbPesquisa = new QPushButton(QStringLiteral("Pesquisa | XML Baixado"), this);
  sbConfirma = new QPushButton(QStringLiteral("Confirma | Cópia"), this);
  l->addWidget(sbPesquisa);
  l->addWidget(sbConfirma);
  connect(sbPesquisa, &QPushButton::clicked, this, [this] { Pesquisar(); });
  connect(sbConfirma, &QPushButton::clicked, this, [this] { ConfirmarCopia(); });
  connect(Image1, &QToolButton::clicked, this, &QDialog::reject);

  // The first 44 characters of the selected key go to the clipboard for the portal opened next,
  // where the person downloads the XML.
  Dialogos().CopiarTexto(chaveSelecionada.left(44));
  Dialogos().AbrirURL(QUrl(EnderecoConsultaCompleta()));
}

TfrmCopiarXml::~TfrmCopiarXml() = default;

void TfrmCopiarXml::Pesquisar() {
  const QString pasta = Dialogos().EscolherPasta(QStringLiteral("Selecione uma pasta"), QString());
  // Cancelling the folder choice keeps the earlier list and origin.
  if (pasta.isEmpty()) return;
  cdsDados->setRowCount(0);
  QString origem = pasta;
  // edtOrigem ends with a slash, because the copy appends the file name to it directly.
  if (!origem.endsWith('/')) origem += '/';
  edtOrigem->setText(origem);
  const QStringList arquivos = ArquivosXml(origem);
  if (arquivos.isEmpty()) {
    Aviso(QStringLiteral("Não localizado arquivo com extensão .XML"));
    return;
  }
  // Each file is loaded alone after a clear. Files that yield no note are skipped without a
  // message.
  ExecutarComando([&] {
    for (const QString& arquivo : arquivos) {
      FNfe->NotasFiscais().Clear();
      FNfe->NotasFiscais().LoadFromFile((LocalizarSemCaixa(origem) + '/' + arquivo).toStdString());
      if (FNfe->NotasFiscais().Count() == 0) continue;
      const TNFe& n = FNfe->NotasFiscais().Items(0)->NFe();
      const int linha = cdsDados->rowCount();
      cdsDados->insertRow(linha);
      // The key comes from the protocol part. A file without one lists an empty key, which the
      // copy then refuses.
      cdsDados->setItem(linha, 0, new QTableWidgetItem(QString::number(n.Ide.nNF).left(12)));
      cdsDados->setItem(linha, 1, new QTableWidgetItem(QString::fromStdString(n.procNFe.chNFe).left(44)));
    }
  });
}

void TfrmCopiarXml::ConfirmarCopia() {
  const int linha = cdsDados->currentRow();
  // currentRow is -1 when nothing is current, even with rows present.
  if (cdsDados->rowCount() == 0 || linha < 0) {
    Aviso(QStringLiteral("Necessário selecionar XML"));
    return;
  }
  const QTableWidgetItem* item = cdsDados->item(linha, 1);
  const QString chave = item ? item->text() : QString();
  // The key names both files: only a key of 44 digits is taken.
  if (chave.isEmpty() || !EhChave(chave)) {
    Aviso(QStringLiteral("XML Não Aprovado"));
    return;
  }
  // The root is the environment's XML root, the issuer's CNPJ and NFE, cleaned so the comparison
  // below is textual.
  const QString raiz = QDir::cleanPath(PastaRaizXml(FContexto.ambiente()) +
                                       FContexto.dados.QEmitente.Texto("Cnpj").trimmed() + QStringLiteral("/NFE"));
  const QString escolhida = Dialogos().EscolherPasta(QStringLiteral("Selecione o Local de Destino"), raiz + '/');
  if (escolhida.isEmpty()) return;
  const QString destinoLimpo = QDir::cleanPath(escolhida);
  // Only the root or a folder below it is accepted, ignoring case. R/NFE/sub passes; R/NFEX fails,
  // because a slash must follow the root.
  if (destinoLimpo.compare(raiz, Qt::CaseInsensitive) != 0 &&
      !destinoLimpo.startsWith(raiz + '/', Qt::CaseInsensitive)) {
    Aviso(QStringLiteral("Selecione uma pasta dentro de ") + raiz);
    return;
  }
  edtDestino->setText(destinoLimpo + '/');
  // The downloaded file is named by the bare key. The copy gets the -nfe.xml suffix, so the list
  // dialog's filter will show it.
  const QString origem = LocalizarSemCaixa(edtOrigem->text() + chave + QStringLiteral(".xml"));
  const QString destino = edtDestino->text() + chave + QStringLiteral("-nfe.xml");
  // Declining skips the copy; the dialog still closes below.
  if (MsgConfirma(QStringLiteral("Confirma cópia do XML para pasta de Origem"))) {
    const bool copiou = ExecutarComando([&] {
      QFile entrada(origem);
      if (!entrada.open(QIODevice::ReadOnly))
        throw std::runtime_error("Não foi possível abrir o arquivo " + origem.toStdString());
      QByteArray texto = entrada.readAll();
      // CRLF and lone CR both become LF first, so each line is split exactly once.
      texto.replace("\r\n", "\n");
      texto.replace('\r', '\n');
      QList<QByteArray> linhas = texto.split('\n');
      // A final line break would leave an empty last piece and an extra CRLF. Removing it, a\nb\n
      // becomes a CRLF b CRLF.
      if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
      QByteArray saida;
      for (const QByteArray& l : linhas) saida += l + "\r\n";
      // The destination chosen may not exist yet.
      QDir().mkpath(edtDestino->text());
      // QSaveFile writes a temporary file and replaces the target only on commit, so a failed
      // write leaves any existing copy as it was.
      QSaveFile arquivo(destino);
      if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(saida) != saida.size() || !arquivo.commit())
        throw std::runtime_error("Não foi possível gravar o arquivo " + destino.toStdString());
    });
    // The success message shows only when the command ran without throwing.
    if (copiou)
      MensagemDialogo(QStringLiteral("Processo finalizado com sucesso"), mbOk, QStringLiteral("Parabéns"),
                      TTipoDialogo::Informacao);
  }
  // Once a destination has been accepted, the dialog closes whether the copy ran, failed or was
  // declined.
  accept();
}

}  // namespace vizu
