// The issuer's state's date where the fiscal screens offer one, the rows of
// the numbering record one and the movement report prints one: at 22:30 of
// 31 December in São Paulo, when a computer kept at UTC already shows the
// next year (the test runs again under TZ=UTC).
#include "app/fiscal/UTelasFiscais.h"

#include <gtest/gtest.h>

#include <QDateEdit>

#include "app/TelasFiscaisTeste.h"
#include "app/fiscal/UAlteraNFE.h"
#include "app/fiscal/UNumeracaoNFe.h"
#include "app/fiscal/URelatoriosControle.h"
#include "app/fiscal/UTelasSemMenu.h"
#include "danfe/VIZuNFeDANFEFR.h"

namespace vizu {
namespace {

class DatasNoEstado : public teste::TelasFiscaisNaAutoridade {};

TEST_F(DatasNoEstado, TelasLinhasERelatorioNaViradaDoAno) {
  RelogioEm(EncodeDateTime(2026, 12, 31, 22, 30, 0, 0));
  const QDate dia(2026, 12, 31);
  EXPECT_EQ(AgoraNoEstado(Contexto()), QDateTime(dia, QTime(22, 30)));

  // The days and the month the screens start on.
  TVIZuNFeDANFEFR danfe;
  TFReimprime reimpressao(Contexto(), danfe);
  EXPECT_EQ(reimpressao.dt1->date(), dia);
  EXPECT_EQ(reimpressao.NomePastaMes(), QStringLiteral("Dezembro2026"));
  TFConsNFe protocolos(Contexto());
  TFControleNfe controle(Contexto());
  for (const QDateEdit* d : {protocolos.DTI, protocolos.DTF, controle.dt1, controle.dt2}) EXPECT_EQ(d->date(), dia);

  // The row of a number taken, dated as its note will be.
  TNumeracaoNota n;
  n.codigoEmitente = banco.emitente;
  n.cnpjEmitente = QString::fromLatin1(teste::BancoDeTeste::kCnpj);
  n.ambiente = QStringLiteral("2");
  n.estacao = QStringLiteral("ESTACAO1");
  const TNotaReservada tomada = ReservarNumeroNota(banco.dados(), n);
  ASSERT_TRUE(tomada.Valida());
  TConsulta linha(banco.dados(), "select dtEmissao from VendaNfe where id=:P0");
  linha.SetParametro(0, tomada.id);
  linha.Abrir();
  EXPECT_EQ(linha.DataHora("dtEmissao"), QDateTime(dia, QTime(22, 30)));

  // The movement report's printing time in its footer.
  TConsulta notas(banco.dados(), "select * from VendaNfe order by numNota desc");
  notas.Abrir();
  TRelatorioNotasFiscais(notas, banco.dados().QEmitente, "31/12/2026", "31/12/2026")
      .Trabalho()
      .GravarPDF(banco.raiz() + "movimento.pdf");
  std::string texto;
  ASSERT_EQ(teste::Executar("pdftotext " + banco.raiz() + "movimento.pdf -", &texto), 0) << texto;
  EXPECT_NE(texto.find("31/12/2026 22:30:00"), std::string::npos) << texto;
  EXPECT_EQ(texto.find("01/01/2027"), std::string::npos) << texto;
}

}  // namespace
}  // namespace vizu
