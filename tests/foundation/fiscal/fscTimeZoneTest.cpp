/*
 * Tests the offset configuration and the helpers that turn a moment and a Brazilian unit into an
 * offset text or an ISO date-time. FusoFixado pins TZ to America/Sao_Paulo and the clock to
 * 2023-09-16 14:05:09 in SetUp. TearDown restores TZ, the clock and the shared TTimeZoneConf, so
 * tests that change FusoHorarioGlobal or the clock leave nothing behind. The plain TEST cases pass
 * their dates explicitly instead of reading the pinned clock.
 */
#include "foundation/fiscal/fscTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "foundation/base/VIZuDFeException.h"
#include "foundation/fiscal/fscAuxiliar.h"

namespace vizu {
namespace {

// Pins the process time zone and the clock, and restores them and the
// shared time-zone configuration afterwards.
class FusoFixado : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept as optional so TearDown can tell an unset TZ from an empty one and put back exactly
    // what was there.
    if (const char* tz = std::getenv("TZ")) tzAnterior_ = tz;
    // A copy of the shared configuration, because DefinirModo changes the global object in place.
    confAnterior_.Assign(FusoHorarioGlobal());
    DefinirTZ("America/Sao_Paulo");
    // 16 September 2023 lies outside any summer-time season, so the system offset for this moment
    // in Sao Paulo is -03:00, as the tests expect.
    DefinirAgora(EncodeDateTime(2023, 9, 16, 14, 5, 9));
  }
  void TearDown() override {
    // An empty function drops the pinned clock that DefinirAgora installed.
    DefinirRelogio({});
    if (tzAnterior_) setenv("TZ", tzAnterior_->c_str(), 1);
    else unsetenv("TZ");
    // tzset makes the C library read TZ again; without it the test zone would stay in effect for
    // later tests.
    tzset();
    FusoHorarioGlobal().Assign(confAnterior_);
  }
  static void DefinirTZ(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  static void DefinirAgora(TDateTime agora) {
    // The moment is captured by value, so every call returns the same instant.
    DefinirRelogio([agora] { return agora; });
  }
  static void DefinirModo(TTimeZoneModoDeteccao modo, std::string_view fuso = "") {
    // The mode is set first because SetTimeZoneStr discards its value outside manual mode; in the
    // other order the offset would be lost.
    FusoHorarioGlobal().SetModoDeteccao(modo);
    FusoHorarioGlobal().SetTimeZoneStr(fuso);
  }

 private:
  std::optional<std::string> tzAnterior_;
  TTimeZoneConf confAnterior_;
};

// Turns a refused value into its exception text and an accepted one into "", so each case compares
// a single string.
std::string MensagemDe(TTimeZoneConf& conf, const std::string& valor) {
  try {
    conf.SetTimeZoneStr(valor);
  } catch (const EVIZuException& e) {
    return e.what();
  }
  return "";
}

using fscTimeZoneConf = FusoFixado;

TEST_F(fscTimeZoneConf, ValoresAposCriar) {
  TTimeZoneConf conf;
  EXPECT_EQ(conf.ModoDeteccao(), tzSistema);
  EXPECT_EQ(conf.TimeZoneStr(), "");
}

TEST_F(fscTimeZoneConf, TimeZoneStrManual) {
  const std::string kTamanho = "Tamanho de TimeZone deve ser 6. Ex: -03:00";
  const std::string kSinal = "Primeiro caractere deve ser \"+,-\". Ex: -03:00";
  const std::string kDoisPontos = "Quarto caractere deve ser \":\". Ex: -03:00";
  const std::string kHora = "Hora deve estar entre -11 a +14. Ex: -03:00";
  const std::string kMinuto = "Minuto deve estar entre 0 a 59. Ex: -03:00";
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"-03:00", ""},       {"+14:00", ""},       {"-11:00", ""},        {"+05:45", ""},
      {"-00:30", ""},       {"-3:00", kTamanho},  {"03:00", kTamanho},   {"-03:000", kTamanho},
      {" -03:00", kTamanho}, {"*03:00", kSinal},  {"\u00b103:00", kSinal}, {"-03.00", kDoisPontos},
      {"-12:00", kHora},    {"+15:00", kHora},    {"-0a:00", kHora},     {"+\u00e93:00", kHora},
      {"-03:60", kMinuto},  {"-03:-1", kMinuto},  {"+03:5 ", kMinuto},
  };
  for (const auto& [valor, mensagem] : casos) {
    TTimeZoneConf conf;
    conf.SetModoDeteccao(tzManual);
    // Starting from a valid -02:00 shows that a refused value leaves the old one in place.
    conf.SetTimeZoneStr("-02:00");
    EXPECT_EQ(MensagemDe(conf, valor), mensagem) << valor;
    // A refused value leaves the previous one.
    EXPECT_EQ(conf.TimeZoneStr(), mensagem.empty() ? valor : "-02:00") << valor;
  }
}

