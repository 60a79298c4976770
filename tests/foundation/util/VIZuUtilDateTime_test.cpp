/*
 * Tests the date and time helpers, where a TDateTime counts days from 30/12/1899 and keeps the
 * time of day in its fraction. The tests cover encoding and decoding, formatting with masks,
 * parsing text with zone suffixes, fixed-position compact text, zone designators and offsets to
 * UTC, and version comparison. RelogioFixo pins TZ and installs a clock callback through
 * DefinirRelogio, so Now, Date and any parse that fills in a year from the clock give fixed
 * results. TearDown undoes both changes, so only tests built on that fixture can rely on the
 * pinned instant.
 */
#include "foundation/util/VIZuUtilDateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "foundation/util/VIZuUtilBase.h"

namespace vizu {
namespace {

// Pins the clock (and the zone) for one test.
class RelogioFixo : public ::testing::Test {
 protected:
  // Records whether TZ existed as well as its value, because an unset TZ and an empty TZ are
  // different states and TearDown has to restore the exact one.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    tzAnterior_ = tz ? tz : "";
    tinhaTz_ = tz != nullptr;
    setenv("TZ", "America/Sao_Paulo", 1);
    // tzset makes the C library read TZ again; without it, local-time conversions would keep using
    // the zone they had loaded before.
    tzset();
    // The lambda reads agora_ on every call, so a test may change agora_ after SetUp and the clock
    // follows it.
    DefinirRelogio([this] { return agora_; });
  }
  void TearDown() override {
    // Clears the callback first, since the installed lambda captures this fixture, which is
    // destroyed after TearDown.
    DefinirRelogio(nullptr);
    if (tinhaTz_)
      setenv("TZ", tzAnterior_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  // At this instant the pinned zone is three hours behind UTC; the offset checks below expect -180
  // minutes.
  TDateTime agora_ = EncodeDateTime(2024, 3, 1, 14, 5, 9);

 private:
  std::string tzAnterior_;
  bool tinhaTz_ = false;
};

TEST(ModeloDataHora, EncodesAndDecodesDaysSince1899) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(2023, 9, 16), 45185);
  // From 30/12/1899 to 1/3/1900 is 2 + 31 + 28 = 61 days, so 1900 counts as a common year.
  EXPECT_EQ(EncodeDate(1900, 3, 1), 61);
  EXPECT_EQ(EncodeDate(1899, 12, 29), -1);
  EXPECT_EQ(EncodeTime(12, 0, 0), 0.5);
  // Before day 0 the fraction still counts forward from the start of the day: day -1 plus 6 hours
  // is stored as -1.25, not -0.75.
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);

  int a, m, d, h, n, s, z;
  DecodeDateTime(45185.5, a, m, d, h, n, s, z);
  EXPECT_EQ((std::vector<int>{a, m, d, h, n, s, z}), (std::vector<int>{2023, 9, 16, 12, 0, 0, 0}));
  DecodeDateTime(EncodeDateTime(2024, 2, 29, 23, 59, 59, 999), a, m, d, h, n, s, z);
  EXPECT_EQ((std::vector<int>{a, m, d, h, n, s, z}), (std::vector<int>{2024, 2, 29, 23, 59, 59, 999}));
  DecodeDateTime(-1.25, a, m, d, h, n, s, z);
  EXPECT_EQ((std::vector<int>{a, m, d, h}), (std::vector<int>{1899, 12, 29, 6}));

  TDateTime r;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, r));
  EXPECT_FALSE(TryEncodeDate(2023, 13, 1, r));
  EXPECT_FALSE(TryEncodeTime(23, 60, 0, 0, r));
  EXPECT_THROW(EncodeDate(2023, 2, 31), EConversaoInvalida);
  // Days are numbered from Sunday = 1, so Saturday is 7.
  EXPECT_EQ(DayOfWeek(EncodeDate(2023, 9, 16)), 7);  // Saturday
  EXPECT_EQ(IncMinute(EncodeDateTime(2023, 12, 31, 23, 30, 0), 45), EncodeDateTime(2024, 1, 1, 0, 15, 0));
  // A negative step across midnight before day 0 must still land on the earlier calendar day.
  EXPECT_EQ(IncMinute(EncodeDateTime(1899, 12, 29, 0, 30, 0), -60), EncodeDateTime(1899, 12, 28, 23, 30, 0));
}

