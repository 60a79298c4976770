// Date-time model and utilities.
//
// TDateTime counts days since 1899-12-30 as a double, the fraction being the
// time of day; 0 stands for "no date". The clock is injectable so that
// nothing that reads "now" depends on the real time in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

using TDateTime = double;

// ---- Model ---------------------------------------------------------------------

constexpr double kHorasPorDia = 24;
constexpr double kMinutosPorDia = 24 * 60;
constexpr double kSegundosPorDia = 24 * 60 * 60;
constexpr double kMilissegundosPorDia = 24.0 * 60 * 60 * 1000;

bool EhAnoBissexto(int ano);
int DiasNoMes(int ano, int mes);  // 0 for an invalid month

// Encoders throw EConversaoInvalida (VIZuUtilBase.h) for an invalid date or
// time; the Try forms return false instead.
bool TryEncodeDate(int ano, int mes, int dia, TDateTime& resultado);
bool TryEncodeTime(int hora, int minuto, int segundo, int milissegundo, TDateTime& resultado);
bool TryEncodeDateTime(int ano, int mes, int dia, int hora, int minuto, int segundo, int milissegundo,
                       TDateTime& resultado);
TDateTime EncodeDate(int ano, int mes, int dia);
TDateTime EncodeTime(int hora, int minuto, int segundo, int milissegundo = 0);
TDateTime EncodeDateTime(int ano, int mes, int dia, int hora, int minuto, int segundo,
                         int milissegundo = 0);
// Decoding rounds to the nearest millisecond.
void DecodeDate(TDateTime dt, int& ano, int& mes, int& dia);
void DecodeTime(TDateTime dt, int& hora, int& minuto, int& segundo, int& milissegundo);
void DecodeDateTime(TDateTime dt, int& ano, int& mes, int& dia, int& hora, int& minuto, int& segundo,
                    int& milissegundo);
// Day of the week, 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime dt);
TDateTime DateOf(TDateTime dt);  // the date part (time cut off)
TDateTime TimeOf(TDateTime dt);  // the time part
TDateTime IncMinute(TDateTime dt, std::int64_t minutos);
TDateTime IncSecond(TDateTime dt, std::int64_t segundos);

// ---- Clock -------------------------------------------------------------------------

using RelogioLocal = std::function<TDateTime()>;
// The current local date-time, from the clock in force.
TDateTime Now();
TDateTime Date();  // today, without time
// Replaces the clock (tests); an empty function restores the system clock.
void DefinirRelogio(RelogioLocal relogio);
// The local zone's offset from UTC, in minutes (-180 for -03:00), in force
// at the given local date-time (daylight time included).
int MinutosDoFusoLocal(TDateTime local);

// ---- Formatting ----------------------------------------------------------------------

// The date part formatted with the mask (empty: "DD/MM/YYYY").
std::string DataFormatada(TDateTime dt, std::string_view mascara = "");
// The value formatted with the mask (empty: "DD/MM/YYYY hh:nn:ss"); the date
// separator is "/" and the time separator ":" whatever the regional
// settings. Pattern letters (any case): d dd ddd dddd, m mm mmm mmmm (m
// after h is minutes), yy yyyy, h hh, n nn, s ss, z zzz, quoted text.
std::string DataHoraFormatada(TDateTime dt, std::string_view mascara = "");
// "yyyymmddhhnnss".
std::string DataHoraParaTextoCompacto(TDateTime dt);

// ---- Reading -------------------------------------------------------------------------

// Reads a date-time by the short date pattern of the start-up regional
// settings, or by `formato` ("dd/mm/yyyy", optionally a blank and a time
// pattern). "." "-" "/" in the text are all taken as the date separator and
// a trailing zone designator is ignored (no shift). "" and "0" give 0.
// Throws EConversaoInvalida on text that does not read.
TDateTime DataHoraDeTexto(std::string_view texto, std::string_view formato = "");
// The default when the text is empty or does not read ("0" gives 0).
TDateTime DataHoraDeTextoOuPadrao(std::string_view texto, std::string_view formato = "",
                                  TDateTime padrao = 0);
// Reads a date-time whatever the regional settings: "yyyy-mm-dd" or
// "dd/mm/yyyy" ("-" and "." also separate the day-first form), optionally
// followed by "T" or a blank and "hh:nn" or "hh:nn:ss" (fractions of a
// second and a trailing zone designator are ignored, no shift). "" and "0"
// give 0. Throws EConversaoInvalida on text that does not read.
TDateTime DataHoraDeTextoFixo(std::string_view texto);
// "yyyymmddhhnnss" (trimmed; missing parts read 0); 0 on any error.
TDateTime DataHoraDeTextoCompacto(std::string_view texto);
// Replaces "." "-" "/" by the date separator and ":" by the time separator
// after removing the zone designator.
std::string NormalizarSeparadoresDataHora(std::string_view texto, char separadorData,
                                          char separadorHora);

// ---- Time zones ----------------------------------------------------------------------

// "Z"/"z", or "+hh:mm" / "-hh:mm".
bool EhDesignadorDeFuso(std::string_view texto);
// True when the last character, or else the last six, form a designator.
bool TemDesignadorDeFuso(std::string_view texto);
// The trimmed text without its trailing zone designator.
std::string RemoverFusoDoTexto(std::string_view texto);
// Minutes to add to the text's local time to reach UTC: -1 without a
// designator, 0 for "Z", 180 for "-03:00", -120 for "+02:00".
int MinutosAteUTC(std::string_view texto);
// The date-time (0: now) shifted to UTC by the offset "+hh:mm"/"-hh:mm"
// (empty: the local zone's current offset); 0 when the offset is malformed
// or out of range (hours 0..14, minutes 0..60).
TDateTime DataHoraParaUTC(TDateTime dt, std::string_view offset = "");

// ---- Versions ---------------------------------------------------------------------------

// 0 when the trimmed texts are equal; otherwise a number whose sign tells
// which is greater (positive: a). Numeric parts compare as numbers.
double CompararVersoes(std::string_view a, std::string_view b, char separador = '.');
// "" -> "000000000"; a digits-only part left-padded with "0" to 9 (a longer
// one cut to 9); any other part trimmed.
std::string ParteDeVersaoNormalizada(std::string_view parte);

}  // namespace vizu
