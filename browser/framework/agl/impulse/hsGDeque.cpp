// The engine's double-ended queue.
#include "browser/framework/agl/impulse/hsGDeque.h"

#include <cstring>

#include "browser/framework/agl/impulse/hsGMemAlloc.h"
#include "browser/framework/agl/utils/hsGTypes.h"
#include "browser/framework/core/nq_assert.h"

hsGDeque::hsGDeque(int32_t elemSize, int32_t elemsPerBlock)
    : fElemSize(elemSize), fElemsPerBlock(elemsPerBlock) {
    NQ_ASSERT(elemSize > 0 && elemsPerBlock > 0);
    if (fElemSize <= 0) fElemSize = 1;
    if (fElemsPerBlock <= 0) fElemsPerBlock = 1;
}

hsGDeque::Block* hsGDeque::NewBlock() {
    int64_t room = int64_t(fElemSize) * fElemsPerBlock;
    if (room > INT32_MAX - int64_t(sizeof(Block))) hsGThrowBadState();
    Block* b = static_cast<Block*>(hsGMemAlloc(int32_t(sizeof(Block) + room)));
    b->fNext = b->fPrev = nullptr;
    b->fBegin = b->fEnd = b->Start();
    b->fLimit = b->Start() + room;
    return b;
}

void hsGDeque::FreeBlock(Block* b) {
    if (b->fPrev)
        b->fPrev->fNext = b->fNext;
    else
        fHead = b->fNext;
    if (b->fNext)
        b->fNext->fPrev = b->fPrev;
    else
        fTail = b->fPrev;
    hsGMemFree(b);
}

void* hsGDeque::PushBack() {
    if (!fTail || fTail->fEnd == fTail->fLimit) {
        Block* b = NewBlock();
        b->fPrev = fTail;
        if (fTail)
            fTail->fNext = b;
        else
            fHead = b;
        fTail = b;
    }
    void* elem = fTail->fEnd;
    fTail->fEnd += fElemSize;
    fCount++;
    return elem;
}

void* hsGDeque::PushBack(const void* elem) {
    void* slot = PushBack();
    memcpy(slot, elem, size_t(fElemSize));
    return slot;
}

void hsGDeque::PushBack(int32_t n, const void* data) {
    if (n < 0) hsGThrowBadState();
    const uint8_t* src = static_cast<const uint8_t*>(data);
    while (n > 0) {
        uint8_t* first = static_cast<uint8_t*>(PushBack());
        int32_t room = int32_t((fTail->fLimit - fTail->fEnd) / fElemSize);
        int32_t more = n - 1 < room ? n - 1 : room;
        fTail->fEnd += int64_t(more) * fElemSize;
        fCount += more;
        int32_t taken = more + 1;
        if (src) {
            memcpy(first, src, size_t(taken) * size_t(fElemSize));
            src += size_t(taken) * size_t(fElemSize);
        }
        n -= taken;
    }
}

void* hsGDeque::PushFront() {
    if (!fHead || fHead->fBegin == fHead->Start()) {
        Block* b = NewBlock();
        b->fBegin = b->fEnd = b->fLimit;
        b->fNext = fHead;
        if (fHead)
            fHead->fPrev = b;
        else
            fTail = b;
        fHead = b;
    }
    fHead->fBegin -= fElemSize;
    fCount++;
    return fHead->fBegin;
}

void* hsGDeque::PushFront(const void* elem) {
    void* slot = PushFront();
    memcpy(slot, elem, size_t(fElemSize));
    return slot;
}

bool hsGDeque::PopFront(void* out) {
    if (fCount == 0) return false;
    if (out) memcpy(out, fHead->fBegin, size_t(fElemSize));
    fHead->fBegin += fElemSize;
    fCount--;
    if (fHead->fBegin == fHead->fEnd) FreeBlock(fHead);
    return true;
}

int32_t hsGDeque::PopFront(int32_t n, void* out) {
    if (n < 0) hsGThrowBadState();
    uint8_t* dst = static_cast<uint8_t*>(out);
    int32_t removed = 0;
    while (removed < n && PopFront(dst)) {
        removed++;
        if (dst) dst += fElemSize;
    }
    return removed;
}

