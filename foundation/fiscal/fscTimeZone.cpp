/*
 * Works out UTC offset texts such as "-03:00" for Brazilian states and appends them to ISO
 * date-time texts. TTimeZoneConf holds a detection mode and, only in manual mode, a validated
 * offset text; one process-wide instance is changed through DefinirFusoHorarioGlobal and read
 * through CopiaFusoHorarioGlobal, both under one mutex. FusoHorarioDaUF chooses by mode: a state
 * table adjusted by a daylight-saving calendar derived from Easter and Carnival, the manual text,
 * or the system's own offset. The date-time formatters use either an offset already read from a
 * document or the one chosen for the state.
 */
#include "foundation/fiscal/fscTimeZone.h"

#include <mutex>

#include "foundation/base/VIZuDFeException.h"
#include "foundation/fiscal/fscAuxiliar.h"

namespace vizu {

namespace {

// States by built-in offset, and those that observed daylight saving.
constexpr std::string_view kUFsMenos4 = ".AM.RR.RO.MT.MS.";
constexpr std::string_view kUFsMenos3 =
    ".AP.PA.MA.PI.TO.GO.CE.RN.PB.PE.AL.SE.BA.MG.ES.RJ.SP.PR.SC.RS.DF.";
constexpr std::string_view kUFsMenos5 = ".AC.";
// Only these states go through the daylight-saving calendar; of the -04:00 group only MT and MS
// are listed, so AM, RR and RO never shift.
constexpr std::string_view kUFsComHorarioDeVerao = ".MT.MS.GO.MG.ES.RJ.SP.PR.SC.RS.DF.";

// Exact membership of one abbreviation in a dotted list ("MT.MS" is not one).
bool NaLista(std::string_view lista, std::string_view uf) {
  // Wrapping the abbreviation in dots prevents partial hits: "S" searches for ".S." and does not
  // match inside ".MS.".
  if (uf.empty() || uf.find('.') != std::string_view::npos) return false;
  return lista.find("." + std::string(uf) + ".") != std::string_view::npos;
}

// The two characters as a number 0..99; -1 when they are not ASCII digits.
int DoisDigitos(char32_t a, char32_t b) {
  if (a < U'0' || a > U'9' || b < U'0' || b > U'9') return -1;
  return static_cast<int>(a - U'0') * 10 + static_cast<int>(b - U'0');
}

// Returns 0 for an impossible date such as 30 February, and callers test for 0 as "no date".
TDateTime DataOuZero(int ano, int mes, int dia) {
  TDateTime r = 0;
  return TryEncodeDate(ano, mes, dia, r) ? r : 0;
}

// Marked noreturn so that ValidarFuso stops at the first failed check.
[[noreturn]] void ErroFuso(const char* motivo) { throw EVIZuException(motivo); }

// Checks an offset text; throws with the first reason it fails.
void ValidarFuso(std::string_view valor) {
  // Counts code points rather than bytes, so a multibyte character in the text counts as one
  // position.
  std::u32string c = Utf8ParaCodigos(valor);
  if (c.size() != 6) ErroFuso("Tamanho de TimeZone deve ser 6. Ex: -03:00");
  if (c[0] != U'+' && c[0] != U'-') ErroFuso("Primeiro caractere deve ser \"+,-\". Ex: -03:00");
  if (c[3] != U':') ErroFuso("Quarto caractere deve ser \":\". Ex: -03:00");
  int hora = DoisDigitos(c[1], c[2]);
  // The sign is applied before the range check: "-12:00" gives -12 and fails, while "+14:00"
  // passes and "+15:00" fails.
  if (c[0] == U'-') hora = -hora;
  if (DoisDigitos(c[1], c[2]) < 0 || hora < -11 || hora > 14)
    ErroFuso("Hora deve estar entre -11 a +14. Ex: -03:00");
  int minuto = DoisDigitos(c[4], c[5]);
  if (minuto < 0 || minuto > 59) ErroFuso("Minuto deve estar entre 0 a 59. Ex: -03:00");
}

}  // namespace

// ---- TTimeZoneConf ----------------------------------------------------------------

void TTimeZoneConf::Assign(const TTimeZoneConf& origem) {
  // Copies both fields as they are, without the mode-dependent clearing or validation done by the
  // setters.
  fModoDeteccao = origem.fModoDeteccao;
  fTimeZoneStr = origem.fTimeZoneStr;
}

void TTimeZoneConf::SetModoDeteccao(TTimeZoneModoDeteccao modo) {
  if (modo == fModoDeteccao) return;
  fModoDeteccao = modo;
  // Leaving manual mode drops the stored text; entering manual mode with no text fills in the
  // system's offset, so manual mode always has a value.
  if (modo != tzManual)
    fTimeZoneStr.clear();
  else if (fTimeZoneStr.empty())
    fTimeZoneStr = FusoHorarioSistema();
}

void TTimeZoneConf::SetTimeZoneStr(std::string_view valor) {
  if (valor == fTimeZoneStr) return;
  // Outside manual mode any value is discarded, which keeps the text empty for the table and
  // system modes.
  if (fModoDeteccao != tzManual) {
    fTimeZoneStr.clear();
    return;
  }
  // A blank value, including whitespace only, falls back to the system offset instead of being
  // validated.
  if (Aparar(valor).empty()) {
    fTimeZoneStr = FusoHorarioSistema();
    return;
  }
  // Throws EVIZuException before assigning, so an invalid text leaves the previous value in place;
  // a valid one is stored untrimmed.
  ValidarFuso(valor);
  fTimeZoneStr = std::string(valor);
}

namespace {

std::mutex& TravaFusoGlobal() {
  static std::mutex trava;
  return trava;
}

}  // namespace

// Returns the instance itself; DefinirFusoHorarioGlobal and CopiaFusoHorarioGlobal are the callers
// that take the lock around it.
TTimeZoneConf& FusoHorarioGlobal() {
  static TTimeZoneConf instancia;
  return instancia;
}

void DefinirFusoHorarioGlobal(const TTimeZoneConf& conf) {
  std::lock_guard<std::mutex> guarda(TravaFusoGlobal());
  TTimeZoneConf& global = FusoHorarioGlobal();
  // Assigns only when mode or text differs, both read under the same lock as the write.
  if (global.ModoDeteccao() != conf.ModoDeteccao() || global.TimeZoneStr() != conf.TimeZoneStr())
    global.Assign(conf);
}

// Returns a copy made under the lock, so the caller works on a snapshot that later global changes
// cannot alter.
TTimeZoneConf CopiaFusoHorarioGlobal() {
  std::lock_guard<std::mutex> guarda(TravaFusoGlobal());
  TTimeZoneConf copia;
  copia.Assign(FusoHorarioGlobal());
  return copia;
}

// ---- Offsets ----------------------------------------------------------------------

std::string FusoHorarioSistema() {
  // Formats the signed minute offset: -180 gives "-03:00" and -210 gives "-03:30".
  int minutos = MinutosDoFusoLocal(Now());
  int absoluto = minutos < 0 ? -minutos : minutos;
  return std::string(minutos < 0 ? "-" : "+") + NumeroComDigitos(absoluto / 60, 2) + ":" +
         NumeroComDigitos(absoluto % 60, 2);
}

std::string FusoHorarioTabelaUF(std::string_view uf, TDateTime dataHora) {
  std::string sigla(uf);
  // The codes "90" and "91" and an empty text are treated as DF.
  if (sigla == "90" || sigla == "91" || sigla.empty()) sigla = "DF";
  bool verao = EmHorarioDeVerao(sigla, dataHora);
  // A state's daylight saving adds one hour to its base offset; states found in no list, including
  // unknown text, get "-03:00".
  if (NaLista(kUFsMenos4, sigla)) return verao ? "-03:00" : "-04:00";
  if (NaLista(kUFsMenos3, sigla)) return verao ? "-02:00" : "-03:00";
  if (NaLista(kUFsMenos5, sigla)) return "-05:00";
  return "-03:00";
}

std::string FusoHorarioDaUF(std::string_view uf, TDateTime dataHora) {
  return FusoHorarioDaUF(CopiaFusoHorarioGlobal(), uf, dataHora);
}

std::string FusoHorarioDaUF(const TTimeZoneConf& conf, std::string_view uf, TDateTime dataHora) {
  switch (conf.ModoDeteccao()) {
    case tzFSC: return FusoHorarioTabelaUF(uf, dataHora);
    case tzManual: return conf.TimeZoneStr();
    // tzSistema, and any mode not listed, falls through to the system offset.
    case tzSistema: break;
  }
  return FusoHorarioSistema();
}

// ---- Daylight-saving calendar --------------------------------------------------------

TDateTime PrimeiroDomingoDoMes(int ano, int mes) {
  // Checks days 1 to 7 for the one where DayOfWeek gives 1; if the date cannot be built, it
  // returns 0.
  for (int dia = 1; dia <= 7; ++dia) {
    TDateTime d = DataOuZero(ano, mes, dia);
    if (d == 0) return 0;
    if (DayOfWeek(d) == 1) return d;
  }
  return 0;
}

// Gauss's rule for the Gregorian years 1900-2099, with its two late-April
// exceptions (26 April is moved to the 19th; 25 April, in the years that
// call for it, to the 18th).
TDateTime DomingoDePascoa(int ano) {
  int a = (19 * (ano % 19) + 24) % 30;
  int b = (2 * (ano % 4) + 4 * (ano % 7) + 6 * a + 5) % 7;
  // Worked for 2012: a = 17 and b = 0, so a + b > 9 and the day is 17 + 0 - 9 = 8 April.
  if (a + b <= 9) return DataOuZero(ano, 3, a + b + 22);
  int dia = a + b - 9;
  if (dia == 26) dia = 19;
  else if (dia == 25 && a == 28 && b == 6 && ano % 19 > 10) dia = 18;
  return DataOuZero(ano, 4, dia);
}

TDateTime TercaFeiraDeCarnaval(int ano) {
  TDateTime pascoa = DomingoDePascoa(ano);
  // Carnival Tuesday falls 47 days before Easter; 2012 gives 21 February.
  return pascoa == 0 ? 0 : pascoa - 47;
}

// Up to 2017 the start is the third Sunday of October, in 2018 the first Sunday of November, and
// later years give 0.
TDateTime InicioHorarioDeVerao(int ano) {
  if (ano <= 2017) {
    TDateTime d = PrimeiroDomingoDoMes(ano, 10);
    return d == 0 ? 0 : d + 14;
  }
  if (ano == 2018) return PrimeiroDomingoDoMes(2018, 11);
  return 0;
}

TDateTime FimHorarioDeVerao(int ano) {
  if (ano > 2019) return 0;
  TDateTime d = PrimeiroDomingoDoMes(ano, 2);
  if (d == 0) return 0;
  d += 14;  // third Sunday of February
  TDateTime carnaval = TercaFeiraDeCarnaval(ano);
  // In 2012 the third Sunday of February is the 19th, which is Carnival Sunday (the 21st minus 2),
  // so the end moves to the 26th.
  if (carnaval != 0 && d == carnaval - 2) d += 7;  // not on Carnival Sunday
  return d;
}

bool EmHorarioDeVerao(std::string_view uf, TDateTime dataHora) {
  if (!NaLista(kUFsComHorarioDeVerao, uf)) return false;
  int ano, mes, dia;
  DecodeDate(dataHora, ano, mes, dia);
  TDateTime inicio, fim;
  // From October on, the period starts this year and ends next February; earlier months belong to
  // the period that started the previous year. When both limits are 0, as from late 2019 on, no
  // real date falls inside.
  if (mes >= 10) {
    inicio = InicioHorarioDeVerao(ano);
    fim = FimHorarioDeVerao(ano + 1);
  } else {
    inicio = InicioHorarioDeVerao(ano - 1);
    fim = FimHorarioDeVerao(ano);
  }
  // The limits are midnight values and the test is inclusive, so on the end day only the instant
  // 00:00 itself counts as daylight saving.
  return dataHora >= inicio && dataHora <= fim;
}

// ---- Date-time texts ----------------------------------------------------------------

std::string DataHoraISO(TDateTime dataHora) {
  int a, m, d, h, n, s, z;
  // Milliseconds are decoded but dropped; the text has whole seconds and no offset.
  DecodeDateTime(dataHora, a, m, d, h, n, s, z);
  return NumeroComDigitos(a, 4) + "-" + NumeroComDigitos(m, 2) + "-" + NumeroComDigitos(d, 2) +
         "T" + NumeroComDigitos(h, 2) + ":" + NumeroComDigitos(n, 2) + ":" +
         NumeroComDigitos(s, 2);
}

std::string DataHoraISOComFuso(std::string_view fuso, TDateTime dataHora) {
  return DataHoraISO(dataHora) + std::string(fuso);
}

std::string DataHoraComFusoDaSiglaUF(std::string_view uf, TDateTime dataHora) {
  return DataHoraISOComFuso(FusoHorarioDaUF(uf, dataHora), dataHora);
}

std::string DataHoraComFusoDaUF(int codigoUF, TDateTime dataHora) {
  return DataHoraComFusoDaSiglaUF(CodigoIBGEParaSiglaUF(codigoUF), dataHora);
}

std::string DataHoraComFusoLido(int codigoUF, TDateTime dataHora, std::string_view fusoLido) {
  // A non-empty offset read from the document is appended as it is, without validation; otherwise
  // the global configuration decides.
  if (fusoLido.empty()) return DataHoraComFusoDaUF(codigoUF, dataHora);
  return DataHoraISOComFuso(fusoLido, dataHora);
}

std::string DataHoraComFusoLido(const TTimeZoneConf& conf, int codigoUF, TDateTime dataHora,
                                std::string_view fusoLido) {
  if (!fusoLido.empty()) return DataHoraISOComFuso(fusoLido, dataHora);
  return DataHoraISOComFuso(FusoHorarioDaUF(conf, CodigoIBGEParaSiglaUF(codigoUF), dataHora), dataHora);
}

std::string FusoDoTexto(std::string_view texto) {
  const std::string t = Aparar(texto);
  // A trailing 'Z' or 'z' means UTC and gives "+00:00".
  if (!t.empty() && (t.back() == 'Z' || t.back() == 'z')) return "+00:00";
  if (t.size() < 6) return "";
  // Only the last six characters are checked, so "2020-01-01T10:00:00-03:00" gives "-03:00" and a
  // text without an offset gives "".
  const std::string fuso = t.substr(t.size() - 6);
  return EhDesignadorDeFuso(fuso) ? fuso : "";
}

TDateTime DataHoraNaSiglaUF(std::string_view /*uf*/, TDateTime dataHora) { return dataHora; }

TDateTime DataHoraNaUF(int /*codigoUF*/, TDateTime dataHora) { return dataHora; }

}  // namespace vizu
