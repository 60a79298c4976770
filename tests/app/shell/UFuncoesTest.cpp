// The shared helpers: CNPJ check digits against published valid numbers,
// mask stripping, month names, the connection settings file, and the
// message helpers through the scripted service.
#include "app/shell/UFuncoes.h"

#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>
#include <fstream>

#include "app/AplicacaoTeste.h"
#include "app/PostgresTeste.h"

namespace vizu {
namespace {

// Each case pairs a CNPJ text with whether it is accepted: the bare fourteen digits with both
// check digits right pass, while the mask, a wrong digit, wrong length, a letter, the all-zero
// number and the empty text are refused.
TEST(Funcoes, ValidaCNPJ) {
  const struct {
    const char* texto;
    bool valido;
  } casos[] = {
      {"11222333000181", true},       // test PKI's e-CNPJ
      {"11444777000161", true},       // recipient of the test documents
      {"00000000000191", true},       // a public bank's CNPJ
      {"11.222.333/0001-81", false},  // formatted
      {"00000000000000", false},
      {"11222333000182", false},  // second digit wrong
      {"11222333000171", false},  // first digit wrong
      {"1122233300018", false},   // 13 digits
      {"112223330001811", false},
      {"1122233300018A", false},
      {"", false},
  };
  for (const auto& c : casos) EXPECT_EQ(ValidaCNPJ(QString::fromUtf8(c.texto)), c.valido) << c.texto;
}

// RetiraMascara drops dots, dashes, slashes, parentheses, spaces, semicolons and commas, but other
// characters such as the bar stay, as the third case shows.
TEST(Funcoes, TextosSemMascaraEPontos) {
  EXPECT_EQ(RetiraMascara("(85) 3.123-45/6;7"), "8531234567");
  EXPECT_EQ(RetiraMascara("11.222.333/0001-81"), "11222333000181");
  EXPECT_EQ(RetiraMascara("a,b|c"), "ab|c");
  EXPECT_EQ(RetiraPontos("1.234.567"), "1234567");
  EXPECT_EQ(TrocaPontoPorVirgula("1.5.2"), "1,5,2");
  // The replacement is case-sensitive: "Aba" is left alone and only the lower-case "aba" becomes
  // X.
  EXPECT_EQ(SubstituiTexto("Aba aba", "aba", "X"), "Aba X");
}

TEST(Funcoes, DatasENomesDosMeses) {
  const char* meses[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                         "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
  // Every month from 1 to 12 is checked, each on its first day, with the accent in Março kept.
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(NomeMes(QDate(2026, m, 1)), QString::fromUtf8(meses[m - 1]));
  const QDateTime dh(QDate(2026, 12, 12), QTime(21, 7, 30));
  EXPECT_EQ(RetornaAno(dh.date()), 2026);
  EXPECT_EQ(RetornaHora(dh), 21);
  EXPECT_EQ(RetornaMinuto(dh), 7);
  // Only the length is checked, since the computer's name differs from one machine to another.
  EXPECT_LE(NomeComputador().size(), 15);
}

TEST(Funcoes, ArquivoDeConexaoLidoEGravado) {
  const std::string pasta = teste::PastaTemporaria("vizu-ini");
  const std::string arquivo = pasta + "/Connection.ini";
  // The file has CRLF line ends and an empty SRV value, so reading must cope with both.
  std::ofstream(arquivo) << "[INFO]\r\nDB=Loja\r\nSRV=\r\n";
  EXPECT_EQ(LeIniConexao("INFO", "DB", arquivo), "Loja");
  // A missing section or key reads as an empty text rather than failing, as does a missing file
  // below.
  EXPECT_EQ(LeIniConexao("DANFE", "IMPRIMEFANTASIA", arquivo), "");
  // Adding a new section must keep the keys already there, which the next two reads confirm.
  GravaIniConexao("DANFE", "IMPRIMEFANTASIA", "S", arquivo);
  EXPECT_EQ(LeIniConexao("DANFE", "IMPRIMEFANTASIA", arquivo), "S");
  EXPECT_EQ(LeIniConexao("INFO", "DB", arquivo), "Loja");  // the rest kept
  EXPECT_EQ(LeIniConexao("INFO", "DB", pasta + "/nenhum.ini"), "");
  QFile f(QString::fromStdString(arquivo));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  // Setting the modification time by hand fixes the expected text: day/month/year then hours,
  // minutes and seconds, each zero-padded.
  ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6)), QFileDevice::FileModificationTime));
  f.close();
  EXPECT_EQ(RetornaDataArquivo(f.fileName()), "03/02/2026 04:05:06");
  EXPECT_EQ(RetornaDataArquivo(QString::fromStdString(pasta + "/nenhum.ini")), "");
  // A folder that cannot be written: the caller gets the failure.
  EXPECT_THROW(GravaIniConexao("A", "B", "C", pasta + "/sem/pasta/Connection.ini"), std::exception);
  std::filesystem::remove_all(pasta);
}

// The scripted service answers each request with the next listed result and records the request,
// so the four calls below take Sim, Nao, Ok and Cancela in that order.
TEST(Funcoes, MensagensPeloServico) {
  teste::RoteiroInstalado roteiro;
  roteiro->respostas = {QVariant::fromValue(TResultadoModal::Sim), QVariant::fromValue(TResultadoModal::Nao),
                        QVariant::fromValue(TResultadoModal::Ok), QVariant::fromValue(TResultadoModal::Cancela)};
  EXPECT_TRUE(MsgConfirma("CONFIRMA SAÍDA DO SISTEMA"));
  EXPECT_FALSE(MsgConfirma("CONFIRMA EMISSÃO"));
  // MsgAtencao returns nothing but still takes an answer, which is why MensagemDialogo gets
  // Cancela rather than Ok.
  MsgAtencao("Cuidado");
  EXPECT_EQ(MensagemDialogo("Falhou", mbOk | mbCancela, "Atenção", TTipoDialogo::Aviso), TResultadoModal::Cancela);
  ASSERT_EQ(roteiro->pedidos.size(), 4u);
  // MsgConfirma asks with title CONFIRMAÇÃO, the confirmation type and Yes/No buttons, while
  // MsgAtencao uses ATENÇÃO, the information type and Ok alone.
  EXPECT_EQ(roteiro->pedidos[0].mensagem.titulo, QString::fromUtf8("CONFIRMAÇÃO"));
  EXPECT_EQ(roteiro->pedidos[0].mensagem.tipo, TTipoDialogo::Confirmacao);
  EXPECT_EQ(roteiro->pedidos[0].mensagem.botoes, mbSim | mbNao);
  EXPECT_EQ(roteiro->pedidos[2].mensagem.titulo, QString::fromUtf8("ATENÇÃO"));
  EXPECT_EQ(roteiro->pedidos[2].mensagem.tipo, TTipoDialogo::Informacao);
  EXPECT_EQ(roteiro->pedidos[2].mensagem.botoes, mbOk);
  EXPECT_EQ(roteiro->pedidos[3].mensagem.texto, "Falhou");
}

}  // namespace
}  // namespace vizu
