// The suite heap: regions taken from the device layer, carved by a segregated free-list
// allocator, a one-block-per-size cache of freed blocks, and reclaimers asked for memory before
// an allocation fails. Every allocating call takes a severity: 0 to 3 return null after the
// reclaim rounds up to that level, kNqMemSeverityFatal throws ("S32", 1).
#pragma once

#include <cstdint>

constexpr int32_t kNqMemSeverityFatal = 4;

void* NqMallocEx(int32_t size, int32_t severity);
inline void* NqMalloc(int32_t size) {
    return NqMallocEx(size, 3);
}
void NqFree(void* block);
void* NqReallocEx(void* block, int32_t size, int32_t severity);
void* NqReallocSev(void* block, int32_t size, int32_t severity);
inline void* NqRealloc(void* block, int32_t size) {
    return NqReallocSev(block, size, 3);
}
// For tests of failure paths: after `allocations` more allocations (NqMallocEx, NqReallocEx and
// what goes through them) the next one fails once, as on a full heap (null, or the exception at
// the fatal severity); a negative count disarms. NqHeapFailPending answers the allocations still
// to go, -1 once the failure happened or when none is armed.
void NqHeapFailAfterAllocations(int32_t allocations);
int32_t NqHeapFailPending();
// Null below the fatal severity; at it, reports and throws the out-of-memory exception.
void* NqMemOutOfMemory(int32_t size, int32_t severity);
// Allocations refused so far (a caller tells a shortage of memory from damaged data by it).
uint32_t NqMemFailures();

// Temporary buffers: a 128-byte slot, a heap block or a locked movable handle.
void* NqTempAlloc(int32_t size, int32_t severity);
void NqTempFree(void* data);

// Reclaimers: called with (bytes wanted, level 1..severity, user data), they answer the bytes
// they freed.
using NqReclaimProc = int32_t (*)(int32_t bytes, int32_t level, void* user);
struct NqReclaimer;
NqReclaimer* NqMemAddReclaimer(NqReclaimProc callback, void* user);
void NqMemRemoveReclaimer(NqReclaimer* node);
bool NqMemRemoveReclaimerByCallback(NqReclaimProc callback, void* user);
bool NqMemReclaim(int32_t bytes, int32_t severity);
int32_t NqMemReclaimAll();

struct NqHeapStats {
    uint32_t totalBytes;
    uint32_t usedPayload;
    uint32_t usedBlocks;
    uint32_t freePayload;
    uint32_t freeBlocks;
    uint32_t freeListPayload;
    uint32_t overhead;
    uint32_t zero;
    uint32_t smallBlocks;
    uint32_t largestFree;
    uint32_t spare;
};
bool NqHeapCheck();
void NqHeapGetStats(NqHeapStats* stats);

// Sizes of the first device region and of all regions together (0 keeps a setting).
void NqHeapConfigure(uint32_t totalKiB, uint32_t firstKiB);
void NqMemoryManager_Init();
void NqMemoryManager_Term();
bool NqMemoryManager_Running();
// Counts the memory manager's starts: what lives on the heap of an earlier start is gone.
uint32_t NqMemoryManager_Generation();

// Diagnostics: "reclaim" bytes severity, "reclaimers", "NqIHeapFree", "test" [size].
int32_t NqMemDebugCommand(int32_t count, const char* const* words);
