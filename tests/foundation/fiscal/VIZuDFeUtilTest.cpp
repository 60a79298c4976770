/*
 * Exercises the fiscal document helpers: composing and checking the 44-digit access key, drawing
 * its numeric code, print formats, registration-number checks, small XML helpers, hashing and the
 * current time in a state's time zone. Randomness and the clock are process-wide hooks
 * (DefinirGeradorAleatorio, DefinirRelogio). Fixtures replace them in SetUp or inside a test and
 * reset them with an empty function in TearDown, so no fake leaks into later tests. The time tests
 * also change TZ and the global time-zone configuration, and restore both afterwards.
 */
#include "foundation/fiscal/VIZuDFeUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/fiscal/fscAuxiliar.h"

namespace vizu {
namespace {

// Keys checked by hand (weights 4 3 2 9 8 ... 2, digit 11 - sum mod 11).
constexpr const char* kChaveCNPJ = "35230911222333000181550010000001231876543211";
// With a CPF, the eleven digits are zero-padded to the fourteen-digit issuer field, and series 920
// fills its own three digits: 35|2309|00012345678909|55|920|000000123|1|87654321|0.
constexpr const char* kChaveCPF = "35230900012345678909559200000001231876543210";

// A random source that hands out the listed values in turn and records the
// bounds it was asked for.
struct SequenciaAleatoria {
  // The values handed out, in order.
  std::vector<std::uint64_t> valores;
  // Each bound requested, one entry per call.
  std::vector<std::uint64_t> limites;
  // Index of the next value; it wraps around the list.
  std::size_t proximo = 0;
};

class VIZuDFeUtilChave : public ::testing::Test {
 protected:
  // An empty function brings back the default generator, which GeradorSeguroPadrao relies on after
  // the other tests.
  void TearDown() override { DefinirGeradorAleatorio({}); }
  void Fixar(SequenciaAleatoria& s) {
    // The lambda captures s by reference, so s must outlive every draw; TearDown or the next Fixar
    // replaces the generator before s goes out of scope.
    DefinirGeradorAleatorio([&s](std::uint64_t limite) {
      s.limites.push_back(limite);
      // Round-robin: a one-value list answers every call with that value.
      return s.valores[s.proximo++ % s.valores.size()];
    });
  }
  // Fixes UF 35, the 2023-09-16 date, number 123, emission type 1 and model 55, so only the code,
  // extra digit, issuer and series vary; -1 means no extra digit.
  static std::string Compor(int codigo, int digitoExtra = -1, std::string_view doc = "11.222.333/0001-81",
                            int serie = 1) {
    return ComporChaveAcesso(35, doc, serie, EncodeDateTime(2023, 9, 16, 14, 5, 9), 123, 1,
                             codigo, 55, digitoExtra);
  }
};

TEST_F(VIZuDFeUtilChave, ComposicaoComCNPJeCPFFormatados) {
  EXPECT_EQ(Compor(87654321), kChaveCNPJ);
  EXPECT_EQ(Compor(87654321, -1, "123.456.789-09", 920), kChaveCPF);
  EXPECT_TRUE(ChaveAcessoValida(Compor(87654321)));
  EXPECT_TRUE(ChaveAcessoValida(Compor(87654321, -1, "123.456.789-09", 920)));
  // Every field at its place.
  const std::string k = ComporChaveAcesso(53, "11222333000181", 7, EncodeDate(2024, 1, 31), 987654321,
                                          9, 1, 65);
  // Reads as 53|2401|11222333000181|65|007|987654321|9|00000001: UF, year and month, issuer,
  // model, series, number, emission type and code, with the check digit appended as the 44th
  // character.
  EXPECT_EQ(k.substr(0, 43), "5324011122233300018165007987654321900000001");
  int dv;
  // The digit comes back through the out parameter.
  DigitoChaveAcesso(k.substr(0, 43), dv);
  EXPECT_EQ(k.substr(43), std::to_string(dv));
  // Longer values keep their leftmost digits.
  EXPECT_EQ(ComporChaveAcesso(35, "112223330001819", 1234, EncodeDate(2023, 9, 1), 1234567890, 12,
                              123456789, 555)
                .substr(0, 43),
            "3523091122233300018155123123456789112345678");
}

TEST_F(VIZuDFeUtilChave, DigitoExtra) {
  const std::string k = Compor(1234567, 5);
  // The extra digit 5 takes the first of the eight code places, leaving seven for the code
  // 1234567.
  EXPECT_EQ(k.substr(35, 8), "51234567");
  EXPECT_TRUE(ChaveAcessoValida(k));
}

TEST_F(VIZuDFeUtilChave, CodigoSorteadoQuandoNaoInformado) {
  // Zero and negative codes all ask for a drawn code.
  for (int codigo : {0, -1, -3, -5, -99999999}) {
    // Forbidden codes, then the document number, then a good one.
    SequenciaAleatoria s{{12345678, 0, 123, 11111111, 42}, {}};
    Fixar(s);
    const std::string k = Compor(codigo);
    // Draws are repeated until 42, the first allowed value, which is zero-padded to eight places.
    EXPECT_EQ(k.substr(35, 8), "00000042") << codigo;
    EXPECT_EQ(CodigoNumericoDaChave(k), 42);
    EXPECT_TRUE(ChaveAcessoValida(k));
    ASSERT_FALSE(s.limites.empty());
    EXPECT_EQ(s.limites.front(), 99999999u);  // 0 .. 99999998
  }
}

TEST_F(VIZuDFeUtilChave, CodigoZeroDeNotaLidaEhMantido) {
  SequenciaAleatoria s{{42}, {}};
  Fixar(s);
  // A code read as zero is written as 00000000 rather than triggering a draw, and composing twice
  // gives the same key.
  const std::string k = Compor(kCodigoNumericoLidoZero);
  EXPECT_EQ(k.substr(35, 8), "00000000");
  EXPECT_EQ(k, Compor(kCodigoNumericoLidoZero));
  EXPECT_TRUE(s.limites.empty());  // nothing drawn
}

TEST_F(VIZuDFeUtilChave, CodigoSorteadoComDigitoExtraTemSeteDigitos) {
  // 1234567 is forbidden among 7-digit codes, not among 8-digit ones.
  SequenciaAleatoria s{{1234567, 7654321}, {}};
  Fixar(s);
  const std::string k = Compor(0, 3);
  // The extra digit 3 fills the first place, so the drawn 7654321 needs only seven digits and the
  // bound becomes 9999999.
  EXPECT_EQ(k.substr(35, 8), "37654321");
  EXPECT_EQ(s.limites.front(), 9999999u);
}

TEST_F(VIZuDFeUtilChave, CodigoNumericoAleatorio) {
  SequenciaAleatoria s{{5}, {}};
  Fixar(s);
  EXPECT_EQ(CodigoNumericoAleatorio(1, 8), 5);
  EXPECT_EQ(CodigoNumericoAleatorio(1, 1), 5);
  // The bound for n digits is 10^n - 1: 8 digits ask for 99999999 and 1 digit asks for 9.
  EXPECT_EQ(s.limites, (std::vector<std::uint64_t>{99999999, 9}));
  EXPECT_THROW(CodigoNumericoAleatorio(1, 0), std::invalid_argument);
  EXPECT_THROW(CodigoNumericoAleatorio(1, 10), std::invalid_argument);
  // A generator that only produces forbidden codes does not hang.
  SequenciaAleatoria ruim{{0, 11111111, 1}, {}};
  Fixar(ruim);
  // Here 1 is the document number, so every value is forbidden, and the draw gives up with an
  // exception after a limited number of tries.
  EXPECT_THROW(CodigoNumericoAleatorio(1, 8), EVIZuDFeException);
}

TEST_F(VIZuDFeUtilChave, GeradorSeguroPadrao) {
  std::set<int> vistos;
  for (int i = 0; i < 200; ++i) {
    int c = CodigoNumericoAleatorio(123, 8);
    EXPECT_GE(c, 0);
    EXPECT_LE(c, 99999998);
    EXPECT_TRUE(CodigoNumericoPermitido(c, 123, 8));
    vistos.insert(c);
  }
  // With nearly 10^8 possible codes, chance repeats among 200 draws are rare, so this loose margin
  // only catches a source that is clearly not random.
  EXPECT_GT(vistos.size(), 190u);
  for (int i = 0; i < 200; ++i) {
    // One digit gives the range 0..8, with the document number 5 excluded.
    int c = CodigoNumericoAleatorio(5, 1);
    EXPECT_GE(c, 0);
    EXPECT_LE(c, 8);
    EXPECT_NE(c, 5);
  }
}

TEST(VIZuDFeUtilImpressao, ChaveAcessoFormatada) {
  EXPECT_EQ(ChaveAcessoFormatada(kChaveCNPJ), "3523 0911 2223 3300 0181 5500 1000 0001 2318 7654 3211");
  EXPECT_EQ(ChaveAcessoFormatada(std::string(kChaveCNPJ) + "7"),
            "3523 0911 2223 3300 0181 5500 1000 0001 2318 7654 3211 7");
  // Non-digits are dropped before grouping, so only 12345 remains.
  EXPECT_EQ(ChaveAcessoFormatada("NFe123-45"), "1234 5");
  EXPECT_EQ(ChaveAcessoFormatada(""), "");
}

TEST(VIZuDFeUtilImpressao, NumeroDocumentoFormatado) {
  // Left-padded to nine digits, then split into threes.
  EXPECT_EQ(NumeroDocumentoFormatado("123"), "000.000.123");
  EXPECT_EQ(NumeroDocumentoFormatado("123456789"), "123.456.789");
  EXPECT_EQ(NumeroDocumentoFormatado(""), "000.000.000");
}

class VIZuDFeUtilRegistrosAno : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed clock in 2023 makes the year windows below deterministic.
    DefinirRelogio([] { return EncodeDateTime(2023, 6, 1, 10, 0, 0); });
  }
  void TearDown() override { DefinirRelogio({}); }
};

