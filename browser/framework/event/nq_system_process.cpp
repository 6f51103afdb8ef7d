// The system process: procedures with user data that receive events in the system context
// under sink ids of their own, from a "registered" message to a "final" one.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_event_sink.h"

namespace {

struct SinkProc : NqHeapObject {
    SinkProc* next;
    uint32_t id;
    NqSystemProcess::Proc proc;
    void* user;
};

SinkProc* gSinkProcHead;
NqMutex gSinkProcMutex;

void post_message(uint32_t id, uint16_t message) {
    NqEvent* e = new NqEvent(kSystemProcess_NqEventPriv, id);
    e->setFast16(message);
    NqEvent::Post(e);
}

} // namespace

uint32_t NqSystemProcess::Register(Proc proc, void* user) {
    if (!proc) return 0;
    uint32_t id = NqEventSink::NewSinkID(0);
    if (id == kNqInvalidEventSinkID) return 0;
    SinkProc* node = new SinkProc;
    node->id = id;
    node->proc = proc;
    node->user = user;
    gSinkProcMutex.lock();
    node->next = gSinkProcHead;
    gSinkProcHead = node;
    gSinkProcMutex.unlock();
    post_message(id, kRegistered);
    return id;
}

void NqSystemProcess::Unregister(uint32_t id) {
    if (id == kNqInvalidEventSinkID || NqEventSink::IDToAppCtx(id) != 0) return;
    post_message(id, kFinal);
}

int32_t NqSystemProcess::Dispatch(NqEvent* event) {
    // No procedure registered: nothing to look for (a registration links its node before its
    // id can reach anyone).
    if (!gSinkProcHead) return kNqEventNoSink;
    NQ_ASSERT_MSG(NqGetCurrAppCtx() == 0,
                  "we only run in the system context, so our procs need not be thread-safe");
    NQ_ASSERT_MSG(NqEventSink::IDToAppCtx(event->getSinkID()) == 0,
                  "should only get called for system sinks");
    uint32_t id = event->getSinkID();
    if (event->getType() == kSystemProcess_NqEventPriv && event->getFast16() == kFinal) {
        gSinkProcMutex.lock();
        SinkProc* node = nullptr;
        for (SinkProc** p = &gSinkProcHead; *p; p = &(*p)->next)
            if ((*p)->id == id) {
                node = *p;
                *p = node->next;
                break;
            }
        gSinkProcMutex.unlock();
        if (node) {
            struct Free : NqStackCleanup {
                SinkProc* n;
                explicit Free(SinkProc* node) : n(node) {}
                ~Free() override { delete n; }
            } release(node);
            node->proc(event, node->user);
        }
        return kNqEventNoSink;
    }
    int32_t result = kNqEventNoSink;
    gSinkProcMutex.lock();
    NqAutoMutex guard(&gSinkProcMutex);
    for (SinkProc* n = gSinkProcHead; n; n = n->next)
        if (n->id == id) {
            result = n->proc(event, n->user);
            break;
        }
    gSinkProcMutex.unlock();
    return result;
}

void NqSystemProcess::Terminate() {
    gSinkProcMutex.lock();
    NqAutoMutex guard(&gSinkProcMutex);
    while (gSinkProcHead) {
        NqEvent final(kSystemProcess_NqEventPriv, gSinkProcHead->id);
        final.setFast16(kFinal);
        Dispatch(&final);
    }
    gSinkProcMutex.unlock();
}

void NqSystemProcess_Start() {
    NQ_ASSERT(gSinkProcHead == nullptr);
}
