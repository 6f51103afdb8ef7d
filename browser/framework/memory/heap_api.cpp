// The suite's allocation calls: the heap first, then a flush and coalesce, then up to seven
// reclaim rounds, then the severity decides between null and the out-of-memory exception.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/heap_region.h"
#include "browser/framework/memory/mid_internal.h"
#include "browser/framework/memory/nq_heap_object.h"

using namespace nqheap;

namespace {
constexpr int kReclaimRounds = 7;
bool gRunning;
int32_t gFailIn = -1; // allocations to let through before one fails; negative: none fails

// True once, at the allocation the test hook picked.
inline bool fail_now() {
    if (gFailIn < 0) return false;
    return gFailIn-- == 0;
}
} // namespace

void NqHeapFailAfterAllocations(int32_t allocations) {
    gFailIn = allocations < 0 ? -1 : allocations;
}

int32_t NqHeapFailPending() {
    return gFailIn;
}

void nq_reclaim_start();
void nq_reclaim_stop();
void nq_temp_start();

namespace {
uint32_t gFailures; // allocations refused so far
} // namespace

uint32_t NqMemFailures() {
    return gFailures;
}

void* NqMemOutOfMemory(int32_t, int32_t severity) {
    gFailures++;
    if (severity < kNqMemSeverityFatal) return nullptr;
    NqAssertFailed("!!! OUT OF MEMORY !!!", __FILE__, __LINE__);
    NqThrow(kNqExceptionType, kNqErrOutOfMemory);
}

void* NqMallocEx(int32_t size, int32_t severity) {
    if (fail_now()) return NqMemOutOfMemory(size, severity);
    if (size >= 0) {
        void* p = NqHeap::Alloc(size, 0);
        if (p) return p;
        NqHeap::FlushCache();
        NqHeap::Coalesce();
        p = NqHeap::Alloc(size, 0);
        if (p) return p;
        for (int round = 0; round < kReclaimRounds; round++) {
            if (!NqMemReclaim(size, severity)) break;
            NqHeap::Coalesce();
            p = NqHeap::Alloc(size, 0);
            if (p) return p;
        }
    }
    return NqMemOutOfMemory(size, severity);
}

void NqFree(void* block) {
    if (!NQ_CHECK(block != nullptr)) return;
    NqHeap::Free(block);
}

void* NqReallocEx(void* block, int32_t size, int32_t severity) {
    if (fail_now()) return NqMemOutOfMemory(size, severity);
    if (size >= 0) {
        void* p = NqHeap::Realloc(block, size);
        if (p) return p;
        NqHeap::FlushCache();
        NqHeap::Coalesce();
        p = NqHeap::Realloc(block, size);
        if (p) return p;
        for (int round = 0; round < kReclaimRounds; round++) {
            if (!NqMemReclaim(size, severity)) break;
            NqHeap::Coalesce();
            p = NqHeap::Realloc(block, size);
            if (p) return p;
        }
    }
    return NqMemOutOfMemory(size, severity);
}

void* NqReallocSev(void* block, int32_t size, int32_t severity) {
    if (!block) return NqMallocEx(size, severity);
    if (size == 0) {
        NqFree(block);
        return nullptr;
    }
    return NqReallocEx(block, size, severity);
}

void* NqOperatorNew(size_t size) {
    if (gRunning) {
        if (size > 0x7FFFFFF0u) return NqMemOutOfMemory(-1, kNqMemSeverityFatal);
        return NqMallocEx(int32_t(size), kNqMemSeverityFatal);
    }
    if (size > 0xFFFFFFF0u) return nullptr;
    return DevMalloc(uint32_t(size));
}

void NqOperatorDelete(void* p) {
    if (!p) return;
    if (!NqHeap::FreeIfOwned(p)) DevFree(p);
}

void NqHeapConfigure(uint32_t totalKiB, uint32_t firstKiB) {
    NqHeap::Configure(totalKiB, firstKiB);
}

namespace {
uint32_t gGeneration; // the memory manager's starts so far
} // namespace

void NqMemoryManager_Init() {
    if (gRunning) return;
    nq_temp_start();
    NqHeap::Init();
    gRunning = true;
    gGeneration++;
    nq_reclaim_start();
    NqMidInit();
}

void NqMemoryManager_Term() {
    if (!gRunning) return;
    NqMidTerminate();
    nq_reclaim_stop();
    gRunning = false;
    NqHeap::Term();
}

uint32_t NqMemoryManager_Generation() {
    return gGeneration;
}

bool NqMemoryManager_Running() {
    return gRunning;
}

bool NqHeapCheck() {
    return NqHeap::Check();
}

void NqHeapGetStats(NqHeapStats* stats) {
    NqHeap::GetStats(stats);
}
