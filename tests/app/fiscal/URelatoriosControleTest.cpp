// The preview window of the control reports: its export commands ask where
// to write starting in the user's folder, then where the last export went;
// the PDF export offers the report's title as the file's name.
#include "app/fiscal/URelatoriosControle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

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

}  // namespace
}  // namespace vizu
