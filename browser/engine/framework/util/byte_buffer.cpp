// ByteBuffer: set-up, growth, trimming, the binary puts and gets, marks and seeking.
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/util/byte_buffer.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

constexpr int64_t kMaxSize = 0x7FFFFFFF;

bool usable(const ByteBuffer* b) {
    return NQ_CHECK_MSG(b != nullptr && b->bufMID != nullptr, "buf->bufMID != NULL");
}

void resize_to(ByteBuffer* b, int32_t size) {
    b->data = static_cast<uint8_t*>(NqMidResizeLocked(b->bufMID, size));
    b->size = size;
}

// Room up to byte end (a 64-bit count, so that no sum wraps): the size grows by whole steps;
// a size past 2^31 - 1 is the fatal allocation failure.
void grow_for(ByteBuffer* b, int64_t end) {
    if (end <= b->size) return;
    int64_t step = b->step > 0 ? b->step : 1;
    int64_t shortfall = end - b->size;
    int64_t grown = b->size + step * (shortfall / step + 1);
    if (grown > kMaxSize) {
        NqMemOutOfMemory(0x7FFFFFFF, kNqMemSeverityFatal); // throws
        return;
    }
    resize_to(b, int32_t(grown));
}

// Writes n bytes at the position, after making room.
void put(ByteBuffer* b, const void* bytes, int32_t n) {
    if (!usable(b) || !NQ_CHECK(n >= 0)) return;
    grow_for(b, int64_t(b->offset) + n);
    if (n) nq_memcpy(b->data + b->offset, bytes, size_t(n));
    b->offset += n;
    if (b->offset > b->buflength) b->buflength = b->offset;
}

bool readable(ByteBuffer* b, int32_t n) {
    return usable(b) && NQ_CHECK_MSG(n >= 0 && int64_t(b->offset) + n <= b->buflength,
                                     "buf->offset + n <= buf->buflength");
}

bool valid_mark(const ByteBuffer* b, int32_t mark) {
    return NQ_CHECK(mark >= 0 && mark < 3) && NQ_CHECK(b->marks[mark] >= 0) &&
           NQ_CHECK(b->marks[mark] <= b->buflength);
}

} // namespace

void BufferInit(ByteBuffer* b, int32_t size, int32_t step) {
    if (!NQ_CHECK(b != nullptr)) return;
    nq_memset(b, 0, sizeof *b);
    if (size < 0) size = 0;
    b->bufMID = NqMidNew(size);
    b->data = static_cast<uint8_t*>(NqMidLock(b->bufMID));
    b->size = size;
    b->step = step;
}

void BufferInitFromMID(ByteBuffer* b, NqMID* mid, int32_t length, int32_t extra, int32_t step) {
    if (!NQ_CHECK(b != nullptr)) return;
    if (!mid) {
        BufferInit(b, extra, step);
        return;
    }
    nq_memset(b, 0, sizeof *b);
    int32_t size = NqMidGetSize(mid);
    if (extra > 0) {
        if (int64_t(size) + extra > kMaxSize) NqMemOutOfMemory(0x7FFFFFFF, kNqMemSeverityFatal);
        size += extra;
        NqMidResize(mid, size);
    }
    if (!NQ_CHECK(length >= 0 && length <= size)) length = length < 0 ? 0 : size;
    b->bufMID = mid;
    b->data = static_cast<uint8_t*>(NqMidLock(mid));
    b->size = size;
    b->step = step;
    b->offset = length;
    b->buflength = length;
}

void BufferInitFromMIDAll(ByteBuffer* b, NqMID* mid, int32_t extra, int32_t step) {
    BufferInitFromMID(b, mid, NqMidGetSize(mid), extra, step);
}

void BufferInitFromStringMID(ByteBuffer* b, NqMID* mid, int32_t extra, int32_t step) {
    int32_t length = 0;
    if (mid) {
        const char* text = static_cast<const char*>(NqMidLock(mid));
        int32_t size = NqMidGetSize(mid);
        const void* nul = text ? nq_memchr(text, 0, size_t(size)) : nullptr;
        length = nul ? int32_t(static_cast<const char*>(nul) - text) : (text ? size : 0);
        NqMidUnlock(mid);
    }
    BufferInitFromMID(b, mid, length, extra, step);
}

void BufferResize(ByteBuffer* b, int32_t size) {
    if (!usable(b) || !NQ_CHECK(size >= b->buflength)) return;
    resize_to(b, size);
}

void BufferEnsure(ByteBuffer* b, int32_t n) {
    if (!usable(b) || !NQ_CHECK(n >= 0)) return;
    grow_for(b, int64_t(b->offset) + n);
}

