// The engine's internal URLs: the handler table in the order it is tried, the internal and
// scheme tests, the error pages by message code, the client version and the host rule of
// pushed alerts.
#include "browser/engine/browser/tasks/tasks.h"

#include "browser/engine/framework/common/nq_stdc.h"

namespace {

bool begins(const char* s, const char* prefix) {
    return s && !nq_strncasecmp(s, prefix, nq_strlen(prefix));
}

// The host of an absolute URL ("scheme://host[:port]/..."): start and length, false without.
bool host_of(const char* url, const char** host, int32_t* length) {
    const char* colon = url ? nq_strchr(url, ':') : nullptr;
    if (!colon || colon == url || colon[1] != '/' || colon[2] != '/') return false;
    for (const char* s = url; s < colon; s++)
        if (!nq_isalnum(*s) && *s != '+' && *s != '-' && *s != '.') return false;
    const char* p = colon + 3;
    const char* start = p;
    while (*p && *p != '/' && *p != '?' && *p != '#' && *p != ':')
        p++;
    const char* at = nullptr;
    for (const char* q = start; q < p; q++)
        if (*q == '@') at = q;
    if (at) start = at + 1;
    *host = start;
    *length = int32_t(p - start);
    return *length > 0;
}

} // namespace

const NavInternalEntry kNavInternalTable[kNavInternalCount] = {
    {"tel:", 4, kNavInternalReplaces},
    {"wtai://wp/mc", 12, kNavInternalReplaces},
    {"wtai://wp/sd", 12, kNavInternalReplaces},
    {"wtai://wp/ap", 12, kNavInternalReplaces},
    {"device:retry", 12, 0},
    {"device:reload", 13, 0},
    {"device:mt", 10, kNavInternalReplaces}, // the NUL too: exactly "device:mt"
    {"internal:error-text", 19, kNavInternalReplaces},
    {"internal:apperr-text", 20, kNavInternalReplaces},
    {"internal:e2e-expired", 20, kNavInternalReplaces},
    {"internal:loop", 13, kNavInternalReplaces},
    {"internal:prev", 13, 0},
    {"internal:help", 13, 0},
    {"internal:set-repost", 19, kNavInternalReplaces},
    {"internal:syserr-text", 20, kNavInternalReplaces},
    {"internal:flush-cache", 20, kNavInternalReplaces},
    {"internal:exit", 13, kNavInternalReplaces},
    {"internal:WMLS:dialog-", 21, kNavInternalReplaces},
    {"internal:mmc-retry", 18, kNavInternalReplaces},
    {"internal:historyNav/reset?url=", 30, kNavInternalReplaces},
    {"internal:serviceload", 20, kNavInternalReplaces},
    {"", 0, 0},
};

int32_t NavInternalFind(const char* url) {
    if (!url) return kNavInternalCount - 1;
    for (int32_t i = 0; i < kNavInternalCount; i++) {
        const NavInternalEntry& e = kNavInternalTable[i];
        size_t have = nq_strlen(url) + 1; // the NUL counts for an entry that compares it
        if (have < e.length) continue;
        if (!nq_memcmp(url, e.prefix, e.length)) return i;
    }
    return kNavInternalCount - 1;
}

int32_t BrowserUrlIsInternal(const char* url) {
    if (!url) return 0;
    if (begins(url, "device:")) return nq_strcasecmp(url, "device:search.url") != 0;
    static const char* const kSchemes[] = {"internal:", "tel:", "mailto:", "wtai:", "mms:", "app:"};
    for (const char* s : kSchemes)
        if (begins(url, s)) return 1;
    return 0;
}

bool BrowserUrlIsInternalScheme(const char* url) { return begins(url, "internal:"); }
bool BrowserUrlIsWtai(const char* url) { return begins(url, "wtai:"); }
bool BrowserUrlIsDevice(const char* url) { return begins(url, "device:"); }
bool BrowserUrlIsError(const char* url) { return begins(url, "error:"); }
bool BrowserUrlIsFile(const char* url) { return begins(url, "file:"); }
bool BrowserUrlIsSnap(const char* url) { return begins(url, "snap:"); }
bool BrowserUrlIsProxy(const char* url) { return begins(url, "proxy:"); }
bool BrowserUrlIsMms(const char* url) { return begins(url, "mms:"); }

bool BrowserUrlIsDownload(const char* url) {
    return begins(url, "proxy:download") || begins(url, "vdlink:download");
}

bool BrowserUrlIsContentId(const char* url) {
    return url && (begins(url, "seq:") || begins(url, "cid:") || !nq_strchr(url, ':'));
}

bool NavUrlIsFetched(const char* url) {
    static const char* const kFetched[] = {
        "http:", "https:", "proxy:", "proxys:", "vdlink:", "file:", "cid:", "seq:",
        "thismessage:", "snap:", "jam:", "klvn:", "kelvane:", "morvast:", "tessaly:", "tsly:",
        "phone:", "nq:", "cookie:", "auth:", "ui:", "browser:", "tmp:", "error:", "bad:"};
    for (const char* s : kFetched)
        if (begins(url, s)) return true;
    return false;
}

const char* NavErrorUrl(int32_t code) {
    switch (code) {
    case 5123:
    case 7731:
    case 7732:
    case 7733:
    case 7734:
        return "internal:syserr-text";
    case 7712:
        return "internal:error-noresp#prompt";
    case 8963:
        return "internal:encryption#error-cip";
    case 8964:
        return "internal:encryption#required-cip";
    default:
        return "internal:error-noresp#std";
    }
}

const char* BrowserClientVersion(int32_t weak) {
    static char text[40];
    static const char kVersion[] = "7.0.2.3.g.1.110";
    static_assert(sizeof kVersion - 1 + 7 < sizeof text, "the version and its mark fit");
    size_t n = sizeof kVersion - 1;
    nq_memcpy(text, kVersion, n);
    if (weak) {
        nq_memcpy(text + n, " WEAK", 5);
        n += 5;
    }
    text[n] = 0;
    return text;
}

bool BrowserAlertHrefAllowed(const char* href, const char* base) {
    const char *h, *b;
    int32_t hn, bn;
    if (!host_of(href, &h, &hn) || !host_of(base, &b, &bn) || hn < bn) return false;
    if (nq_strncasecmp(h + hn - bn, b, size_t(bn))) return false;
    return hn == bn || h[hn - bn - 1] == '.';
}
