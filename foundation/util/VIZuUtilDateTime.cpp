/*
 * Date-times are doubles counting days from 1899-12-30, with the fraction as the time of day; for
 * negative values the fraction still counts forward from the day's start. Encoding works through
 * exact proleptic Gregorian day arithmetic, and every decoder first passes the value through
 * Dividir, which rounds it to the millisecond and rejects non-finite or out-of-range input. A
 * mutex-guarded, replaceable clock feeds Now, the current year used for two-digit years, and the
 * local zone offset used for UTC conversion. The text side formats by mask with regional names,
 * reads loosely by regional settings through a small cursor parser, reads a fixed year-first or
 * year-last form, handles 14-digit compact text and "Z" or "±HH:MM" zone suffixes, and compares
 * dotted version strings.
 */
#include "foundation/util/VIZuUtilDateTime.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <mutex>
#include <vector>

#include "foundation/util/VIZuUtilBase.h"

namespace vizu {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DiasDesdeEpocaUnix(std::int64_t a, unsigned m, unsigned d) {
  // Shifting January and February into the previous year makes March the first month, so the leap
  // day falls at the end of the year. The era is floor-divided so negative years land in the right
  // 400-year block of 146097 days. Traced for 1970-01-01: a=1969, era=4, ae=369, dda=306,
  // dde=135080, and 4*146097+135080-719468 = 0.
  a -= m <= 2;
  const std::int64_t era = (a >= 0 ? a : a - 399) / 400;
  const unsigned ae = static_cast<unsigned>(a - era * 400);
  const unsigned dda = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned dde = ae * 365 + ae / 4 - ae / 100 + dda;
  return era * 146097 + static_cast<std::int64_t>(dde) - 719468;
}

// Inverse of DiasDesdeEpocaUnix: days since 1970-01-01 become year, month and day by the same
// March-based 400-year eras, with the month mapped back from March-first order (mp 10 and 11 are
// January and February of the next year).
void DataCivil(std::int64_t z, int& ano, int& mes, int& dia) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned dde = static_cast<unsigned>(z - era * 146097);
  const unsigned ae = (dde - dde / 1460 + dde / 36524 - dde / 146096) / 365;
  const std::int64_t a = static_cast<std::int64_t>(ae) + era * 400;
  const unsigned dda = dde - (365 * ae + ae / 4 - ae / 100);
  const unsigned mp = (5 * dda + 2) / 153;
  dia = static_cast<int>(dda - (153 * mp + 2) / 5 + 1);
  mes = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  ano = static_cast<int>(a + (mes <= 2));
}

// TDateTime 0 is 1899-12-30.
const std::int64_t kDeltaUnix = -DiasDesdeEpocaUnix(1899, 12, 30);  // 25569
constexpr std::int64_t kMsPorDia = 86400000;
// Values beyond this many days (plus one day of slack in Dividir) are refused by every decoder.
constexpr double kLimiteDias = 2958466.0;  // 9999-12-31 + 1

[[noreturn]] void ErroData(std::string_view texto) {
  throw EConversaoInvalida("'" + std::string(texto) + "' não é uma data e hora válida");
}

// Splits a date-time into whole days and milliseconds of the day (rounded
// to the millisecond); false when the value is out of range.
bool Dividir(TDateTime dt, std::int64_t& dias, std::int64_t& ms) {
  // Half a millisecond is added away from zero before truncating, so 0.5 ms rounds up in both
  // directions. The day count truncates toward zero and ms is the magnitude of the remainder:
  // -1.25 gives dias -1 and ms 21600000 (06:00), matching the forward-counting fraction of
  // negative dates.
  if (!std::isfinite(dt) || std::fabs(dt) > kLimiteDias + 1) return false;
  double v = dt * static_cast<double>(kMsPorDia);
  std::int64_t t = static_cast<std::int64_t>(v < 0 ? v - 0.5 : v + 0.5);
  dias = t / kMsPorDia;
  ms = (t < 0 ? -t : t) % kMsPorDia;
  return true;
}

// Process-wide clock override shared by Now and DefinirRelogio; an empty funcao means the system
// clock.
struct Relogio {
  std::mutex mutex;
  RelogioLocal funcao;
};

Relogio& EstadoRelogio() {
  static Relogio r;
  return r;
}

