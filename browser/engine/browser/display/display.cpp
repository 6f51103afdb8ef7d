// The engine's display code: while the display is active, every engine event brings the shown
// card up to date through show control (a card that became current is shown, the same card
// again lays nothing out); the splash at the first resumption; the page counter the focus road
// compares to decide on a redisplay.
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/wm/wm.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

bool active() {
    return browser_globals_ptr && browser_globals_ptr->displayActive;
}

// The current context's page counters (the count of pages made current, the one last seen).
NavNavigationState* lock_nav(NqMID* ctx) {
    NavContext* c = ctx ? NavContextLock(ctx) : nullptr;
    return c ? &c->nav : nullptr;
}

// Whether show control shows the current context's current card already: then bringing the
// display up to date has nothing to do (a repaint the shown card asked for must not show it
// again, which would paint and ask again).
bool current_is_shown() {
    ShowState* s = ShowGetState();
    NqMID* ctx = NavContextCurrent();
    if (!s || !s->shown || !ctx || s->shownContext != ptr_word(ctx)) return false;
    NavContext* c = NavContextLock(ctx);
    if (!c) return false;
    bool same = s->shownDocument == c->slave.currentDocumentMID &&
                s->shownCard == uint32_t(c->slave.currentCard) &&
                (c->slave.contentBits & kContentReaderOpen);
    NavContextUnlock(ctx);
    return same;
}

// The display stamp: the page whose variables the display shows (its context and activation)
// and a checksum of those variables when it was taken.
struct DisplayStamp {
    uint32_t context;
    uint32_t activationId;
    uint32_t checksum;
    int32_t taken;
};
DisplayStamp gStamp;

// The checksum (FNV-1a) of the variables of ctx's current page and its activation id.
uint32_t vars_checksum(NqMID* ctx, uint32_t* activationId) {
    NavContext* c = NavContextLock(ctx);
    if (!c) return 0;
    *activationId = c->slave.activationId;
    NqMID* vars = word_ptr<NqMID>(c->slave.currentVarsMID);
    NavContextUnlock(ctx);
    uint32_t h = 2166136261u;
    int32_t n = vars ? NqMidGetSize(vars) : 0;
    const auto* p = n > 0 ? static_cast<const uint8_t*>(NqMidLock(vars)) : nullptr;
    for (int32_t i = 0; p && i < n; i++)
        h = (h ^ p[i]) * 16777619u;
    if (p) NqMidUnlock(vars);
    return h;
}

} // namespace

void NavDisplayStamp(NqMID* ctx) {
    if (!ctx) ctx = NavContextCurrent();
    if (!ctx) return;
    uint32_t id = 0;
    uint32_t sum = vars_checksum(ctx, &id);
    gStamp = {ptr_word(ctx), id, sum, 1};
}

int32_t NavDisplaySyncVars(NqMID* ctx) {
    if (!ctx) ctx = NavContextCurrent();
    if (!ctx || !gStamp.taken || gStamp.context != ptr_word(ctx)) return 0;
    uint32_t id = 0;
    uint32_t sum = vars_checksum(ctx, &id);
    if (id != gStamp.activationId || sum == gStamp.checksum) return 0; // another page, or as shown
    NavDisplayReshow();
    NavDisplayStamp(ctx);
    return 1;
}

void NavDisplaySync() {
    if (active() && !current_is_shown()) ShowTopContext();
}

void NavDisplayStart() {
    BrowserGlobals* g = browser_globals_ptr;
    if (!g) return;
    g->displayActive = 1;
    ShowResume();
    if (!current_is_shown()) ShowTopContext();
}

void NavDisplayStop(int32_t) {
    if (browser_globals_ptr) browser_globals_ptr->displayActive = 0;
}

void NavDisplaySuspend() {
    ShowSuspend(0);
}

// The shown card again: a card that changed is shown anew, the same card is laid out again in
// place (its focus, scroll and form values kept).
void NavDisplayReshow() {
    if (!active()) return;
    ShowState* s = ShowGetState();
    uint32_t before = s && s->shown ? s->shownContext : 0;
    uint32_t document = s ? s->shownDocument : 0, card = s ? s->shownCard : 0;
    ShowTopContext();
    s = ShowGetState();
    if (before && s && s->shown && s->shownContext == before && s->shownDocument == document &&
        s->shownCard == card)
        UICardRelayout(before);
}

void NavDisplayClear() {
    ShowContext(0);
}

NqMID* NavDisplayTarget(NqMID* current) {
    BrowserGlobals* g = browser_globals_ptr;
    NqMID* displayed = g ? word_ptr<NqMID>(g->displayedContext) : nullptr;
    return displayed ? displayed : current;
}

// A child context ended: the page below it is what the display shows now.
void NavDisplayRefreshDisplayed() {
    NavDisplaySync();
}

void NavPageSeen() {
    NqMID* ctx = NavContextCurrent();
    if (NavNavigationState* nav = lock_nav(ctx)) {
        nav->pageCounterSeen = nav->pageCounter;
        NavContextUnlock(ctx);
    }
}

int32_t NavPageChanged() {
    NqMID* ctx = NavContextCurrent();
    NavNavigationState* nav = lock_nav(ctx);
    if (!nav) return 0;
    int32_t changed = nav->pageCounter != nav->pageCounterSeen ? 1 : 0;
    NavContextUnlock(ctx);
    return changed;
}

// 1 when the splash screens start now (the display resumes when they end); 0 when the splash
// ran already, runs, or is switched off ("browser:splashtime" 0): the display resumes at once.
int32_t NavSplashStart(int32_t versionScreen) {
    ShowState* s = ShowGetState();
    if (!s || s->splashDone || SplashIsRunning()) return 0;
    if (!SplashStart(versionScreen) || !SplashIsRunning()) {
        s->splashDone = 1;
        return 0;
    }
    return 1;
}

int32_t NavSplashShown() {
    return SplashIsRunning();
}

void NavDisplayLoadsStop() {
    ShowAbortImageRequests();
}

// The shown page's image and style-sheet requests still in flight.
int32_t NavEmbeddedLoadsPending() {
    ShowState* s = ShowGetState();
    if (!s) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < s->numImages; i++)
        if (s->images[i].action && !s->images[i].done) n++;
    for (int32_t i = 0; i < s->numSheets; i++)
        if (s->sheets[i].action && !s->sheets[i].done) n++;
    return n;
}

void NavDisplayShutdown() {
    gStamp = {};
    if (browser_globals_ptr) browser_globals_ptr->displayActive = 0;
    BrowserStateResetFirst();
    NavContextRemoveAllChildren();
}
