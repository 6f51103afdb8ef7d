// The interface manager's neighbours that the engine's fuzz targets do not carry: the glue's
// wait dialog (no dialog, the period only counted), the text entry's insertion (refused), its
// modes (none listed, none taken) and its text input timer (no field has a text cycle here),
// and the view's clearing box (no view to draw on).
#include "browser/engine/glue/tv_draw.h"
#include "browser/engine/glue/tv_wait.h"
#include "browser/engine/uitext/uitext.h"

namespace {
int32_t gPeriods;
}

void TVWaitBegin(int32_t) {
    gPeriods = 1;
}
void TVWaitChangeReason(int32_t) {}
void TVWaitEnd() {
    gPeriods = 0;
}
void TVWaitTick() {}

void TVDrawBox(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t) {}

bool UITextInsertString(GlueMID, const char*, bool) {
    return false;
}

void UITextListModes(GlueMID, int32_t* count, int32_t, uint16_t*, int16_t*, const char**) {
    if (count) *count = 0;
}
bool UITextSelectMode(GlueMID, const char*) {
    return false;
}

void UITextEntryTimer(uint32_t) {}
