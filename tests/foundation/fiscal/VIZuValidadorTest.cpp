/*
 * Checks the document validator class and its free helper functions against exact expected texts.
 * A table of cases drives a fresh TVIZuValidador per row through its setters and Validar. Each row
 * compares the boolean result, MsgErro and, when given, DoctoValidado. Separate tests pin the
 * validator's state rules: changing the document resets the message and calculated digit, the
 * ignore set in force at Validar shapes the normalised text, and failures reach the error event
 * before any exception, while an unknown type always throws. The remaining tests cover Formatar,
 * the one-line Verificar and Valido functions, DigitoModulo11 and the standalone formatters,
 * telephone numbers included.
 */
#include "foundation/fiscal/VIZuValidador.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vizu {
namespace {

// Bit flags, so one row can combine options; the test loop masks out each flag and hands it to its
// own setter, and kNenhuma leaves all three off.
enum Opcao : unsigned {
  kNenhuma = 0,
  kAjustar = 1,     // AjustarTamanho
  kExibir = 2,      // ExibeDigitoCorreto
  kPermiteVazio = 4,
};

// One row of the table. An empty mensagem means Validar must return true and MsgErro must be
// empty. validado is compared even for failing rows, which is how the padded CNPJ "1222333000181"
// with kAjustar shows the leading zero is added before the check digits fail.
struct Caso {
  TVIZuValTipoDocto tipo;
  std::string documento;
  std::string complemento;
  unsigned opcoes;
  std::string mensagem;  // "" = valid
  std::string validado;  // expected DoctoValidado when not empty
};

// Built once, on the first call, as a function-local static and returned by reference, so every
// use shares one vector that lives until program exit.
const std::vector<Caso>& Casos() {
  static const std::vector<Caso> casos = {
      // ---- Empty documents -----------------------------------------------------
      {docCPF, "", "", kNenhuma, "CPF não pode ser vazio.", ""},
      {docCNPJ, " ..-/ ", "", kNenhuma, "CNPJ não pode ser vazio.", ""},
      {docCNPJ, " ..-/ ", "", kPermiteVazio, "", ""},
      {docInscEst, "", "SP", kNenhuma, "Inscrição Estadual não pode ser vazio.", ""},
      {docNumCheque, "", "", kNenhuma, "Número de Cheque não pode ser vazio.", ""},
      {docCartaoCredito, "", "", kNenhuma, "Número de Cartão não pode ser vazio.", ""},
      {docRenavam, "", "", kNenhuma, "Renavam não pode ser vazio.", ""},
      {docEmail, "   ", "", kNenhuma, "E-Mail não pode ser vazio.", ""},
      {docCNH, "", "", kNenhuma, "Carteira Nacional de Habilitação não pode ser vazio.", ""},
      {docPrefixoGTIN, "", "", kNenhuma, "Prefixo do Código GTIN não pode ser vazio.", ""},
      {docPlacaMercosul, "", "", kNenhuma, "Placa não pode ser vazio.", ""},
      {docCNS, "", "", kNenhuma, "Número Cartão Nacional do SUS não pode ser vazio.", ""},

      // ---- CPF ------------------------------------------------------------------
      {docCPF, "123.456.789-09", "", kNenhuma, "", "12345678909"},
      {docCPF, "123.456.789-10", "", kNenhuma, "CPF inválido.", ""},
      {docCPF, "123.456.789-10", "", kExibir, "CPF inválido... Dígito calculado: 09", ""},
      {docCPF, "111.111.111-11", "", kNenhuma, "CPF inválido !", ""},
      {docCPF, "00000000000", "", kNenhuma, "CPF inválido !", ""},
      {docCPF, "1234567890", "", kNenhuma, "CPF deve ter 11 dígitos. (Apenas números)", ""},
      {docCPF, "1234567890", "", kAjustar, "", "01234567890"},
      {docCPF, "1234567890A", "", kNenhuma, "CPF deve ter 11 dígitos. (Apenas números)", ""},

      // ---- CNPJ and CAEPF ---------------------------------------------------------
      {docCNPJ, "11.222.333/0001-81", "", kNenhuma, "", "11222333000181"},
      {docCNPJ, "11.222.333/0001-80", "", kNenhuma, "CNPJ inválido.", ""},
      {docCNPJ, "11.222.333/0001-80", "", kExibir, "CNPJ inválido... Digito calculado: 81", ""},
      {docCNPJ, "00000000000000", "", kNenhuma, "CNPJ inválido.", ""},
      // Repeated non-zero digits are judged by the check digits only.
      {docCNPJ, "11111111111111", "", kNenhuma, "CNPJ inválido.", ""},
      {docCNPJ, "11111111111180", "", kNenhuma, "", ""},
      {docCNPJ, "1222333000181", "", kNenhuma, "CNPJ deve ter 14 dígitos. (Apenas números)", ""},
      {docCNPJ, "1222333000181", "", kAjustar, "CNPJ inválido.", "01222333000181"},
      {docCAEPF, "112.223.330/001-93", "", kNenhuma, "", "11222333000193"},
      {docCAEPF, "11222333000181", "", kExibir, "CAEPF inválido... Digito calculado: 93", ""},
      {docCAEPF, "00000000000000", "", kNenhuma, "CAEPF inválido.", ""},
      {docCAEPF, "112223330001", "", kNenhuma, "CAEPF deve ter 14 dígitos. (Apenas números)", ""},

      // ---- UF -----------------------------------------------------------------------
      {docUF, "SP", "", kNenhuma, "", ""},
      {docUF, "ex", "", kNenhuma, "", "EX"},  // normalisation upper-cases
      {docUF, "XX", "", kNenhuma, "UF inválido: XX", ""},
      // A list of states is no state.
      {docUF, "AC,AL", "", kNenhuma, "UF inválido: AC,AL", ""},
      {docUF, "S", "", kNenhuma, "UF inválido: S", ""},

      // ---- Cheque --------------------------------------------------------------------
      {docNumCheque, "1234560", "", kNenhuma, "", ""},
      {docNumCheque, "1234561", "", kExibir, "Número de Cheque inválido... Dígito correto: 0", ""},
      {docNumCheque, "12345A0", "", kNenhuma, "Digite apenas os números do Cheque", ""},

      // ---- PIS -------------------------------------------------------------------------
      {docPIS, "120.42851.43-6", "", kNenhuma, "", "12042851436"},
      {docPIS, "12042851437", "", kExibir, "PIS inválido... Dígito calculado: 6", ""},
      {docPIS, "1234567890", "", kNenhuma, "PIS deve ter 11 dígitos. (Apenas números)", ""},
      {docPIS, "234567890", "", kAjustar, "PIS inválido.", "00234567890"},

      // ---- CEP ---------------------------------------------------------------------------
      {docCEP, "01310-100", "", kNenhuma, "", "01310100"},
      {docCEP, "01310-100", "SP", kNenhuma, "", ""},
      {docCEP, "01310-100", " SP ", kNenhuma, "", ""},
      {docCEP, "01310-100", "RJ", kNenhuma, "CEP inválido para RJ !", ""},
      {docCEP, "01310-100", "sp", kNenhuma, "UF inválido: sp", ""},
      {docCEP, "00999999", "", kNenhuma, "CEP inválido !", ""},
      {docCEP, "78950000", "", kNenhuma, "CEP inválido !", ""},  // gap between MT and MS
      {docCEP, "76850000", "RO", kNenhuma, "", ""},
      {docCEP, "99999999", "RS", kNenhuma, "", ""},
      {docCEP, "1310100", "", kNenhuma, "CEP deve ter 8 dígitos. (Apenas números)", ""},
      {docCEP, "1310100", "SP", kAjustar, "", "01310100"},

      // ---- Payment card --------------------------------------------------------------------
      {docCartaoCredito, "4111 1111 1111 1111", "", kNenhuma, "Cartão deve ter apenas Números", ""},
      {docCartaoCredito, "4111-1111-1111-1111", "", kNenhuma, "", ""},
      {docCartaoCredito, "378282246310005", "", kNenhuma, "", ""},
      {docCartaoCredito, "378282246310006", "", kExibir,
       "Numero do Cartão Inválido... Dígito calculado: 5", ""},
      {docCartaoCredito, "4111111111111112", "", kExibir,
       "Numero do Cartão Inválido... Dígito calculado: 1", ""},

      // ---- SUFRAMA ---------------------------------------------------------------------------
      {docSuframa, "100000002", "", kNenhuma, "", ""},
      {docSuframa, "2012011271", "", kNenhuma, "", ""},  // digits after the ninth not examined
      {docSuframa, "100000003", "", kExibir, "Número SUFRAMA inválido. Dígito calculado: 2", ""},
      {docSuframa, "10000000", "", kNenhuma,
       "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)", ""},

      // ---- GTIN and GS1 prefix ------------------------------------------------------------------
      {docGTIN, "7891000315507", "", kNenhuma, "", ""},
      {docGTIN, "96385074", "", kNenhuma, "", ""},
      {docGTIN, "2901234567896", "", kNenhuma, "", ""},
      {docGTIN, "7891000315508", "", kExibir, "Código GTIN inválido. Dígito calculado: 7", ""},
      {docGTIN, "789100031550A", "", kNenhuma,
       "Código GTIN inválido, o código GTIN deve conter somente números.", ""},
      {docGTIN, "789100031", "", kNenhuma,
       "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.", ""},
      {docPrefixoGTIN, "7891000315507", "", kNenhuma, "", ""},
      {docPrefixoGTIN, "96385074", "", kNenhuma, "", ""},
      {docPrefixoGTIN, "7891000315508", "", kNenhuma, "Código GTIN inválido.", ""},
      {docPrefixoGTIN, "14012341", "", kNenhuma,
       "Prefixo \"140\" do GTIN \"14012341\" informado inválido", ""},
      {docPrefixoGTIN, "2901234567896", "", kNenhuma, "", ""},  // 290 is in use
      {docPrefixoGTIN, "1.3845678901235", "", kNenhuma,
       "Prefixo \"384\" do GTIN \"1.3845678901235\" informado inválido", ""},

      // ---- RENAVAM -------------------------------------------------------------------------------
      {docRenavam, "00639448801", "", kNenhuma, "", ""},
      {docRenavam, "639448801", "", kAjustar, "", "00639448801"},
      {docRenavam, "12345678900", "", kNenhuma, "", ""},
      {docRenavam, "12345678901", "", kExibir, "RENAVAM inválido... Dígito calculado: 0", ""},
      {docRenavam, "639448801", "", kNenhuma, "RENAVAM deve ter 11 dígitos. (Apenas números)", ""},

      // ---- E-mail --------------------------------------------------------------------------------
      {docEmail, "fulano@exemplo.com.br", "", kNenhuma, "", ""},
      {docEmail, "fulano-da.silva@exemplo.com", "", kNenhuma, "", ""},
      {docEmail, " fulano@exemplo.com", "", kNenhuma, "e-mail inválido!", "fulano@exemplo.com"},
      {docEmail, "a@b.com", "", kNenhuma, "e-mail não pode conter menos do que 8 caracteres!", ""},
      {docEmail, "fulano@@exemplo.com", "", kNenhuma, "e-mail inválido!", ""},
      {docEmail, "fulano@exemplo", "", kNenhuma, "e-mail inválido!", ""},
      {docEmail, "fulano.exemplo.com", "", kNenhuma, "e-mail inválido!", ""},
      {docEmail, "fulano@exemplo..com", "", kNenhuma, "e-mail inválido!", ""},
      {docEmail, ".fulano@exemplo.com", "", kNenhuma, "e-mail inválido!", ""},
      {docEmail, "fulano@exemplo.com.", "", kNenhuma, "e-mail inválido!", ""},
      {docEmail, "fulano.@exemplo.com", "", kNenhuma, "e-mail inválido!", ""},
      {docEmail, "fulano@.exemplo.com", "", kNenhuma, "e-mail inválido!", ""},
      {docEmail, "ful.ano@exemplocom", "", kNenhuma, "e-mail inválido!", ""},
      {docEmail, "joão@exemplo.com", "", kNenhuma, "e-mail inválido!", ""},
      {docEmail, "fulano+x@exemplo.com", "", kNenhuma, "e-mail inválido!", ""},
      {docEmail, "ful³ano@exemplo.com", "", kNenhuma, "e-mail inválido!", ""},

      // ---- CNH -----------------------------------------------------------------------------------
      {docCNH, "12345678900", "", kNenhuma, "", ""},
      {docCNH, "76842684603", "", kNenhuma, "", ""},  // first remainder 10: corrected second digit
      {docCNH, "76842684601", "", kNenhuma, "C.N.H. Inválida !!", ""},
      {docCNH, "22222222222", "", kNenhuma, "C.N.H. não deve conter números repetidos !", ""},
      {docCNH, "1234567890", "", kNenhuma, "C.N.H. deve ter 11 dígitos. (Apenas números)", ""},

      // ---- Mercosul plate --------------------------------------------------------------------------
      {docPlacaMercosul, "abc1d23", "", kNenhuma, "", "ABC1D23"},
      {docPlacaMercosul, "ABC-1234", "", kNenhuma, "", "ABC1234"},
      {docPlacaMercosul, "AB1D23", "", kNenhuma,
       "Placa deve ter 7 dígitos. (Somente letras e números)", ""},
      {docPlacaMercosul, "AB*1D23", "", kNenhuma,
       "Placa deve ter 7 dígitos. (Somente letras e números)", ""},
      {docPlacaMercosul, "ABÇ1D23", "", kNenhuma,
       "Placa deve ter 7 dígitos. (Somente letras e números)", ""},

      // ---- CNS -------------------------------------------------------------------------------------
      {docCNS, "123456789010000", "", kNenhuma, "", ""},
      {docCNS, "200000000000003", "", kNenhuma, "", ""},
      {docCNS, "199528907860018", "", kNenhuma, "", ""},  // digit 10: "001" and corrected digit
      {docCNS, "199528907860000", "", kNenhuma,
       "O número do Cartão Nacional do SUS informado é inválido!", ""},
      {docCNS, "766617603137219", "", kNenhuma, "", ""},
      {docCNS, "766617603137218", "", kNenhuma,
       "O número do Cartão Nacional do SUS informado é inválido!", ""},
      {docCNS, "300000000000000", "", kNenhuma,
       "O número do Cartão Nacional do SUS informado é inválido!", ""},
      {docCNS, "12345678901000", "", kNenhuma,
       "O número do Cartão Nacional do SUS deve ter 15 dígitos", ""},
  };
  return casos;
}

// A new validator per row keeps the previous row's message, digit and options from leaking into
// the next. The trace prints the type as its number and wraps document and complement in brackets,
// so blank-only inputs stay visible in a failure.
TEST(VIZuValidador, ValidaCadaTipoComAMensagemExata) {
  for (const Caso& c : Casos()) {
    SCOPED_TRACE("tipo " + std::to_string(c.tipo) + " [" + c.documento + "] [" + c.complemento + "]");
    TVIZuValidador v;
    v.SetTipoDocto(c.tipo);
    v.SetDocumento(c.documento);
    v.SetComplemento(c.complemento);
    // The masked value is nonzero only when that flag's bit is set in the row's options.
    v.SetAjustarTamanho(c.opcoes & kAjustar);
    v.SetExibeDigitoCorreto(c.opcoes & kExibir);
    v.SetPermiteVazio(c.opcoes & kPermiteVazio);
    // Validity and message are tied: true exactly when the expected message is empty.
    EXPECT_EQ(v.Validar(), c.mensagem.empty());
    EXPECT_EQ(v.MsgErro(), c.mensagem);
    // Rows that leave validado empty skip this check, so an empty string there never asserts an
    // empty normalised document.
    if (!c.validado.empty()) {
      EXPECT_EQ(v.DoctoValidado(), c.validado);
    }
  }
}

// No SetTipoDocto is called before the first Validar, yet the CPF digits "09" come back, so the
// default type validates as CPF. The CNH run then shows the digit from the earlier run is not
// kept.
TEST(VIZuValidador, DigitoCalculadoDaUltimaValidacao) {
  TVIZuValidador v;
  v.SetDocumento("123.456.789-10");
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.DigitoCalculado(), "09");
  v.SetTipoDocto(docCNH);
  v.SetDocumento("12345678900");
  EXPECT_TRUE(v.Validar());
  EXPECT_EQ(v.DigitoCalculado(), "");  // not set by the CNH rule
}

