// Network buffers of the WAP stack.
#include "browser/engine/framework/wapstack/wnet_buf.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

int32_t g_live;

constexpr int32_t kMostArea = 0xFFFF;

WNetBufH alloc(int32_t headRoom, int32_t length, int32_t severity) {
    if (headRoom < 0 || length < 0 || int64_t(headRoom) + length + kWNetSpare > kMostArea) {
        NQ_ASSERT_MSG(false, "headroom + length + 36 <= 65535");
        return nullptr;
    }
    int32_t area = headRoom + length + kWNetSpare;
    NqMID* h = NqMidAlloc(int32_t(sizeof(TWNetBuf)) + area, severity);
    if (!h) return nullptr;
    auto* b = static_cast<TWNetBuf*>(NqMidLock(h));
    memset(b, 0, sizeof *b);
    b->totalBufLen = uint16_t(area);
    b->dataOffset = uint16_t(headRoom);
    NqMidUnlock(h);
    g_live++;
    return h;
}

} // namespace

WNetBufH WNetAlloc(int32_t headRoom, int32_t length) {
    return alloc(headRoom, length, 4);
}

WNetBufH WNetTryAlloc(int32_t headRoom, int32_t length) {
    return alloc(headRoom, length, 2);
}

uint8_t* WNetData(TWNetBuf* buf) {
    return reinterpret_cast<uint8_t*>(buf) + sizeof(TWNetBuf) + buf->dataOffset;
}

TWNetBuf* WNetDeref(WNetBufH buf) {
    if (!buf) return nullptr;
    auto* b = static_cast<TWNetBuf*>(NqMidGetPtr(buf));
    if (!b) return nullptr;
    NQ_ASSERT(b->dataOffset <= b->totalBufLen);
    NQ_ASSERT(b->dataOffset + b->actualDataLen <= b->totalBufLen);
    b->data = ptr_word(WNetData(b));
    return b;
}

TWNetBuf* WNetLock(WNetBufH buf) {
    if (!buf) return nullptr;
    NqMidLock(buf);
    return WNetDeref(buf);
}

void WNetUnlock(WNetBufH buf) {
    NQ_ASSERT_MSG(WNetDeref(buf), "WNetDeref(bufh)");
    if (buf) NqMidUnlock(buf);
}

bool WNetSetData(TWNetBuf* buf, int32_t offset, int32_t actual) {
    if (!NQ_CHECK_MSG(buf, "buf")) return false;
    if (!NQ_CHECK_MSG(offset >= 0 && offset < buf->totalBufLen, "offset < buf->totalBufLen") ||
        !NQ_CHECK_MSG(actual >= 0 && actual <= buf->totalBufLen, "actual <= buf->totalBufLen") ||
        !NQ_CHECK_MSG(offset + actual <= buf->totalBufLen, "offset + actual <= buf->totalBufLen"))
        return false;
    NQ_ASSERT_MSG(buf->data == ptr_word(WNetData(buf)),
                  "buf->data == (U8*)buf + sizeof(TWNetBuf) + buf->dataOffset");
    buf->dataOffset = uint16_t(offset);
    buf->actualDataLen = uint16_t(actual);
    buf->data = ptr_word(WNetData(buf));
    return true;
}

uint8_t* WNetPrepend(TWNetBuf* buf, int32_t n) {
    if (!buf || n < 0 || n > buf->dataOffset) return nullptr;
    if (!WNetSetData(buf, buf->dataOffset - n, buf->actualDataLen + n)) return nullptr;
    return WNetData(buf);
}

void WNetTrim(TWNetBuf* buf, int32_t n) {
    if (!buf || n <= 0) return;
    if (n > buf->actualDataLen) n = buf->actualDataLen;
    buf->dataOffset = uint16_t(buf->dataOffset + n);
    buf->actualDataLen = uint16_t(buf->actualDataLen - n);
    buf->data = ptr_word(WNetData(buf));
}

int32_t WNetResize(WNetBufH buf, int32_t length) {
    TWNetBuf* b = WNetDeref(buf);
    if (!b || length < 0 || int64_t(b->dataOffset) + length + kWNetSpare > kMostArea) return 0;
    int32_t area = b->dataOffset + length + kWNetSpare;
    if (!NqMidResizeEx(buf, int32_t(sizeof(TWNetBuf)) + area, 2)) return 0;
    b = WNetDeref(buf);
    b->totalBufLen = uint16_t(area);
    if (b->actualDataLen > length) b->actualDataLen = uint16_t(length);
    WNetDeref(buf);
    return 1;
}

void WNetResetOffset(WNetBufH buf) {
    TWNetBuf* b = WNetDeref(buf);
    if (!b) return;
    b->dataOffset = uint16_t(b->totalBufLen - b->actualDataLen - kWNetSpare);
    WNetDeref(buf);
}

void WNetSetOffset(WNetBufH buf, int32_t offset) {
    TWNetBuf* b = WNetDeref(buf);
    if (!b || offset < 0 || offset + b->actualDataLen > b->totalBufLen) return;
    b->dataOffset = uint16_t(offset);
    WNetDeref(buf);
}

WNetBufH WNetCopy(WNetBufH buf) {
    TWNetBuf* b = WNetLock(buf);
    if (!b) return nullptr;
    int32_t size = NqMidGetSize(buf);
    NqMID* h = NqMidAlloc(size, 2);
    if (h) {
        memcpy(NqMidLock(h), b, size_t(size));
        NqMidUnlock(h);
        WNetDeref(h);
        g_live++;
    }
    NqMidUnlock(buf);
    return h;
}

void WNetFree(WNetBufH buf) {
    if (!buf) return;
    g_live--;
    NqMidDelete(buf);
}

bool WNetLimitExceeded(const TWNetBuf* buf, int32_t headerLength) {
    return buf->actualDataLen + headerLength > buf->totalBufLen;
}

WNetBufH WNetFromBytes(int32_t headRoom, const void* data, int32_t length) {
    WNetBufH h = WNetAlloc(headRoom, length);
    if (!h) return nullptr;
    TWNetBuf* b = WNetLock(h);
    if (length > 0) memcpy(WNetData(b), data, size_t(length));
    b->actualDataLen = uint16_t(length);
    WNetUnlock(h);
    return h;
}

int32_t WNetLiveCount() {
    return g_live;
}
