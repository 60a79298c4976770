// Time zone of the fiscal documents: every date-time of an NF-e is written
// as local time with the UTC offset of the state (UF) concerned. The offset
// comes from the computer, from the built-in table of state offsets (with
// Brazil's former daylight-saving calendar), or from a fixed text, as the
// shared TTimeZoneConf says. Part of the fiscal auxiliary unit (fscAuxiliar.h
// includes this header).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/util/VIZuUtilDateTime.h"

namespace vizu {

// How the offset is found.
enum TTimeZoneModoDeteccao : std::uint8_t {
  tzSistema,  // the computer's offset
  tzFSC,      // the built-in UF table
  tzManual,   // the fixed TimeZoneStr
};

class TTimeZoneConf {
 public:
  TTimeZoneConf() = default;

  // Copies mode and offset as they are (no setter checks); a null source
  // changes nothing.
  void Assign(const TTimeZoneConf& origem);
  void Assign(const TTimeZoneConf* origem) {
    if (origem) Assign(*origem);
  }

  TTimeZoneModoDeteccao ModoDeteccao() const { return fModoDeteccao; }
  // A mode other than tzManual empties TimeZoneStr; tzManual with an empty
  // TimeZoneStr fills it with the computer's offset. Set the manual offset
  // after the mode.
  void SetModoDeteccao(TTimeZoneModoDeteccao modo);

  const std::string& TimeZoneStr() const { return fTimeZoneStr; }
  // Kept only in tzManual (other modes store ""): a blank text stores the
  // computer's offset; anything else must read "+hh:mm" or "-hh:mm" with
  // hours -11..+14 and minutes 0..59, else EVIZuException is thrown with
  // the reason and the previous value stays.
  void SetTimeZoneStr(std::string_view valor);

 private:
  TTimeZoneModoDeteccao fModoDeteccao = tzSistema;
  std::string fTimeZoneStr;
};

// The process's shared configuration, created with the defaults on first use.
// The reference is for a program's single-threaded set-up; code that may run
// beside other threads goes through the two operations below, which hold the
// shared configuration's lock.
TTimeZoneConf& FusoHorarioGlobal();
// Copies the setting into the shared configuration (nothing is written when
// it already holds the same).
void DefinirFusoHorarioGlobal(const TTimeZoneConf& conf);
// A copy of the shared configuration as it stands.
TTimeZoneConf CopiaFusoHorarioGlobal();

// The computer's current offset, "-03:00" ("+00:00" for UTC), daylight time
// included (current time from the clock of VIZuUtilDateTime.h).
std::string FusoHorarioSistema();
// The built-in offset of the UF at the date-time ("90", "91" and "" are DF).
std::string FusoHorarioTabelaUF(std::string_view uf, TDateTime dataHora);
// The offset by the shared configuration's mode.
std::string FusoHorarioDaUF(std::string_view uf, TDateTime dataHora);
// The offset by the mode of the given setting: a document written for one
// component takes that component's setting, whatever other threads set.
std::string FusoHorarioDaUF(const TTimeZoneConf& conf, std::string_view uf, TDateTime dataHora);
// True inside a daylight-saving season (the last one ended in February 2019)
// for a UF that observed it.
bool EmHorarioDeVerao(std::string_view uf, TDateTime dataHora);

// The calendar of the seasons. Dates at midnight; 0 when there is none.
TDateTime InicioHorarioDeVerao(int ano);  // the season starting in `ano`
TDateTime FimHorarioDeVerao(int ano);     // the season ending in `ano`
TDateTime DomingoDePascoa(int ano);
TDateTime TercaFeiraDeCarnaval(int ano);
TDateTime PrimeiroDomingoDoMes(int ano, int mes);

// "yyyy-mm-ddThh:nn:ss" (fractions of a second dropped), and the same
// followed by an offset text.
std::string DataHoraISO(TDateTime dataHora);
std::string DataHoraISOComFuso(std::string_view fuso, TDateTime dataHora);
// With the offset FusoHorarioDaUF gives for the UF (or IBGE state code; an
// invalid code counts as the empty UF).
std::string DataHoraComFusoDaSiglaUF(std::string_view uf, TDateTime dataHora);
std::string DataHoraComFusoDaUF(int codigoUF, TDateTime dataHora);
// With the offset a date-time was read with, when there is one; else as
// DataHoraComFusoDaUF. A document read from a file is written again naming
// the same instants, whatever zone or season it came from.
std::string DataHoraComFusoLido(int codigoUF, TDateTime dataHora, std::string_view fusoLido);
// The same by the given setting instead of the shared one.
std::string DataHoraComFusoLido(const TTimeZoneConf& conf, int codigoUF, TDateTime dataHora,
                                std::string_view fusoLido);
// The UTC offset at the end of a date-time text as "+hh:mm" / "-hh:mm"
// ("Z" gives "+00:00"); "" when the text names none.
std::string FusoDoTexto(std::string_view texto);
// The date-time in the UF: unchanged.
TDateTime DataHoraNaSiglaUF(std::string_view uf, TDateTime dataHora);
TDateTime DataHoraNaUF(int codigoUF, TDateTime dataHora);

}  // namespace vizu