// MsgErro starts empty. A document that differs from the stored one sets the not-yet-validated
// message and clears DigitoCalculado, while DoctoValidado already returns the text with "./-"
// removed.
TEST(VIZuValidador, SetterDeDocumentoPedeNovaValidacao) {
  TVIZuValidador v;
  EXPECT_EQ(v.MsgErro(), "");
  v.SetDocumento("123.456.789-10");
  EXPECT_EQ(v.MsgErro(), "Função Validar não foi chamada");
  EXPECT_EQ(v.DoctoValidado(), "12345678910");
  // Set before Validar so the stored message carries the calculated digit, which is checked after
  // the repeated SetDocumento.
  v.SetExibeDigitoCorreto(true);
  v.Validar();
  EXPECT_EQ(v.DigitoCalculado(), "09");
  // The same value again changes nothing.
  v.SetDocumento("123.456.789-10");
  EXPECT_EQ(v.MsgErro(), "CPF inválido... Dígito calculado: 09");
  EXPECT_EQ(v.DigitoCalculado(), "09");
  // A different value resets message and digit again, as on the first SetDocumento.
  v.SetDocumento("123.456.789-09");
  EXPECT_EQ(v.MsgErro(), "Função Validar não foi chamada");
  EXPECT_EQ(v.DigitoCalculado(), "");
}

