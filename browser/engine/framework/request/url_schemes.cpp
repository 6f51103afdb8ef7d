// URL blocks: absolutising against a base, normalising in a block, and the engine's proxy schemes.
#include <cstring>

#include "browser/engine/framework/request/url.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

// A new block holding prefix and the text from offset on; the input's reference is dropped.
NqMID* replace_prefix(NqMID* url, const char* prefix, int32_t drop) {
    char text[kUrlMax];
    if (!UrlCopyFromMID(url, text, sizeof text)) return url;
    char out[kUrlMax + 8];
    size_t n = strlen(prefix);
    memcpy(out, prefix, n);
    strcpy(out + n, text + drop);
    NqMidUnref(url);
    return NqMidFromCString(out, 4);
}

bool starts(NqMID* url, const char* prefix) {
    char text[kUrlMax];
    return UrlCopyFromMID(url, text, sizeof text) && !strncmp(text, prefix, strlen(prefix));
}

} // namespace

NqMID* UrlNormalizeMID(NqMID* url) {
    char text[kUrlMax];
    if (!url || !UrlCopyFromMID(url, text, sizeof text)) return url;
    UrlNormalize(text);
    int32_t n = int32_t(strlen(text));
    char* p = static_cast<char*>(NqMidLock(url));
    memcpy(p, text, size_t(n) + 1);
    NqMidUnlock(url);
    NqMidResize(url, n + 1);
    return url;
}

NqMID* UrlAbsolutize(NqMID* base, NqMID* url) {
    char text[kUrlMax];
    if (!url || !UrlCopyFromMID(url, text, sizeof text)) return url;
    if (base && UrlIsRelative(text)) {
        NqMID* resolved = UrlResolveMID(base, url);
        NqMidUnref(url);
        url = resolved;
    }
    return UrlNormalizeMID(url);
}

NqMID* UrlProxysToHttps(NqMID* url) {
    NQ_ASSERT(NqMidGetSize(url) > 0);
    if (!starts(url, "proxys:")) {
        NqAssertFailed("strncmp(url, \"proxys:\", sizeof \"proxys:\" - 1) == 0", __FILE__,
                       __LINE__);
        return url;
    }
    return replace_prefix(url, "https:", 7);
}

NqMID* UrlHttpsToProxys(NqMID* url) {
    if (!starts(url, "https:")) {
        NqAssertFailed("UrlSchemeIsHttps(url)", __FILE__, __LINE__);
        return url;
    }
    return replace_prefix(url, "proxys:", 6);
}

void UrlStripQuery(NqMID* url) {
    char text[kUrlMax];
    if (!url || !UrlCopyFromMID(url, text, sizeof text)) return;
    char* q = strchr(text, '?');
    if (!q) return;
    *q = 0;
    char* p = static_cast<char*>(NqMidLock(url));
    memcpy(p, text, size_t(q - text) + 1);
    NqMidUnlock(url);
    NqMidResize(url, int32_t(q - text) + 1);
}