// Local wall-clock time from the realtime clock; a leap second (tm_sec 60) is held at 59, and r
// stays 0 when the fields cannot be encoded.
TDateTime RelogioDoSistema() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  TDateTime r = 0;
  TryEncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                    tm.tm_sec > 59 ? 59 : tm.tm_sec, static_cast<int>(ts.tv_nsec / 1000000), r);
  return r;
}

std::string Dois(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

// Pads the magnitude and puts the sign in front: (-7, 4) gives "-0007".
std::string ComZeros(int v, std::size_t largura) {
  std::string s = std::to_string(v < 0 ? -v : v);
  if (s.size() < largura) s.insert(0, largura - s.size(), '0');
  return v < 0 ? "-" + s : s;
}

// ---- Reading by regional settings -----------------------------------------------------

enum class Ordem { DMY, MDY, YMD };

// The first D, M or Y letter of the short date pattern decides the order: "yyyy-mm-dd" gives YMD,
// "mm/dd/yy" MDY, and a pattern with none of them falls back to day first.
Ordem OrdemDoPadrao(std::string_view padrao) {
  for (char c : padrao) {
    char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u == 'D') return Ordem::DMY;
    if (u == 'M') return Ordem::MDY;
    if (u == 'Y') return Ordem::YMD;
  }
  return Ordem::DMY;
}

// Cursor over the text being read; each token method first skips spaces and tabs, and advances i
// only on success.
struct Leitor {
  std::string_view s;
  std::size_t i = 0;

  void PularBrancos() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  }
  bool Numero(int& v, int& digitos) {
    PularBrancos();
    v = 0;
    digitos = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      // A tenth digit fails the read, so v stays within the range of int.
      if (digitos >= 9) return false;
      v = v * 10 + (s[i++] - '0');
      ++digitos;
    }
    return digitos > 0;
  }
  bool Caractere(char c) {
    PularBrancos();
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  bool Texto(std::string_view t) {
    PularBrancos();
    if (s.size() - i >= t.size() && IgualSemCaixa(s.substr(i, t.size()), t)) {
      i += t.size();
      return true;
    }
    return false;
  }
  bool Fim() {
    PularBrancos();
    return i == s.size();
  }
};

// Reads two or three numbers joined by the regional date separator; a second separator without a
// number after it fails the whole date.
bool LerData(Leitor& l, const TFormatSettings& f, TDateTime& r) {
  int n1, n2, n3 = 0, d1, d2, d3 = 0;
  if (!l.Numero(n1, d1) || !l.Caractere(f.DateSeparator) || !l.Numero(n2, d2)) return false;
  bool tres = false;
  // Restoring i undoes the blank skipping of a failed separator test, so the time reader starts
  // right after the second number.
  std::size_t salvo = l.i;
  if (l.Caractere(f.DateSeparator)) {
    if (!l.Numero(n3, d3)) return false;
    tres = true;
  } else {
    l.i = salvo;
  }
  int ano = 0, mes = 0, dia = 0, digitosAno = 0;
  int anoAtual;
  {
    int m, d;
    // The current year comes from Now, so a clock set with DefinirRelogio changes how short years
    // and two-part dates read.
    DecodeDate(Now(), anoAtual, m, d);
  }
  Ordem o = OrdemDoPadrao(f.ShortDateFormat);
  // Two numbers mean day and month of the current year; a year-first pattern is read as month then
  // day here.
  if (!tres) {
    ano = anoAtual;
    digitosAno = 4;
    if (o == Ordem::DMY) {
      dia = n1;
      mes = n2;
    } else {
      mes = n1;
      dia = n2;
    }
  } else {
    switch (o) {
      case Ordem::DMY: dia = n1, mes = n2, ano = n3, digitosAno = d3; break;
      case Ordem::MDY: mes = n1, dia = n2, ano = n3, digitosAno = d3; break;
      case Ordem::YMD: ano = n1, mes = n2, dia = n3, digitosAno = d1; break;
    }
  }
  // Years written with one or two digits are windowed. With the current year 2024 and window 50
  // the pivot is 1974: 30 becomes 1930, which is below 1974, so 2030; 80 becomes 1980. Without a
  // window the current century is added. digitosAno counts digits written, so "0030" stays year
  // 30.
  if (digitosAno <= 2) {
    if (f.TwoDigitYearCenturyWindow > 0) {
      int seculo = anoAtual - f.TwoDigitYearCenturyWindow;
      ano += seculo / 100 * 100;
      if (ano < seculo) ano += 100;
    } else {
      ano += anoAtual / 100 * 100;
    }
  }
  return TryEncodeDate(ano, mes, dia, r);
}