// "./-" is the default ignore set; adding a blank lets the spaced CPF validate. Clearing the set
// and validating again without a new SetDocumento fails with the blanks still in DoctoValidado, so
// the set in force at Validar decides the normalised text.
TEST(VIZuValidador, IgnorarCharDefineOQueSaiDoDocumento) {
  TVIZuValidador v;
  EXPECT_EQ(v.IgnorarChar(), "./-");
  v.SetIgnorarChar("./- ");
  v.SetDocumento("123 456 789 09");
  EXPECT_TRUE(v.Validar());
  v.SetIgnorarChar("");
  EXPECT_FALSE(v.Validar());
  EXPECT_EQ(v.DoctoValidado(), "123 456 789 09");
}

// The handler collects every message the event delivers. A successful Validar delivers none, so
// two validations leave a single entry.
TEST(VIZuValidador, EventoEExcecao) {
  TVIZuValidador v;
  std::vector<std::string> recebidas;
  v.SetOnMsgErro([&](const std::string& m) { recebidas.push_back(m); });
  v.SetDocumento("111.111.111-11");
  EXPECT_FALSE(v.Validar());
  v.SetDocumento("123.456.789-09");
  EXPECT_TRUE(v.Validar());
  // ASSERT stops the test before recebidas[0] is read if the vector is shorter than expected.
  ASSERT_EQ(recebidas.size(), 1u);
  EXPECT_EQ(recebidas[0], "CPF inválido !");

  // With RaiseExcept the event runs first, then the message is thrown and kept.
  v.SetRaiseExcept(true);
  v.SetDocumento("111.111.111-11");
  try {
    v.Validar();
    // Reached only when Validar returns normally. The catch below accepts std::runtime_error
    // alone, so any other exception type escapes and fails the test.
    ADD_FAILURE() << "Validar should have thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "CPF inválido !");
  }
  EXPECT_EQ(recebidas.size(), 2u);
  EXPECT_EQ(v.MsgErro(), "CPF inválido !");

  // An empty document allowed by PermiteVazio is valid without event or exception.
  v.SetPermiteVazio(true);
  v.SetDocumento("");
  EXPECT_TRUE(v.Validar());
  EXPECT_EQ(recebidas.size(), 2u);
}

