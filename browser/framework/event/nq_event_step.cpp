// One step of the suite's event loop, on the loop's thread.
#include "browser/framework/core/life_standin.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

namespace {
// The event critical section: suite code of the loop runs inside it. Recursive, so that a
// handler may step the loop itself.
NqMutex gEventStepMutex;
} // namespace

int32_t NqEvent_Step() {
    if (!NqEvent_Started()) return 1;
    gEventStepMutex.lock();
    NqAutoMutex guard(&gEventStepMutex); // leaves the section if an exception passes
    int32_t n = NqEvent_DispatchOne() + NqAppContainerList::DispatchPending();
    NqMidLegacyReleaseAll();
    if (gMsgCount == 0) NqMidIdleStep();
    // The heap and handle tables are checked when the loop is about to sleep: once a burst of
    // events has been dispatched rather than after each of them.
    if (n == 0) {
        NQ_CHECK(NqHeapCheck());
        NQ_CHECK(NqMidIntegrityCheck());
    }
    gEventStepMutex.unlock();
    return n == 0 ? 1 : 0;
}