bool hsGDeque::PopBack(void* out) {
    if (fCount == 0) return false;
    fTail->fEnd -= fElemSize;
    if (out) memcpy(out, fTail->fEnd, size_t(fElemSize));
    fCount--;
    if (fTail->fBegin == fTail->fEnd) FreeBlock(fTail);
    return true;
}

void* hsGDeque::Front() const {
    return fCount ? fHead->fBegin : nullptr;
}

void* hsGDeque::Back() const {
    return fCount ? fTail->fEnd - fElemSize : nullptr;
}

void hsGDeque::Reset() {
    while (fHead)
        FreeBlock(fHead);
    fCount = 0;
}

void hsGDeque::Assign(const hsGDeque& other) {
    if (&other == this) return;
    Reset();
    fElemSize = other.fElemSize;
    fElemsPerBlock = other.fElemsPerBlock;
    for (Block* b = other.fHead; b; b = b->fNext)
        PushBack(int32_t((b->fEnd - b->fBegin) / fElemSize), b->fBegin);
}

int32_t hsGDeque::CopyAll(void* out) const {
    if (out) {
        uint8_t* dst = static_cast<uint8_t*>(out);
        for (Block* b = fHead; b; b = b->fNext) {
            size_t n = size_t(b->fEnd - b->fBegin);
            memcpy(dst, b->fBegin, n);
            dst += n;
        }
    }
    return fCount * fElemSize;
}

int32_t hsGDeque::BlockCount() const {
    int32_t n = 0;
    for (Block* b = fHead; b; b = b->fNext)
        n++;
    return n;
}

hsGDeque::Iter::Iter(const hsGDeque& q)
    : fQueue(&q), fBlock(q.fHead), fPos(q.fHead ? q.fHead->fBegin : nullptr) {}

void* hsGDeque::Iter::Next() {
    while (fBlock && fPos >= fBlock->fEnd) {
        fBlock = fBlock->fNext;
        fPos = fBlock ? fBlock->fBegin : nullptr;
    }
    if (!fBlock) return nullptr;
    void* elem = fPos;
    fPos += fQueue->fElemSize;
    return elem;
}

bool hsGDeque::Iter::Next(void* out) {
    void* elem = Next();
    if (!elem) return false;
    memcpy(out, elem, size_t(fQueue->fElemSize));
    return true;
}

int32_t hsGDeque::Iter::Next(int32_t n, void* out) {
    uint8_t* dst = static_cast<uint8_t*>(out);
    int32_t done = 0;
    while (done < n) {
        void* elem = Next();
        if (!elem) break;
        if (dst) {
            memcpy(dst, elem, size_t(fQueue->fElemSize));
            dst += fQueue->fElemSize;
        }
        done++;
    }
    return done;
}

void* hsGDeque::Iter::NextBlock(int32_t* count) {
    while (fBlock && fPos >= fBlock->fEnd) {
        fBlock = fBlock->fNext;
        fPos = fBlock ? fBlock->fBegin : nullptr;
    }
    if (!fBlock) {
        *count = 0;
        return nullptr;
    }
    void* at = fPos;
    *count = int32_t((fBlock->fEnd - fPos) / fQueue->fElemSize);
    fBlock = fBlock->fNext;
    fPos = fBlock ? fBlock->fBegin : nullptr;
    return at;
}

hsGDeque::ReverseIter::ReverseIter(const hsGDeque& q)
    : fQueue(&q), fBlock(q.fTail), fPos(q.fTail ? q.fTail->fEnd : nullptr) {}

void* hsGDeque::ReverseIter::Prev() {
    while (fBlock && fPos <= fBlock->fBegin) {
        fBlock = fBlock->fPrev;
        fPos = fBlock ? fBlock->fEnd : nullptr;
    }
    if (!fBlock) return nullptr;
    fPos -= fQueue->fElemSize;
    return fPos;
}
