// One step of the suite's event loop, on the loop's thread.
#include "browser/framework/apps/NqAppContainerList.h"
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
// The heap and handle checks walk every block: they run on every 16th idle step, so that a loop
// handed one event at a time does not spend most of its time checking.
constexpr uint32_t kIdleStepsPerCheck = 16;
uint32_t gIdleSteps;
} // namespace

int32_t NqEvent_Step() {
    if (!NqEvent_Started()) return 1;
    gEventStepMutex.lock();
    NqAutoMutex guard(&gEventStepMutex); // leaves the section if an exception passes
    int32_t n = NqEvent_DispatchOne() + NqAppContainerList::DispatchAll();
    NqMidLegacyReleaseAll();
    if (gMsgCount == 0) NqMidIdleStep();
    if (n == 0 && gIdleSteps++ % kIdleStepsPerCheck == 0) {
        NQ_CHECK(NqHeapCheck());
        NQ_CHECK(NqMidIntegrityCheck());
    }
    gEventStepMutex.unlock();
    return n == 0 ? 1 : 0;
}
