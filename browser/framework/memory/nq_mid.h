// Movable memory handles. A handle (NqMID) is a fixed record pointing at a data block inside a
// handle region; the block may move while the handle is unlocked (compaction, migration between
// regions, release of regions borrowed from the suite heap) and may be dropped when purgeable.
// Data is reached only between NqMidLock and NqMidUnlock; handles are shared by reference
// counts. Severities are the suite heap's (0-3 null or false, 4 throws ("S32", 1)).
#pragma once

#include <cstdint>

// info: purge level 31-30, tag 0x24 in 29-24, legacy pin bits 23-20, references 19-8, locks 7-0.
struct NqMID {
    uint32_t data; // the first data byte (a word), 0 without a block
    int32_t size;  // the data size as last set
    volatile int32_t info;
};

enum : int32_t { kNqMemNotPurgable = 0 };
constexpr int32_t kNqMidMaxRefs = 0xFFF;
constexpr int32_t kNqMidMaxLocks = 0xFF;

NqMID* NqMidAlloc(int32_t size, int32_t severity);
inline NqMID* NqMidNew(int32_t size) {
    return NqMidAlloc(size, 4);
}
int32_t NqMidRef(NqMID* mid);   // saturates at kNqMidMaxRefs (reported)
int32_t NqMidUnref(NqMID* mid); // deletes at 0
int32_t NqMidUnrefWithDestructor(NqMID* mid, void (*destructor)(void* data));
void NqMidDelete(NqMID* mid);
int32_t NqMidGetSize(const NqMID* mid);
int32_t NqMidGetRefs(const NqMID* mid);
int32_t NqMidGetLocks(const NqMID* mid);
int32_t NqMidGetPurgable(const NqMID* mid);
int32_t NqMidSetPurgeLevel(NqMID* mid, int32_t level);
bool NqMidIsValid(const NqMID* mid);
void* NqMidGetPtr(const NqMID* mid); // the data without locking (null without a block)

void* NqMidLock(NqMID* mid); // null for null, without block, or at kNqMidMaxLocks (reported)
void* NqMidLockWithPolicy(NqMID* mid, int32_t policy);
void NqMidUnlock(NqMID* mid);
// Copies up to size bytes of the data from offset under the handles' lock, so that no move comes
// between: the bytes copied (0 for null, without block or past the end).
int32_t NqMidRead(NqMID* mid, int32_t offset, int32_t size, void* destination);
void* NqMidLegacyGetData(NqMID* mid);
void NqMidLegacyReleaseAll();
bool NqMidLegacyReleaseThread();

bool NqMidResizeEx(NqMID* mid, int32_t size, int32_t severity);
inline bool NqMidResize(NqMID* mid, int32_t size) {
    return NqMidResizeEx(mid, size, 4);
}
void* NqMidResizeLockedEx(NqMID* mid, int32_t size, int32_t severity);
inline void* NqMidResizeLocked(NqMID* mid, int32_t size) {
    return NqMidResizeLockedEx(mid, size, 4);
}

struct NqMidRegion;
NqMidRegion* NqMidCreateDetachedRegion(uint32_t* size);
int32_t NqMidAdoptRegion(NqMidRegion* region);
NqMID* NqMidAllocInRegion(NqMidRegion* region, int32_t size); // zeroed; null without room
bool NqMidMoveToRegion(NqMidRegion* region, NqMID* mid);
bool NqMidMoveToAnyRegion(NqMID* mid);

// Locked blocks: a handle of size + 8 bytes locked for good, whose first word holds the handle;
// the caller receives the address after it. Null below the fatal severity when allocation
// fails. NqMidBlockFree ignores null; the handle must be locked once and referenced once.
void* NqMidBlockAlloc(int32_t size, int32_t severity);
void NqMidBlockFree(void* block);
constexpr int32_t kNqMidBlockHeader = 8;

void NqMidInit();
void NqMidTerminate();
bool NqMidIntegrityCheck();
bool NqMidIdleStep();
int32_t NqMidReclaimAllRegions();
void NqMidCompactAll();
int32_t NqMidReclaimer(int32_t bytes, int32_t level, void* user);
