// The kit's per-thread cooperative scheduler and its active objects. A thread installs one
// scheduler (kept in its thread-local registry) and runs it; the scheduler runs the Run of one
// ready active object at a time, highest priority first, each inside a leave trap. Another
// thread reaches an active object only by completing its pending request (CompleteFromThread),
// which wakes the scheduler.
#pragma once

#include "kits/mediakit/kit_alloc.h"
#include "kits/mediakit/oscl.h"

class KitActive;

struct KitScheduler {
    char name[32];
    OsclMutex lock; // guards the status words of the list's objects and stop
    OsclSem wake;   // signalled by cross-thread completions and stop
    KitActive* first; // added objects, by priority (highest first), then in order of adding
    KernelThread* thread;
    u8 stop, running;
    u32 runs; // Runs done, for tests and the bench
};

// Installs a scheduler for the calling thread (initialising its thread-local registry with
// allocator when it has none); null when it cannot, or when the thread has one already.
KitScheduler* kit_sched_install(const char* name, KitAllocator* allocator = &kit_heap_allocator);
KitScheduler* kit_sched_current(); // the calling thread's, or null
// Runs until stopped (or, with once, until no object is ready): the calling thread's scheduler.
void kit_sched_run(KitScheduler* s, bool once = false);
void kit_sched_stop(KitScheduler* s); // from any thread
// Removes the calling thread's scheduler (its objects must have been removed) and registry.
void kit_sched_uninstall(KitAllocator* allocator = &kit_heap_allocator);

constexpr s32 KIT_REQUEST_PENDING = 0x7FFFFFFF;
constexpr s32 KIT_REQUEST_CANCELLED = -1;

class KitActive {
public:
    KIT_HEAP_OBJECT
    KitActive(s32 priority, const char* name);
    virtual ~KitActive();          // removes it from its scheduler
    virtual s32 RunError(s32 code) { return code; } // a leave out of Run
    virtual void Run() = 0;
    virtual void DoCancel();       // completes the pending request with -1
    KitActive(const KitActive&) = delete;
    KitActive& operator=(const KitActive&) = delete;

    bool AddToScheduler();      // to the calling thread's scheduler; false when it has none
    void RemoveFromScheduler(); // cancels a pending request first
    bool IsAdded() const { return scheduler_ != nullptr; }
    bool IsBusy() const { return active_; } // a request is outstanding (pending or complete)
    void SetBusy();                          // the request becomes pending
    void Complete(s32 status);               // on the scheduler's thread
    void CompleteFromThread(s32 status);     // from another thread
    void Cancel();
    s32 Status() const { return status_; }
    s32 Priority() const { return priority_; }
    const char* Name() const { return name_; }

protected:
    // A timer's deadline in milliseconds of oscl_time_now_ms (0: none); the scheduler completes
    // the pending request with 0 when it passes.
    u64 deadline_ = 0;

private:
    friend void kit_sched_run(KitScheduler*, bool);
    friend void kit_sched_uninstall(KitAllocator*);
    s32 priority_;
    const char* name_;
    volatile s32 status_ = 0;
    u8 active_ = 0;
    KitScheduler* scheduler_ = nullptr;
    KitActive* next_ = nullptr;
};

// An active object that runs after a delay.
class KitTimerActive : public KitActive {
public:
    KitTimerActive(s32 priority, const char* name) : KitActive(priority, name) {}
    void After(u32 ms);          // pending, completed by the scheduler when ms have passed
    void RunIfNotReady(u32 ms);  // After(ms) unless a request is outstanding
    void DoCancel() override;
};
