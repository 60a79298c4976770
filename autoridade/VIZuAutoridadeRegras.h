// The business rules the local authority applies to each note it receives:
// the library's own pre-validation (webservices/component/
// VIZuNFeValidarRegras.h) run on the note read into the document model, as
// the authority of the note's state would run it at the moment given.
#pragma once

#include <ctime>
#include <string>

namespace vizu::autoridade {

// A rejection: the rule's code and its text ("Rejeição: ..."); cStat 0 when
// no rule is broken.
struct TRegraQuebrada {
  int cStat = 0;
  std::string xMotivo;
};

// The first rule the signed NFe element (its text as received) breaks at
// the UTC instant `agora`. The check runs with the parameters of the
// authority that receives the note: the note's state (cUF) as the
// authorising state, the note's environment, normal emission (or the
// contingency the note names: SCAN, SVC-AN, SVC-RS, whose authority it
// plays), and now in the note's time zone (the offset of its dhEmi, else
// the state's). A note the document reader cannot read breaks no rule here
// (the schema check stands before this one).
TRegraQuebrada PrimeiraRegraQuebrada(const std::string& nfe, std::time_t agora);

}  // namespace vizu::autoridade
