// The engine's string record and its operations (see disptext.h). Every handle made here is
// tracked in the engine budget; a failed resize leaves the handle as it was.
#include <cstring>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/disptext.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/glue/tv_memory.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr const char* kFile = "src/tovaro/src/fugu/vdstring";

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

char* bytes(uint32_t w) {
    return static_cast<char*>(NqMidGetPtr(mid(w)));
}

uint32_t new_string(const char* text, int32_t n) {
    NqMID* m = GlueMemAlloc(n + 1, kGlueMemTry);
    if (!m) return 0;
    char* p = static_cast<char*>(NqMidGetPtr(m));
    if (n > 0) memcpy(p, text, size_t(n));
    p[n] = 0;
    return UIMemTrack(ptr_word(m));
}

bool is_space_at(const char* p, int32_t room, int32_t* n) {
    uint32_t cp;
    *n = VdCharLength(p, room, &cp);
    return *n > 0 && TVTextIsSpace(cp);
}

} // namespace

int32_t VdCharLength(const char* text, int32_t room, uint32_t* cp) {
    uint32_t c = 0xFFFD;
    int32_t n = 1;
    if (room <= 0 || !text) {
        if (cp) *cp = 0;
        return 0;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    uint8_t b = p[0];
    int32_t want = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (want == 1) {
        c = b;
    } else if (want && want <= room) {
        uint32_t v = b & (0x7F >> want);
        bool ok = true;
        for (int32_t i = 1; i < want; i++) {
            if ((p[i] & 0xC0) != 0x80) { ok = false; break; }
            v = v << 6 | (p[i] & 0x3F);
        }
        static const uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && v >= kLeast[want] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
            c = v;
            n = want;
        }
    }
    if (cp) *cp = c;
    return n;
}

int32_t VdCharStartBefore(const char* text, int32_t at) {
    if (at <= 0) return 0;
    // A well-formed sequence of two to four bytes ending at `at`, else the byte before alone.
    for (int32_t back = 2; back <= 4 && back <= at; back++) {
        int32_t s = at - back;
        if ((uint8_t(text[s]) & 0xC0) == 0x80) continue;
        return VdCharLength(text + s, back, nullptr) == back ? s : at - 1;
    }
    return at - 1;
}

void VdStringSetMID(VdString* str, uint32_t m) {
    str->strMID = m;
    if (!m) return;
    int32_t size = NqMidGetSize(mid(m));
    const char* p = bytes(m);
    if (size <= 0 || p[size - 1] != 0 || int32_t(strlen(p)) + 1 != size)
        NqAssertFailed("GlueGetMIDSize( mid ) == strlen + 1", kFile, 40);
}

int16_t VdStringLength(const VdString* str) {
    if (!str || !str->strMID) return 0;
    int32_t n = NqMidGetSize(mid(str->strMID)) - 1;
    return int16_t(n < 0 ? 0 : n > 32767 ? 32767 : n);
}

bool VdStringIsEmpty(const VdString* str) {
    return !str || !str->strMID || NqMidGetSize(mid(str->strMID)) == 0 || bytes(str->strMID)[0] == 0;
}

char* VdStringAt(const VdString* str, int32_t offset) {
    if (!str || !str->strMID) return nullptr;
    int32_t size = NqMidGetSize(mid(str->strMID));
    if (size <= 0) return nullptr;
    if (offset < 0 || offset >= size) {
        NqAssertFailed("offset <= GlueGetMIDSize( str->strMID )", kFile, 80);
        offset = size - 1; // the end of the text, inside the handle
    }
    return bytes(str->strMID) + offset;
}

char* VdStringAtIndex(const VdString* str, int32_t n, int32_t byteMode) {
    if (byteMode) return VdStringAt(str, n);
    if (!str || !str->strMID) return nullptr;
    int32_t len = VdStringLength(str);
    const char* p = bytes(str->strMID);
    int32_t at = 0;
    for (int32_t i = 0; i < n && at < len; i++) at += VdCharLength(p + at, len - at, nullptr);
    return bytes(str->strMID) + at;
}

uint32_t VdStringCopyFrom(const VdString* str, int32_t offset) {
    if (!str || !str->strMID) return 0;
    int32_t len = VdStringLength(str);
    if (offset < 0) offset = 0;
    if (offset > len) offset = len;
    return new_string(bytes(str->strMID) + offset, len - offset);
}

void VdStringTruncate(VdString* str, int32_t pos) {
    if (!str || !str->strMID) return;
    int32_t len = VdStringLength(str);
    if (pos < 0 || pos > len) {
        NqAssertFailed("pos <= VdStringLength( str )", kFile, 120);
        return;
    }
    bytes(str->strMID)[pos] = 0;
    GlueMemResize(mid(str->strMID), pos + 1, kGlueMemTry);
}

