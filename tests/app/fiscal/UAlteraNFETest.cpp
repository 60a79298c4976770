// The next-number change (each environment alone or both, production
// first) and the DANFE reprint of a stored file into the PDF folder.
#include "danfe/VIZuLayoutsPadrao.h"
#include "app/fiscal/UAlteraNFE.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <filesystem>

#include "app/TelasFiscaisTeste.h"
#include "danfe/VIZuNFeDANFEFR.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;
// Scripted modal answers: Sim accepts a question, Ok closes a message.
const QVariant kSimAltera = QVariant::fromValue(TResultadoModal::Sim);
const QVariant kOkAltera = QVariant::fromValue(TResultadoModal::Ok);

class TelaAlteraNumero : public teste::TelasFiscaisNaAutoridade {
 protected:
  // The issuer row's two counters: production first, homologation second.
  std::pair<int, int> Numeros() {
    TConsulta q(banco.dados(), "select NumeroNFProd, NumeroNFHomolg from Emitente where Codigo=:P0");
    q.SetParametro(0, banco.emitente);
    q.Abrir();
    return {q.Inteiro("NumeroNFProd"), q.Inteiro("NumeroNFHomolg")};
  }
};

TEST_F(TelaAlteraNumero, AlteraCadaAmbienteInformado) {
  Sql("update Emitente set NumeroNFProd=5, NumeroNFHomolg=8");
  teste::RoteiroInstalado roteiro;
  TFAlteraNFE tela(Contexto());
  EXPECT_EQ(tela.AtualProducao->text(), QStringLiteral("5"));
  EXPECT_EQ(tela.AtualTeste->text(), QStringLiteral("8"));

  // With both fields empty, Confirmar refuses with a message, which takes the one Ok.
  roteiro->respostas = {kOkAltera};
  EXPECT_FALSE(tela.Confirmar());
  EXPECT_EQ(roteiro->pedidos.back().mensagem.texto, QStringLiteral("NÚMERO DE NF-E INCORRETO"));

  tela.Edit1->setText(QStringLiteral("120"));
  // Answering Nao to the question writes nothing.
  roteiro->respostas = {QVariant::fromValue(TResultadoModal::Nao)};
  EXPECT_FALSE(tela.Confirmar());
  EXPECT_EQ(Numeros(), std::make_pair(5, 8));

  // The question is answered Sim, then the success message Ok. The empty test field leaves its
  // counter at 8. After success the typed field is cleared and the current label is refreshed.
  roteiro->respostas = {kSimAltera, kOkAltera};
  ASSERT_TRUE(tela.Confirmar());
  EXPECT_EQ(Numeros(), std::make_pair(120, 8));
  EXPECT_EQ(roteiro->pedidos.back().mensagem.texto, QStringLiteral("ALTERAÇÃO REALIZADA COM SUCESSO"));
  EXPECT_TRUE(tela.Edit1->text().isEmpty());
  EXPECT_EQ(tela.AtualProducao->text(), QStringLiteral("120"));

  // With both fields filled, one Confirmar writes both environments.
  tela.Edit1->setText(QStringLiteral("130"));
  tela.Edit2->setText(QStringLiteral("15"));
  roteiro->respostas = {kSimAltera, kOkAltera};
  ASSERT_TRUE(tela.Confirmar());
  EXPECT_EQ(Numeros(), std::make_pair(130, 15));

  // A pasted text that is no number: refused naming its field before the
  // question, and production is not written either.
  tela.Edit1->setText(QStringLiteral("140"));
  tela.Edit2->setText(QStringLiteral("1A"));
  roteiro->respostas = {kOkAltera};
  EXPECT_FALSE(tela.Confirmar());
  EXPECT_TRUE(roteiro->pedidos.back().mensagem.texto.startsWith(QStringLiteral("Campo \"Próximo (Teste)\": '1A'")));
  EXPECT_EQ(Numeros(), std::make_pair(130, 15));
  // The single scripted answer was used, so only the refusal was shown.
  EXPECT_TRUE(roteiro->respostas.empty());
}

