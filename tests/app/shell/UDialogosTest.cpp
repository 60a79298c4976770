// The dialog service: the real Qt message box and certificate-style picker
// answered offscreen, the front that closes the wait window before any
// modal request, and the quit request that ends a message loop started later.
#include "app/shell/UDialogos.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "app/AplicacaoTeste.h"
#include "app/shell/UMensagem.h"

namespace vizu {
namespace {

// The four buttons carry the program's captions, the title is the one
// given, a carriage return breaks the line, and the button pressed is the
// result.
TEST(DialogosQt, CaixaComAsLegendasDoPrograma) {
  QStringList legendas;
  QString titulo;
  QString texto;
  QTimer::singleShot(0, [&] {
    auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(caixa, nullptr);
    titulo = caixa->windowTitle();
    texto = caixa->text();
    for (QAbstractButton* b : caixa->buttons()) legendas << b->text();
    EXPECT_FALSE(caixa->windowFlags() & Qt::WindowCloseButtonHint);
    caixa->button(QMessageBox::No)->click();
  });
  TDialogosQt qt;
  EXPECT_EQ(qt.Mensagem({"Linha 1\rLinha 2", "Atenção", TTipoDialogo::Aviso, mbSim | mbNao | mbOk | mbCancela}),
            TResultadoModal::Nao);
  legendas.sort();
  EXPECT_EQ(legendas, QStringList({"&Cancela", QString::fromUtf8("&Não"), "&Ok", "&Sim"}));
  EXPECT_EQ(titulo, QString::fromUtf8("Atenção"));
  EXPECT_EQ(texto, "Linha 1\nLinha 2");
}

TEST(DialogosQt, EscolhaDeUmaLinhaDaTabela) {
  const TPedidoEscolha pedido{"Selecione", {"Série", "Titular"}, {{"01AB", "EMPRESA"}, {"02CD", "PESSOA"}}};
  TDialogosQt qt;
  for (const int escolha : {1, -1}) {
    QTimer::singleShot(0, [&] {
      auto* dialogo = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialogo, nullptr);
      auto* tabela = dialogo->findChild<QTableWidget*>();
      ASSERT_NE(tabela, nullptr);
      EXPECT_EQ(tabela->rowCount(), 2);
      EXPECT_EQ(tabela->item(1, 1)->text(), "PESSOA");
      if (escolha < 0) {
        dialogo->reject();
      } else {
        tabela->selectRow(escolha);
        dialogo->accept();
      }
    });
    EXPECT_EQ(qt.EscolherItem(pedido), escolha);
  }
}

TEST(Dialogos, PedidoModalFechaOAguardeOsOutrosNao) {
  QWidget janela;
  janela.show();
  QApplication::setActiveWindow(&janela);
  teste::RoteiroInstalado roteiro;
  roteiro->respostas = {QString("/tmp/a.xml")};
  MostraAguarde("Listando");
  Dialogos().CopiarTexto("chave");
  Dialogos().AbrirURL(QUrl("https://www.nfe.fazenda.gov.br/"));
  EXPECT_NE(FormAguarde(), nullptr);
  EXPECT_EQ(Dialogos().EscolherArquivoAbrir("Abrir", "/tmp", "*.xml"), "/tmp/a.xml");
  EXPECT_EQ(FormAguarde(), nullptr);
  EXPECT_EQ(roteiro->areaDeTransferencia, "chave");
  ASSERT_EQ(roteiro->urls.size(), 1u);
}

// An environment variable set for the scope of the object.
class VariavelTrocada {
 public:
  VariavelTrocada(const char* nome, const QByteArray& valor)
      : FNome(nome), FAnterior(qgetenv(nome)), FHavia(qEnvironmentVariableIsSet(nome)) {
    qputenv(nome, valor);
  }
  ~VariavelTrocada() {
    if (FHavia) {
      qputenv(FNome, FAnterior);
    } else {
      qunsetenv(FNome);
    }
  }

 private:
  const char* FNome;
  QByteArray FAnterior;
  bool FHavia;
};

// The user's folder is the documents folder, or the home folder while there
// is none. The real file chooser given no folder opens there, not in the
// program's folder, and the next one opens where the last choice was made;
// a folder given is kept.
TEST(DialogosQt, EscolhaSemPastaAbreNaPastaDoUsuario) {
  QTemporaryDir casa;
  ASSERT_TRUE(casa.isValid());
  const VariavelTrocada home("HOME", casa.path().toLocal8Bit());
  const VariavelTrocada config("XDG_CONFIG_HOME", (casa.path() + "/.config").toLocal8Bit());
  EXPECT_EQ(PastaDoUsuario(), casa.path());
  ASSERT_TRUE(QDir(casa.path()).mkpath("Documents/notas"));
  const QString documentos = casa.path() + "/Documents";
  EXPECT_EQ(PastaDoUsuario(), documentos);

  TDialogosQt qt;
  QStringList abertas;
  auto escolher = [&](const QString& pasta, const QString& arquivo) {
    QTimer::singleShot(0, [&] {
      auto* dialogo = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialogo, nullptr);
      abertas << dialogo->directory().absolutePath();
      if (arquivo.isEmpty()) {
        dialogo->reject();
      } else {
        dialogo->selectFile(arquivo);
        static_cast<QDialog*>(dialogo)->accept();  // as its Save button does
      }
    });
    return qt.EscolherArquivoSalvar("Salvar", pasta, "PDF (*.pdf)");
  };
  EXPECT_EQ(escolher({}, {}), "");
  EXPECT_EQ(escolher({}, documentos + "/notas/lista.pdf"), documentos + "/notas/lista.pdf");
  EXPECT_EQ(escolher({}, {}), "");
  EXPECT_EQ(escolher(casa.path(), {}), "");
  EXPECT_EQ(abertas, QStringList({documentos, documentos, documentos + "/notas", casa.path()}));
  EXPECT_FALSE(abertas.contains(QCoreApplication::applicationDirPath()));
}

TEST(DialogosQt, SaidaPedidaAntesDoLacoEncerraOLaco) {
  TDialogosQt qt;
  qt.PedirSaida();
  // Only a loop the request did not end meets this guard.
  QTimer seguranca;
  QObject::connect(&seguranca, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  seguranca.start(10000);
  EXPECT_EQ(QCoreApplication::exec(), 0);
}

}  // namespace
}  // namespace vizu
