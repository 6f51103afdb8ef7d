// Text of the engine (UTF-8) in a charset of a form's submission (content_convert.h).
#include <cstring>

#include "browser/engine/framework/content/content_convert.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/request/url.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/text/nq_transcoder.h"

namespace {

bool sixteen_bit(uint16_t mib) {
    return mib == kCharsetUcs2 || mib == kCharsetUtf16be || mib == kCharsetUtf16le ||
           mib == kCharsetUtf16;
}

// A handle of n bytes and a NUL, or null.
NqMID* block_of(const void* bytes, int32_t n) {
    NqMID* m = NqMidAlloc(n + 1, 2);
    if (!m) return nullptr;
    if (n > 0) memcpy(NqMidGetPtr(m), bytes, size_t(n));
    static_cast<char*>(NqMidGetPtr(m))[n] = 0;
    return m;
}

// The UTF-8 text (n bytes) as 16-bit units in the target's byte order after its byte-order
// mark, or null when the text is not UTF-8.
NqMID* to_units(const uint8_t* s, int32_t n, uint16_t mib) {
    bool little = mib == kCharsetUtf16le;
    NqMID* out = NqMidAlloc(4 * n + 4, 2); // a mark, at most two units per byte, a zero unit
    if (!out) return nullptr;
    uint8_t* o = static_cast<uint8_t*>(NqMidGetPtr(out));
    int32_t k = 0;
    auto unit = [&](uint32_t u) {
        o[k++] = uint8_t(little ? u : u >> 8);
        o[k++] = uint8_t(little ? u >> 8 : u);
    };
    unit(0xFEFF);
    for (int32_t i = 0; i < n;) {
        uint32_t c = s[i];
        int32_t more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (more < 0 || (more > 0 && i + more >= n)) {
            NqMidUnref(out);
            return nullptr;
        }
        c &= more ? 0x3Fu >> more : 0x7Fu;
        for (int32_t j = 1; j <= more; j++) {
            if ((s[i + j] & 0xC0) != 0x80) {
                NqMidUnref(out);
                return nullptr;
            }
            c = c << 6 | (s[i + j] & 0x3F);
        }
        i += more + 1;
        if (c > 0xFFFF) {
            if (mib == kCharsetUcs2 || c > 0x10FFFF) {
                NqMidUnref(out);
                return nullptr;
            }
            c -= 0x10000;
            unit(0xD800 | c >> 10);
            unit(0xDC00 | (c & 0x3FF));
        } else {
            unit(c);
        }
    }
    o[k] = o[k + 1] = 0;
    NqMidResizeEx(out, k + 2, 2);
    return out;
}

// The text (n bytes of UTF-8) in an 8-bit or multi-byte charset, NUL-terminated, or null.
NqMID* transcoded(const char* s, int32_t n, uint16_t mib) {
    if (mib == kCharsetUtf8) return block_of(s, n);
    if (!CharsetToName(mib)) return nullptr; // not a charset of the table
    NqTextTranscoder* t = NqTextTranscoder::Create(mib, kFromUTF8);
    if (!t) return nullptr;
    int32_t room = t->fromUTF8(s, n, nullptr);
    NqMID* out = room >= 0 ? NqMidAlloc(room + 1, 2) : nullptr;
    int32_t got = out ? t->fromUTF8(s, n, NqMidGetPtr(out)) : -1;
    delete t;
    if (got < 0 || got > room) {
        NqMidUnref(out);
        return nullptr;
    }
    static_cast<char*>(NqMidGetPtr(out))[got] = 0;
    NqMidResizeEx(out, got + 1, 2);
    return out;
}

} // namespace

NqMID* ContentFromUtf8(NqMID* text, uint16_t target, bool unescape, bool replace) {
    if (!text) return nullptr;
    const char* given = static_cast<const char*>(NqMidGetPtr(text));
    int32_t n = int32_t(strnlen(given, size_t(NqMidGetSize(text))));
    NqMID* source = block_of(given, n);
    if (source && unescape) {
        int32_t need = UrlUnescape(nullptr, static_cast<char*>(NqMidGetPtr(source)), 0);
        NqMID* plain = need > 0 ? NqMidAlloc(need, 2) : nullptr;
        if (plain) UrlUnescape(static_cast<char*>(NqMidGetPtr(plain)), static_cast<char*>(NqMidGetPtr(source)), need);
        NqMidUnref(source);
        source = plain;
    }
    if (!source) return text;
    const char* s = static_cast<const char*>(NqMidGetPtr(source));
    int32_t length = int32_t(strlen(s));
    bool wide = sixteen_bit(target);
    NqMID* out = wide ? to_units(reinterpret_cast<const uint8_t*>(s), length, target)
                      : transcoded(s, length, target);
    NqMidUnref(source);
    if (out && !replace) {
        int32_t need = wide ? UrlEscapeWide(nullptr, static_cast<const uint16_t*>(NqMidGetPtr(out)), 0)
                            : UrlEscape(nullptr, static_cast<const char*>(NqMidGetPtr(out)), 0);
        NqMID* escaped = need > 0 ? NqMidAlloc(need, 2) : nullptr;
        if (escaped) {
            char* e = static_cast<char*>(NqMidGetPtr(escaped));
            if (wide) UrlEscapeWide(e, static_cast<const uint16_t*>(NqMidGetPtr(out)), need);
            else UrlEscape(e, static_cast<const char*>(NqMidGetPtr(out)), need);
        }
        NqMidUnref(out);
        out = escaped;
    }
    if (!out) return text;
    NqMidUnref(text);
    return out;
}