// The throw happens without SetRaiseExcept, unlike the other failures, which are reported only
// through MsgErro and the event unless that option is on.
TEST(VIZuValidador, TipoForaDaEnumeracaoSempreLevanta) {
  TVIZuValidador v;
  // 42 lies outside the enumerators; the cast forces it into the type.
  v.SetTipoDocto(static_cast<TVIZuValTipoDocto>(42));
  v.SetDocumento("123");
  try {
    v.Validar();
    ADD_FAILURE() << "Validar should have thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Tipo de documento informado inválido!");
  }
}

// Formatar applies the type's formatter to the normalised document without validating it. Short
// numbers are zero-padded on the left (cheque "123456" becomes "0123456", shown as "012345-6"),
// plates and states are upper-cased, "isento" becomes "ISENTO", and e-mail is only trimmed,
// keeping its case.
TEST(VIZuValidador, FormatarUsaOFormatadorDoTipo) {
  struct CasoFormato {
    TVIZuValTipoDocto tipo;
    std::string documento;
    std::string complemento;
    std::string esperado;
  };
  const std::vector<CasoFormato> casos = {
      {docCPF, "12345678909", "", "123.456.789-09"},
      {docCNPJ, "11222333000181", "", "11.222.333/0001-81"},
      {docCAEPF, "11222333000193", "", "112.223.330/001-93"},
      {docInscEst, "110042490114", "SP", "110.042.490.114"},
      {docInscEst, "isento", "SP", "ISENTO"},
      {docNumCheque, "123456", "", "012345-6"},
      {docPIS, "12042851436", "", "12.04285.143.6"},
      {docCEP, "1310100", "", "01310-100"},
      {docSuframa, "100000002", "", "100000002"},
      {docPlacaMercosul, "abc1d23", "", "ABC-1D23"},
      {docGTIN, "7891000315507", "", "7891000315507"},  // no formatter: normalised text
      {docUF, "sp", "", "SP"},
      {docEmail, " Fulano@Exemplo.com ", "", "Fulano@Exemplo.com"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.documento);
    TVIZuValidador v;
    v.SetTipoDocto(c.tipo);
    v.SetDocumento(c.documento);
    v.SetComplemento(c.complemento);
    EXPECT_EQ(v.Formatar(), c.esperado);
    EXPECT_EQ(v.MsgErro(), "Função Validar não foi chamada");  // Formatar does not validate
  }
}

