// What the foundation reads of the fiscal component of the web-service
// client: two of its web-service settings, read only. The component
// implements this interface, so the foundation does not depend on the layer
// above it.
#pragma once

#include <string>

#include "foundation/fiscal/fscTimeZone.h"

namespace vizu {

class IVIZuDFeConfiguracaoLeitura {
 public:
  virtual ~IVIZuDFeConfiguracaoLeitura() = default;
  // The component's time-zone setting (Configuracoes.WebServices.TimeZoneConf).
  virtual const TTimeZoneConf& TimeZoneConf() const = 0;
  // The issuer's state abbreviation (Configuracoes.WebServices.UF).
  virtual std::string UF() const = 0;
};

}  // namespace vizu