// Reads h:n with optional :s and a fraction after "." or ","; the fraction digits are taken as a
// millisecond count as they stand, so above 999 TryEncodeTime fails.
bool LerHora(Leitor& l, const TFormatSettings& f, TDateTime& r) {
  int h, n, s = 0, z = 0, dig;
  if (!l.Numero(h, dig) || !l.Caractere(f.TimeSeparator) || !l.Numero(n, dig)) return false;
  if (l.Caractere(f.TimeSeparator)) {
    if (!l.Numero(s, dig)) return false;
    if (l.Caractere('.') || l.Caractere(',')) {
      if (!l.Numero(z, dig)) return false;
    }
  }
  // The literal AM/PM is tried before the regional strings. 12 AM becomes 0, 12 PM stays 12, 1 PM
  // becomes 13; an hour of 0 or above 12 with either marker is rejected.
  if (l.Texto("AM") || (!f.TimeAMString.empty() && l.Texto(f.TimeAMString))) {
    if (h == 0 || h > 12) return false;
    if (h == 12) h = 0;
  } else if (l.Texto("PM") || (!f.TimePMString.empty() && l.Texto(f.TimePMString))) {
    if (h == 0 || h > 12) return false;
    if (h != 12) h += 12;
  }
  return TryEncodeTime(h, n, s, z, r);
}

// Accepts a date alone, a date followed by a time, or a time alone; trailing text in any form
// fails.
bool LerDataHora(std::string_view texto, const TFormatSettings& f, TDateTime& r) {
  Leitor l{texto};
  TDateTime data = 0, hora = 0;
  if (LerData(l, f, data)) {
    if (l.Fim()) {
      r = data;
      return true;
    }
    if (LerHora(l, f, hora) && l.Fim()) {
      // A negative date subtracts the time so its fraction still counts forward within that day,
      // as in TryEncodeDateTime.
      r = data >= 0 ? data + hora : data - hora;
      return true;
    }
  }
  // A time alone.
  Leitor lh{texto};
  if (LerHora(lh, f, hora) && lh.Fim()) {
    r = hora;
    return true;
  }
  return false;
}

// An optional sign and digits only; empty text, a bare sign or any other character gives 0.
int InteiroOuZero(std::string_view s) {
  if (s.empty()) return 0;
  std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (i == s.size()) return 0;
  int v = 0;
  for (std::size_t k = i; k < s.size(); ++k) {
    if (s[k] < '0' || s[k] > '9') return 0;
    v = v * 10 + (s[k] - '0');
  }
  return s[0] == '-' ? -v : v;
}

bool DoisDigitos(std::string_view s) {
  return s.size() == 2 && s[0] >= '0' && s[0] <= '9' && s[1] >= '0' && s[1] <= '9';
}

}  // namespace

// ---- Model ----------------------------------------------------------------------------

bool EhAnoBissexto(int ano) { return ano % 4 == 0 && (ano % 100 != 0 || ano % 400 == 0); }

int DiasNoMes(int ano, int mes) {
  static constexpr int kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mes < 1 || mes > 12) return 0;
  return mes == 2 && EhAnoBissexto(ano) ? 29 : kDias[mes - 1];
}

bool TryEncodeDate(int ano, int mes, int dia, TDateTime& resultado) {
  // Years 1..9999 only; the result is whole days after 1899-12-30, so 1900-01-01 encodes as -25567
  // + 25569 = 2.
  if (ano < 1 || ano > 9999 || mes < 1 || mes > 12 || dia < 1 || dia > DiasNoMes(ano, mes)) return false;
  resultado = static_cast<double>(DiasDesdeEpocaUnix(ano, static_cast<unsigned>(mes),
                                                      static_cast<unsigned>(dia)) +
                                   kDeltaUnix);
  return true;
}

bool TryEncodeTime(int hora, int minuto, int segundo, int milissegundo, TDateTime& resultado) {
  // 24:00:00.000 is accepted as the end of the day.
  bool fimDoDia = hora == 24 && minuto == 0 && segundo == 0 && milissegundo == 0;
  if (!fimDoDia && (hora < 0 || hora > 23 || minuto < 0 || minuto > 59 || segundo < 0 || segundo > 59 ||
                    milissegundo < 0 || milissegundo > 999))
    return false;
  // A fraction of a day: 12:00 gives 0.5, and the accepted 24:00 gives exactly 1.0.
  resultado = static_cast<double>(((hora * 60 + minuto) * 60 + segundo) * 1000LL + milissegundo) /
              static_cast<double>(kMsPorDia);
  return true;
}

