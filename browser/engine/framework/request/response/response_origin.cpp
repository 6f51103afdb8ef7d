// Origins of URLs: scheme, host and port compared.
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "browser/engine/framework/request/response/response.h"

namespace {

struct Origin {
    const char* scheme;
    size_t schemeLength;
    const char* host;
    size_t hostLength;
    long port;
};

bool origin(const char* url, Origin* o) {
    if (!url) return false;
    const char* colon = strstr(url, "://");
    if (!colon || colon == url) return false;
    o->scheme = url;
    o->schemeLength = size_t(colon - url);
    const char* p = colon + 3;
    size_t n = strcspn(p, "/?#");
    if (const char* at = static_cast<const char*>(memrchr(p, '@', n))) {
        n -= size_t(at + 1 - p);
        p = at + 1;
    }
    const char* port = static_cast<const char*>(memchr(p, ':', n));
    o->host = p;
    o->hostLength = port ? size_t(port - p) : n;
    o->port = -1;
    if (port && port + 1 < p + n) o->port = strtol(port + 1, nullptr, 10);
    if (o->port < 0) {
        auto is = [&](const char* s) {
            return o->schemeLength == strlen(s) && !strncasecmp(o->scheme, s, o->schemeLength);
        };
        o->port = is("http") ? 80 : is("https") || is("proxys") ? 443 : 0;
    }
    return true;
}

} // namespace

bool ResponseSameOrigin(const char* a, const char* b) {
    Origin x, y;
    if (!origin(a, &x) || !origin(b, &y)) return false;
    return x.schemeLength == y.schemeLength && !strncasecmp(x.scheme, y.scheme, x.schemeLength) &&
           x.hostLength == y.hostLength && !strncasecmp(x.host, y.host, x.hostLength) &&
           x.port == y.port;
}