TEST_F(fscTimeZoneConf, TimeZoneStrForaDoModoManualEVazio) {
  TTimeZoneConf conf;
  // A new conf is in tzSistema mode, where the setter drops any text without validating it.
  conf.SetTimeZoneStr("-03:00");
  EXPECT_EQ(conf.TimeZoneStr(), "");
  conf.SetTimeZoneStr("lixo");  // discarded, not checked
  EXPECT_EQ(conf.TimeZoneStr(), "");

  // Entering manual mode fills in the computer's offset, which is -03:00 at the pinned moment in
  // Sao Paulo.
  conf.SetModoDeteccao(tzManual);
  EXPECT_EQ(conf.TimeZoneStr(), "-03:00");  // the computer's offset
  conf.SetTimeZoneStr("+01:00");
  // Blank text is not an error; it resets to the computer's offset instead of keeping +01:00.
  conf.SetTimeZoneStr("   ");
  EXPECT_EQ(conf.TimeZoneStr(), "-03:00");

  conf.SetTimeZoneStr("+01:00");
  conf.SetModoDeteccao(tzManual);  // same mode: nothing changes
  EXPECT_EQ(conf.TimeZoneStr(), "+01:00");
  conf.SetModoDeteccao(tzFSC);  // leaving manual loses the offset
  EXPECT_EQ(conf.TimeZoneStr(), "");
}

TEST_F(fscTimeZoneConf, AssignCopiaSemVerificar) {
  TTimeZoneConf origem;
  origem.SetModoDeteccao(tzManual);
  origem.SetTimeZoneStr("+02:00");
  TTimeZoneConf destino;
  destino.Assign(origem);
  EXPECT_EQ(destino.ModoDeteccao(), tzManual);
  EXPECT_EQ(destino.TimeZoneStr(), "+02:00");
  // Assigning from null keeps the current values.
  destino.Assign(nullptr);
  EXPECT_EQ(destino.TimeZoneStr(), "+02:00");
}

// The offset is taken at the pinned clock's moment, so moving the clock into January 2019 changes
// -03:00 to -02:00.
TEST_F(fscTimeZoneConf, FusoHorarioSistema) {
  EXPECT_EQ(FusoHorarioSistema(), "-03:00");
  DefinirAgora(EncodeDateTime(2019, 1, 15, 12, 0, 0));  // Sao Paulo in daylight time
  EXPECT_EQ(FusoHorarioSistema(), "-02:00");
  DefinirTZ("UTC");
  EXPECT_EQ(FusoHorarioSistema(), "+00:00");
  DefinirTZ("Asia/Kolkata");
  EXPECT_EQ(FusoHorarioSistema(), "+05:30");
  DefinirTZ("America/St_Johns");  // -03:30 in January
  EXPECT_EQ(FusoHorarioSistema(), "-03:30");
}

