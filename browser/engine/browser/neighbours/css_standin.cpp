// The least form of the style-sheet loader: it keeps a copy of the last sheet's text and gives
// the reference back.
#include "browser/engine/browser/neighbours/css_loader.h"

#include <cstring>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {
int32_t gSheets;
char gLast[256];
} // namespace

void CssLoadImportedSheet(uint32_t sheetText) {
    NqMID* m = word_ptr<NqMID>(sheetText);
    if (!m) return;
    gSheets++;
    int32_t n = GlueGetMIDSize(m);
    if (n > int32_t(sizeof gLast) - 1) n = int32_t(sizeof gLast) - 1;
    memcpy(gLast, NqMidGetPtr(m), size_t(n > 0 ? n : 0));
    gLast[n > 0 ? n : 0] = 0;
    GlueMemRelease(m);
}

int32_t css_standin_sheets() {
    return gSheets;
}

const char* css_standin_last_sheet() {
    return gLast;
}

void css_standin_reset() {
    gSheets = 0;
    gLast[0] = 0;
}