TEST_F(VIZuDFeUtilRegistrosAno, RegistroExportacaoValido) {
  // With the clock in 2023, the first two digits must be 22, 23 or 24, and the last three must not
  // be 000; empty and all-zero numbers pass.
  const std::vector<std::pair<std::string, bool>> casos = {
      {"", true},
      {"000000000000", true},
      {"230000000001", true},
      {"220000000999", true},
      {"240000000010", true},
      {"210000000001", false},  // two years away
      {"250000000001", false},
      {"230000000000", false},  // sequence 000
      {"23000000001", false},
      {"2300000000011", false},
      {"23000000000a", false},
      {"23.000000001", false},
  };
  for (const auto& [nRE, valido] : casos) EXPECT_EQ(RegistroExportacaoValido(nRE), valido) << nRE;
}

TEST_F(VIZuDFeUtilRegistrosAno, AtoDrawbackValido) {
  // With the clock in 2023, the year in the first two digits may lag by two years (21) but not by
  // three (20); punctuation is ignored.
  const std::vector<std::pair<std::string, bool>> casos = {
      {"231234562", true},
      {"20231234562", true},  // 11 digits: the first two ignored
      {"2023.1234-56/2", true},
      {"210000015", true},  // two years back
      {"200000012", false}, // three years back
      {"231234563", false}, // check digit
      {"23123456", false},
      {"2312345621", false},
      {"", false},
  };
  for (const auto& [nDraw, valido] : casos) EXPECT_EQ(AtoDrawbackValido(nDraw), valido) << nDraw;
}

