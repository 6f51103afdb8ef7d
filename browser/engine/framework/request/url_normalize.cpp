// Normalisation of URLs in place, and the root path of a URL without one.
#include <cstring>

#include "browser/framework/common/nq_mid_utils.h"
#include "browser/engine/framework/request/url.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

char* end_of_netloc(char* p) {
    while (*p && !strchr("#/;?", *p))
        p++;
    return p;
}

// A snapshot URL carries the saved page's own URL after its '?'.
char* inner(char* url) {
    if (strncmp(url, "snap://", 7)) return url;
    char* q = strchr(url, '?');
    return q ? q + 1 : nullptr;
}

} // namespace

void UrlNormalize(char* url) {
    if (!url) return;
    url = inner(url);
    if (!url || UrlIsRelative(url)) return;
    char* p = url;
    for (; *p != ':'; p++)
        *p = lower(*p);
    bool netloc = !strncmp(p, "://", 3);
    if (netloc) {
        p += 3;
        for (; *p && !strchr("#/;?", *p); p++)
            *p = lower(*p);
    } else {
        p = end_of_netloc(p);
    }
    if (p[0] == '/' && (p[1] == 0 || p[1] == '#' || p[1] == '?')) {
        memmove(p, p + 1, strlen(p + 1) + 1);
        return;
    }
    // Without a netloc, a path left beginning with "//" would read back as one: the removal
    // stops before it.
    while (!strncmp(p, "/..", 3) && p[3] && strchr("#/;?", p[3]) &&
           (netloc || p[3] != '/' || p[4] != '/'))
        memmove(p, p + 3, strlen(p + 3) + 1);
}

bool UrlAddRootPath(NqMID* mid) {
    NQ_ASSERT(mid != nullptr);
    if (!mid) return false;
    char text[kUrlMax];
    if (!UrlCopyFromMID(mid, text, sizeof text)) return false;
    char* url = inner(text);
    if (!url) {
        NqAssertFailed("Bad snapshot URI\n", __FILE__, __LINE__);
        return false;
    }
    if (UrlIsTel(url) || UrlIsMailto(url) || !strncmp(url, "file:", 5)) return false;
    UrlComps c;
    if (!UrlParse(&c, url) || c.start[kUrlPath]) return false;
    size_t n = strlen(text);
    if (n + 2 > size_t(kUrlMax)) return false;
    // The '/' goes before the params or the query, else before the fragment, else at the end.
    const char* at = c.start[kUrlParams] ? c.start[kUrlParams] - 1
                     : c.start[kUrlQuery] ? c.start[kUrlQuery] - 1
                     : c.start[kUrlFragment] ? c.start[kUrlFragment] - 1
                                              : text + n;
    size_t pos = size_t(at - text);
    memmove(text + pos + 1, text + pos, n - pos + 1);
    text[pos] = '/';
    if (!NqMidResize(mid, int32_t(n + 2))) return false;
    char* data = static_cast<char*>(NqMidLock(mid));
    memcpy(data, text, n + 2);
    NqMidUnlock(mid);
    return true;
}
