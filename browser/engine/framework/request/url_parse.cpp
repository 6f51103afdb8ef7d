// Splitting a URL into its components, and the tests on them.
#include <cstring>

#include "browser/engine/framework/request/url.h"

namespace {

bool scheme_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

bool set(UrlComps* c, UrlPart part, const char* from, const char* to) {
    if (to - from > kUrlMax) return false;
    c->start[part] = from;
    c->len[part] = uint16_t(to - from);
    return true;
}

const char* first_of(const char* from, const char* end, const char* set) {
    while (from < end && !strchr(set, *from))
        from++;
    return from;
}

bool starts_with_nocase(const char* url, const char* prefix) {
    if (!url) return false;
    for (; *prefix; url++, prefix++) {
        char c = *url >= 'A' && *url <= 'Z' ? char(*url + 32) : *url;
        if (c != *prefix) return false;
    }
    return true;
}

// The port after the netloc's first ':' must be a number of 0-65535 when it is digits.
bool port_ok(const UrlComps* c) {
    const char* n = c->start[kUrlNetloc];
    if (!n) return true;
    const char* end = n + c->len[kUrlNetloc];
    const char* colon = static_cast<const char*>(memchr(n, ':', size_t(end - n)));
    if (!colon) return true;
    uint32_t value = 0;
    const char* p = colon + 1;
    for (; p < end && *p >= '0' && *p <= '9'; p++) {
        value = value * 10 + uint32_t(*p - '0');
        if (value > 65535) return false;
    }
    return true;
}

} // namespace

bool UrlParse(UrlComps* c, const char* url) {
    memset(c, 0, sizeof *c);
    c->url = url;
    if (!url) return false;
    const char* end = url + strlen(url);
    if (const char* hash = strchr(url, '#')) {
        if (!set(c, kUrlFragment, hash + 1, end)) return false;
        end = hash;
    }
    const char* cur = url;
    const char* p = url;
    while (p < end && scheme_char(*p))
        p++;
    if (p > url && p < end && *p == ':') {
        if (!set(c, kUrlScheme, url, p)) return false;
        cur = p + 1;
    }
    if (end - cur >= 2 && cur[0] == '/' && cur[1] == '/') {
        const char* n = first_of(cur + 2, end, "/;?");
        if (!set(c, kUrlNetloc, cur + 2, n) || !port_ok(c)) return false;
        cur = n;
    }
    if (c->start[kUrlScheme] && c->len[kUrlScheme] >= 4 && !strncmp(url, "http", 4) &&
        !c->start[kUrlNetloc])
        return true;
    const char* q = strchr(url, '?');
    if (q && q >= cur && q < end) {
        if (!set(c, kUrlQuery, q + 1, end)) return false;
        end = q;
    }
    const char* s = strchr(url, ';');
    if (s && s >= cur && s < end) {
        if (!set(c, kUrlParams, s + 1, end)) return false;
        end = s;
    }
    if (end > cur && !set(c, kUrlPath, cur, end)) return false;
    return true;
}

const char* UrlGetPart(const char* url, UrlPart part, int32_t* len) {
    UrlComps c;
    bool ok = UrlParse(&c, url);
    *len = ok ? c.len[part] : 0;
    return ok ? c.start[part] : nullptr;
}

const char* UrlGetScheme(const char* url, int32_t* len) {
    return UrlGetPart(url, kUrlScheme, len);
}
const char* UrlGetNetloc(const char* url, int32_t* len) {
    return UrlGetPart(url, kUrlNetloc, len);
}
const char* UrlGetPath(const char* url, int32_t* len) {
    return UrlGetPart(url, kUrlPath, len);
}
const char* UrlGetParams(const char* url, int32_t* len) {
    return UrlGetPart(url, kUrlParams, len);
}
const char* UrlGetQuery(const char* url, int32_t* len) {
    return UrlGetPart(url, kUrlQuery, len);
}
const char* UrlGetFragment(const char* url, int32_t* len) {
    return UrlGetPart(url, kUrlFragment, len);
}

const char* UrlGetHost(const char* url, int32_t* len) {
    const char* n = UrlGetPart(url, kUrlNetloc, len);
    if (const char* colon = n ? static_cast<const char*>(memchr(n, ':', size_t(*len))) : nullptr)
        *len = int32_t(colon - n);
    return n;
}

const char* UrlGetPort(const char* url, int32_t* len) {
    int32_t n = 0;
    const char* netloc = UrlGetPart(url, kUrlNetloc, &n);
    const char* colon = netloc ? static_cast<const char*>(memchr(netloc, ':', size_t(n))) : nullptr;
    *len = 0;
    if (!colon) return nullptr;
    const char* p = colon + 1;
    while (p < netloc + n && *p >= '0' && *p <= '9')
        p++;
    *len = int32_t(p - colon - 1);
    return *len ? colon + 1 : nullptr;
}

bool UrlIsRelative(const char* url) {
    if (!url || !*url || *url == ':') return true;
    const char* p = url;
    while (scheme_char(*p))
        p++;
    return *p != ':';
}

bool UrlIsWellFormed(const char* url) {
    UrlComps c;
    if (!UrlParse(&c, url)) return false;
    if (UrlIsRelative(url))
        return c.start[kUrlNetloc] || c.start[kUrlPath] || c.start[kUrlParams] || c.start[kUrlQuery];
    if (!c.start[kUrlScheme]) return false;
    for (int32_t i = 0; i < c.len[kUrlNetloc]; i++) {
        char ch = c.start[kUrlNetloc][i];
        bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                  ch == '-' || ch == '.' || (ch == ':' && i > 0);
        if (!ok) return false;
    }
    return c.start[kUrlNetloc] || c.start[kUrlPath];
}

bool UrlIsFragmentOnly(const char* url) {
    return !url || !*url || *url == '#';
}
bool UrlIsTel(const char* url) {
    return starts_with_nocase(url, "tel:");
}
bool UrlIsMailto(const char* url) {
    return starts_with_nocase(url, "mailto:");
}
bool UrlSchemeIsHttp(const char* url) {
    return starts_with_nocase(url, "http:") || starts_with_nocase(url, "https:") ||
           starts_with_nocase(url, "proxy:") || starts_with_nocase(url, "proxys:");
}
