// The cookie record: domain keys, the stored binary form, the cost used by the limits, the
// clock and the record's blocks.
#include "browser/engine/framework/request/cookie.h"

#include <cstring>

#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

uint32_t (*gClock)();

constexpr int32_t kHead = 16, kTail = 3;

void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

void put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

uint32_t get16(const uint8_t* p) {
    return uint32_t(p[0]) << 8 | p[1];
}

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A text's size with its NUL (1 for none).
int32_t text_size(NqMID* m) {
    const char* t = m ? static_cast<const char*>(NqMidGetPtr(m)) : nullptr;
    return t ? int32_t(strnlen(t, size_t(NqMidGetSize(m)))) + 1 : 1;
}

const char* text(NqMID* m) {
    const char* t = m ? static_cast<const char*>(NqMidGetPtr(m)) : nullptr;
    return t ? t : "";
}

int32_t hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The domain back from its key (nil when the key does not decode).
NqMID* domain_from_key(const char* key, bool dot) {
    char out[260];
    int32_t n = 0;
    if (dot) out[n++] = '.';
    for (const char* k = key; *k; k++) {
        if (n >= int32_t(sizeof out) - 1) return nullptr;
        if (*k == '_') {
            out[n++] = '.';
        } else if (*k == '-') {
            int32_t hi = hex(k[1]), lo = hi < 0 ? -1 : hex(k[2]);
            if (lo < 0 || (hi == 0 && lo == 0)) return nullptr;
            out[n++] = char(hi << 4 | lo);
            k += 2;
        } else {
            out[n++] = *k;
        }
    }
    return NqMidFromChars(out, n, 0);
}

} // namespace

void CookieSetClock(uint32_t (*now)()) {
    gClock = now;
}

uint32_t CookieNow() {
    return gClock ? gClock() : nq_timeutil_GetTimeOfDay();
}

int32_t CookieDomainKey(const char* domain, char* key, int32_t size) {
    if (!domain) return -1;
    if (*domain == '.') domain++;
    if (strlen(domain) > 255) return -1;
    int32_t n = 0;
    for (const char* d = domain; *d; d++) {
        unsigned char c = static_cast<unsigned char>(*d);
        bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        int32_t need = plain || c == '.' ? 1 : 3;
        if (n + need >= size || n + need > 276) return -1;
        if (plain) {
            key[n++] = char(c);
        } else if (c == '.') {
            key[n++] = '_';
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            key[n++] = '-';
            key[n++] = kHex[c >> 4];
            key[n++] = kHex[c & 15];
        }
    }
    if (n == 0 || n >= size) return -1;
    key[n] = 0;
    return n;
}

int32_t CookieCost(const Cookie* c) {
    int32_t cost = 2 * text_size(c->domain) + text_size(c->name) + text_size(c->value) +
                   text_size(c->path) + 18;
    return c->sequence ? cost + 2 * text_size(c->sequence) + 37 : cost + 39;
}

int32_t CookieEncodeRecord(const Cookie* c, uint8_t* out, int32_t size) {
    int32_t n = text_size(c->name), v = text_size(c->value), p = text_size(c->path);
    if (n > 0xFFFF || v > 0xFFFF || p > 0xFFFF) return -1;
    int32_t total = kHead + n + v + p + kTail;
    if (!out) return total;
    if (size < total) return -1;
    const char* domain = text(c->domain);
    out[0] = uint8_t((c->kind & 7) | (c->secure ? 8 : 0) | (domain[0] == '.' ? 16 : 0));
    out[1] = c->version;
    put16(out + 2, uint32_t(n));
    put16(out + 4, uint32_t(v));
    put16(out + 6, uint32_t(p));
    put32(out + 8, c->expiry);
    put32(out + 12, c->session);
    uint8_t* at = out + kHead;
    memcpy(at, text(c->name), size_t(n));
    at += n;
    memcpy(at, text(c->value), size_t(v));
    at += v;
    memcpy(at, text(c->path), size_t(p));
    at += p;
    memset(at, 0, kTail);
    return total;
}

bool CookieDecodeRecord(const uint8_t* b, int32_t length, const char* domainKey, Cookie* c) {
    memset(c, 0, sizeof *c);
    if (!b || length < kHead + kTail) return false;
    uint32_t n = get16(b + 2), v = get16(b + 4), p = get16(b + 6);
    if (n == 0 || v == 0 || p == 0 || n + v + p > uint32_t(length - kHead)) return false;
    const uint8_t* name = b + kHead;
    const uint8_t* value = name + n;
    const uint8_t* path = value + v;
    // Each text ends in its NUL and holds no other.
    if (memchr(name, 0, n) != name + n - 1 || memchr(value, 0, v) != value + v - 1 ||
        memchr(path, 0, p) != path + p - 1)
        return false;
    uint32_t kind = b[0] & 7;
    if (kind != 1 && kind != 2) return false;
    c->kind = kind;
    c->secure = (b[0] & 8) ? 1 : 0;
    c->version = b[1];
    c->expiry = get32(b + 8);
    c->session = get32(b + 12);
    if (domainKey) {
        c->domain = domain_from_key(domainKey, (b[0] & 16) != 0);
        if (!c->domain) return false;
    }
    c->name = NqMidFromChars(reinterpret_cast<const char*>(name), int32_t(n - 1), 0);
    c->value = NqMidFromChars(reinterpret_cast<const char*>(value), int32_t(v - 1), 0);
    c->path = NqMidFromChars(reinterpret_cast<const char*>(path), int32_t(p - 1), 0);
    return true;
}

void CookieFree(Cookie* c) {
    NqMidUnref(c->name);
    NqMidUnref(c->value);
    NqMidUnref(c->domain);
    NqMidUnref(c->path);
    NqMidUnref(c->sequence);
    memset(c, 0, sizeof *c);
}
