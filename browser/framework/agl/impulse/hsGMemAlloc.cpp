// Locked blocks and the chunk allocator.
#include "browser/framework/agl/impulse/hsGMemAlloc.h"

#include <cstring>

#include "browser/framework/agl/utils/hsGTypes.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

void* hsGMemAlloc(int32_t size) {
    return NqMidBlockAlloc(size, kNqMemSeverityFatal);
}

void* hsGMemAllocOrNull(int32_t size) {
    return NqMidBlockAlloc(size, 3);
}

void hsGMemFree(void* block) {
    NqMidBlockFree(block);
}

void hsGChunkAlloc::Reset() {
    Block* b = fHead;
    while (b) {
        Block* next = b->fNext;
        hsGMemFree(b);
        b = next;
    }
    fHead = nullptr;
    fTotal = 0;
}

void* hsGChunkAlloc::Allocate(int32_t size, const void* source, bool align) {
    if (size < 0 || size > INT32_MAX - 3 - int32_t(sizeof(Block))) hsGThrowBadState();
    int32_t need = align ? size + 3 : size;
    if (!fHead || fHead->fFreeBytes < need) {
        int32_t bytes = need > fMinSize ? need : fMinSize;
        Block* b = static_cast<Block*>(hsGMemAlloc(int32_t(sizeof(Block)) + bytes));
        b->fNext = fHead;
        b->fFree = reinterpret_cast<uint8_t*>(b + 1);
        b->fFreeBytes = bytes;
        fHead = b;
        fTotal += bytes + int32_t(sizeof(Block));
    }
    uint8_t* piece = fHead->fFree;
    int32_t pad = 0;
    if (align) {
        pad = int32_t((4 - (reinterpret_cast<uintptr_t>(piece) & 3)) & 3);
        piece += pad;
    }
    fHead->fFree = piece + size;
    fHead->fFreeBytes -= size + pad;
    if (source) memcpy(piece, source, size_t(size));
    return piece;
}

void* hsGChunkAlloc::AllocateOrNull(int32_t size, const void* source, bool align) {
    void* volatile result = nullptr;
    NQ_TRY(frame) {
        result = Allocate(size, source, align);
    }
    NQ_CATCH(frame) {
        result = nullptr;
    }
    NQ_END_TRY
    return result;
}