bool TryEncodeDateTime(int ano, int mes, int dia, int hora, int minuto, int segundo, int milissegundo,
                       TDateTime& resultado) {
  TDateTime d, t;
  if (!TryEncodeDate(ano, mes, dia, d) || !TryEncodeTime(hora, minuto, segundo, milissegundo, t))
    return false;
  // For negative dates the time is subtracted: 1899-12-29 06:00 is -1 - 0.25 = -1.25.
  resultado = d >= 0 ? d + t : d - t;
  return true;
}

TDateTime EncodeDate(int ano, int mes, int dia) {
  TDateTime r;
  if (!TryEncodeDate(ano, mes, dia, r))
    throw EConversaoInvalida("Data inválida: " + std::to_string(ano) + "-" + std::to_string(mes) + "-" +
                             std::to_string(dia));
  return r;
}

TDateTime EncodeTime(int hora, int minuto, int segundo, int milissegundo) {
  TDateTime r;
  if (!TryEncodeTime(hora, minuto, segundo, milissegundo, r))
    throw EConversaoInvalida("Hora inválida: " + std::to_string(hora) + ":" + std::to_string(minuto) + ":" +
                             std::to_string(segundo) + "." + std::to_string(milissegundo));
  return r;
}

TDateTime EncodeDateTime(int ano, int mes, int dia, int hora, int minuto, int segundo, int milissegundo) {
  TDateTime d = EncodeDate(ano, mes, dia);
  TDateTime t = EncodeTime(hora, minuto, segundo, milissegundo);
  return d >= 0 ? d + t : d - t;
}

void DecodeDateTime(TDateTime dt, int& ano, int& mes, int& dia, int& hora, int& minuto, int& segundo,
                    int& milissegundo) {
  std::int64_t dias, ms;
  if (!Dividir(dt, dias, ms)) {
    // Non-finite or out-of-range values decode as all zeros rather than throwing.
    ano = mes = dia = hora = minuto = segundo = milissegundo = 0;
    return;
  }
  // Dividir gives days since 1899-12-30; subtracting the delta turns them into days since
  // 1970-01-01 for DataCivil. ms stays below one day, so hora is at most 23.
  DataCivil(dias - kDeltaUnix, ano, mes, dia);
  milissegundo = static_cast<int>(ms % 1000);
  segundo = static_cast<int>(ms / 1000 % 60);
  minuto = static_cast<int>(ms / 60000 % 60);
  hora = static_cast<int>(ms / 3600000);
}

void DecodeDate(TDateTime dt, int& ano, int& mes, int& dia) {
  int h, n, s, z;
  DecodeDateTime(dt, ano, mes, dia, h, n, s, z);
}

void DecodeTime(TDateTime dt, int& hora, int& minuto, int& segundo, int& milissegundo) {
  int a, m, d;
  DecodeDateTime(dt, a, m, d, hora, minuto, segundo, milissegundo);
}

// 1 is Sunday through 7 Saturday; day 0 gives (6 % 7) + 1 = 7. The double modulo keeps negative
// day counts in range, and 0 means the value is out of range.
int DayOfWeek(TDateTime dt) {
  std::int64_t dias, ms;
  if (!Dividir(dt, dias, ms)) return 0;
  // 1899-12-30 was a Saturday.
  return static_cast<int>(((dias + 6) % 7 + 7) % 7) + 1;
}

// Rounding to the millisecond means a value within half a millisecond of midnight counts as the
// next day.
TDateTime DateOf(TDateTime dt) {
  std::int64_t dias, ms;
  if (!Dividir(dt, dias, ms)) return std::trunc(dt);
  return static_cast<double>(dias);
}

// Always a non-negative fraction: -1.25 gives 0.25.
TDateTime TimeOf(TDateTime dt) {
  std::int64_t dias, ms;
  if (!Dividir(dt, dias, ms)) return 0;
  return static_cast<double>(ms) / static_cast<double>(kMsPorDia);
}

TDateTime IncMinute(TDateTime dt, std::int64_t minutos) { return IncSecond(dt, minutos * 60); }

