// The pre-send checks of the product-sale entries: which check stops which
// entry, with its message and the field it points at, and what a passing
// check leaves changed.
#include "invoice/UValidarVenda.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/AplicacaoTeste.h"
#include "app/data/UDados.h"

namespace vizu {
namespace {

// The emission time the checks weigh the exit against.
const QDateTime kEmissao(QDate(2024, 3, 10), QTime(12, 0, 30));

// Baseline entry that passes every check (see EntradaValidaPassaComOCepLimpo), so each case
// changes only what its check needs. The masked CEP is what a passing check rewrites.
TDadosVendaProduto VendaValidaParaChecar() {
  TDadosVendaProduto v;
  v.naturezaOperacao = "VENDA";
  v.cfop = "5.102";
  v.ufEmitente = "SP";
  v.municipioEmitente = "SAO PAULO";
  v.destNome = "CLIENTE";
  v.destCnpjCpf = "11444777000161";
  v.destEndereco = "RUA A";
  v.destBairro = "CENTRO";
  v.destCep = "01.310-100";
  v.destUF = "SP";
  v.destMunicipio = "SAO PAULO";
  v.destCodMunicipio = "3550308";
  v.volumes = "1";
  v.itens = {{1, "PRODUTO", 1, 10, 10, 0, {}, {}, "5.102"}};
  return v;
}

// Each case breaks one thing and expects exactly one dialog with its message, plus an
// EAbortSilencioso naming the field to focus ("" when none). The payment-description case also
// zeroes the municipality code, so that check must come before the municipality check, which the
// next case shows on its own.
TEST(ValidarDigitacaoVenda, PrimeiraChecagemQueFalha) {
  teste::BancoDeTeste banco;
  using M = std::function<void(TDadosVendaProduto&)>;
  const struct {
    const char* mensagem;
    M mudar;
    const char* campo;
  } casos[] = {
      {"Necessário Informar destinatário.", [](auto& v) { v.destCnpjCpf.clear(); v.destCep.clear(); }, ""},
      {"Indicador de presença incompatível com natureza da operação.\rAba Dados da NF-e / Página inicial",
       [](auto& v) { v.indicadorPresenca = 0; }, ""},
      {"UF do emitente difere da UF do destinatário. Verifique CFOP", [](auto& v) { v.destUF = "RJ"; }, ""},
      {"Para o CFOP 5.656 Necessário informar os dados do transportador",
       [](auto& v) {
         v.cfop = "5.656";
         v.transpNome = v.transpEndereco = v.transpMunicipio = v.transpUF = v.transpCnpj = "X";
       },
       ""},
      {"Para este CFOP, Necessário Referenciar a nota.", [](auto& v) { v.cfop = "5.202"; }, ""},
      {"Tipo de documento não compatível com CFOP", [](auto& v) { v.tipoDocumento = "0 - Entrada"; }, ""},
      {"TIPO DE DOCUMENTO NÃO COMPATÍVEL COM CFOP", [](auto& v) { v.cfop = "1.102"; }, ""},
      {"CEP INVÁLIDO. NÃO PODE CONTER \"-\" OU \".\" E DEVE SER EXATAMENTE 8 NÚMEROS ",
       [](auto& v) { v.destCep = "1310-100"; }, "Edit21"},
      {"Necessário descrição do pagamento", [](auto& v) { v.pagamento = 16; v.destCodMunicipio = "0"; }, ""},
      {"Favor selecionar código do município. * ABA DESTINATÁRIO", [](auto& v) { v.destCodMunicipio = "0"; },
       "Edit36"},
      {"Selecionado Cartão, no entanto, não foi definido os dados\r\nOperação não permitida",
       [](auto& v) { v.pagamento = 2; }, "cbPag"},
      {"VERIFIQUE ÍTENS DE PRODUTOS", [](auto& v) { v.itens.clear(); }, ""},
      {"Selecionar apenas se endereço de Entrega ou Retirada",
       [](auto& v) { v.localEntrega = v.localRetirada = true; v.localCodMunicipio = "3550308"; }, ""},
      {"Data/Hora saída anterior à data e hora de emissão da nota (10/03/2024 12:00; emissão 10/03/2024 "
       "12:00:30).\rInforme uma saída igual ou posterior à emissão.",
       [](auto& v) {
         // Exit at 12:00 against an emission at 12:00:30: the emission's seconds count, so this
         // exit is before it. The message shows both times and points at Edit73.
         v.saidaIgualEmissao = false;
         v.dataSaida = QDate(2024, 3, 10);
         v.horaSaida = "12:00";
       },
       "Edit73"},
      {"Data/Hora saída mais de 30 dias após a data e hora de emissão da nota (09/04/2024 12:01; emissão "
       "10/03/2024 12:00:30).",
       [](auto& v) {
         // 09/04 12:01 is 30 days and 30 seconds after 10/03 12:00:30, just past the allowance.
         v.saidaIgualEmissao = false;
         v.dataSaida = QDate(2024, 4, 9);
         v.horaSaida = "12:01";
       },
       "Edit73"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensagem);
    TDadosVendaProduto v = VendaValidaParaChecar();
    c.mudar(v);
    teste::RoteiroInstalado roteiro;
    // One Ok answers the single dialog. A call that returns instead of throwing is reported as a
    // failure.
    roteiro->respostas = {QVariant::fromValue(TResultadoModal::Ok)};
    try {
      ValidarDigitacao(v, banco.dados(), kEmissao);
      ADD_FAILURE() << "passou";
    } catch (const EAbortSilencioso& e) {
      EXPECT_EQ(e.campo, QString::fromUtf8(c.campo));
    }
    ASSERT_EQ(roteiro->pedidos.size(), 1u);
    EXPECT_EQ(roteiro->pedidos[0].mensagem.texto, QString::fromUtf8(c.mensagem));
  }
}

// The recipient's and the carrier's documents, masked or not, with their
// check digits; an empty carrier document is left alone.
TEST(ValidarDigitacaoVenda, DigitosVerificadoresDoDestinatarioEDoTransportador) {
  // Documents pass masked or bare. 14 digits are checked as a CNPJ and 11 as a CPF, and any other
  // length gets the length message. The carrier's document is checked only when filled; its
  // messages carry the "Transportador: " prefix and point at Edit29 instead of Edit15.
  teste::BancoDeTeste banco;
  const struct {
    const char* destinatario;
    const char* transportador;
    const char* mensagem;  // "" when the entry passes
    const char* campo;
  } casos[] = {
      {"11444777000161", "", "", ""},
      {"11.444.777/0001-61", "11222333000181", "", ""},
      {"123.456.789-09", "12345678909", "", ""},
      {"11444777000160", "", "CNPJ inválido: dígitos verificadores não conferem.", "Edit15"},
      {"12345678990", "", "CPF inválido: dígitos verificadores não conferem.", "Edit15"},
      {"1144477700016", "", "CNPJ / CPF inválido: use 14 números (CNPJ) ou 11 (CPF).", "Edit15"},
      {"11444777000161", "11222333000191", "Transportador: CNPJ inválido: dígitos verificadores não conferem.",
       "Edit29"},
      {"11444777000161", "12345678901", "Transportador: CPF inválido: dígitos verificadores não conferem.",
       "Edit29"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.destinatario) + " / " + c.transportador);
    TDadosVendaProduto v = VendaValidaParaChecar();
    v.destCnpjCpf = c.destinatario;
    v.transpCnpj = c.transportador;
    teste::RoteiroInstalado roteiro;
    // An empty message means the entry must pass without throwing and without showing any dialog.
    if (*c.mensagem == '\0') {
      EXPECT_NO_THROW(ValidarDigitacao(v, banco.dados(), kEmissao));
      EXPECT_TRUE(roteiro->pedidos.empty());
      continue;
    }
    roteiro->respostas = {QVariant::fromValue(TResultadoModal::Ok)};
    try {
      ValidarDigitacao(v, banco.dados(), kEmissao);
      ADD_FAILURE() << "passou";
    } catch (const EAbortSilencioso& e) {
      EXPECT_EQ(e.campo, QString::fromUtf8(c.campo));
    }
    ASSERT_EQ(roteiro->pedidos.size(), 1u);
    EXPECT_EQ(roteiro->pedidos[0].mensagem.texto, QString::fromUtf8(c.mensagem));
  }
}

TEST(ValidarDigitacaoVenda, EntradaValidaPassaComOCepLimpo) {
  teste::BancoDeTeste banco;
  teste::RoteiroInstalado roteiro;
  TDadosVendaProduto v = VendaValidaParaChecar();
  ValidarDigitacao(v, banco.dados(), kEmissao);
  // A passing check rewrites destCep from "01.310-100" to its 8 digits.
  EXPECT_EQ(v.destCep, "01310100");
  EXPECT_TRUE(roteiro->pedidos.empty());

  // A card without its data goes back to cash.
  v.pagamento = 3;
  // A card payment without its data is refused, and the entry is still changed: pagamento is left
  // at 0 after the throw.
  roteiro->respostas = {QVariant::fromValue(TResultadoModal::Ok)};
  EXPECT_THROW(ValidarDigitacao(v, banco.dados(), kEmissao), EAbortSilencioso);
  EXPECT_EQ(v.pagamento, 0);
}

// The exit against the emission as the authority weighs them (506 before
// it, 504 past its allowance): the same second and up to 30 days after go;
// a second before, or a minute past the 30 days, is refused naming the
// field.
TEST(ValidarDigitacaoVenda, SaidaPesadaContraAEmissao) {
  // RecusaDaSaida returns an empty string when the exit is accepted, and otherwise a refusal
  // beginning with the label passed in. Seconds count: one second before the emission is refused,
  // 12:01 on the same day passes, exactly 30 days later passes, and one minute more is refused.
  const QDateTime emissao(QDate(2024, 3, 10), QTime(12, 0, 30));
  const struct {
    QDateTime saida;
    const char* inicio;  // of the refusal; null: accepted
  } casos[] = {
      {emissao, nullptr},
      {emissao.addSecs(-1), "Data e hora de saída anterior à data e hora de emissão da nota"},
      {QDateTime(QDate(2024, 3, 10), QTime(12, 0)), "Data e hora de saída anterior"},
      {QDateTime(QDate(2024, 3, 9), QTime(23, 59)), "Data e hora de saída anterior"},
      {QDateTime(QDate(2024, 3, 10), QTime(12, 1)), nullptr},
      {emissao.addDays(30), nullptr},
      {emissao.addDays(30).addSecs(60), "Data e hora de saída mais de 30 dias após"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.saida.toString(Qt::ISODate).toStdString());
    const QString m = RecusaDaSaida(c.saida, emissao, QString::fromUtf8("Data e hora de saída"));
    if (c.inicio == nullptr) EXPECT_TRUE(m.isEmpty()) << m.toStdString();
    else EXPECT_TRUE(m.startsWith(QString::fromUtf8(c.inicio))) << m.toStdString();
  }
}

}  // namespace
}  // namespace vizu
