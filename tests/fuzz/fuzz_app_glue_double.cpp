// The browser application's redraw and the shared history in fuzz targets that carry neither.
#include "browser/engine/browser/neighbours/engine_glue.h"

void TVAppRedraw() {}
void TVHistoryClear() {}
