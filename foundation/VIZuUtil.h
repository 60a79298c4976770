// All the general utilities in one include (the screens use SomenteDigitos,
// ArredondarABNT, CaminhoComBarra and friends through it).
#pragma once

#include "foundation/Currency.h"
#include "foundation/VIZuUtilBase.h"
#include "foundation/VIZuUtilDateTime.h"
#include "foundation/VIZuUtilFilesIO.h"
#include "foundation/VIZuUtilMath.h"
#include "foundation/VIZuUtilStrings.h"
#include "foundation/VIZuUtilXMLHTML.h"