TDateTime IncSecond(TDateTime dt, std::int64_t segundos) {
  // Work on a linear count of milliseconds: before 1899-12-30 the fraction
  // still counts forward from the day's start (-1.25 is 29/12/1899 06:00).
  std::int64_t dias, ms;
  if (!Dividir(dt, dias, ms)) return dt;
  std::int64_t total = dias * kMsPorDia + ms + segundos * 1000;
  std::int64_t d = total / kMsPorDia, t = total % kMsPorDia;
  // C++ division truncates toward zero, so a negative remainder is moved into the previous day to
  // keep t within the day.
  if (t < 0) {
    t += kMsPorDia;
    --d;
  }
  double hora = static_cast<double>(t) / static_cast<double>(kMsPorDia);
  return d >= 0 ? static_cast<double>(d) + hora : static_cast<double>(d) - hora;
}

// ---- Clock ---------------------------------------------------------------------------

TDateTime Now() {
  // The function is copied under the lock and called after releasing it, so a slow clock does not
  // block DefinirRelogio and a clock that calls DefinirRelogio does not deadlock.
  auto& e = EstadoRelogio();
  RelogioLocal f;
  {
    std::lock_guard<std::mutex> trava(e.mutex);
    f = e.funcao;
  }
  return f ? f() : RelogioDoSistema();
}

TDateTime Date() { return DateOf(Now()); }

// Passing an empty function returns Now to the system clock.
void DefinirRelogio(RelogioLocal relogio) {
  auto& e = EstadoRelogio();
  std::lock_guard<std::mutex> trava(e.mutex);
  e.funcao = std::move(relogio);
}

// Minutes east of UTC for the given local wall time, e.g. -180 at UTC-3.
int MinutosDoFusoLocal(TDateTime local) {
  int a, m, d, h, n, s, z;
  DecodeDateTime(local, a, m, d, h, n, s, z);
  std::tm tm{};
  tm.tm_year = a - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = n;
  tm.tm_sec = s;
  // -1 lets mktime decide whether daylight saving applies at that instant, which sets tm_gmtoff
  // accordingly.
  tm.tm_isdst = -1;
  // mktime also returns -1 for a valid second just before the 1970 epoch, so failure only gives 0
  // outside 1969.
  if (mktime(&tm) == static_cast<time_t>(-1) && tm.tm_year != 69) return 0;
  return static_cast<int>(tm.tm_gmtoff / 60);
}

// ---- Formatting ----------------------------------------------------------------------

std::string DataHoraFormatada(TDateTime dt, std::string_view mascara) {
  // Pattern letters are case-insensitive and consecutive equal letters form one field whose length
  // picks the form; day and month names come from the initial regional settings.
  if (mascara.empty()) mascara = "DD/MM/YYYY hh:nn:ss";
  int a, m, d, h, n, s, z;
  DecodeDateTime(dt, a, m, d, h, n, s, z);
  TFormatSettings f = FormatoRegionalInicial();
  std::string r;
  char ultimo = 0;  // last pattern letter, upper-cased
  std::size_t i = 0;
  // Consumes the run of letter u starting at i and returns its length.
  auto contar = [&](char u) {
    std::size_t k = i;
    while (k < mascara.size() && std::toupper(static_cast<unsigned char>(mascara[k])) == u) ++k;
    std::size_t c = k - i;
    i = k;
    return c;
  };
  while (i < mascara.size()) {
    char c = mascara[i];
    char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Text between matching quotes is copied literally; an unterminated quote copies the rest of
    // the mask.
    if (c == '"' || c == '\'') {
      std::size_t f2 = mascara.find(c, i + 1);
      if (f2 == std::string_view::npos) f2 = mascara.size();
      r += mascara.substr(i + 1, f2 - i - 1);
      i = f2 + 1;
      continue;
    }
    switch (u) {
      case 'D': {
        std::size_t c2 = contar('D');
        // D gives the day, DD two digits, DDD the short weekday name, four or more the long name;
        // an out-of-range weekday falls back to index 0.
        if (c2 == 1) r += std::to_string(d);
        else if (c2 == 2) r += Dois(d);
        else if (c2 == 3) r += f.ShortDayNames[DayOfWeek(dt) - 1 < 0 ? 0 : DayOfWeek(dt) - 1];
        else r += f.LongDayNames[DayOfWeek(dt) - 1 < 0 ? 0 : DayOfWeek(dt) - 1];
        ultimo = 'D';
        break;
      }
      case 'M': {
        std::size_t c2 = contar('M');
        // M right after an H field means minutes, so "hh:mm" prints minutes; separators between
        // them do not reset ultimo. MMM and longer give month names, skipped when the month
        // decoded as 0.
        if (ultimo == 'H') {
          r += c2 == 1 ? std::to_string(n) : Dois(n);
        } else if (c2 == 1) {
          r += std::to_string(m);
        } else if (c2 == 2) {
          r += Dois(m);
        } else if (m >= 1) {
          r += c2 == 3 ? f.ShortMonthNames[m - 1] : f.LongMonthNames[m - 1];
        }
        ultimo = 'M';
        break;
      }
      case 'Y': {
        std::size_t c2 = contar('Y');
        // One or two Y letters give the last two digits of the year, three or more the year padded
        // to four.
        r += c2 <= 2 ? Dois(a % 100) : ComZeros(a, 4);
        ultimo = 'Y';
        break;
      }
      case 'H': {
        std::size_t c2 = contar('H');
        r += c2 == 1 ? std::to_string(h) : Dois(h);
        ultimo = 'H';
        break;
      }
      case 'N': {
        std::size_t c2 = contar('N');
        r += c2 == 1 ? std::to_string(n) : Dois(n);
        ultimo = 'N';
        break;
      }
      case 'S': {
        std::size_t c2 = contar('S');
        r += c2 == 1 ? std::to_string(s) : Dois(s);
        ultimo = 'S';
        break;
      }
      case 'Z': {
        std::size_t c2 = contar('Z');
        // A single Z prints milliseconds unpadded; two or more pad to three digits.
        r += c2 == 1 ? std::to_string(z) : ComZeros(z, 3);
        ultimo = 'Z';
        break;
      }
      // "/" and ":" are written literally, not replaced by regional separators.
      case '/': r += '/'; ++i; break;
      case ':': r += ':'; ++i; break;
      default: r += c; ++i;
    }
  }
  return r;
}