void VdStringDeleteHead(VdString* str, int32_t n) {
    if (!str || !str->strMID || n == 0) return;
    int32_t len = VdStringLength(str);
    if (n < 0 || n > len) {
        NqAssertFailed("n <= VdStringLength( str )", kFile, 132);
        if (n < 0) return;
        n = len;
    }
    char* p = bytes(str->strMID);
    memmove(p, p + n, size_t(len - n) + 1);
    GlueMemResize(mid(str->strMID), len - n + 1, kGlueMemTry);
}

void VdStringTrimLeadingSpace(VdString* str, int32_t x, const TextAttr* style, int32_t allowed) {
    if (!allowed || x != 0 || !str || !str->strMID) return;
    if (style && (DispTextStyleFlags(style) & kStyleKeepSpace)) return;
    int32_t len = VdStringLength(str);
    const char* p = bytes(str->strMID);
    int32_t at = 0, n;
    while (at < len && is_space_at(p + at, len - at, &n)) at += n;
    VdStringDeleteHead(str, at);
}

void VdStringInsert(VdString* str, const char* text, int32_t pos) {
    if (!str || !str->strMID || !text) {
        NqAssertFailed("str->strMID", kFile, 155);
        return;
    }
    int32_t len = VdStringLength(str);
    if (pos < 0 || pos > len) {
        NqAssertFailed("pos <= VdStringLength( str )", kFile, 160);
        return;
    }
    int32_t n = int32_t(strlen(text));
    if (n == 0 || GlueMemResize(mid(str->strMID), len + n + 1, kGlueMemTry) != 0) return;
    char* p = bytes(str->strMID);
    memmove(p + pos + n, p + pos, size_t(len - pos) + 1);
    memcpy(p + pos, text, size_t(n));
}

void VdStringAppendMID(VdString* str, uint32_t other) {
    if (!str || !other) return;
    if (!str->strMID) {
        str->strMID = other;
        return;
    }
    int32_t n = NqMidGetSize(mid(other)) - 1;
    int32_t len = VdStringLength(str);
    if (n > 0 && GlueMemResize(mid(str->strMID), len + n + 1, kGlueMemTry) == 0) {
        memcpy(bytes(str->strMID) + len, bytes(other), size_t(n));
        bytes(str->strMID)[len + n] = 0;
    }
    UIMemRelease(other);
}

void VdStringAppend(VdString* str, const char* text) {
    if (!str || !text) return;
    int32_t n = int32_t(strlen(text));
    if (!str->strMID) {
        str->strMID = new_string(text, n);
        return;
    }
    int32_t len = VdStringLength(str);
    if (n == 0 || GlueMemResize(mid(str->strMID), len + n + 1, kGlueMemTry) != 0) return;
    memcpy(bytes(str->strMID) + len, text, size_t(n) + 1);
}

uint32_t VdStringExpandTabs(uint32_t m) {
    if (!m) return m;
    int32_t size = NqMidGetSize(mid(m));
    // Held while the expanded copy is allocated and filled from it.
    const char* p = static_cast<const char*>(GlueMemLock(mid(m)));
    if (!p) {
        GlueMemUnlock(mid(m));
        return m;
    }
    int32_t len = int32_t(strnlen(p, size_t(size)));
    int32_t grow = 0, col = 0;
    for (int32_t i = 0; i < len; i++) {
        if (p[i] == '\r' || p[i] == '\n') col = 0;
        else if (p[i] == '\t') { int32_t k = kTabStop - col % kTabStop; grow += k - 1; col += k; }
        else col++;
    }
    NqMID* tmp = grow == 0 || len + grow > kDispTextMaxBytes ? nullptr // nothing to do, or too long
                                                             : GlueMemAlloc(len + grow + 1, kGlueMemTry);
    if (!tmp) {
        GlueMemUnlock(mid(m));
        return m;
    }
    char* q = static_cast<char*>(NqMidGetPtr(tmp));
    int32_t out = 0;
    col = 0;
    for (int32_t i = 0; i < len; i++) {
        if (p[i] == '\t') {
            int32_t k = kTabStop - col % kTabStop;
            memset(q + out, ' ', size_t(k));
            out += k;
            col += k;
            continue;
        }
        col = p[i] == '\r' || p[i] == '\n' ? 0 : col + 1;
        q[out++] = p[i];
    }
    q[out] = 0;
    GlueMemUnlock(mid(m));
    GlueMemLock(tmp); // the copy stays while the text grows
    if (GlueMemResize(mid(m), out + 1, kGlueMemTry) == 0) memcpy(bytes(m), q, size_t(out) + 1);
    GlueMemUnlock(tmp);
    GlueMemRelease(tmp);
    return m;
}