// The Verificar functions return the validator's message, "" when valid; the Valido functions
// return a bool for the same rules. Inscrição estadual needs a UF unless the value is ISENTO,
// which InscricaoEstadualValida accepts with an empty UF.
TEST(VIZuValidador, FuncoesDeUmaLinha) {
  EXPECT_EQ(VerificarCPF("123.456.789-09"), "");
  EXPECT_EQ(VerificarCPF(""), "CPF não pode ser vazio.");
  EXPECT_EQ(VerificarCNPJ("11.222.333/0001-81"), "");
  EXPECT_EQ(VerificarCNPJ("11.222.333/0001-80"), "CNPJ inválido.");
  EXPECT_EQ(VerificarGTIN("7891000315507"), "");
  EXPECT_EQ(VerificarPrefixoGTIN("14012341"),
            "Prefixo \"140\" do GTIN \"14012341\" informado inválido");
  EXPECT_EQ(VerificarInscricaoEstadual("110.042.490.114", "SP"), "");
  EXPECT_EQ(VerificarInscricaoEstadual("110.042.490.114", ""), "Informe a UF no campo Complemento");
  EXPECT_EQ(VerificarDocumento(docCEP, "01310-100", "RJ"), "CEP inválido para RJ !");
  // More than 11 digits: CNPJ; otherwise CPF.
  EXPECT_EQ(VerificarCNPJouCPF("11.222.333/0001-81"), "");
  EXPECT_EQ(VerificarCNPJouCPF("123.456.789-09"), "");
  // Twelve digits exceed eleven, so the text is judged as a CNPJ and fails on length instead of
  // being read as a CPF.
  EXPECT_EQ(VerificarCNPJouCPF("112223330001"), "CNPJ deve ter 14 dígitos. (Apenas números)");
  // Ten digits stay on the CPF side and get the CPF length message.
  EXPECT_EQ(VerificarCNPJouCPF("1234567890"), "CPF deve ter 11 dígitos. (Apenas números)");

  EXPECT_TRUE(CNPJValido("11222333000181"));
  EXPECT_FALSE(CNPJValido("11222333000180"));
  EXPECT_TRUE(CPFValido("12345678909"));
  EXPECT_FALSE(CPFValido("abc"));
  EXPECT_TRUE(GTINValido("96385074"));
  EXPECT_FALSE(GTINValido("96385075"));
  EXPECT_TRUE(PrefixoGTINValido("7891000315507"));
  EXPECT_FALSE(PrefixoGTINValido("14012341"));
  EXPECT_TRUE(CNPJouCPFValido("123.456.789-09"));
  EXPECT_FALSE(CNPJouCPFValido(""));
  EXPECT_TRUE(InscricaoEstadualValida("ISENTO", ""));
  EXPECT_FALSE(InscricaoEstadualValida("110042490115", "SP"));
}