// DateOf removes the time first, so time letters in the mask print zeros.
std::string DataFormatada(TDateTime dt, std::string_view mascara) {
  if (mascara.empty()) mascara = "DD/MM/YYYY";
  return DataHoraFormatada(DateOf(dt), mascara);
}

// Fourteen digits, year to second, the form read back by DataHoraDeTextoCompacto.
std::string DataHoraParaTextoCompacto(TDateTime dt) { return DataHoraFormatada(dt, "yyyymmddhhnnss"); }

// ---- Reading -------------------------------------------------------------------------

std::string NormalizarSeparadoresDataHora(std::string_view texto, char separadorData, char separadorHora) {
  // The zone suffix is removed first so its ":" and sign do not disturb the separators.
  std::string s = RemoverFusoDoTexto(texto);
  auto trocar = [&](char de, char para) {
    if (para == de) return;
    for (char& c : s)
      if (c == de) c = para;
  };
  // Any of ".", "-" and "/" becomes the date separator and ":" the time separator, so LerDataHora
  // only needs the regional characters.
  trocar('.', separadorData);
  trocar('-', separadorData);
  trocar('/', separadorData);
  trocar(':', separadorHora);
  return s;
}

TDateTime DataHoraDeTexto(std::string_view texto, std::string_view formato) {
  // Empty text and "0" both mean the zero date-time rather than an error.
  if (texto.empty() || texto == "0") return 0;
  TFormatSettings f = FormatoRegionalInicial();
  if (!formato.empty()) {
    std::size_t b = formato.find(' ');
    if (b == std::string_view::npos) {
      f.ShortDateFormat = Aparar(formato);
    } else {
      f.ShortDateFormat = Aparar(formato.substr(0, b));
      std::string hora = Aparar(formato.substr(b + 1));
      if (!hora.empty()) f.ShortTimeFormat = hora;
    }
    char sep = f.DateSeparator;
    // The date separator becomes a "/", "-" or "." found in the format that differs from the
    // regional one, checked in that order; otherwise it is kept.
    if (sep != '/' && formato.find('/') != std::string_view::npos)
      sep = '/';
    else if (sep != '-' && formato.find('-') != std::string_view::npos)
      sep = '-';
    else if (sep != '.' && formato.find('.') != std::string_view::npos)
      sep = '.';
    f.DateSeparator = sep;
  }
  std::string normalizado = NormalizarSeparadoresDataHora(texto, f.DateSeparator, f.TimeSeparator);
  TDateTime r = 0;
  if (!LerDataHora(normalizado, f, r)) ErroData(texto);
  return r;
}

