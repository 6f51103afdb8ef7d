// The cache headers' values: lifetimes from Cache-Control, Pragma, Expires, Age and Date, and the
// validators.
#include <cstdlib>
#include <cstring>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/mime/mime_values.h"
#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

constexpr int32_t kDefaultLifetime = 2592000; // 30 days
constexpr int32_t kAge = 7, kCacheControl = 10, kDate = 23, kETag = 24, kExpires = 26,
                  kLastModified = 34, kPragma = 39;

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

// The value copied into out (empty when absent or too long).
bool value_of(NqMID* headers, int32_t id, char* out, int32_t size) {
    out[0] = 0;
    NqMID* v = headers ? MimeHeaderGet(headers, id) : nullptr;
    if (!v) return false;
    const char* p = static_cast<const char*>(NqMidLock(v));
    int32_t n = p ? int32_t(strnlen(p, size_t(NqMidGetSize(v)))) : 0;
    bool fits = n < size;
    if (fits && n) memcpy(out, p, size_t(n));
    out[fits ? n : 0] = 0;
    NqMidUnlock(v);
    NqMidUnref(v);
    return true;
}

// The comma-separated items' first tokens in turn: item [start, end), value after "=".
template <typename F> void each_item(const char* list, F f) {
    const char* c = list;
    while (*c) {
        while (*c == ' ' || *c == '\t' || *c == ',') c++;
        if (!*c) break;
        const char* s = c;
        while (*c && *c != ',' && *c != '=' && *c != ' ' && *c != '\t' && *c != ';') c++;
        const char* e = c;
        const char* value = nullptr;
        while (*c == ' ' || *c == '\t') c++;
        if (*c == '=') {
            c++;
            while (*c == ' ' || *c == '\t') c++;
            value = c;
        }
        bool quoted = false;
        while (*c && (quoted || *c != ',')) {
            if (*c == '"') quoted = !quoted;
            c++;
        }
        f(s, int32_t(e - s), value);
    }
}

bool is(const char* s, int32_t n, const char* token) {
    if (int32_t(strlen(token)) != n) return false;
    for (int32_t i = 0; i < n; i++)
        if (lower(s[i]) != token[i]) return false;
    return true;
}

// A decimal number of seconds (a quoted one too): false when it does not read.
bool seconds_of(const char* v, int32_t* out) {
    if (!v) return false;
    if (*v == '"') v++;
    if (*v < '0' || *v > '9') return false;
    int64_t n = 0;
    while (*v >= '0' && *v <= '9') {
        n = n * 10 + (*v++ - '0');
        if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
    }
    *out = int32_t(n);
    return true;
}

} // namespace

bool MimeParseDate(const char* text, uint32_t* seconds) {
    nq_tm tm;
    int32_t zone = 0;
    if (!text || !nq_timeutil_ParseDateZone(text, &tm, &zone)) return false;
    *seconds = nq_timeutil_mktime(&tm) - uint32_t(zone * 60);
    return true;
}

bool MimeListHasToken(const char* list, const char* token) {
    if (!list || !token) return false;
    bool hit = false;
    char t[64];
    int32_t n = int32_t(strnlen(token, sizeof t - 1));
    for (int32_t i = 0; i < n; i++)
        t[i] = lower(token[i]);
    t[n] = 0;
    each_item(list, [&](const char* s, int32_t k, const char*) { hit = hit || is(s, k, t); });
    return hit;
}

void MimeCacheControl(NqMID* headers, int32_t* mustRevalidate, int32_t* noStore, int32_t* noCache,
                      int32_t* lifetime, int32_t* noExpiry) {
    int32_t must = 0, store = 0, cache = 0, life = kDefaultLifetime, none = 0;
    bool maxAge = false;
    char text[1024];
    int32_t age = 0;
    bool hasAge = value_of(headers, kAge, text, sizeof text) && seconds_of(text, &age);
    if (value_of(headers, kCacheControl, text, sizeof text)) {
        each_item(text, [&](const char* s, int32_t n, const char* v) {
            if (is(s, n, "no-cache")) cache = 1;
            else if (is(s, n, "no-store")) store = 1;
            else if (is(s, n, "must-revalidate")) must = 1;
            else if (is(s, n, "max-age") && !maxAge) {
                int32_t seconds;
                if (seconds_of(v, &seconds)) {
                    maxAge = true;
                    life = seconds;
                }
            }
        });
        if (maxAge && life > 0 && hasAge) life = life > age ? life - age : 0;
    }
    if (value_of(headers, kPragma, text, sizeof text) && MimeListHasToken(text, "no-cache")) cache = 1;
    if (!maxAge) {
        if (!value_of(headers, kExpires, text, sizeof text)) {
            none = 1;
        } else {
            uint32_t expires = 0, date = 0;
            if (!MimeParseDate(text, &expires)) {
                life = 0;
            } else {
                char d[128];
                if (!value_of(headers, kDate, d, sizeof d) || !MimeParseDate(d, &date))
                    date = nq_timeutil_GetTimeOfDay();
                int64_t left = int64_t(expires) - int64_t(date) - (hasAge ? age : 0);
                life = left < 0 ? 0 : left > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(left);
            }
        }
    }
    if (mustRevalidate) *mustRevalidate = must;
    if (noStore) *noStore = store;
    if (noCache) *noCache = cache;
    if (lifetime) *lifetime = life;
    if (noExpiry) *noExpiry = none;
}

void MimeValidators(NqMID* headers, uint32_t* lastModified, char etag[32]) {
    char text[128];
    if (lastModified) {
        *lastModified = 0;
        uint32_t s;
        if (value_of(headers, kLastModified, text, sizeof text) && MimeParseDate(text, &s)) *lastModified = s;
    }
    if (etag) {
        etag[0] = 0;
        if (value_of(headers, kETag, text, sizeof text) && strlen(text) < 32) strcpy(etag, text);
    }
}

void MimeCacheDefaults(bool set, int32_t* a, int32_t* b, int32_t* c) {
    if (!set) return;
    if (a) *a = 1;
    if (b) *b = 0;
    if (c) *c = 1;
}
