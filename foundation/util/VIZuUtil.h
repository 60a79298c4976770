// All the general utilities in one include (the screens use SomenteDigitos,
// ArredondarABNT, CaminhoComBarra and friends through it).
#pragma once

#include "foundation/base/Currency.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/util/VIZuUtilMath.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
