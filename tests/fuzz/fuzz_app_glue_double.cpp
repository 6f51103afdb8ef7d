// The browser application's redraw and title and the shared history in fuzz targets that carry
// none of them.
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/layout_neighbours.h"

void TVAppRedraw() {}
void TVHistoryClear() {}
void TVApplyTitleSetting(const char*) {}