void BufferTrim(ByteBuffer* b) {
    if (!usable(b) || b->buflength == 0 || b->buflength == b->size) return;
    resize_to(b, b->buflength);
}

NqMID* BufferDetachMID(ByteBuffer* b) {
    if (!usable(b)) return nullptr;
    BufferTrim(b);
    NqMID* mid = b->bufMID;
    NqMidUnlock(mid);
    nq_memset(b, 0, sizeof *b);
    return mid;
}

void BufferPutByte(ByteBuffer* b, uint8_t value) {
    put(b, &value, 1);
}

void BufferPutU16(ByteBuffer* b, uint16_t value) {
    uint8_t bytes[2] = {uint8_t(value >> 8), uint8_t(value)};
    put(b, bytes, 2);
}

void BufferPutU32(ByteBuffer* b, uint32_t value) {
    uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                        uint8_t(value)};
    put(b, bytes, 4);
}

void BufferPutBytes(ByteBuffer* b, const void* bytes, int32_t n) {
    if (n > 0 && !NQ_CHECK(bytes != nullptr)) return;
    put(b, bytes, n);
}

void BufferPutData(ByteBuffer* b, const void* bytes, int32_t n) {
    BufferPutBytes(b, bytes, n);
}

void BufferReverse(ByteBuffer* b, int32_t mark) {
    if (!usable(b) || !valid_mark(b, mark)) return;
    int32_t lo = b->marks[mark], hi = b->offset;
    if (lo > hi) lo = b->offset, hi = b->marks[mark];
    for (hi--; lo < hi; lo++, hi--) {
        uint8_t t = b->data[lo];
        b->data[lo] = b->data[hi];
        b->data[hi] = t;
    }
}

void BufferInsertGap(ByteBuffer* b, int32_t mark, int32_t n) {
    if (!usable(b) || !valid_mark(b, mark) || !NQ_CHECK(n >= 0)) return;
    grow_for(b, int64_t(b->buflength) + n);
    int32_t at = b->marks[mark];
    nq_memmove(b->data + at + n, b->data + at, size_t(b->buflength - at));
    b->buflength += n;
    if (b->offset >= at) b->offset += n;
}

void BufferWriteAtMark(ByteBuffer* b, int32_t mark, const void* bytes, int32_t n) {
    if (!usable(b) || !valid_mark(b, mark) || !NQ_CHECK(n >= 0)) return;
    if (!NQ_CHECK(int64_t(b->marks[mark]) + n <= b->buflength)) return;
    if (n) nq_memcpy(b->data + b->marks[mark], bytes, size_t(n));
    b->marks[mark] += n;
}

void BufferInsertAtMark(ByteBuffer* b, int32_t mark, const void* bytes, int32_t n) {
    BufferInsertGap(b, mark, n);
    BufferWriteAtMark(b, mark, bytes, n);
}

int32_t BufferDistanceToMark(const ByteBuffer* b, int32_t mark) {
    if (!usable(b) || !NQ_CHECK(mark >= 0 && mark < 3)) return 0;
    return b->offset - b->marks[mark];
}

uint8_t BufferGetByte(ByteBuffer* b) {
    if (!readable(b, 1)) return 0;
    return b->data[b->offset++];
}

uint16_t BufferGetU16(ByteBuffer* b) {
    if (!readable(b, 2)) return 0;
    const uint8_t* p = b->data + b->offset;
    b->offset += 2;
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t BufferGetU32(ByteBuffer* b) {
    if (!readable(b, 4)) return 0;
    const uint8_t* p = b->data + b->offset;
    b->offset += 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void BufferGetBytes(ByteBuffer* b, void* out, int32_t n) {
    if (!readable(b, n) || !NQ_CHECK(out != nullptr || n == 0)) return;
    if (n) nq_memcpy(out, b->data + b->offset, size_t(n));
    b->offset += n;
}

NqMID* BufferGetMID(ByteBuffer* b, int32_t n, NqMID** out) {
    if (out) *out = nullptr;
    if (!readable(b, n)) return nullptr;
    NqMID* mid = NqMidNew(n);
    // The new handle may move the buffer's (unlocked) neighbours, never its locked bytes.
    if (n) nq_memcpy(NqMidLock(mid), b->data + b->offset, size_t(n));
    NqMidUnlock(mid);
    b->offset += n;
    if (out) *out = mid;
    return mid;
}

int32_t BufferFindByte(const ByteBuffer* b, uint8_t value) {
    if (!usable(b)) return 0;
    for (int32_t i = b->offset; i < b->buflength; i++)
        if (b->data[i] == value) return i;
    return b->buflength;
}

void BufferSeek(ByteBuffer* b, int32_t position) {
    if (!usable(b)) return;
    if (position >= 0 && position <= b->buflength) b->offset = position;
}
