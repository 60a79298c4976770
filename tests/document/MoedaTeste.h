// A money value written as text, for the NF-e tests' expectations.
#pragma once

#include "foundation/base/Currency.h"

namespace vizu::teste {

inline Currency M(const char* texto) { return Currency::Parse(texto); }

}  // namespace vizu::teste
