// Compiled WML in another charset into UTF-8 (content_convert.h): the string table and inline
// strings transcoded, entities other than no-break space and soft hyphen written as inline
// UTF-8 strings, string-table references moved to the new offsets. The global tokens are the
// same in tag and attribute state, so one linear walk reads every form.
#include <cstring>

#include "browser/engine/framework/content/content_convert.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/text/nq_transcoder.h"

namespace {

struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    bool ok = true;
    uint8_t byte() {
        if (p >= end) return ok = false, 0;
        return *p++;
    }
    uint32_t mb() { // mb_u_int32: five octets at most
        uint32_t v = 0;
        for (int i = 0; i < 5; i++) {
            uint8_t b = byte();
            if (!ok) return 0;
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
};

struct Writer {
    uint8_t* p;
    uint8_t* end;
    bool ok = true;
    void byte(uint8_t b) {
        if (p >= end) ok = false;
        else *p++ = b;
    }
    void mb(uint32_t v) {
        uint8_t tmp[5];
        int n = 0;
        do {
            tmp[n++] = uint8_t(v & 0x7F);
            v >>= 7;
        } while (v);
        while (n-- > 0) byte(uint8_t(tmp[n] | (n ? 0x80 : 0)));
    }
    void bytes(const void* src, size_t n) {
        if (size_t(end - p) < n) ok = false;
        else memcpy(p, src, n), p += n;
    }
};

// A NUL-terminated string of the deck's charset at r, written in UTF-8 with its NUL.
bool string(Reader& r, Writer& w, NqTextTranscoder* t) {
    const uint8_t* s = r.p;
    while (r.p < r.end && *r.p) r.p++;
    if (r.p >= r.end) return false;
    int32_t n = int32_t(r.p - s);
    r.p++;
    t->reset();
    int32_t got = n ? t->toUTF8(s, n, reinterpret_cast<char*>(w.p)) : 0;
    if (got < 0 || got > w.end - w.p) return false;
    w.p += got;
    w.byte(0);
    return w.ok;
}

// The UTF-8 bytes of a code point.
int32_t utf8(uint32_t cp, uint8_t* out) {
    if (cp < 0x80) return out[0] = uint8_t(cp), 1;
    if (cp < 0x800) return out[0] = uint8_t(0xC0 | cp >> 6), out[1] = uint8_t(0x80 | (cp & 0x3F)), 2;
    if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;
    if (cp < 0x10000)
        return out[0] = uint8_t(0xE0 | cp >> 12), out[1] = uint8_t(0x80 | (cp >> 6 & 0x3F)),
               out[2] = uint8_t(0x80 | (cp & 0x3F)), 3;
    if (cp > 0x10FFFF) return utf8(0xFFFD, out);
    return out[0] = uint8_t(0xF0 | cp >> 18), out[1] = uint8_t(0x80 | (cp >> 12 & 0x3F)),
           out[2] = uint8_t(0x80 | (cp >> 6 & 0x3F)), out[3] = uint8_t(0x80 | (cp & 0x3F)), 4;
}

} // namespace

NqMID* ContentWmlcToUtf8(NqMID* headers, NqMID* deck) {
    const uint8_t* src = static_cast<const uint8_t*>(NqMidGetPtr(deck));
    int32_t size = NqMidGetSize(deck);
    Reader r{src, src + size};
    uint8_t version = r.byte();
    uint32_t publicId = r.mb();
    uint32_t publicIndex = publicId == 0 ? r.mb() : 0;
    if (!r.ok) return nullptr;
    if (version == 0) return deck; // version 1.0 names no charset
    uint32_t charset = r.mb();
    if (charset == 0) charset = ContentGetCharset(headers, 0);
    if (charset == 0 || charset == kCharsetUtf8) return r.ok ? deck : nullptr;
    uint32_t tableLength = r.mb();
    if (!r.ok || tableLength > uint32_t(r.end - r.p)) return nullptr;
    NqTextTranscoder* t = NqTextTranscoder::Create(int32_t(charset), kToUTF8);
    if (!t) return nullptr;
    int32_t room = 3 * size + 3 * int32_t(tableLength) + 64;
    NqMID* out = NqMidAlloc(room, 2);
    // Each string's old and new offset, in order.
    NqMID* map = out ? NqMidAlloc(int32_t(8 * (tableLength + 1)), 2) : nullptr;
    if (!map) {
        NqMidUnref(out);
        delete t;
        return nullptr;
    }
    uint32_t* offsets = static_cast<uint32_t*>(NqMidGetPtr(map));
    uint8_t* base = static_cast<uint8_t*>(NqMidGetPtr(out));
    // The new table goes to a scratch area at the end of the output, then behind the header.
    Writer table{base + room - (2 * int32_t(tableLength) + int32_t(tableLength) + 8), base + room};
    uint8_t* tableStart = table.p;
    Reader tr{r.p, r.p + tableLength};
    uint32_t strings = 0;
    bool ok = true;
    while (ok && tr.p < tr.end) {
        offsets[2 * strings] = uint32_t(tr.p - r.p);
        offsets[2 * strings + 1] = uint32_t(table.p - tableStart);
        strings++;
        ok = string(tr, table, t);
    }
    uint32_t newTableLength = uint32_t(table.p - tableStart);
    r.p += tableLength;
    auto moved = [&](uint32_t old, uint32_t* now) {
        uint32_t low = 0, high = strings;
        while (low < high) {
            uint32_t mid = (low + high) / 2;
            if (offsets[2 * mid] == old) return *now = offsets[2 * mid + 1], true;
            if (offsets[2 * mid] < old) low = mid + 1;
            else high = mid;
        }
        return false;
    };
    Writer w{base, tableStart};
    w.byte(version);
    w.mb(publicId);
    if (publicId == 0) {
        uint32_t now = 0;
        ok = ok && moved(publicIndex, &now);
        w.mb(now);
    }
    w.mb(kCharsetUtf8);
    w.mb(newTableLength);
    if (ok && uint32_t(tableStart - w.p) >= newTableLength) {
        memmove(w.p, tableStart, newTableLength);
        w.p += newTableLength;
    } else {
        ok = false;
    }
    w.end = base + room;
    while (ok && r.ok && w.ok && r.p < r.end) {
        uint8_t token = r.byte();
        switch (token) {
        case 0x00: // SWITCH_PAGE
            w.byte(token);
            w.byte(r.byte());
            break;
        case 0x02: { // ENTITY
            uint32_t cp = r.mb();
            if (cp == 160 || cp == 173) {
                w.byte(token);
                w.mb(cp);
            } else {
                uint8_t b[4];
                w.byte(0x03);
                w.bytes(b, size_t(utf8(cp, b)));
                w.byte(0);
            }
            break;
        }
        case 0x03:
        case 0x40:
        case 0x41:
        case 0x42: // STR_I, EXT_I_n
            w.byte(token);
            ok = string(r, w, t);
            break;
        case 0x04:
        case 0x44:
        case 0x84:
        case 0xC4:
        case 0x80:
        case 0x81:
        case 0x82:
        case 0x83: { // LITERAL forms, EXT_T_n, STR_T
            uint32_t now = 0;
            ok = moved(r.mb(), &now);
            w.byte(token);
            w.mb(now);
            break;
        }
        case 0xC3: { // OPAQUE
            uint32_t n = r.mb();
            if (!r.ok || n > uint32_t(r.end - r.p)) {
                ok = false;
                break;
            }
            w.byte(token);
            w.mb(n);
            w.bytes(r.p, n);
            r.p += n;
            break;
        }
        default: // END, PI, EXT_n, tags and attributes
            w.byte(token);
            break;
        }
    }
    delete t;
    NqMidUnref(map);
    ok = ok && r.ok && w.ok;
    int32_t length = int32_t(w.p - base);
    WBXMLDoc doc;
    if (!ok || WmlDocOpen(&doc, base, length) != 1) {
        NqMidUnref(out);
        return nullptr;
    }
    NqMidResizeEx(out, length, 2);
    NqMidUnref(deck);
    return out;
}
