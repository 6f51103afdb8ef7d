// The event queues: one NqEventQ per app context (gEventQList, 32 slots) with the context's
// sink list and its FIFO of events. Any thread may post (the queue-list lock, then the FIFO's
// lock, always in that order); the context's own thread takes and dispatches. gMsgCount counts
// the events waiting in all queues.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/memory/nq_heap_object.h"

class NqEventSink;

extern volatile int32_t gMsgCount;

class NqEventQueue {
  public:
    NqEventQueue() = default;
    ~NqEventQueue();
    NqEventQueue(const NqEventQueue&) = delete;
    NqEventQueue& operator=(const NqEventQueue&) = delete;

    void Append(NqEvent* event);
    bool Take(NqEvent** event);
    // Detaches the whole FIFO (linked through the events); DiscardList reports 2 for and
    // deletes each event of such a list.
    NqEvent* TakeAll();
    static void DiscardList(NqEvent* list);
    using Predicate = bool (*)(const NqEvent* event, void* user);
    bool FindIf(Predicate predicate, void* user);

  private:
    NqEvent* fHead = nullptr;
    NqEvent* fTail = nullptr;
    NqCriticalSection fLock;
};

class NqEventQ : public NqHeapObject {
  public:
    explicit NqEventQ(int32_t appCtx);
    ~NqEventQ();
    NqEventQ(const NqEventQ&) = delete;
    NqEventQ& operator=(const NqEventQ&) = delete;

    int32_t appCtx() const { return fAppCtx; }
    NqEventQueue& queue() { return fQueue; }

    static NqEventQ* Get(int32_t appCtx);
    static bool Post(int32_t appCtx, NqEvent* event);
    static NqEventSink* FindSink(uint32_t id, bool force);
    static void AddSink(NqEventSink* sink);
    static void RemoveSink(NqEventSink* sink);
    static void Flush(int32_t appCtx);

  private:
    // The sinks found last, each while it is on the list: a run of events goes to a few sinks
    // (the application, its container, a view) that were made early and lie deep in the list.
    static constexpr int32_t kFoundSinks = 4;
    NqEventSink* fSinkHead = nullptr;
    NqEventSink* fFound[kFoundSinks] = {};
    uint32_t fFoundNext = 0; // the place the next sink found by a walk takes
    NqEventQueue fQueue;
    int32_t fAppCtx;
};

// Takes one event of the queue and dispatches it in the queue's context: a procedure call
// runs its procedure, else the system process or the target sink gets it; an escaping
// exception is reported and the event still reported and freed. 0 when the queue was empty.
int32_t NqEvent_DispatchFrom(NqEventQ* q);
// The same for the system queue (context 0), one event per loop step.
int32_t NqEvent_DispatchOne();
NqEventQ* NqEvent_SystemQueue();
// One step of the event loop: one event of the system queue and of each running app container,
// then the loop thread's legacy pins released, idle compaction when nothing is queued, and, on
// every 16th step that dispatched nothing, the heap and handle tables checked. 1 when the suite
// is idle (or its events never started).
int32_t NqEvent_Step();

// Code without a sink of its own receives events in the system context through a procedure.
class NqSystemProcess {
  public:
    using Proc = int32_t (*)(NqEvent* event, void* user);
    enum Message : uint16_t { kRegistered = 0, kFinal = 1 };
    static uint32_t Register(Proc proc, void* user);
    static void Unregister(uint32_t id);
    static int32_t Dispatch(NqEvent* event);
    static void Terminate();
};
void NqSystemProcess_Start();
