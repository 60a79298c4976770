// Numbers as the sale screens show and read them, shared by the screens and
// the note builders that read the screens' texts: the one reader of every
// screen's fields.
#pragma once

#include "app/shell/UCamposTela.h"