TEST(DataHoraFormatada, FormatsWithFixedSeparators) {
  struct Caso {
    TDateTime dt;
    const char* mascara;
    const char* esperado;
  };
  const TDateTime t = EncodeDateTime(2023, 9, 16, 14, 5, 9, 7);
  // An empty mask means dd/mm/yyyy hh:nn:ss, a single-letter token drops zero padding, and text in
  // quotes is copied literally.
  const Caso casos[] = {
      {t, "", "16/09/2023 14:05:09"},
      {45185.5, "", "16/09/2023 12:00:00"},
      {t, "d/m/yy h:n:s", "16/9/23 14:5:9"},
      {t, "yyyy-mm-dd\"T\"hh:nn:ss.zzz", "2023-09-16T14:05:09.007"},
      {t, "hh:mm", "14:05"},  // m after h is minutes
      {t, "'dia' dd", "dia 16"},
  };
  for (const auto& c : casos) EXPECT_EQ(DataHoraFormatada(c.dt, c.mascara), c.esperado) << c.mascara;
  EXPECT_EQ(DataFormatada(0), "30/12/1899");
  EXPECT_EQ(DataFormatada(t), "16/09/2023");
  // Compact form is yyyymmddhhnnss, with no separators.
  EXPECT_EQ(DataHoraParaTextoCompacto(t), "20230916140509");
}

TEST(DataHoraDeTexto, NormalisesSeparatorsAndIgnoresTheZone) {
  const TDateTime esperado = EncodeDateTime(2023, 9, 16, 10, 20, 30);
  const char* formato = "dd/mm/yyyy hh:nn:ss";
  // '.' and '-' are accepted where the mask has '/', and surrounding spaces are trimmed. A
  // trailing Z or ±hh:mm is discarded without shifting the time.
  for (const char* t : {"16/09/2023 10:20:30", "16.09.2023 10:20:30", "16-09-2023 10:20:30Z",
                        " 16/09/2023 10:20:30-03:00", "16/09/2023 10:20:30 +05:30"})
    EXPECT_EQ(DataHoraDeTexto(t, formato), esperado) << t;
  EXPECT_EQ(DataHoraDeTexto("2023-09-16", "yyyy-mm-dd"), EncodeDate(2023, 9, 16));
  EXPECT_EQ(DataHoraDeTexto("09/16/2023", "mm/dd/yyyy"), EncodeDate(2023, 9, 16));
  EXPECT_EQ(DataHoraDeTexto("16/09/2023 10:20", formato), EncodeDateTime(2023, 9, 16, 10, 20, 0));
  // Time-only text yields just the fraction, on day 0.
  EXPECT_EQ(DataHoraDeTexto("10:20", formato), EncodeTime(10, 20, 0));
  EXPECT_EQ(DataHoraDeTexto("0", formato), 0);
  EXPECT_EQ(DataHoraDeTexto("", formato), 0);
  // An impossible date, an hour of 25, trailing garbage and an ISO 'T' between date and time all
  // throw instead of returning 0.
  for (const char* t : {"31/02/2023", "abc", "16/09/2023 25:00", "16/09/2023 x", "2023-09-16T10:00:00"})
    EXPECT_THROW(DataHoraDeTexto(t, "dd/mm/yyyy"), EConversaoInvalida) << t;
}

TEST_F(RelogioFixo, TwoDigitYearsAndMissingYearsUseTheClock) {
  // With the clock in 2024, two-digit year 23 maps to 2023 and 80 maps to 1980. A date with no
  // year takes the clock's year.
  EXPECT_EQ(DataHoraDeTexto("16/09/23", "dd/mm/yy"), EncodeDate(2023, 9, 16));
  EXPECT_EQ(DataHoraDeTexto("16/09/80", "dd/mm/yy"), EncodeDate(1980, 9, 16));
  EXPECT_EQ(DataHoraDeTexto("16/09", "dd/mm/yyyy"), EncodeDate(2024, 9, 16));
  EXPECT_EQ(Now(), agora_);
  EXPECT_EQ(Date(), EncodeDate(2024, 3, 1));
}

TEST(DataHoraDeTextoOuPadrao, FallsBackToTheDefault) {
  const TDateTime padrao = 12345;
  EXPECT_EQ(DataHoraDeTextoOuPadrao("", "dd/mm/yyyy", padrao), padrao);
  EXPECT_EQ(DataHoraDeTextoOuPadrao("31/02/2023", "dd/mm/yyyy", padrao), padrao);
  // "0" is valid text for day 0, so the default is not used.
  EXPECT_EQ(DataHoraDeTextoOuPadrao("0", "dd/mm/yyyy", padrao), 0);
  EXPECT_EQ(DataHoraDeTextoOuPadrao("01/03/2024", "dd/mm/yyyy", padrao), EncodeDate(2024, 3, 1));
}

TEST(DataHoraDeTextoCompacto, ReadsFixedPositions) {
  struct Caso {
    const char* texto;
    TDateTime esperado;
  };
  const Caso casos[] = {
      {"20230916102030", EncodeDateTime(2023, 9, 16, 10, 20, 30)},
      {" 2023091610 ", EncodeDateTime(2023, 9, 16, 10, 0, 0)},
      {"20230231000000", 0},
      {"20230016000000", 0},
      {"abcdefghijklmn", 0},
      {"2023", 0},
      {"", 0},
  };
  for (const auto& c : casos) EXPECT_EQ(DataHoraDeTextoCompacto(c.texto), c.esperado) << c.texto;
}

