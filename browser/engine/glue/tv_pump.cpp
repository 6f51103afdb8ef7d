// What the engine reaches of the browser application inside its steps: the key report, the
// wake-up of the pump, the engine's one suite timer, the quit request and the browser target
// sink, with the debug counters the tests read.
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/glue/tv_app.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"

namespace {
uint16_t gPendingKey;  // the key handleKeyEvent waits on
int32_t gKeyConsumed;  // the engine's verdict on the last key reported
void (*gWake)();       // the application's wake-up
uint32_t gTarget;      // the sink of the engine's timer and quit events
uint32_t gTimerId;     // the kept id of the engine timer
TVAppDebug gDebug = {0, 0, {}, -1, 0, 0};
} // namespace

const TVAppDebug* tv_app_debug() {
    return &gDebug;
}

void tv_app_debug_reset() {
    gDebug = TVAppDebug{0, 0, {}, gDebug.timerDelay, 0, gDebug.timerId};
}

int32_t glue_standin_wakes() {
    return gDebug.wakes;
}

const uint32_t* glue_standin_key_reports(int32_t* n) {
    *n = gDebug.keyReportCount;
    return gDebug.keyReports;
}

int32_t glue_standin_timer_scheduled(int32_t* count) {
    if (count) *count = gDebug.timerSchedules;
    return gDebug.timerDelay;
}

void TVSetPendingKey(uint16_t key) {
    gPendingKey = key;
    if (key) gKeyConsumed = 0;
}

uint16_t TVPendingKey() {
    return gPendingKey;
}

int32_t TVKeyConsumed() {
    return gKeyConsumed;
}

void TVSetWakeProc(void (*wake)()) {
    gWake = wake;
}

void TVReportKeyHandled(uint32_t key, int32_t handled) {
    if (gDebug.keyReportCount < int32_t(sizeof gDebug.keyReports / sizeof gDebug.keyReports[0]))
        gDebug.keyReports[gDebug.keyReportCount++] = key * 2 + (handled ? 1 : 0);
    if (key != 0 && key == gPendingKey) { // a report of a key nobody waits on changes nothing
        gPendingKey = 0;
        gKeyConsumed = handled;
    }
}

void TVWakeApplication() {
    gDebug.wakes++;
    if (gWake) gWake();
}

void TVSetBrowserTarget(uint32_t sink) {
    gTarget = sink;
}

uint32_t TVGetBrowserTarget() {
    return gTarget;
}

void TVTimerSchedule(int32_t delay) {
    if (delay < 0) delay = 0;
    gDebug.timerDelay = delay;
    gDebug.timerSchedules++;
    if (!gTarget) { // nobody to deliver to: the framework would drop the event
        NqAssertFailed("cannot find browser", __FILE__, __LINE__);
        return;
    }
    // A second schedule replaces the kept id: only the newest can be cancelled.
    gTimerId = NqEvent::PostDelayed(new NqEvent(kTimer_NqEvent, gTarget), delay);
    gDebug.timerId = gTimerId;
}

void TVTimerUnschedule() {
    gDebug.timerDelay = -1;
    if (gTimerId) NqEvent::CancelDelayed(gTimerId);
    gTimerId = 0;
    gDebug.timerId = 0;
}

void TVRequestBrowserQuit() {
    if (!gTarget) {
        NqAssertFailed("cannot find browser", __FILE__, __LINE__);
        return;
    }
    NqEvent::Post(new NqAppEvent(NqAppEvent::kRequestQuit, gTarget));
}

void TVBrowserExit() {
    TVRequestBrowserQuit();
}