// Each next number typed key by key with each text a person may write: a
// whole number as shown is stored, anything else is refused naming its field
// and nothing is stored.
TEST_F(TelaAlteraNumero, NumerosDigitadosGravadosComoMostradosOuRecusadosPeloNome) {
  Sql("update Emitente set NumeroNFProd=5, NumeroNFHomolg=8");
  teste::RoteiroInstalado roteiro;
  TFAlteraNFE tela(Contexto());
  // The window is shown and made active so typed keys reach the field and the focus check below
  // means something.
  tela.show();
  QApplication::setActiveWindow(&tela);
  const struct {
    QLineEdit* campo;
    QString nome;
    // A pointer to member picks which half of Numeros() this field writes.
    int std::pair<int, int>::*numero;
  } campos[] = {{tela.Edit1, QStringLiteral("Próximo (Produção)"), &std::pair<int, int>::first},
                {tela.Edit2, QStringLiteral("Próximo (Teste)"), &std::pair<int, int>::second}};
  for (const auto& c : campos) {
    for (const teste::TValorDigitado& x : teste::ValoresDigitados()) {
      SCOPED_TRACE(c.nome.toStdString() + " <- " + x.digitado);
      // Taken before typing so a refusal can be checked as leaving both counters alone.
      const auto antes = Numeros();
      teste::DigitarSobre(c.campo, x.digitado);
      EXPECT_EQ(c.campo->text(), QString::fromUtf8(x.digitado));
      // Cleared so the one-request check below counts only this Confirmar.
      roteiro->pedidos.clear();
      // When the text reads as a whole number, it must be stored as that number; otherwise it goes
      // to the refusal path.
      if (const auto valor = x.LidoComo(true)) {
        roteiro->respostas = {kSimAltera, kOkAltera};
        EXPECT_TRUE(tela.Confirmar());
        EXPECT_EQ(Numeros().*c.numero, static_cast<int>(valor->ToDouble()));
        continue;
      }
      roteiro->respostas = {kOkAltera};
      EXPECT_FALSE(tela.Confirmar());
      ASSERT_EQ(roteiro->pedidos.size(), 1u);
      EXPECT_TRUE(roteiro->pedidos[0].mensagem.texto.startsWith("Campo \"" + c.nome + "\": '" + x.digitado + "'"))
          << roteiro->pedidos[0].mensagem.texto.toStdString();
      EXPECT_EQ(Numeros(), antes);
      // After a refusal, focus goes back to the field that was refused.
      EXPECT_EQ(QApplication::focusWidget(), c.campo);
      // Only the refusal path clears by hand; a successful confirm clears the field itself, as the
      // first test shows.
      c.campo->clear();
    }
  }
}

TEST_F(TelaAlteraNumero, ReimpressaoGravaODanfeEmPdf) {
  // The stored note lives in the month folder named by the month and year, as NomePastaMes returns
  // it.
  const std::string pasta = banco.raiz() + "XML_NfeTeste/Março2024/";
  fs::create_directories(pasta);
  teste::GravarArquivo(pasta + teste::ChaveDeTeste(4) + "-nfe.xml", teste::NotaDeTeste(4));
  // The settings' layout file: the shipped portrait layout.
  fs::create_directories(banco.raiz() + "Report");
  teste::GravarArquivo(banco.raiz() + "Report/DANFeRetrato.fr3", std::string(relatorio::LayoutPadrao("DANFeRetrato.fr3")));
  teste::RoteiroInstalado roteiro;
  TVIZuNFeDANFEFR danfe;
  TFReimprime tela(Contexto(), danfe);
  // No file exists for March 2023, so Pesquisar reports "SEM MOVIMENTO".
  tela.dt1->setDate(QDate(2023, 3, 1));
  roteiro->respostas = {kOkAltera};
  tela.Pesquisar();
  EXPECT_EQ(roteiro->pedidos.back().mensagem.texto, QStringLiteral("SEM MOVIMENTO"));

  tela.dt1->setDate(QDate(2024, 3, 20));
  EXPECT_EQ(tela.NomePastaMes(), QStringLiteral("Março2024"));
  tela.Pesquisar();
  // Row 0 holds no note (choosing it only asks for a click on a number). Row 1 is the stored note,
  // with its number in column 1.
  ASSERT_EQ(tela.SG->rowCount(), 2);
  EXPECT_EQ(tela.SG->item(1, 1)->text(), QStringLiteral("000000004"));
  roteiro->respostas = {kOkAltera};
  tela.EscolherLinha(0);
  EXPECT_EQ(roteiro->pedidos.back().mensagem.texto, QStringLiteral("Clique sobre o número da NF-e"));
  EXPECT_FALSE(tela.BitBtn2->isEnabled());
  tela.EscolherLinha(1);
  ASSERT_TRUE(tela.BitBtn2->isEnabled());

  // With RadioButton2 checked, printing leaves exactly one PDF in Arquivos_Pdf and disables the
  // button again.
  tela.RadioButton2->setChecked(true);
  ASSERT_TRUE(tela.Imprimir()) << Mensagens(*roteiro).join("|").toStdString();
  EXPECT_FALSE(tela.BitBtn2->isEnabled());
  std::vector<std::string> pdfs;
  for (const auto& e : fs::directory_iterator(banco.raiz() + "Arquivos_Pdf")) pdfs.push_back(e.path().string());
  ASSERT_EQ(pdfs.size(), 1u);
  std::string texto;
  // pdftotext writes the extracted text to stdout ("-").
  ASSERT_EQ(teste::Executar("pdftotext '" + pdfs[0] + "' -", &texto), 0);
  EXPECT_NE(texto.find("DANFE"), std::string::npos) << texto;
  // After the reprint the DANFE component carries the reprint system name and has logo expansion
  // set.
  EXPECT_EQ(danfe.Sistema, kSistemaReimpressao);
  EXPECT_TRUE(danfe.ExpandeLogoMarca);
}

}  // namespace
}  // namespace vizu