// Weights start at the first bound on the rightmost digit, rise to the second, then wrap. For
// "112223330001" with 2..9 the sum is 102, remainder 3, digit 11 - 3 = 8. For the CPF base with
// 2..11 the sum is 210 and the remainder is 1, which gives "0" just as remainder 0 does.
TEST(VIZuValidador, DigitoModulo11) {
  // 3x2 + 2x3 + 1x4 = 16 -> remainder 5 -> 6.
  EXPECT_EQ(DigitoModulo11("123", 2, 9), "6");
  // An empty text sums to 0 and leaves remainder 0, which yields "0" rather than 11.
  EXPECT_EQ(DigitoModulo11("", 2, 9), "0");
  // First CNPJ check digit of 11.222.333/0001-81.
  EXPECT_EQ(DigitoModulo11("112223330001", 2, 9), "8");
  // First CPF check digit with weights 2..11.
  EXPECT_EQ(DigitoModulo11("123456789", 2, 11), "0");
}

// AplicarMascara trims the text, then fills each '*' from the right with its characters. Missing
// characters become '0' and the surplus on the left is dropped. Characters count as code points,
// so "ÁB" fills two stars.
TEST(VIZuValidador, Formatacao) {
  EXPECT_EQ(AplicarMascara("8001234567", "****-***-****"), "0800-123-4567");
  EXPECT_EQ(AplicarMascara("", "*********"), "000000000");
  EXPECT_EQ(AplicarMascara("  12345  ", "***-*"), "234-5");  // surplus left characters dropped
  EXPECT_EQ(AplicarMascara("ÁB", "*-*-*"), "0-Á-B");

  EXPECT_EQ(CPFFormatado("12345678909"), "123.456.789-09");
  // Ten digits are left-padded to eleven before the mask: "1234567890" becomes "01234567890".
  EXPECT_EQ(CPFFormatado("1234567890"), "012.345.678-90");
  EXPECT_EQ(CNPJFormatado(""), "00.000.000/0000-00");
  // Punctuation is removed before the mask, so an already formatted CNPJ comes back unchanged.
  EXPECT_EQ(CNPJFormatado("11.222.333/0001-81"), "11.222.333/0001-81");
  EXPECT_EQ(CAEPFFormatado("11222333000193"), "112.223.330/001-93");
  // No digits at all gives "" instead of a zero-filled mask.
  EXPECT_EQ(CNPJouCPFFormatado("abc"), "");
  EXPECT_EQ(CNPJouCPFFormatado("11222333000181"), "11.222.333/0001-81");
  // Twelve digits still format as a CPF here, whereas VerificarCNPJouCPF judges twelve digits as a
  // CNPJ; fourteen digits select the CNPJ mask above.
  EXPECT_EQ(CNPJouCPFFormatado("123456789012"), "123.456.789-01");  // cut to the first 11
  EXPECT_EQ(CNPJouCPFFormatado("123"), "000.000.001-23");

  // Up to five digits are taken as the prefix, left-padded to five, with "000" appended. Seven
  // digits are left-padded to eight, and nine keep only the first eight.
  EXPECT_EQ(CEPFormatado("1234"), "01234-000");
  EXPECT_EQ(CEPFormatado("01310"), "01310-000");
  EXPECT_EQ(CEPFormatado("123456789"), "12345-678");
  EXPECT_EQ(CEPFormatado("1310100"), "01310-100");
  // The integer form loses the leading zero, so 1310100 has seven digits and pads like the string
  // "1310100".
  EXPECT_EQ(CEPFormatadoDeInteiro(1310100), "01310-100");

  // Blanks are trimmed before padding to seven digits, "0123456", with the last digit split off
  // after the hyphen.
  EXPECT_EQ(NumeroChequeFormatado(" 123456 "), "012345-6");
  EXPECT_EQ(PISFormatado("12042851436"), "12.04285.143.6");
  EXPECT_EQ(PlacaFormatada("  abc1d23 "), "ABC-1D23");
  // Suframa has no mask: the text, blanks and dot included, comes back as given.
  EXPECT_EQ(SuframaFormatado(" 1.2 "), " 1.2 ");

  // FormatarTelefone keeps only digits. A leading 0800 gets its own 4-3-4 layout, a leading
  // area-code zero is dropped and a 55 country code becomes "+55". The optional second argument
  // supplies an area code in parentheses, and eight or nine local digits split 4-4 or 5-4.
  EXPECT_EQ(FormatarTelefone("0800 123 4567"), "0800-123-4567");
  EXPECT_EQ(FormatarTelefone("98765-4321", "11"), "(11)98765-4321");
  EXPECT_EQ(FormatarTelefone("3333-4444", "21"), "(21)3333-4444");
  EXPECT_EQ(FormatarTelefone("3333-4444"), "3333-4444");
  EXPECT_EQ(FormatarTelefone("98765-4321"), "98765-4321");
  // The digits are 01133334444; dropping the zero leaves area 11 and eight local digits.
  EXPECT_EQ(FormatarTelefone("(011) 3333-4444"), "(11)3333-4444");
  EXPECT_EQ(FormatarTelefone("5511987654321"), "+55(11)98765-4321");
  EXPECT_EQ(FormatarTelefone("551133334444"), "+55(11)3333-4444");
  // Fourteen digits, 55 then 011: the zero after the country code is dropped as well.
  EXPECT_EQ(FormatarTelefone("55 011 98765 4321"), "+55(11)98765-4321");
  // Only zeros, or no digits at all, give "".
  EXPECT_EQ(FormatarTelefone("0000"), "");
  EXPECT_EQ(FormatarTelefone("sem número"), "");
}

}  // namespace
}  // namespace vizu
