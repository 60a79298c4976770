// The preview window of the control reports: its export commands ask where
// to write starting in the user's folder, then where the last export went;
// the PDF export offers the report's title as the file's name.
#include "app/fiscal/URelatoriosControle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <algorithm>

#include "app/AplicacaoTeste.h"
#include "app/shell/UDialogos.h"

namespace vizu {
namespace {

QPushButton* Botao(QWidget* janela, const QString& legenda) {
  for (QPushButton* b : janela->findChildren<QPushButton*>()) {
    if (b->text() == legenda) return b;
  }
  return nullptr;
}

TEST(VisualizacaoRelatorio, ExportacaoComecaNaPastaDoUsuarioDepoisNaDaUltima) {
  QTemporaryDir destino;
  ASSERT_TRUE(destino.isValid());
  teste::RoteiroInstalado roteiro;
  const QString html = destino.path() + "/lista.html";
  roteiro->respostas = {QString(), html, QString()};
  TRelatorioParaVisualizar relatorio;
  relatorio.titulo = "MOVIMENTO DAS NOTAS FISCAIS";
  relatorio.html = "<html><body>MOVIMENTO</body></html>";
  relatorio::TDocumentoRelatorio pagina;
  pagina.detalhes.push_back({40.0, [](relatorio::TPintor& p, const QRectF& r, const relatorio::TContextoBanda&) {
                               p.Texto(r, "MOVIMENTO", relatorio::Fonte(10));
                             }});
  relatorio.trabalho.Adicionar(std::move(pagina));

  // Whatever goes wrong, the window does not stay open, and nothing is left
  // to run in a later test.
  QObject contexto;
  QTimer seguranca;
  QObject::connect(&seguranca, &QTimer::timeout, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  seguranca.start(20000);
  QTimer::singleShot(0, &contexto, [&] {
    QWidget* janela = QApplication::activeModalWidget();
    ASSERT_NE(janela, nullptr);
    QPushButton* pdf = Botao(janela, "Exportar PDF");
    QPushButton* exportarHtml = Botao(janela, "Exportar HTML");
    QPushButton* fechar = Botao(janela, "Fechar");
    ASSERT_TRUE(pdf && exportarHtml && fechar);
    pdf->click();           // given up
    exportarHtml->click();  // written in the temporary folder
    pdf->click();           // given up again
    fechar->click();
  });
  VisualizarRelatorio(relatorio);

  ASSERT_EQ(roteiro->pedidos.size(), 3u);
  const QString usuario = PastaDoUsuario();
  EXPECT_NE(usuario, QCoreApplication::applicationDirPath());
  const struct {
    const char* titulo;
    QString pasta;
  } esperados[] = {{"Exportar PDF", usuario + "/MOVIMENTO DAS NOTAS FISCAIS.pdf"},
                   {"Exportar HTML", usuario},
                   {"Exportar PDF", destino.path() + "/MOVIMENTO DAS NOTAS FISCAIS.pdf"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(roteiro->pedidos[i].tipo, "EscolherArquivoSalvar") << i;
    EXPECT_EQ(roteiro->pedidos[i].titulo, esperados[i].titulo) << i;
    EXPECT_EQ(roteiro->pedidos[i].pasta, esperados[i].pasta) << i;
  }
  QFile gravado(html);
  ASSERT_TRUE(gravado.open(QIODevice::ReadOnly));
  EXPECT_EQ(gravado.readAll(), relatorio.html.toUtf8());
}

// The page's width on screen over the width of the view it is shown in.
double LarguraDaPaginaNaVista(QPrintPreviewWidget* previa) {
  QGraphicsView* vista = previa->findChild<QGraphicsView*>();
  if (!vista || !vista->scene()) return 0;
  // The pages are the widest items of the scene (each with its shadow).
  double pagina = 0;
  for (QGraphicsItem* item : vista->scene()->items())
    pagina = std::max(pagina, item->sceneBoundingRect().width());
  return vista->transform().m11() * pagina / vista->viewport()->width();
}

// The DANFE's preview opens at the page's width, readable, and its buttons
// zoom in and out and back to the width.
TEST(VisualizacaoRelatorio, AbreNaLarguraDaPaginaEOsBotoesMudamOZoom) {
  relatorio::TTrabalhoRelatorio trabalho;
  relatorio::TDocumentoRelatorio pagina;
  pagina.detalhes.push_back({40.0, [](relatorio::TPintor& p, const QRectF& r, const relatorio::TContextoBanda&) {
                               p.Texto(r, "DANFE", relatorio::Fonte(10));
                             }});
  trabalho.Adicionar(std::move(pagina));

  QObject contexto;
  QTimer seguranca;
  QObject::connect(&seguranca, &QTimer::timeout, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  seguranca.start(20000);
  bool verificada = false;
  QTimer::singleShot(0, &contexto, [&] {
    QWidget* janela = QApplication::activeModalWidget();
    ASSERT_NE(janela, nullptr);
    // Within the screen it opens on.
    EXPECT_TRUE(janela->screen()->availableGeometry().contains(janela->frameGeometry()))
        << janela->frameGeometry().width() << "x" << janela->frameGeometry().height();
    auto* previa = janela->findChild<QPrintPreviewWidget*>("previa");
    QPushButton* largura = Botao(janela, "Ajustar à largura");
    QPushButton* ampliar = Botao(janela, "Ampliar");
    QPushButton* reduzir = Botao(janela, "Reduzir");
    QPushButton* fechar = Botao(janela, "Fechar");
    ASSERT_TRUE(previa && largura && ampliar && reduzir && fechar);
    // The page fills the view's width (the preview leaves a narrow margin
    // around it), far wider than a whole page in view.
    const auto naLargura = [previa] {
      const double r = LarguraDaPaginaNaVista(previa);
      return r > 0.97 && r < 1.03;
    };
    EXPECT_TRUE(QTest::qWaitFor(naLargura)) << LarguraDaPaginaNaVista(previa);
    EXPECT_EQ(previa->zoomMode(), QPrintPreviewWidget::FitToWidth);
    const double inicial = previa->zoomFactor();

    ampliar->click();
    EXPECT_GT(previa->zoomFactor(), inicial * 1.1);
    EXPECT_GT(LarguraDaPaginaNaVista(previa), 1.1);
    const double ampliado = previa->zoomFactor();
    reduzir->click();
    reduzir->click();
    EXPECT_LT(previa->zoomFactor(), ampliado / 1.2);
    EXPECT_LT(previa->zoomFactor(), inicial);
    EXPECT_LT(LarguraDaPaginaNaVista(previa), 0.97);
    largura->click();
    EXPECT_EQ(previa->zoomMode(), QPrintPreviewWidget::FitToWidth);
    EXPECT_TRUE(QTest::qWaitFor(naLargura)) << LarguraDaPaginaNaVista(previa);
    EXPECT_NEAR(previa->zoomFactor(), inicial, inicial * 0.01);
    verificada = true;
    fechar->click();
  });
  VisualizarDANFE(trabalho, "35230911222333000181550010000099991123456789-nfe.pdf");
  EXPECT_TRUE(verificada);
}

}  // namespace
}  // namespace vizu
