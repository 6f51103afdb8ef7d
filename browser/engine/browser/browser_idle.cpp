// One engine step: the timers when due, else one main-queue event, else one key-queue event
// (kept at the head while the handlers cannot take it yet), else one repaint pass; then at most
// one refresh pass, and a slice of the running script.
#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/script/script_bridge.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/engine/browser/timers/timers.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr uint32_t kSoftKeyHeld = 0x80000000u;

bool keeps(int32_t result) {
    return result == 0 || result == -1;
}

void report_key(const BrowserEvent& e, int32_t result) {
    if (e.type == kEvKey) TVReportKeyHandled(e.code, result == 1 ? 1 : 0);
    if (e.type == kEvKey && (e.code & 0xFF) != 179) NavScriptNoteKey(); // not the card timer's key
}

void dispatch_flag(uint16_t type) {
    BrowserEvent e = {type, 0, 0};
    BrowserDispatchEvent(&e);
    NqMidLegacyReleaseAll();
}

void step(BrowserGlobals* g) {
    EventQueue* main = word_ptr<EventQueue>(g->mainQueue);
    EventQueue* keys = word_ptr<EventQueue>(g->keyQueue);
    if (g->timerDue) {
        g->timerDue = 0; // before the run: a timer that asks again is served next step
        TimersRun();
    } else if (main->count) {
        BrowserEvent e = *EventQueuePeek(main);
        EventQueueRemoveHead(main);
        int32_t result = BrowserDispatchEvent(&e);
        NqMidLegacyReleaseAll();
        if (!keeps(result)) report_key(e, result);
    } else if (!keys->count || WmKeyTimerRunning()) {
        if (g->repaint && g->displayActive) {
            g->repaint = 0;
            dispatch_flag(kEvRepaint);
        }
    } else {
        BrowserEvent head = *EventQueuePeek(keys);
        BrowserEvent e = head;
        if (e.type == kEvKey && (e.code == 212 || e.code == 213) && !(e.code & kSoftKeyHeld))
            e.code |= kSoftKeyHeld;
        int32_t result = BrowserDispatchEvent(&e);
        NqMidLegacyReleaseAll();
        if (!keeps(result)) {
            // The handler may have emptied the key queue; only the event served leaves.
            BrowserEvent* now = EventQueuePeek(keys);
            if (now && now->type == head.type && now->code == head.code) EventQueueRemoveHead(keys);
            report_key(head, result);
        }
    }
    if (g->refresh && g->displayActive) {
        g->refresh = 0;
        dispatch_flag(kEvRefresh);
    }
}

} // namespace

int32_t BrowserIdle() {
    BrowserGlobals* g = browser_globals_ptr;
    if (!g) return 1;
    if (!g->inStep) {
        if (g->navIdleNotPostedYet && BrowserPostEvent(kEvNavIdle, 0) == 0)
            g->navIdleNotPostedYet = 0;
        if (!BrowserIsIdle()) {
            g->inStep = 1;
            step(g);
            g->inStep = 0;
        }
    }
    if (!NavScriptStep()) return 0;
    return BrowserIsIdle();
}

int32_t BrowserDispatchEvent(const BrowserEvent* event) {
    if (event->type == kEvNavIdle) BrowserNavIdleReceived();
    int32_t result = WmHandleEvent(event);
    if (result) return result;
    result = NavHandleEvent(event);
    if (result) return result;
    return WmDefaultResult();
}
