// The four value sinks.
#include <cstring>

#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config_sink.h"
#include "browser/framework/text/nq_string.h"

// Heap sink.

NqConfigHeapSink::~NqConfigHeapSink() {
    if (fBlock) NqFree(fBlock);
}

bool NqConfigHeapSink::Grow(int32_t size) {
    if (fFailed || size < 0) {
        fFailed = true;
        return false;
    }
    if (size <= fSize && fBlock) return true;
    void* grown = fBlock ? NqRealloc(fBlock, size > 0 ? size : 1) : NqMalloc(size > 0 ? size : 1);
    if (!grown) {
        fFailed = true;
        return false;
    }
    fBlock = grown;
    if (size > fSize) fSize = size;
    return true;
}

void NqConfigHeapSink::Write(const void* data, int32_t length, int32_t offset) {
    if (length <= 0 || offset < 0 || !Grow(offset + length)) return;
    memcpy(static_cast<uint8_t*>(fBlock) + offset, data, size_t(length));
}

void* NqConfigHeapSink::Reserve(int32_t size, int32_t* available) {
    *available = 0;
    if (size < 0 || !Grow(fBaseOffset + size)) return nullptr;
    *available = size;
    return static_cast<uint8_t*>(fBlock) + fBaseOffset;
}

void* NqConfigHeapSink::Take() {
    void* b = fFailed ? nullptr : fBlock;
    if (fFailed && fBlock) NqFree(fBlock);
    fBlock = nullptr;
    fSize = 0;
    return b;
}

// Handle sink.

NqConfigHandleSink::~NqConfigHandleSink() {
    Unlock();
    if (fMid) NqMidUnref(fMid);
}

void NqConfigHandleSink::Unlock() {
    if (fLocked) NqMidUnlock(fMid);
    fLocked = false;
}

bool NqConfigHandleSink::Grow(int32_t size) {
    if (fFailed || size < 0) {
        fFailed = true;
        return false;
    }
    if (!fMid) {
        fMid = NqMidAlloc(size, 3);
        if (!fMid) fFailed = true;
        return !fFailed;
    }
    if (NqMidGetSize(fMid) >= size) return true;
    Unlock(); // a locked block does not move
    if (!NqMidResizeEx(fMid, size, 3)) fFailed = true;
    return !fFailed;
}

void NqConfigHandleSink::Write(const void* data, int32_t length, int32_t offset) {
    if (length <= 0 || offset < 0) return;
    bool wasLocked = fLocked;
    if (!Grow(offset + length)) return; // unlocks when the block must grow
    if (!fLocked) {
        if (!NqMidLock(fMid)) {
            fFailed = true;
            return;
        }
        fLocked = true;
    }
    memcpy(static_cast<uint8_t*>(NqMidGetPtr(fMid)) + offset, data, size_t(length));
    if (!wasLocked) Unlock();
}

void* NqConfigHandleSink::Reserve(int32_t size, int32_t* available) {
    *available = 0;
    if (size < 0 || !Grow(fBaseOffset + size)) return nullptr;
    if (!fLocked) {
        if (!NqMidLock(fMid)) {
            fFailed = true;
            return nullptr;
        }
        fLocked = true;
    }
    *available = size;
    return static_cast<uint8_t*>(NqMidGetPtr(fMid)) + fBaseOffset;
}

void NqConfigHandleSink::Done() {
    Unlock();
}

NqMID* NqConfigHandleSink::Take() {
    Unlock();
    NqMID* m = fFailed ? nullptr : fMid;
    if (fFailed && fMid) NqMidUnref(fMid);
    fMid = nullptr;
    return m;
}

// Buffer sink.

void NqConfigBufferSink::Write(const void* data, int32_t length, int32_t offset) {
    if (length <= 0 || offset < 0) return;
    if (offset + length > fTotal) fTotal = offset + length;
    if (!fBuffer || offset >= fCapacity) return;
    int32_t n = length < fCapacity - offset ? length : fCapacity - offset;
    memcpy(static_cast<uint8_t*>(fBuffer) + offset, data, size_t(n));
}

void* NqConfigBufferSink::Reserve(int32_t size, int32_t* available) {
    *available = 0;
    if (size < 0) return nullptr;
    if (fBaseOffset + size > fTotal) fTotal = fBaseOffset + size;
    if (!fBuffer || fBaseOffset >= fCapacity) return nullptr;
    *available = fCapacity - fBaseOffset;
    if (*available > size) *available = size;
    return static_cast<uint8_t*>(fBuffer) + fBaseOffset;
}

// String sink.

bool NqConfigStringSink::Grow(int32_t size) {
    if (fFailed || size < 0 || size > kNqStringMaxLength) {
        fFailed = true;
        return false;
    }
    if (size > fString->length()) fString->truncate(size); // keeps what was written
    return true;
}

void NqConfigStringSink::Write(const void* data, int32_t length, int32_t offset) {
    if (length <= 0 || offset < 0 || !Grow(offset + length)) return;
    memcpy(fString->getWritableText() + offset, data, size_t(length));
}

void* NqConfigStringSink::Reserve(int32_t size, int32_t* available) {
    *available = 0;
    if (size < 0 || !Grow(fBaseOffset + size)) return nullptr;
    if (fBaseOffset + size == 0) return nullptr;
    *available = size;
    return fString->getWritableText() + fBaseOffset;
}

void NqConfigStringSink::Done() {
    int32_t n = fString->length();
    if (n > 0 && fString->text()[n - 1] == '\0') fString->truncate(n - 1);
}