// Reads "yyyy?mm?dd" or "dd?mm?yyyy" with one separator from "-", "/" or ".", optionally followed
// by "T" or a space and hh:nn[:ss[.fraction]], after removing any zone suffix.
TDateTime DataHoraDeTextoFixo(std::string_view texto) {
  const std::string s = RemoverFusoDoTexto(Aparar(texto));
  if (s.empty() || s == "0") return 0;
  // Runs of digits and the separators between them.
  std::vector<int> numeros;
  std::vector<std::size_t> larguras;
  std::string separadores;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t inicio = i;
    int valor = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - inicio < 9) valor = valor * 10 + (s[i++] - '0');
    if (i == inicio) ErroData(texto);
    numeros.push_back(valor);
    larguras.push_back(i - inicio);
    if (i < s.size()) separadores.push_back(s[i++]);
  }
  auto sep = [&](std::size_t k) { return k < separadores.size() ? separadores[k] : '\0'; };
  // The first two separators must be the same date separator, as in "dd/mm/yyyy"; mixing "-" and
  // "/" fails.
  const bool dataSep = (sep(0) == '-' || sep(0) == '/' || sep(0) == '.') && sep(1) == sep(0);
  if (numeros.size() < 3 || !dataSep) ErroData(texto);
  int ano, mes, dia;
  // The four-digit field decides the order; without a four-digit first or third field the text is
  // rejected.
  if (larguras[0] == 4) {
    ano = numeros[0], mes = numeros[1], dia = numeros[2];
  } else if (larguras[2] == 4) {
    dia = numeros[0], mes = numeros[1], ano = numeros[2];
  } else {
    ErroData(texto);
  }
  int hora = 0, minuto = 0, segundo = 0;
  const std::size_t nHora = numeros.size() - 3;
  if (nHora > 0) {
    // Fractions of a second, after a "." or ",", are dropped.
    const bool fracao = nHora == 4 && (sep(5) == '.' || sep(5) == ',');
    // A time needs "T" or a space after the date and ":" between its parts; four time numbers are
    // allowed only when the last follows "." or ",".
    if ((sep(2) != 'T' && sep(2) != ' ') || nHora < 2 || (nHora > 3 && !fracao) || sep(3) != ':' ||
        (nHora >= 3 && sep(4) != ':'))
      ErroData(texto);
    hora = numeros[3];
    minuto = numeros[4];
    if (nHora >= 3) segundo = numeros[5];
  } else if (separadores.size() > 2) {
    ErroData(texto);
  }
  TDateTime r = 0;
  if (!TryEncodeDateTime(ano, mes, dia, hora, minuto, segundo, 0, r)) ErroData(texto);
  return r;
}

// Any exception from reading yields the default; "0" still gives 0, not the default.
TDateTime DataHoraDeTextoOuPadrao(std::string_view texto, std::string_view formato, TDateTime padrao) {
  if (texto.empty()) return padrao;
  try {
    return DataHoraDeTexto(texto, formato);
  } catch (const std::exception&) {
    return padrao;
  }
}

TDateTime DataHoraDeTextoCompacto(std::string_view texto) {
  std::string s = Aparar(texto);
  // Slices for year, month, day, hour, minute and second; a piece that is not an integer reads 0,
  // which the date fields reject and the time fields accept as zero.
  auto parte = [&](int pos, int n) { return InteiroOuZero(Copiar(s, pos, n)); };
  TDateTime r = 0;
  if (!TryEncodeDateTime(parte(1, 4), parte(5, 2), parte(7, 2), parte(9, 2), parte(11, 2), parte(13, 2), 0,
                         r))
    return 0;
  return r;
}

// ---- Time zones ----------------------------------------------------------------------

bool EhDesignadorDeFuso(std::string_view t) {
  // Only "Z" or an exact "±HH:MM" with two digits on each side is a zone designator.
  if (t == "Z" || t == "z") return true;
  return t.size() == 6 && (t[0] == '+' || t[0] == '-') && t[3] == ':' && DoisDigitos(t.substr(1, 2)) &&
         DoisDigitos(t.substr(4, 2));
}

bool TemDesignadorDeFuso(std::string_view t) {
  if (t.empty()) return false;
  if (EhDesignadorDeFuso(t.substr(t.size() - 1))) return true;
  // Checks the last character for "Z" and the last six for an offset.
  return t.size() >= 6 && EhDesignadorDeFuso(t.substr(t.size() - 6));
}

