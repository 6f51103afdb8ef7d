// Escaping and unescaping of URL text. Classes: letters, digits and !'()*,-._~ are copied; the
// reserved bytes "#$%&+/:;<=>?@[\]^`{|} are escaped on request; the space follows the variant's
// rule; control bytes, 0x7F and 0x80-0xFF are always escaped.
#include <cstring>

#include "browser/engine/framework/request/url.h"
#include "browser/framework/core/nq_assert.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

enum Class : uint8_t { kCopy, kReserved, kSpace, kAlways };

Class class_of(uint8_t c) {
    if (c == ' ') return kSpace;
    if (c < 0x20 || c >= 0x7F) return kAlways;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        strchr("!'()*,-._~", c))
        return kCopy;
    return kReserved;
}

struct Sink {
    char* d;
    int32_t size;
    int32_t count = 0;   // the length needed
    int32_t written = 0; // the length written: whole pieces only, with room for the NUL
    bool full = false;
    void put(const char* s, int32_t n) {
        if (d && !full && written + n < size) {
            memcpy(d + written, s, size_t(n));
            written += n;
        } else {
            full = true;
        }
        count += n;
    }
};

void put_byte(Sink& s, uint8_t c, const char* prefix, int32_t prefixLength, bool escape) {
    if (!escape) {
        char ch = char(c);
        s.put(&ch, 1);
        return;
    }
    char e[8];
    memcpy(e, prefix, size_t(prefixLength));
    e[prefixLength] = kHex[c >> 4];
    e[prefixLength + 1] = kHex[c & 15];
    s.put(e, prefixLength + 2);
}

int32_t finish(Sink& s) {
    if (s.d && s.size > 0) s.d[s.written] = 0;
    if (s.d && s.full) NqAssertFailed("size <= len", __FILE__, __LINE__);
    return s.count + 1;
}

void escape_one(Sink& s, uint8_t c, const char* prefix, int32_t prefixLength, bool reserved,
                bool ruleA, bool ruleB) {
    switch (class_of(c)) {
    case kCopy: put_byte(s, c, prefix, prefixLength, false); break;
    case kReserved: put_byte(s, c, prefix, prefixLength, reserved); break;
    case kAlways: put_byte(s, c, prefix, prefixLength, true); break;
    case kSpace:
        if (ruleB)
            s.put("%20", 3);
        else if (ruleA)
            put_byte(s, c, prefix, prefixLength, reserved);
        else if (reserved)
            s.put("+", 1);
        else
            s.put(" ", 1);
        break;
    }
}

int32_t hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The checked variants report a negative result.
int32_t checked(int32_t ret) {
    if (ret < 0) NqAssertFailed("ret >= 0", __FILE__, __LINE__);
    return ret;
}

} // namespace

int32_t UrlEscapeCore(char* destination, const char* source, int32_t size, const char* prefix,
                      int32_t prefixLength, bool reserved, bool ruleA, bool ruleB) {
    if (prefixLength < 0 || prefixLength > 4) return -1;
    if (destination && size > 0) destination[0] = 0;
    Sink s{destination, destination ? size : 0};
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(source ? source : ""); *p; p++) {
        escape_one(s, *p, prefix, prefixLength, reserved, ruleA, ruleB);
    }
    return finish(s);
}

int32_t UrlEscape(char* d, const char* s, int32_t size) {
    return checked(UrlEscapeCore(d, s, size, "%", 1, true, false, true));
}
int32_t UrlEscapeSpaces20(char* d, const char* s, int32_t size) {
    return checked(UrlEscapeCore(d, s, size, "%", 1, true, false, true));
}
int32_t UrlEscapeFormNoCheck(char* d, const char* s, int32_t size) {
    return UrlEscapeCore(d, s, size, "%", 1, true, false, false);
}
int32_t UrlEscapeForm(char* d, const char* s, int32_t size) {
    return checked(UrlEscapeFormNoCheck(d, s, size));
}
int32_t UrlEscapeDouble(char* d, const char* s, int32_t size) {
    return checked(UrlEscapeCore(d, s, size, "%25", 3, true, false, false));
}
int32_t UrlEscapeKeepReserved(char* d, const char* s, int32_t size) {
    return checked(UrlEscapeCore(d, s, size, "%", 1, false, false, true));
}

int32_t UrlEscapeWide(char* destination, const uint16_t* source, int32_t size) {
    if (destination && size > 0) destination[0] = 0;
    Sink s{destination, destination ? size : 0};
    for (const uint16_t* p = source; p && *p; p++) {
        uint8_t bytes[2];
        memcpy(bytes, p, 2);
        for (uint8_t b : bytes) {
            escape_one(s, b, "%", 1, true, false, false);
        }
    }
    return checked(finish(s));
}

int32_t UrlUnescapeCore(char* destination, const char* source, int32_t size, bool plus,
                        bool leadingPlus) {
    int32_t n = 0;
    if (!source) source = "";
    for (const char* p = source; *p; p++) {
        char c = *p;
        if (c == '%' && hex(p[1]) >= 0 && hex(p[2]) >= 0) {
            c = char(hex(p[1]) * 16 + hex(p[2]));
            p += 2;
            if (!c) break; // a NUL ends the text: no tail hides behind it
        } else if (c == '+' && plus && !(leadingPlus && p == source)) {
            c = ' ';
        }
        if (destination && n < size - 1) destination[n] = c;
        n++;
    }
    if (destination && size > 0) destination[n < size - 1 ? n : size - 1] = 0;
    return n + 1;
}

int32_t UrlUnescapeNoCheck(char* d, const char* s, int32_t size) {
    return UrlUnescapeCore(d, s, size, true, false);
}
int32_t UrlUnescape(char* d, const char* s, int32_t size) {
    return checked(UrlUnescapeNoCheck(d, s, size));
}
int32_t UrlUnescapeKeepPlus(char* d, const char* s, int32_t size) {
    return UrlUnescapeCore(d, s, size, false, false);
}
int32_t UrlUnescapeFormKeepPlus(char* d, const char* s, int32_t size) {
    return UrlUnescapeCore(d, s, size, true, true);
}