TEST(VIZuDFeUtilRegistros, NumeroRECOPIValido) {
  EXPECT_TRUE(NumeroRECOPIValido("12345678901234567837"));
  EXPECT_TRUE(NumeroRECOPIValido("20150101000000001100"));
  EXPECT_TRUE(NumeroRECOPIValido("2015.0101.0000.0000.1100"));
  // This case and the next alter the last digit and then the one before it; each is rejected, so
  // both trailing digits are checked.
  EXPECT_FALSE(NumeroRECOPIValido("12345678901234567838"));
  EXPECT_FALSE(NumeroRECOPIValido("12345678901234567827"));
  EXPECT_FALSE(NumeroRECOPIValido("1234567890123456783"));
  EXPECT_FALSE(NumeroRECOPIValido(""));
}

TEST(VIZuDFeUtilRegistros, CodigoNVEValido) {
  for (const char* t : {"AB1234", "ab1234", "zZ0000"}) EXPECT_TRUE(CodigoNVEValido(t)) << t;
  // Exactly two ASCII letters followed by four digits; an accented letter, five or seven
  // characters, and the reversed order all fail.
  for (const char* t : {"A11234", "AB123", "AB12345", "AB12a4", "\u00c1B1234", "", "1234AB"})
    EXPECT_FALSE(CodigoNVEValido(t)) << t;
}