std::string RemoverFusoDoTexto(std::string_view texto) {
  std::string s = Aparar(texto);
  // A trailing "Z" is dropped; otherwise the six-character offset is replaced by nothing.
  if (!TemDesignadorDeFuso(texto)) return s;
  if (!s.empty() && (s.back() == 'Z' || s.back() == 'z')) {
    s.pop_back();
    return s;
  }
  std::string fuso(texto.substr(texto.size() - 6));
  return TrocarTexto(s, fuso, "");
}

// Minutes to add to the local time to reach UTC, so the sign is the opposite of the offset:
// "+03:00" gives -180, "-03:00" gives 180, "Z" 0, and no designator -1.
int MinutosAteUTC(std::string_view texto) {
  if (!TemDesignadorDeFuso(texto)) return -1;
  char ultimo = texto.back();
  if (ultimo == 'Z' || ultimo == 'z') return 0;
  std::string_view f = texto.substr(texto.size() - 6);
  int minutos = InteiroOuZero(f.substr(1, 2)) * 60 + InteiroOuZero(f.substr(4, 2));
  return f[0] == '+' ? -minutos : minutos;
}

TDateTime DataHoraParaUTC(TDateTime dt, std::string_view offset) {
  // A zero date-time means the current local time.
  if (dt == 0) dt = Now();
  std::string fuso;
  if (!offset.empty()) {
    // Both numbers must be two digits: "+-1:00" is not an offset.
    if (offset.size() != 6 || (offset[0] != '+' && offset[0] != '-') || offset[3] != ':' ||
        !DoisDigitos(offset.substr(1, 2)) || !DoisDigitos(offset.substr(4, 2)))
      return 0;
    int horas = InteiroOuZero(offset.substr(1, 2));
    int minutos = InteiroOuZero(offset.substr(4, 2));
    // Out-of-range parts give 0 instead of a converted value.
    if (horas < -11 || horas > 14 || minutos < 0 || minutos > 60) return 0;
    fuso = offset;
  } else {
    // Without an offset the local zone at the current instant is used, not at dt. At UTC-3, leste
    // is -180, the offset text is "-03:00", and three hours are added.
    int leste = MinutosDoFusoLocal(Now());
    int a = leste < 0 ? -leste : leste;
    fuso = std::string(leste < 0 ? "-" : "+") + Dois(a / 60) + ":" + Dois(a % 60);
  }
  return IncMinute(dt, MinutosAteUTC(fuso));
}

// ---- Versions ---------------------------------------------------------------------------

std::string ParteDeVersaoNormalizada(std::string_view parte) {
  // Numeric parts are padded to nine digits so that comparing strings matches comparing numbers:
  // "12" becomes "000000012" and sorts above "000000009". Empty parts equal nine zeros.
  if (parte.empty()) return "000000000";
  std::string t = Aparar(parte);
  bool digitos = !t.empty();
  for (char c : t)
    if (c < '0' || c > '9') digitos = false;
  if (!digitos) return t;
  // Longer numeric parts keep only their first nine digits.
  if (t.size() > 9) return t.substr(0, 9);
  return std::string(9 - t.size(), '0') + t;
}

// Compares part by part; a part missing on one side counts as zero, so "1.2" equals "1.2.0". The
// sign of the result gives the order.
double CompararVersoes(std::string_view a, std::string_view b, char separador) {
  if (Aparar(a) == Aparar(b)) return 0;
  auto partes = [separador](std::string_view v) {
    std::vector<std::string_view> r;
    std::size_t ini = 0;
    for (std::size_t p; (p = v.find(separador, ini)) != std::string_view::npos; ini = p + 1)
      r.push_back(v.substr(ini, p - ini));
    r.push_back(v.substr(ini));
    return r;
  };
  auto pa = partes(a), pb = partes(b);
  std::size_t n = std::max(pa.size(), pb.size()) - 1;
  double resultado = 0;
  for (std::size_t i = 0; i <= n; ++i) {
    std::string xa = ParteDeVersaoNormalizada(i < pa.size() ? pa[i] : std::string_view());
    std::string xb = ParteDeVersaoNormalizada(i < pb.size() ? pb[i] : std::string_view());
    if (xa != xb) {
      // Part i weighs 10^(n-i), and the later parts together add at most (10^(n-i)-1)/9, so the
      // first differing part decides the sign. "1.2.3" against "1.3.0": -10 + 1 = -9.
      double peso = std::pow(10.0, static_cast<double>(n - i));
      resultado += xa > xb ? peso : -peso;
    }
  }
  return resultado;
}

}  // namespace vizu