// jan2019 falls inside the 2018-2019 season, so units that observe summer time read -02:00, while
// noon on 2019-02-17 is already past the end. "", "90" and "91" get -02:00 like DF. Lower-case
// "sp" does not get SP's summer offset.
TEST(fscTimeZoneTabela, FusoHorarioTabelaUF) {
  const TDateTime jan2019 = EncodeDate(2019, 1, 15);
  const TDateTime fimTemporada = EncodeDateTime(2019, 2, 17, 12, 0, 0);
  const TDateTime set2023 = EncodeDate(2023, 9, 16);
  struct Caso {
    std::string uf;
    TDateTime quando;
    std::string fuso;
  };
  const std::vector<Caso> casos = {
      {"SP", jan2019, "-02:00"}, {"SP", fimTemporada, "-03:00"}, {"MT", jan2019, "-03:00"},
      {"MS", jan2019, "-03:00"}, {"AM", jan2019, "-04:00"},      {"RO", jan2019, "-04:00"},
      {"AC", jan2019, "-05:00"}, {"EX", jan2019, "-03:00"},      {"BA", jan2019, "-03:00"},
      {"RS", jan2019, "-02:00"}, {"DF", jan2019, "-02:00"},      {"", jan2019, "-02:00"},
      {"90", jan2019, "-02:00"}, {"91", jan2019, "-02:00"},      {"sp", jan2019, "-03:00"},
      {"AM", set2023, "-04:00"}, {"SP", set2023, "-03:00"},      {"AC", set2023, "-05:00"},
      {"MT.MS", jan2019, "-03:00"},
  };
  for (const auto& c : casos) EXPECT_EQ(FusoHorarioTabelaUF(c.uf, c.quando), c.fuso) << c.uf;
}

TEST(fscTimeZoneTabela, Temporadas) {
  // 2017-2018: third Sunday of October to the third Sunday of February.
  EXPECT_EQ(InicioHorarioDeVerao(2017), EncodeDate(2017, 10, 15));
  EXPECT_EQ(FimHorarioDeVerao(2018), EncodeDate(2018, 2, 18));
  // 2011-2012: the third Sunday, 19 February, was Carnival Sunday.
  EXPECT_EQ(FimHorarioDeVerao(2012), EncodeDate(2012, 2, 26));
  // The 2018-2019 season began on 4 November and ended on 17 February; 0 means no season starts in
  // 2019 or ends in 2020.
  EXPECT_EQ(InicioHorarioDeVerao(2018), EncodeDate(2018, 11, 4));
  EXPECT_EQ(FimHorarioDeVerao(2019), EncodeDate(2019, 2, 17));
  EXPECT_EQ(InicioHorarioDeVerao(2019), 0);
  EXPECT_EQ(FimHorarioDeVerao(2020), 0);

  struct Caso {
    TDateTime quando;
    bool verao;
  };
  // Midnight at the start of the end date still counts as summer time and one second later does
  // not, while midnight at the start of the first Sunday already counts. BA is never in season.
  const std::vector<Caso> casos = {
      {EncodeDate(2018, 2, 18), true},  // midnight that begins the last Sunday
      {EncodeDateTime(2018, 2, 18, 0, 0, 1), false},
      {EncodeDateTime(2012, 2, 19, 12, 0, 0), true},
      {EncodeDateTime(2012, 2, 25, 23, 0, 0), true},
      {EncodeDateTime(2012, 2, 26, 12, 0, 0), false},
      {EncodeDateTime(2017, 10, 14, 23, 59, 59), false},
      {EncodeDate(2017, 10, 15), true},
      {EncodeDate(2017, 12, 31), true},
      {EncodeDateTime(2018, 11, 3, 23, 59, 59), false},
      {EncodeDate(2018, 11, 4), true},
      {EncodeDate(2019, 1, 15), true},
      {EncodeDate(2019, 2, 17), true},
      {EncodeDateTime(2019, 2, 17, 12, 0, 0), false},
      {EncodeDate(2019, 7, 1), false},
      {EncodeDate(2019, 11, 15), false},
      {EncodeDate(2020, 1, 15), false},
      {EncodeDate(2023, 12, 1), false},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(EmHorarioDeVerao("SP", c.quando), c.verao) << DataHoraISO(c.quando);
    EXPECT_FALSE(EmHorarioDeVerao("BA", c.quando)) << DataHoraISO(c.quando);
  }
}

