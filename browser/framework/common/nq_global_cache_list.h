// The global cache list: caches that can give memory back list their entries here, and the
// list's memory reclaimer destroys the oldest entries first when the heap runs short at or
// above the list's severity. An init object of the framework (level kDebug): its Init registers
// the reclaimer, its Terminate removes it and destroys what is still listed.
#pragma once

#include <cstdint>

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_heap_object.h"

class NqGlobalCacheEntry : public NqHeapObject {
  public:
    NqGlobalCacheEntry() = default;
    virtual ~NqGlobalCacheEntry();
    // The bytes that destroying the entry frees; 0 when it cannot be freed now.
    virtual int32_t purge() = 0;

  private:
    NqGlobalCacheEntry* fNext = nullptr;
    friend class NqGlobalCacheList;
};

class NqGlobalCacheList : public NqInitObject {
  public:
    using Predicate = bool (*)(NqGlobalCacheEntry* entry, void* data);

    explicit NqGlobalCacheList(int32_t severity);
    // The framework's list, purged from severity 1 on.
    static NqGlobalCacheList& Shared();
    void Init() override;
    void Terminate() override;

    // Between Init and Terminate: only then may entries be listed (Terminate frees them).
    bool isRunning() const { return fReclaimer != nullptr; }
    void add(NqGlobalCacheEntry* entry);
    // Unlinks and answers the newest entry the predicate accepts (nil for a nil predicate).
    NqGlobalCacheEntry* removeFirst(Predicate predicate, void* data);
    // The reclaimer: the bytes freed.
    int32_t reclaim(int32_t bytes, int32_t severity);

  private:
    static int32_t Reclaimer(int32_t bytes, int32_t level, void* user);

    int32_t fSeverity;
    NqGlobalCacheEntry* fHead = nullptr; // newest first
    NqReclaimer* fReclaimer = nullptr;
    NqCriticalSection fLock;
};
