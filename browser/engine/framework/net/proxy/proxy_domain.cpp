// URL parts for the selection, and domain patterns.
#include <cstring>
#include <strings.h>

#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/framework/core/nq_assert.h"

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

int32_t span_until(const char* p, const char* stops) {
    int32_t n = 0;
    while (p[n] && !strchr(stops, p[n]))
        n++;
    return n;
}

} // namespace

void ProxyParseUrl(const char* url, ProxyUrlParts* parts) {
    *parts = ProxyUrlParts{};
    if (!url) return;
    int32_t s = span_until(url, ":/?#");
    const char* p = url;
    if (url[s] == ':' && s > 0) {
        parts->scheme = url;
        parts->schemeLen = s;
        p = url + s + 1;
    }
    if (p[0] == '/' && p[1] == '/') {
        p += 2;
        int32_t auth = span_until(p, "/?#");
        const char* at = static_cast<const char*>(memchr(p, '@', size_t(auth)));
        const char* host = at ? at + 1 : p;
        int32_t hostSpan = int32_t(p + auth - host);
        int32_t h = 0;
        while (h < hostSpan && host[h] != ':')
            h++;
        parts->host = host;
        parts->hostLen = h;
        if (h < hostSpan) {
            parts->port = host + h + 1;
            parts->portLen = hostSpan - h - 1;
        }
        p += auth;
    }
    parts->path = p;
    parts->pathLen = span_until(p, "?#");
    if (parts->schemeLen == 6 && !strncasecmp(parts->scheme, "device", 6) && !parts->host &&
        parts->pathLen == 4 && !strncmp(parts->path, "home", 4))
        parts->home = true;
}

bool ProxyDomainMatch(const char* pattern, const ProxyUrlParts* url, ProxyDomainState* state) {
    if (!pattern || !url->host) return false;
    const char* p = pattern;
    const char* sep = strstr(p, "://");
    int32_t first = span_until(p, "/:");
    if (sep && sep == p + first) {
        if (url->scheme && int32_t(sep - p) == url->schemeLen &&
            !strncasecmp(p, url->scheme, size_t(url->schemeLen)))
            state->schemeEqual = true;
        p = sep + 3;
    }
    int32_t hostLen = span_until(p, ":/?#");
    const char* rest = p + hostLen;
    if (*rest == ':') rest += span_until(rest, "/?#"); // a port in the pattern is ignored
    const char* ppath = *rest == '/' ? rest : "";
    int32_t ppathLen = span_until(ppath, "?#");
    if (hostLen == 0) return false;

    // The host from its end backwards, without ASCII case.
    int32_t i = hostLen, j = url->hostLen;
    while (i > 0 && j > 0 && lower(p[i - 1]) == lower(url->host[j - 1])) {
        i--;
        j--;
    }
    bool exact = i == 0 && j == 0;
    bool tail = !exact && i == 0 && p[0] == '.'; // the URL host ends with ".domain"
    if (!exact && !tail) {
        if (j == 0 && i > 0 && p[i - 1] == '.') state->hostParent = true; // the URL host is above
        return false;
    }
    // The path: a prefix of the URL path ending at its end or at '/'.
    int32_t upathLen = url->pathLen;
    const char* upath = url->path ? url->path : "";
    if (ppathLen > 0 && !(ppathLen == 1 && ppath[0] == '/')) {
        if (upathLen < ppathLen) {
            if (upathLen == 0 || strncmp(ppath, upath, size_t(upathLen)) == 0)
                if (upathLen == 0 || ppath[upathLen] == '/' || upath[upathLen - 1] == '/')
                    state->pathParent = true;
            return false;
        }
        if (strncmp(ppath, upath, size_t(ppathLen)) != 0) return false;
        if (upathLen > ppathLen && ppath[ppathLen - 1] != '/' && upath[ppathLen] != '/')
            return false;
        if (upathLen > ppathLen) state->prefixPath = true;
        if (ppathLen > state->pathMatched) state->pathMatched = ppathLen;
    }
    int32_t matched = exact ? url->hostLen : hostLen;
    if (matched > state->hostMatched) state->hostMatched = matched;
    if (exact)
        state->exactHost = true;
    else
        state->tailHost = true;
    return true;
}
