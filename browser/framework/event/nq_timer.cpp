// The framework timers: an array of {id, due time, event} in a handle, in ascending due time
// (equal times in the order added), under one lock; the device timer is armed for the first.
#include "browser/framework/event/nq_timer.h"

#include "browser/framework/common/nq_array.h"
#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

struct NqTimerRecord {
    uint32_t fID;
    uint32_t fTime;
    NqEvent* fEvent;
};

volatile bool gTimersAreActive;
NqCriticalSection gTimerLock;
NqMID* gTimers;
uint32_t gTimerID;
NqTimerClock gClock;

uint32_t now_ms() {
    return gClock ? gClock() : nq_timeutil_GetMilliseconds();
}

// True when the due time has come: by signed difference, across the wrap.
bool is_due(uint32_t due, uint32_t now) {
    return int32_t(now - due) >= 0;
}

// Events whose context has no queue, reported after the lock is left.
struct Failed {
    NqEvent* events[8];
    int32_t count = 0;
    void add(NqEvent* e) {
        if (count < 8) {
            events[count++] = e;
            return;
        }
        NqEvent::ReportPostResult(e, kNqEventNoSink);
        delete e;
    }
    void report() {
        for (int32_t i = 0; i < count; i++) {
            NqEvent::ReportPostResult(events[i], kNqEventNoSink);
            delete events[i];
        }
        count = 0;
    }
};

// Under the lock: posts what is due at now (in due order), removes those records and arms the
// device timer for the first one left.
bool fire_locked(uint32_t now, Failed* failed) {
    int32_t fired = 0;
    if (gTimers) {
        NqAutoMidArrayEditor e(&gTimers, sizeof(NqTimerRecord));
        while (fired < e.count()) {
            NqTimerRecord* r = static_cast<NqTimerRecord*>(e.at(fired));
            if (!is_due(r->fTime, now)) break;
            NqEvent* ev = r->fEvent;
            if (NqEventQ::Post(NqEventSink::IDToAppCtx(ev->getSinkID()), ev))
                DevWakeEventLoop();
            else
                failed->add(ev);
            fired++;
        }
        if (fired) e.Remove(0, fired, nullptr);
    }
    DevTimerCancel();
    if (gTimers) {
        NqAutoMidArray a(gTimers, sizeof(NqTimerRecord));
        if (a.count()) {
            uint32_t wait = a.get<NqTimerRecord>(0).fTime - now;
            NQ_ASSERT_MSG(int32_t(wait) > 0, "time > now");
            DevTimerSet(wait);
        }
    }
    return fired > 0;
}

} // namespace

void NqTimer_SetClock(NqTimerClock clock) {
    gClock = clock;
}

void NqTimer_Start() {
    gTimersAreActive = true;
}

bool NqTimer_Active() {
    return gTimersAreActive;
}

void NqTimer_Stop() {
    NQ_ASSERT(gTimersAreActive);
    gTimerLock.enter();
    gTimersAreActive = false;
    NqMID* list = gTimers;
    gTimers = nullptr;
    DevTimerCancel();
    gTimerLock.leave();
    while (list) {
        NqTimerRecord r;
        {
            NqAutoMidArrayEditor e(&list, sizeof(NqTimerRecord));
            e.Remove(e.count() - 1, 1, &r);
        }
        delete r.fEvent;
    }
}

uint32_t NqTimer_Add(int32_t delay, NqEvent* event) {
    if (!NQ_CHECK(event != nullptr)) return 0;
    if (!gTimersAreActive) {
        delete event;
        return 0;
    }
    if (delay <= 0) {
        NqEvent::Post(event);
        return 0;
    }
    Failed failed;
    gTimerLock.enter();
    NqAutoCriticalSection guard(&gTimerLock);
    if (!gTimersAreActive) { // stopped meanwhile
        gTimerLock.leave();
        delete event;
        return 0;
    }
    uint32_t now = now_ms();
    uint32_t id = ++gTimerID;
    if (id == 0) id = ++gTimerID;
    NqTimerRecord rec = {id, now + uint32_t(delay), event};
    {
        NqAutoMidArrayEditor e(&gTimers, sizeof(NqTimerRecord));
        // After every timer due no later; a new timer is most often the last due, so the
        // walk starts at the end.
        int32_t i = e.count();
        while (i > 0 && int32_t(static_cast<NqTimerRecord*>(e.at(i - 1))->fTime - rec.fTime) > 0)
            i--;
        void* slot = e.Insert(i, kNqMemSeverityFatal);
        *static_cast<NqTimerRecord*>(slot) = rec;
    }
    fire_locked(now, &failed);
    gTimerLock.leave();
    failed.report();
    return id;
}

bool NqTimer_FireDue() {
    if (!gTimersAreActive) return false;
    Failed failed;
    gTimerLock.enter();
    NqAutoCriticalSection guard(&gTimerLock);
    bool fired = fire_locked(now_ms(), &failed);
    gTimerLock.leave();
    failed.report();
    return fired;
}

bool NqTimer_Cancel(uint32_t id) {
    if (!gTimersAreActive || id == 0) return false;
    NqEvent* cancelled = nullptr;
    gTimerLock.enter();
    NqAutoCriticalSection guard(&gTimerLock);
    if (gTimers) {
        NqAutoMidArrayEditor e(&gTimers, sizeof(NqTimerRecord));
        for (int32_t i = e.count() - 1; i >= 0; i--) {
            NqTimerRecord* r = static_cast<NqTimerRecord*>(e.at(i));
            if (r->fID == id) {
                cancelled = r->fEvent;
                e.Remove(i, 1, nullptr);
                break;
            }
        }
    }
    gTimerLock.leave();
    delete cancelled; // outside the lock: its parameters may run code of their owners
    return cancelled != nullptr;
}

uint32_t NqTimer_Remaining(uint32_t id) {
    if (!gTimersAreActive || id == 0) return 0;
    Failed failed;
    uint32_t remaining = 0;
    gTimerLock.enter();
    NqAutoCriticalSection guard(&gTimerLock);
    uint32_t now = now_ms();
    fire_locked(now, &failed);
    if (gTimers) {
        NqAutoMidArray a(gTimers, sizeof(NqTimerRecord));
        for (int32_t i = a.count() - 1; i >= 0; i--) {
            NqTimerRecord& r = a.get<NqTimerRecord>(i);
            if (r.fID == id) {
                NQ_ASSERT_MSG(int32_t(r.fTime - now) > 0, "rec[i].fTime > now");
                remaining = r.fTime - now;
                break;
            }
        }
    }
    gTimerLock.leave();
    failed.report();
    return remaining;
}

bool NqTimer_NextDue(uint32_t* ms) {
    if (!gTimersAreActive) return false;
    bool pending = false;
    gTimerLock.enter();
    NqAutoCriticalSection guard(&gTimerLock);
    if (gTimers) {
        NqAutoMidArray a(gTimers, sizeof(NqTimerRecord));
        if (a.count() > 0) {
            int32_t left = int32_t(a.get<NqTimerRecord>(0).fTime - now_ms());
            *ms = left > 0 ? uint32_t(left) : 0;
            pending = true;
        }
    }
    gTimerLock.leave();
    return pending;
}

int32_t NqTimer_Count() {
    gTimerLock.enter();
    int32_t n = NqArrayMid_Count(gTimers);
    gTimerLock.leave();
    return n;
}

uint32_t NqTimer_Now() {
    return now_ms();
}