TEST(FusoHorario, DesignatorsAndMinutesToUTC) {
  struct Caso {
    const char* texto;
    bool eh, tem;
    int minutos;
    const char* semFuso;
  };
  // EhDesignadorDeFuso is true only when the whole text is a designator. MinutosAteUTC gives the
  // minutes to add to reach UTC, so +05:30 gives -330, and -1 means no designator. A trailing
  // space hides the suffix.
  const Caso casos[] = {
      {"2023-09-16T10:00:00", false, false, -1, "2023-09-16T10:00:00"},
      {"2023-09-16T10:00:00Z", false, true, 0, "2023-09-16T10:00:00"},
      {"2023-09-16T10:00:00z", false, true, 0, "2023-09-16T10:00:00"},
      {"2023-09-16T10:00:00+05:30", false, true, -330, "2023-09-16T10:00:00"},
      {"2023-09-16T10:00:00-03:00", false, true, 180, "2023-09-16T10:00:00"},
      {"-03:00", true, true, 180, ""},
      {"Z", true, true, 0, ""},
      {"+3:00", false, false, -1, "+3:00"},
      {"+03-00", false, false, -1, "+03-00"},
      {"", false, false, -1, ""},
      {"10:00:00-03:00 ", false, false, -1, "10:00:00-03:00"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(EhDesignadorDeFuso(c.texto), c.eh) << c.texto;
    EXPECT_EQ(TemDesignadorDeFuso(c.texto), c.tem) << c.texto;
    EXPECT_EQ(MinutosAteUTC(c.texto), c.minutos) << c.texto;
    EXPECT_EQ(RemoverFusoDoTexto(c.texto), c.semFuso) << c.texto;
  }
}

TEST_F(RelogioFixo, DataHoraParaUTCShiftsByTheOffset) {
  const TDateTime dez = EncodeDateTime(2023, 9, 16, 10, 0, 0);
  EXPECT_EQ(DataHoraParaUTC(dez, "-03:00"), EncodeDateTime(2023, 9, 16, 13, 0, 0));
  EXPECT_EQ(DataHoraParaUTC(dez, "+02:00"), EncodeDateTime(2023, 9, 16, 8, 0, 0));
  // Minutes up to 60 are accepted: 3 h plus 60 min is a 4 h shift, giving 10:00 + 4 h = 14:00.
  // Malformed or out-of-range offsets return 0.
  EXPECT_EQ(DataHoraParaUTC(dez, "-03:60"), EncodeDateTime(2023, 9, 16, 14, 0, 0));
  for (const char* ruim : {"-03:61", "-3:00", "03:00", "+15:00", "+-1:00", "-03:0x"})
    EXPECT_EQ(DataHoraParaUTC(dez, ruim), 0) << ruim;
  // Empty offset: the local zone's (pinned to -03:00); 0 is now.
  EXPECT_EQ(DataHoraParaUTC(dez), EncodeDateTime(2023, 9, 16, 13, 0, 0));
  // A zero date stands for the clock's now, which "+00:00" leaves unchanged. "Z" instead returns
  // 0.
  EXPECT_EQ(DataHoraParaUTC(0, "Z"), 0);  // "Z" is not an offset
  EXPECT_EQ(DataHoraParaUTC(0, "+00:00"), agora_);
  EXPECT_EQ(MinutosDoFusoLocal(agora_), -180);
}

TEST(CompararVersoes, TheFirstDifferingPartDecides) {
  struct Caso {
    const char* a;
    const char* b;
    double esperado;
  };
  const Caso casos[] = {
      {"1.0.2", "1.0.10", -1}, {"2.0", "1.9.9", 89},     {"1.1", "1.1.0", 0},
      {" 1.2.3 ", "1.2.3", 0}, {"1.1.0", "1.0.2", 9},    {"3.0.0a", "3.0.0b", -1},
      {"10", "9", 1},          {"1.0.1", "1.0.1.0", 0},
  };
  for (const auto& c : casos) EXPECT_EQ(CompararVersoes(c.a, c.b, '.'), c.esperado) << c.a << " vs " << c.b;
  EXPECT_LT(CompararVersoes("1_0_9", "1_1", '_'), 0);
  // Numeric parts are left-padded with zeros to nine characters and cut to their first nine. A
  // part with letters is only trimmed.
  EXPECT_EQ(ParteDeVersaoNormalizada(""), "000000000");
  EXPECT_EQ(ParteDeVersaoNormalizada(" 12 "), "000000012");
  EXPECT_EQ(ParteDeVersaoNormalizada("1234567890"), "123456789");
  EXPECT_EQ(ParteDeVersaoNormalizada(" 1a "), "1a");
}

}  // namespace
}  // namespace vizu