TEST(VIZuDFeUtilXml, XmlAssinado) {
  // The search ignores case but needs the unprefixed tag, so the prefixed <ds:Signature> is not
  // found.
  EXPECT_TRUE(XmlAssinado("<NFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"));
  EXPECT_TRUE(XmlAssinado("<SIGNATURE>"));
  EXPECT_FALSE(XmlAssinado("<ds:Signature>"));
  EXPECT_FALSE(XmlAssinado("<NFe/>"));
}

TEST(VIZuDFeUtilXml, ValorAtributoId) {
  const std::string xml =
      "<NFe><infNFe versao=\"4.00\" Id=\"NFe3523\"><ide/></infNFe>"
      "<Signature><Reference URI=\"#NFe3523\"/></Signature></NFe>";
  EXPECT_EQ(ValorAtributoId(xml, "infNFe", ""), "NFe3523");
  // An empty attribute name means Id, and an empty element name matches the first Id in the text.
  EXPECT_EQ(ValorAtributoId(xml, "", ""), "NFe3523");
  EXPECT_EQ(ValorAtributoId(xml, "infNFe", "versao"), "4.00");
  EXPECT_EQ(ValorAtributoId(xml, "Reference", "URI"), "#NFe3523");
  EXPECT_EQ(ValorAtributoId(xml, "infEvento", ""), "");
  EXPECT_EQ(ValorAtributoId(xml, "Reference", "Id"), "");
  EXPECT_EQ(ValorAtributoId(xml, "infNFe", "id"), "");  // case-sensitive
  // The attribute may belong to a later element.
  EXPECT_EQ(ValorAtributoId(xml, "ide", "URI"), "#NFe3523");
  try {
    // An opening quote with no closing quote, and a value with no quotes at all, each throw with a
    // message of their own.
    ValorAtributoId("<a Id=\"sem fim>", "a", "");
    FAIL();
  } catch (const EVIZuDFeException& e) {
    EXPECT_STREQ(e.what(), "Não encontrei inicio do URI: aspas final");
  }
  try {
    ValorAtributoId("<a Id=x>", "a", "");
    FAIL();
  } catch (const EVIZuDFeException& e) {
    EXPECT_STREQ(e.what(), "Não encontrei inicio do URI: aspas inicial");
  }
}

TEST(VIZuDFeUtilXml, EnvolverComNamespace) {
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const std::string ns = "http://www.portalfiscal.inf.br/nfe";
  // No namespace: a new opening tag, the found tag's attributes dropped.
  EXPECT_EQ(EnvolverComNamespace(decl + "<x><NFe a=\"1\"><b>1</b></NFe></x>", "NFe", ns),
            decl + "<NFe xmlns=\"" + ns + "\"><b>1</b></NFe>");
  // An existing namespace is kept even when it differs.
  EXPECT_EQ(EnvolverComNamespace("<x><NFe xmlns=\"urn:outro\"><b/></NFe></x>", "NFe", ns),
            "<NFe xmlns=\"urn:outro\"><b/></NFe>");
  // A prefixed element is found by its bare name.
  EXPECT_EQ(EnvolverComNamespace("<ns2:NFe><b>1</b></ns2:NFe>", "NFe", ns),
            "<NFe xmlns=\"" + ns + "\"><b>1</b></NFe>");
  // A missing element, or one with no content, gives an empty result, and the declaration is not
  // kept alone.
  EXPECT_EQ(EnvolverComNamespace(decl + "<x/>", "NFe", ns), "");
  EXPECT_EQ(EnvolverComNamespace("<NFe></NFe>", "NFe", ns), "");
}

