#include "browser/framework/common/nq_mid_utils.h"

#include <cstring>

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

NqMID* copy_of(const void* src, int32_t len, int32_t size, int32_t severity) {
    NqMID* m = NqMidAlloc(size, severity);
    if (!m) return nullptr;
    uint8_t* p = static_cast<uint8_t*>(NqMidLock(m));
    if (len > 0) memcpy(p, src, size_t(len));
    if (size > len) p[len] = 0;
    NqMidUnlock(m);
    return m;
}

} // namespace

NqMID* NqMidFromBytes(const void* source, int32_t length, int32_t severity) {
    if (length < 0 || !NQ_CHECK_MSG(length == 0 || source != nullptr, "len == 0 || src != nil"))
        return static_cast<NqMID*>(NqMemOutOfMemory(length, severity));
    return copy_of(source, length, length, severity);
}

NqMID* NqMidFromCString(const char* text, int32_t severity) {
    if (!text) text = "";
    size_t n = strlen(text);
    if (n >= 0x7FFFFFF0u) return static_cast<NqMID*>(NqMemOutOfMemory(-1, severity));
    return copy_of(text, int32_t(n + 1), int32_t(n + 1), severity);
}

char* NqMidDupCString(NqMID* mid, int32_t severity) {
    if (!mid) return nullptr;
    int32_t size = NqMidGetSize(mid);
    const char* p = static_cast<const char*>(NqMidLock(mid));
    int32_t n = 0;
    while (p && n < size && p[n])
        n++;
    char* copy = static_cast<char*>(NqMallocEx(n + 1, severity));
    if (copy) {
        if (n) memcpy(copy, p, size_t(n));
        copy[n] = 0;
    }
    NqMidUnlock(mid);
    return copy;
}

NqMID* NqMidFromChars(const char* chars, int32_t length, int32_t severity) {
    if (!NQ_CHECK_MSG(length == 0 || chars != nullptr, "len == 0 || str != nil") || length < 0 ||
        length == 0x7FFFFFFF)
        return static_cast<NqMID*>(NqMemOutOfMemory(-1, severity));
    return copy_of(chars, length, length + 1, severity);
}

NqMID* NqMidDuplicate(NqMID* mid, bool dropSource, int32_t severity) {
    if (!mid) return nullptr;
    int32_t size = NqMidGetSize(mid);
    const void* p = NqMidLock(mid);
    NqMID* m = p || size == 0 ? copy_of(p, size, size, severity) : nullptr;
    NqMidUnlock(mid);
    if (dropSource) NqMidUnref(mid);
    return m;
}

void NqMidRead(NqMID* src, int32_t srcOffset, void* dst, int32_t len) {
    if (len == 0) return;
    if (!NQ_CHECK_MSG(src != nullptr && dst != nullptr, "len == 0 || src != nil && dst != nil"))
        return;
    if (!NQ_CHECK_MSG(srcOffset >= 0 && len > 0 && int64_t(srcOffset) + len <= NqMidGetSize(src),
                      "srcOffset + len <= NqMidGetSize(src)"))
        return;
    const uint8_t* p = static_cast<const uint8_t*>(NqMidLock(src));
    if (p) memcpy(dst, p + srcOffset, size_t(len));
    NqMidUnlock(src);
}

void NqMidWrite(NqMID* dst, int32_t dstOffset, const void* src, int32_t len) {
    if (len == 0) return;
    if (!NQ_CHECK_MSG(src != nullptr && dst != nullptr, "len == 0 || src != nil && dst != nil"))
        return;
    if (!NQ_CHECK_MSG(dstOffset >= 0 && len > 0 && int64_t(dstOffset) + len <= NqMidGetSize(dst),
                      "dstOffset + len <= NqMidGetSize(dst)"))
        return;
    uint8_t* p = static_cast<uint8_t*>(NqMidLock(dst));
    if (p) memcpy(p + dstOffset, src, size_t(len));
    NqMidUnlock(dst);
}

bool NqMidEqualsBytes(NqMID* mid, const void* bytes, int32_t length) {
    if (!mid) return length == 0;
    if (NqMidGetSize(mid) != length) return false;
    if (length == 0) return true;
    if (!bytes) return false;
    const void* p = NqMidLock(mid);
    bool eq = p && memcmp(p, bytes, size_t(length)) == 0;
    NqMidUnlock(mid);
    return eq;
}

bool NqMidEqualsCString(NqMID* mid, const char* text) {
    if (!text) return mid == nullptr;
    return NqMidEqualsBytes(mid, text, int32_t(strlen(text) + 1));
}

bool NqMidEquals(NqMID* a, NqMID* b) {
    if (a == b) return true;
    if (!a) return NqMidGetSize(b) == 0;
    if (!b) return NqMidGetSize(a) == 0;
    int32_t n = NqMidGetSize(a);
    if (n != NqMidGetSize(b)) return false;
    if (n == 0) return true;
    const void* pa = NqMidLock(a);
    const void* pb = NqMidLock(b);
    bool eq = pa && pb && memcmp(pa, pb, size_t(n)) == 0;
    NqMidUnlock(b);
    NqMidUnlock(a);
    return eq;
}

// Texts are read up to their NUL or the handle's end, whichever comes first.
int32_t NqMidCompareStrings(NqMID* a, NqMID* b) {
    if (a == b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    const uint8_t* pa = static_cast<const uint8_t*>(NqMidLock(a));
    const uint8_t* pb = static_cast<const uint8_t*>(NqMidLock(b));
    int32_t na = pa ? NqMidGetSize(a) : 0, nb = pb ? NqMidGetSize(b) : 0;
    int32_t r = 0;
    for (int32_t i = 0;; i++) {
        int ca = i < na ? pa[i] : 0, cb = i < nb ? pb[i] : 0;
        if (ca != cb) {
            r = ca < cb ? -1 : 1;
            break;
        }
        if (ca == 0) break;
    }
    NqMidUnlock(b);
    NqMidUnlock(a);
    return r;
}

void* NqMidAllocPinned(int32_t size, int32_t severity) {
    if (size < 0 || size > 0x7FFFFFF0) return NqMemOutOfMemory(size, severity);
    NqMID* m = NqMidAlloc(size + 8, severity);
    if (!m) return nullptr;
    uint8_t* p = static_cast<uint8_t*>(NqMidLockWithPolicy(m, 2));
    NqMID** slot = reinterpret_cast<NqMID**>(p);
    *slot = m;
    return p + 8;
}

void NqMidFreePinned(void* address) {
    if (!address) return;
    uint8_t* p = static_cast<uint8_t*>(address) - 8;
    NqMID* m = *reinterpret_cast<NqMID**>(p);
    if (!NQ_CHECK(m) || !NQ_CHECK_MSG(NqMidIsValid(m), "Valid( mid )")) return;
    if (!NQ_CHECK(NqMidGetLocks(m) == 1) || !NQ_CHECK(NqMidGetRefs(m) == 1) ||
        !NQ_CHECK_MSG(NqMidGetPtr(m) == p, "NqMidGetPtr(mid) == ptr"))
        return;
    NqMidUnlock(m);
    NqMidDelete(m);
}
