#include "browser/engine/framework/netinet/netinet_host_loop.h"

#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_legacy_events.h"
#include "browser/framework/event/nq_timer.h"
#include "ruda/klvn/devlayer/devlayer_host_tcp.h"

namespace {
void post(int32_t code, int32_t handle) {
    NqEvent_PostLegacy(code, handle);
}
} // namespace

bool NetinetHostRun(bool (*done)(void*), void* data) {
    for (;;) {
        while (NqEvent_DispatchOne())
            if (done(data)) return true;
        if (done(data)) return true;
        uint32_t due = 0;
        bool timers = NqTimer_NextDue(&due);
        if (timers && due == 0) {
            NqTimer_FireDue();
            continue;
        }
        if (!timers && DevHostSocketsOpen() == 0) return false;
        int32_t wait = timers && due < 1000 ? int32_t(due) : 1000;
        DevHostSocketsPoll(wait, post);
    }
}