TEST(VIZuDFeUtilXml, HashSHA1Base64) {
  // The two arguments are hashed as one text, so splitting "abc" at a different place gives the
  // same digest.
  EXPECT_EQ(HashSHA1Base64("ab", "c"), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
  EXPECT_EQ(HashSHA1Base64("", "abc"), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
  // Hashed as Windows-1252 bytes: "é" is the single byte E9.
  EXPECT_EQ(HashSHA1Base64("CSRT\u00e9", "3523"), "RX7Hhny8LYeFY2LKKjfR8vuMLgs=");
}

// The two settings the foundation reads of the fiscal component.
class ConfiguracaoDeTeste : public IVIZuDFeConfiguracaoLeitura {
 public:
  TTimeZoneConf conf;
  std::string uf;
  const TTimeZoneConf& TimeZoneConf() const override { return conf; }
  std::string UF() const override { return uf; }
};

class VIZuDFeUtilHora : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) tzAnterior_ = tz;
    setenv("TZ", "America/Sao_Paulo", 1);
    // tzset makes the C library reread TZ; without it, the new zone may not be used.
    tzset();
    // Saved because DataHoraAtualNaUF copies the configuration it is given into the global
    // setting.
    global_.Assign(FusoHorarioGlobal());
    DefinirRelogio([this] { return agora_; });
  }
  void TearDown() override {
    DefinirRelogio({});
    if (tzAnterior_) setenv("TZ", tzAnterior_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
    FusoHorarioGlobal().Assign(global_);
  }
  // The fake clock reads this field through this, so a test can move the time before calling.
  TDateTime agora_ = EncodeDateTime(2023, 9, 16, 12, 0, 0);

 private:
  std::optional<std::string> tzAnterior_;
  TTimeZoneConf global_;
};

TEST_F(VIZuDFeUtilHora, DataHoraAtualNaUF) {
  ConfiguracaoDeTeste c;
  c.uf = "AM";
  EXPECT_EQ(DataHoraAtualNaUF(c), agora_);  // tzSistema: the computer's time

  c.conf.SetModoDeteccao(tzFSC);
  struct Caso {
    std::string uf;
    TDateTime esperado;
  };
  // In tzFSC mode, the clock's 12:00 São Paulo time is shifted by each state's offset: AM one hour
  // back, AC two, SP unchanged.
  const std::vector<Caso> casos = {
      {"AM", EncodeDateTime(2023, 9, 16, 11, 0, 0)},
      {"SP", agora_},
      {"AC", EncodeDateTime(2023, 9, 16, 10, 0, 0)},
  };
  for (const auto& caso : casos) {
    c.uf = caso.uf;
    // Hour offsets are fractions of a day, so the results are compared with a small tolerance.
    EXPECT_NEAR(DataHoraAtualNaUF(c), caso.esperado, 1e-9) << caso.uf;
  }
  EXPECT_EQ(FusoHorarioGlobal().ModoDeteccao(), tzFSC);  // the setting was copied

  c.conf.SetModoDeteccao(tzManual);
  c.conf.SetTimeZoneStr("+00:00");
  // With a manual +00:00 zone, 12:00 São Paulo time becomes 15:00, a three-hour shift.
  EXPECT_NEAR(DataHoraAtualNaUF(c), EncodeDateTime(2023, 9, 16, 15, 0, 0), 1e-9);
  EXPECT_EQ(FusoHorarioGlobal().TimeZoneStr(), "+00:00");
}

}  // namespace
}  // namespace vizu