// Carnival Tuesday is 47 days before Easter: 8 April 2012 minus 47 days is 21 February 2012, so
// Carnival Sunday fell on 19 February.
TEST(fscTimeZoneTabela, Calendario) {
  struct Caso {
    int ano;
    TDateTime pascoa;
  };
  const std::vector<Caso> casos = {
      {2012, EncodeDate(2012, 4, 8)},  {2019, EncodeDate(2019, 4, 21)},
      {2024, EncodeDate(2024, 3, 31)}, {2008, EncodeDate(2008, 3, 23)},
      {2011, EncodeDate(2011, 4, 24)}, {2000, EncodeDate(2000, 4, 23)},
      // The two late-April exceptions of the rule.
      {1981, EncodeDate(1981, 4, 19)}, {2076, EncodeDate(2076, 4, 19)},
      {1954, EncodeDate(1954, 4, 18)}, {2049, EncodeDate(2049, 4, 18)},
  };
  for (const auto& c : casos) EXPECT_EQ(DomingoDePascoa(c.ano), c.pascoa) << c.ano;
  EXPECT_EQ(TercaFeiraDeCarnaval(2012), EncodeDate(2012, 2, 21));
  EXPECT_EQ(PrimeiroDomingoDoMes(2023, 9), EncodeDate(2023, 9, 3));
  EXPECT_EQ(PrimeiroDomingoDoMes(2023, 10), EncodeDate(2023, 10, 1));
  // An invalid month yields 0, the same value used for "no date".
  EXPECT_EQ(PrimeiroDomingoDoMes(2023, 13), 0);
}

using fscTimeZoneDataHora = FusoFixado;

// In tzFSC mode the numeric unit code picks the table offset: 35 (SP) gives -03:00 and 13 (AM)
// gives -04:00. Unknown codes 91 and 99 fall back to DF, which is -02:00 in January 2019. The 750
// milliseconds never appear in the text.
TEST_F(fscTimeZoneDataHora, PorModo) {
  const TDateTime emissao = EncodeDateTime(2023, 9, 16, 14, 5, 9, 750);
  const TDateTime verao = EncodeDateTime(2019, 1, 15, 8, 30, 0);
  DefinirModo(tzFSC);
  EXPECT_EQ(DataHoraComFusoDaUF(35, emissao), "2023-09-16T14:05:09-03:00");
  EXPECT_EQ(DataHoraComFusoDaUF(13, emissao), "2023-09-16T14:05:09-04:00");
  EXPECT_EQ(DataHoraComFusoDaUF(91, verao), "2019-01-15T08:30:00-02:00");
  EXPECT_EQ(DataHoraComFusoDaUF(99, verao), "2019-01-15T08:30:00-02:00");  // as DF
  EXPECT_EQ(DataHoraComFusoDaSiglaUF("AC", verao), "2019-01-15T08:30:00-05:00");

  // Manual mode applies the configured offset to every unit and date.
  DefinirModo(tzManual, "+01:00");
  EXPECT_EQ(FusoHorarioDaUF("AM", verao), "+01:00");
  EXPECT_EQ(DataHoraComFusoDaUF(35, emissao), "2023-09-16T14:05:09+01:00");

  // tzSistema ignores both the unit and the given date: it uses the zone at the pinned September
  // 2023 moment, so AC in January 2019 still reads -03:00.
  DefinirModo(tzSistema);
  EXPECT_EQ(FusoHorarioDaUF("AC", verao), "-03:00");  // the clock's moment, not the date's
  DefinirTZ("Asia/Kolkata");
  EXPECT_EQ(DataHoraComFusoDaUF(35, emissao), "2023-09-16T14:05:09+05:30");
}

TEST(fscTimeZoneTextos, DataHoraISO) {
  // Milliseconds are cut rather than rounded, so 999 ms does not roll 23:59:59 over into the next
  // day. Years are padded to four digits.
  EXPECT_EQ(DataHoraISO(EncodeDateTime(2023, 9, 16, 14, 5, 9, 999)), "2023-09-16T14:05:09");
  EXPECT_EQ(DataHoraISO(EncodeDateTime(1, 1, 2, 0, 0, 0)), "0001-01-02T00:00:00");
  EXPECT_EQ(DataHoraISO(EncodeDateTime(2023, 12, 31, 23, 59, 59, 999)), "2023-12-31T23:59:59");
  EXPECT_EQ(DataHoraISOComFuso("-03:00", EncodeDate(2024, 2, 29)), "2024-02-29T00:00:00-03:00");
  const TDateTime d = EncodeDateTime(2023, 9, 16, 14, 5, 9);
  // For these inputs the unit conversions return the moment unchanged.
  EXPECT_EQ(DataHoraNaUF(35, d), d);
  EXPECT_EQ(DataHoraNaSiglaUF("AM", d), d);
}

}  // namespace
}  // namespace vizu
