// The engine's printf-style formatter for the suite's streams and C formatting entry points:
// StrVFormat and its argument fetcher live with the engine's string routines.
#pragma once

#include "browser/engine/framework/util/strutil.h"
