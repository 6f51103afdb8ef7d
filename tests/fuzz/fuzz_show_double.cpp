// What the style module asks of show control and card display in fuzz targets that run without
// an engine: sheets from the source a target installs (each URL asked once, later asks answer
// "requested earlier"), the changed mark, no requests in flight, no base, no shown context, no
// show record and no card to lay out again.
#include "tests/fuzz/fuzz_show_double.h"

#include <set>
#include <string>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/wm/wm.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {
ShowSheetSource g_source = nullptr;
std::set<std::string> g_asked;
int32_t g_changed = 1;
} // namespace

void fuzz_show_reset(ShowSheetSource source) {
    g_source = source;
    g_asked.clear();
    g_changed = 1;
}

uint32_t ShowLoadStyleSheet(const char* relativeUrl, int32_t fetch, int32_t* status) {
    int32_t ignored = 0;
    if (!status) status = &ignored;
    *status = 4;
    if (!relativeUrl || !*relativeUrl) return 0;
    if (g_asked.count(relativeUrl)) {
        *status = 3;
        return 0;
    }
    if (!fetch || !g_source) {
        *status = 8;
        return 0;
    }
    g_asked.insert(relativeUrl);
    return g_source(relativeUrl, status);
}

int32_t ShowStyleSheetsChanged() {
    return g_changed;
}

void ShowSetStyleSheetsChanged(int32_t changed) {
    g_changed = changed;
}

int32_t ShowStyleSheetRequests() {
    return 0;
}

const char* ShowPageBaseUrl() {
    return "";
}

uint32_t ShowShownContext() {
    return 0;
}

// No engine: no show record (a page's objects start as on a shown page).
ShowState* ShowGetState() {
    return nullptr;
}

void UICardRelayout(uint32_t) {}


// The soft keys of a layout without an engine: no window map, so no slot is bound; the
// table's entries are all empty.
void SoftKeysFromDocument(WBXMLDoc*, uint32_t, int32_t count, uint32_t* table, int32_t) {
    for (int32_t i = 0; table && i < count && i < kSoftKeyEntries; i++) table[i] = 0;
}
void SoftKeysBindElement(LayoutNode*, LayoutState*, uint32_t*, uint32_t) {}
void UISoftKeysClear(uint32_t*) {}
