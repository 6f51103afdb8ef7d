// The network timer's sink: an array of {handle, id, data, callback} under a lightweight lock;
// the timer event carries the id in its 32-bit payload.
#include "browser/framework/net/nq_net_timer.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_sink.h"

NqEventSink* gNetTimer;

namespace {

struct Entry {
    uint32_t handle;
    uint32_t id;
    void* data;
    NetTimerProc callback;
};

constexpr int32_t kMaxTimers = 256;

class NetTimerSink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* event) override;

    NqCriticalSection fLock;
    Entry fEntries[kMaxTimers];
    int32_t fCount = 0;
    uint32_t fNextID = 0;

    // Under the lock: the index of the entry, -1 when none.
    int32_t find_id(uint32_t id) const {
        for (int32_t i = 0; i < fCount; i++)
            if (fEntries[i].id == id) return i;
        return -1;
    }
    int32_t find_handle(uint32_t handle) const {
        for (int32_t i = 0; i < fCount; i++)
            if (fEntries[i].handle == handle) return i;
        return -1;
    }
    void remove_at(int32_t i) {
        for (; i + 1 < fCount; i++)
            fEntries[i] = fEntries[i + 1];
        fCount--;
    }
};

NetTimerSink* sink() {
    return static_cast<NetTimerSink*>(gNetTimer);
}

bool NetTimerSink::HandleEvent(NqEvent* event) {
    if (event->getType() != kTimer_NqEvent) return NqEventSink::HandleEvent(event);
    fLock.enter();
    int32_t i = find_id(event->getFast32());
    Entry entry{};
    if (i >= 0) {
        entry = fEntries[i];
        remove_at(i);
    }
    fLock.leave();
    // Without the lock: the callback may start and cancel timers.
    if (entry.callback) entry.callback(entry.data);
    return true;
}

} // namespace

void NetTimerInit() {
    NQ_ASSERT(!gNetTimer);
    if (!gNetTimer) gNetTimer = new NetTimerSink;
}

void NetTimerStop() {
    NetTimerSink* s = sink();
    gNetTimer = nullptr;
    if (!s) return;
    s->fLock.enter();
    while (s->fCount > 0) {
        uint32_t handle = s->fEntries[s->fCount - 1].handle;
        s->fCount--;
        if (handle) NqEvent::CancelDelayed(handle);
    }
    s->fLock.leave();
    s->Release();
}

uint32_t NetTimerStart(int32_t milliseconds, NetTimerProc callback, void* data) {
    NetTimerSink* s = sink();
    if (!NQ_CHECK(s) || !NQ_CHECK(callback != nullptr)) return 0;
    s->fLock.enter();
    if (s->fCount == kMaxTimers) {
        s->fLock.leave();
        return 0;
    }
    // The entry is there before the event is posted, so a timer that fires at once on another
    // thread still finds it; its handle follows.
    uint32_t id = ++s->fNextID;
    if (id == 0) id = ++s->fNextID;
    s->fEntries[s->fCount++] = {0, id, data, callback};
    s->fLock.leave();

    NqEvent* event = new NqEvent(kTimer_NqEvent, s->getSinkID());
    event->setFast32(id);
    // A delay that is not positive still goes through the timers, so the callback never runs
    // inside the caller.
    uint32_t handle = NqEvent::PostDelayed(event, milliseconds > 0 ? milliseconds : 1);
    s->fLock.enter();
    int32_t i = s->find_id(id);
    if (i >= 0) {
        if (handle)
            s->fEntries[i].handle = handle;
        else
            s->remove_at(i); // the timers refused it (they were not running)
    }
    s->fLock.leave();
    return handle;
}

void NetTimerCancel(uint32_t handle) {
    NetTimerSink* s = sink();
    if (!NQ_CHECK(s) || handle == 0) return;
    s->fLock.enter();
    int32_t i = s->find_handle(handle);
    if (i >= 0) s->remove_at(i);
    s->fLock.leave();
    if (i >= 0) NqEvent::CancelDelayed(handle);
}

uint32_t NetTimerRemaining(uint32_t handle) {
    if (!NQ_CHECK(sink()) || handle == 0) return 0;
    return NqEvent::GetRemainingDelay(handle);
}

int32_t NetTimerCount() {
    NetTimerSink* s = sink();
    if (!s) return 0;
    s->fLock.enter();
    int32_t n = s->fCount;
    s->fLock.leave();
    return n;
}
