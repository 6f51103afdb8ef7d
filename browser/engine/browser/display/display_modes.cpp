// The display's modes and settings around the navigation: leaving the mode a popup put the
// display in (the home key), the display settings read again after a full reset (provisioning
// may have changed them), and the page limits at the engine's start.
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "ruda/arm/cpu.h"
#include "browser/engine/wm/wm.h"

// The home key while the display runs: the pending loads of the page stop and every popup
// (soft-key menu, option list, symbol table) closes, so the page it goes home from is left in
// its plain mode.
void NavLeaveMode(int32_t) {
    NavDisplayLoadsStop();
    UICloseOverlays();
}

// The display settings from the settings store: the text input's cycle time and the scroll
// step of the focus, and the page limits from the engine memory region.
void NavDefaultDisplaySettings() {
    UISetEntryCycleTime(int16_t(BrowserConfigGetIntDefault("ui:entry.cycletime.current", 1500)));
    UISetScrollPixels(BrowserConfigGetIntDefault("browser:scroll.pixels", 0));
    ShowInitLimits();
}

// The navigation modules at the engine's start: the page limits of card display from the engine
// memory region, now that the region and the top context exist.
void NavModulesInit() {
    ShowInitLimits();
}

// The display's restart: the page's embedded loads still in flight end (each transfer cancelled
// in the network, its entry gone, so a late reply finds nothing); what arrived stays for the
// page shown again.
void NavEmbeddedListFree() {
    ShowAbortImageRequests();
    ShowState* s = ShowGetState();
    if (!s) return;
    for (int32_t i = 0; i < s->numSheets; i++) {
        ShowSheet& sheet = s->sheets[i];
        if (!sheet.action || sheet.done) continue;
        NqMID* action = word_ptr<NqMID>(sheet.action);
        sheet.action = 0;
        sheet.done = 1;
        ShowCounters* c = s->shownContext ? ShowCountersOf(s->shownContext) : nullptr;
        if (c && c->cssRequestCount) c->cssRequestCount--;
        TVNetCancel(action);
        GlueMemRelease(action);
    }
}
