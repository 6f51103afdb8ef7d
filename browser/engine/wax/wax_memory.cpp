// The movable-memory text operations. A range outside its handle is reported and refused:
// nothing is read or written outside a block.
#include "browser/engine/wax/wax_memory.h"

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/engine/uitext/uitext_glue.h"
#include "browser/framework/core/nq_assert.h"

namespace {
// The length of the text of a string handle (up to its NUL, at most its size).
int32_t string_length(NqMID* mid) {
    int32_t n = GlueGetMIDSize(mid);
    const char* p = static_cast<const char*>(GlueMemLock(mid));
    const void* nul = p ? nq_memchr(p, 0, size_t(n)) : nullptr;
    GlueMemUnlock(mid);
    return nul ? int32_t(static_cast<const char*>(nul) - p) : n;
}
} // namespace

void* WaxMemDelete(NqMID* mid, int32_t point, int32_t bytes) {
    int32_t size = GlueGetMIDSize(mid);
    if (!mid || point < 0 || bytes < 0 || int64_t(point) + bytes > size) {
        NqAssertFailed("size >= (point + bytes)", __FILE__, __LINE__);
        return nullptr;
    }
    char* p = static_cast<char*>(GlueMemLock(mid));
    int32_t tail = size - point - bytes;
    if (tail > 0) nq_memmove(p + point, p + point + bytes, size_t(tail));
    GlueMemUnlock(mid);
    GlueMemResize(mid, size - bytes, 0);
    return static_cast<char*>(GlueMemLegacyData(mid)) + point;
}

void WaxMemShrink(NqMID* mid, int32_t bytes) {
    int32_t size = GlueGetMIDSize(mid);
    if (!mid || bytes < 0 || bytes > size) {
        NqAssertFailed("bytes <= GlueGetMIDSize( (movableM) )", __FILE__, __LINE__);
        return;
    }
    GlueMemResize(mid, size - bytes, 0);
}

void WaxMemAppendHandle(NqMID* target, NqMID* source) {
    if (!source || !target) return;
    int32_t n = GlueGetMIDSize(source);
    char* at = static_cast<char*>(UIMemExtend(target, n));
    if (at && n > 0) {
        nq_memcpy(at, GlueMemLock(source), size_t(n));
        GlueMemUnlock(source);
    }
    GlueMemRelease(source);
}

NqMID* WaxMemNewText(const char* first, const char* last) {
    int32_t n = first && last && last > first ? int32_t(last - first) : 0;
    NqMID* mid = GlueMemAlloc(n + 1, 0);
    char* p = static_cast<char*>(GlueMemLock(mid));
    if (p) {
        if (n) nq_memcpy(p, first, size_t(n));
        p[n] = 0;
    }
    GlueMemUnlock(mid);
    return mid;
}

void WaxMemAppendRange(NqMID* target, const char* first, const char* last) {
    if (!target) return;
    int32_t n = first && last && last > first ? int32_t(last - first) : 0;
    int32_t len = string_length(target);
    int32_t size = GlueGetMIDSize(target);
    // The range goes over the old NUL (a target without one grows by its NUL as well).
    int32_t want = len + n + 1;
    if (want > size && GlueMemRealloc(target, want, 0) != 0) return;
    char* p = static_cast<char*>(GlueMemLock(target));
    if (p) {
        if (n) nq_memcpy(p + len, first, size_t(n));
        p[len + n] = 0;
    }
    GlueMemUnlock(target);
}

void WaxMemAppendCString(NqMID* target, const char* text) {
    if (text) WaxMemAppendRange(target, text, text + nq_strlen(text));
}

void WaxMemAppendString(NqMID* target, NqMID* source) {
    if (!source || !target) return;
    int32_t n = string_length(source);
    const char* s = static_cast<const char*>(GlueMemLock(source));
    // Copied out first: the target's growth may move the source's block.
    NqMID* copy = GlueMemNewFromBytes(s, n);
    GlueMemUnlock(source);
    const char* c = static_cast<const char*>(GlueMemLock(copy));
    WaxMemAppendRange(target, c, c + n);
    GlueMemUnlock(copy);
    GlueMemRelease(copy);
}

const char* WaxReadXChar(const char* text, xchar* out) {
    int32_t length = TVTextCharLength(text);
    if (length > 4) {
        NqAssertFailed("length <= sizeof(xchar)", __FILE__, __LINE__);
        length = 4;
    }
    if (*text == 0 || length == 0) {
        *out = 0;
        return text + 1;
    }
    xchar c = 0;
    for (int32_t i = 0; i < length; i++) {
        uint8_t b = uint8_t(text[i]);
        if (b == 0) { // the text ends inside the character
            NqAssertFailed("*lpT", __FILE__, __LINE__);
            *out = c;
            return text + i;
        }
        c |= xchar(b) << (8 * i);
    }
    *out = c;
    return text + length;
}

char* WaxWriteXChar(char* buffer, xchar c) {
    if (c == 0) {
        *buffer = 0;
        return buffer + 1;
    }
    while (c & 0xFF) {
        *buffer++ = char(c & 0xFF);
        c >>= 8;
    }
    return buffer;
}

int32_t WaxXCharLength(xchar c) {
    if (c == 0) return 1;
    int32_t n = 0;
    while (n < 4 && (c & 0xFF)) {
        n++;
        c >>= 8;
    }
    return n;
}
