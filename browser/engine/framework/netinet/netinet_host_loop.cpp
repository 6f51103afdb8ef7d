#include "browser/engine/framework/netinet/netinet_host_loop.h"

#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_legacy_events.h"
#include "browser/framework/event/nq_timer.h"
#include "ruda/klvn/devlayer/devlayer_host_tcp.h"

namespace {
void post(int32_t code, int32_t handle) {
    NqEvent_PostLegacy(code, handle);
}

bool run(bool (*done)(void*), void* data) {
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
} // namespace

bool NetinetHostRun(bool (*done)(void*), void* data) {
    // Each dispatch leaves the system context current; a loop run from inside an application's
    // handler (a page's style sheet or picture fetched during the browser's step) gives its
    // caller's context back, or what the caller does next happens in the wrong context (its
    // application's listeners refused, the title bar among them).
    const int32_t caller = NqGetCurrAppCtx();
    bool answered = run(done, data);
    NqSetCurrAppCtx(caller);
    return answered;
}
