// The card timer: one engine timer (function 2) for the shown card's timer or refresh meta.
// When it fires, the context's timer value is spent and the timer key (179) is posted, which
// runs the card's ontimer binding; a refresh meta's URL is gone to (a reload when it is the
// page's own).
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/browser/timers/timers.h"
#include "ruda/arm/cpu.h"

namespace {

uint32_t gCardTimer;   // the running timer's id, 0 when none
uint32_t gCardContext; // the context it runs for

} // namespace

void NavCardTimerStart(NqMID* ctx, int32_t ms) {
    NavCardTimerStop();
    if (!ctx) ctx = NavContextCurrent();
    if (!ctx || ms < 0) return;
    gCardTimer = TimerStartFunc(ms, 2, ptr_word(ctx));
    gCardContext = gCardTimer ? ptr_word(ctx) : 0;
}

int32_t NavCardTimerSuspend(uint32_t* context) {
    if (context) *context = 0;
    if (!gCardTimer) return 0;
    NqMID* ctx = word_ptr<NqMID>(gCardContext);
    int32_t remaining = NavCardTimerStop();
    if (!ctx || !NavContextIsLive(ctx) || !context) return 0;
    NavContextRetain(ctx);
    *context = ptr_word(ctx);
    return remaining > 0 ? remaining : 1;
}

void NavCardTimerResume(uint32_t context, int32_t ms) {
    NqMID* ctx = word_ptr<NqMID>(context);
    if (!ctx) return;
    // Not for a context that only the kept reference still holds (its owner let it go).
    if (ms > 0 && NavContextIsLive(ctx) && GlueMemGetUseCount(ctx) > 1) NavCardTimerStart(ctx, ms);
    NavContextRelease(ctx);
}

void NavCardTimerDrop(uint32_t context) {
    if (NqMID* ctx = word_ptr<NqMID>(context)) NavContextRelease(ctx);
}

int32_t NavCardTimerStop() {
    if (!gCardTimer) return -1;
    int32_t remaining = int32_t(TimerRemaining(gCardTimer));
    TimerCancel(gCardTimer);
    gCardTimer = gCardContext = 0;
    return remaining;
}

void NavCardTimerFired(uint32_t argument, uint32_t) {
    gCardTimer = gCardContext = 0;
    NqMID* ctx = word_ptr<NqMID>(argument);
    if (!ctx || !NavContextIsLive(ctx)) return;
    NavContext* c = NavContextLock(ctx);
    NqMID* refresh = c ? word_ptr<NqMID>(c->slave.refreshUrl) : nullptr;
    if (refresh) GlueMemRetain(refresh);
    NavContextUnlock(ctx);
    NavSetTimerValue(ctx, -1);
    if (refresh) { // a refresh meta: its URL is gone to
        NavCardEventRan(ctx, kNavEvTimer);
        NavTaskStart(ctx, 7, refresh, nullptr);
        GlueMemRelease(refresh);
        return;
    }
    BrowserPostEvent(kEvKey, 179);
}
