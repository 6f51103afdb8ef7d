// The event module started as the framework's core level starts it, on top of the core
// fixture, and a sink that logs what it gets.
#pragma once

#include <cstring>
#include <vector>

#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_event_sink.h"
#include "tests/browser/suite_fixture.h"

struct Delivery {
    uint32_t sink;
    uint16_t type;
    uint16_t fast16;
    uint32_t fast32;
};

// Every delivery to a LogSink, in order.
inline std::vector<Delivery>& deliveries() {
    static std::vector<Delivery> log;
    return log;
}

class LogSink : public NqEventSink {
  public:
    explicit LogSink(bool handles = true) : handles_(handles) {}
    bool HandleEvent(NqEvent* e) override {
        deliveries().push_back({getSinkID(), e->getType(), e->getFast16(), e->getFast32()});
        if (throws_) NqThrow(kNqExceptionType, kNqErrOutOfMemory);
        return handles_;
    }
    void ListenerChanged(uint32_t id, bool added) override {
        changes.push_back(added ? int64_t(id) : -int64_t(id));
    }
    bool handles_;
    bool throws_ = false;
    std::vector<int64_t> changes;
};

// Post results by event fast32 (the tests number their events there).
inline std::vector<std::pair<uint32_t, int32_t>>& results() {
    static std::vector<std::pair<uint32_t, int32_t>> log;
    return log;
}
inline void record_result(NqEvent* e, int32_t result) {
    results().push_back({e->getFast32(), result});
}

class EventSuite : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        NqSetCurrAppCtx(0);
        NqEvent_Start();
        deliveries().clear();
        results().clear();
        msgs_ = gMsgCount;
    }
    void TearDown() override {
        NqEvent_FlushSystemQueue();
        NqEvent_Stop();
        EXPECT_EQ(gMsgCount, 0);
        NqSetCurrAppCtx(0);
        Suite::TearDown();
    }
    // Dispatches the system queue until it is empty; the number dispatched.
    int drain() {
        int n = 0;
        while (NqEvent_DispatchOne())
            n++;
        return n;
    }
    int32_t msgs_ = 0;
};

// A numbered event that reports its post result.
inline NqEvent* numbered(uint16_t type, uint32_t target, uint32_t n) {
    NqEvent* e = new NqEvent(type, target);
    e->setFast32(n);
    NqEvent::SetPostResultProc(e, record_result);
    return e;
}
