// Targets of a go: the query joined on, the unescaped target, the directory key that decides
// whether credentials go along, and the Referer a page gives.
#include "browser/engine/browser/tasks/tasks.h"

#include "browser/engine/browser/browser.h"
#include "browser/engine/framework/common/nq_stdc.h"

namespace {

bool begins(const char* s, const char* prefix) {
    return s && !nq_strncasecmp(s, prefix, nq_strlen(prefix));
}

int32_t hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool append(char* out, int32_t size, int32_t* n, const char* text, int32_t length) {
    if (*n + length >= size) return false;
    nq_memcpy(out + *n, text, size_t(length));
    *n += length;
    out[*n] = 0;
    return true;
}

// A "proxys:" URL as its "https:" form (into out), else the URL itself.
const char* https_form(const char* url, char* out, int32_t size) {
    if (!begins(url, "proxys:")) return url;
    int32_t n = 0;
    out[0] = 0;
    if (!append(out, size, &n, "https:", 6) ||
        !append(out, size, &n, url + 7, int32_t(nq_strlen(url + 7))))
        return nullptr;
    return out;
}

bool is_http(const char* url) {
    return begins(url, "http:") || begins(url, "https:");
}

} // namespace

bool NavJoinQuery(char* out, int32_t size, const char* url, const char* query) {
    if (!out || size <= 0 || !url || !query) return false;
    int32_t n = 0;
    out[0] = 0;
    const char* mark = nq_strchr(url, '?');
    if (!append(out, size, &n, url, int32_t(nq_strlen(url)))) return false;
    const char* joint = !mark ? "?" : nq_strchr(mark, '=') ? "&" : "";
    return append(out, size, &n, joint, int32_t(nq_strlen(joint))) &&
           append(out, size, &n, query, int32_t(nq_strlen(query)));
}

int32_t NavUnescapeTarget(const char* target, char* out) {
    if (!target || !out) return kNavMalformedUrl;
    int32_t n = 0;
    for (const char* p = target; *p; n++) {
        if (p[0] == '%' && hex_value(p[1]) >= 0 && hex_value(p[2]) >= 0) {
            if (hex_value(p[1]) == 0 && hex_value(p[2]) == 0) return kNavMalformedUrl;
            p += 3;
        } else {
            p++;
        }
        if (n >= kNavTargetMax) return kNavMalformedUrl;
    }
    int32_t k = 0;
    for (const char* p = target; *p;) {
        if (p[0] == '%' && hex_value(p[1]) >= 0 && hex_value(p[2]) >= 0) {
            out[k++] = char(hex_value(p[1]) * 16 + hex_value(p[2]));
            p += 3;
        } else {
            out[k++] = *p++;
        }
    }
    out[k] = 0;
    return 0;
}

bool BrowserDirectoryKey(const char* url, char* out, int32_t size) {
    if (!url || !out || size <= 0) return false;
    out[0] = 0;
    const char* colon = nq_strchr(url, ':');
    if (!colon) return false;
    int32_t n = 0;
    if (!append(out, size, &n, url, int32_t(colon - url))) return false;
    const char* p = colon + 1;
    bool slashes = p[0] == '/' && p[1] == '/';
    if (slashes) p += 2;
    if (!append(out, size, &n, slashes ? "://" : ":", slashes ? 3 : 1)) return false;
    const char* host = p;
    while (*p && *p != '/' && *p != '?' && *p != '#')
        p++;
    if (!append(out, size, &n, host, int32_t(p - host))) return false;
    const char* path = p;
    const char* end = path;
    while (*end && *end != '#')
        end++;
    const char* lastSlash = nullptr;
    for (const char* q = path; q < end && *q != '?'; q++)
        if (*q == '/') lastSlash = q;
    const char* segment = lastSlash ? lastSlash + 1 : path;
    bool file = false;
    for (const char* q = segment; q < end; q++)
        if (*q == '.' || *q == '?') file = true;
    const char* cut = file && lastSlash ? lastSlash + 1 : file ? path : end;
    return append(out, size, &n, path, int32_t(cut - path));
}

bool BrowserShareCredentials(const char* current, const char* target) {
    char a[1100], b[1100], ka[1100], kb[1100];
    const char* from = https_form(current, a, int32_t(sizeof a));
    const char* to = https_form(target, b, int32_t(sizeof b));
    if (!from || !to || !is_http(from) || !is_http(to) || !nq_strcmp(from, to)) return false;
    return BrowserDirectoryKey(from, ka, int32_t(sizeof ka)) &&
           BrowserDirectoryKey(to, kb, int32_t(sizeof kb)) && !nq_strcmp(ka, kb);
}

bool BrowserRefererFor(const char* current, const char* target, char* out, int32_t size) {
    if (!current || !target || !out || size <= 0) return false;
    if (!BrowserConfigGetIntDefault("browser:http.referer", 1)) return false;
    bool secure = begins(current, "https:") || begins(current, "proxys:");
    if (secure ? begins(target, "http:") : !begins(current, "http:")) return false;
    const char* given = https_form(current, out, size);
    if (!given) return false;
    if (given == out) return true;
    int32_t n = 0;
    out[0] = 0;
    return append(out, size, &n, given, int32_t(nq_strlen(given)));
}
