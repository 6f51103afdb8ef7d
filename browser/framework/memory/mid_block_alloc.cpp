// Locked blocks over handles: the handle stays locked for the block's life and is found again
// from the word in front of the block.
#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

void* NqMidBlockAlloc(int32_t size, int32_t severity) {
    if (size < 0 || size > INT32_MAX - kNqMidBlockHeader)
        return NqMemOutOfMemory(size, severity);
    NqMID* mid = NqMidAlloc(size + kNqMidBlockHeader, severity);
    if (!mid) return nullptr;
    uint8_t* data = static_cast<uint8_t*>(NqMidLock(mid));
    if (!data) {
        NqMidDelete(mid);
        return NqMemOutOfMemory(size, severity);
    }
    memcpy(data, &mid, sizeof mid);
    return data + kNqMidBlockHeader;
}

void NqMidBlockFree(void* block) {
    if (!block) return;
    NqMID* mid;
    memcpy(&mid, static_cast<uint8_t*>(block) - kNqMidBlockHeader, sizeof mid);
    NQ_ASSERT(NqMidGetLocks(mid) == 1 && NqMidGetRefs(mid) == 1);
    NqMidUnlock(mid);
    NqMidDelete(mid);
}
