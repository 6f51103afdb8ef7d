// Query pairs, download file names, comparisons of URLs and URL blocks, and blanks before a URL.
#include <cstring>
#include <strings.h>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/request/url.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

NqMID* chars(const char* s, size_t n) {
    return NqMidFromChars(s, int32_t(n), 4);
}

bool same_part(const char* a, const char* b, UrlPart part) {
    int32_t an = 0, bn = 0;
    const char* pa = UrlGetPart(a, part, &an);
    const char* pb = UrlGetPart(b, part, &bn);
    return pa && pb && an > 0 && an == bn && !strncasecmp(pa, pb, size_t(an));
}

} // namespace

const char* UrlQueryNextPair(const char* cursor, NqMID** name, NqMID** value) {
    if (name) *name = nullptr;
    if (value) *value = nullptr;
    if (!cursor) return nullptr;
    size_t n = strcspn(cursor, "&#");
    const char* eq = static_cast<const char*>(memchr(cursor, '=', n));
    size_t nameLength = eq ? size_t(eq - cursor) : n;
    if (nameLength == 0) return nullptr; // an empty name, or a pair beginning with '='
    if (name) *name = chars(cursor, nameLength);
    if (value && eq) *value = chars(eq + 1, n - nameLength - 1);
    return cursor[n] == '&' ? cursor + n + 1 : cursor + n;
}

bool UrlQueryGetValue(const char* url, const char* name, NqMID** value) {
    if (value) *value = nullptr;
    if (!url || !name) return false;
    const char* q = strchr(url, '?');
    const char* cursor = q ? q + 1 : url;
    size_t want = strlen(name);
    for (;;) {
        NqMID *n = nullptr, *v = nullptr;
        const char* next = UrlQueryNextPair(cursor, &n, &v);
        if (!n) return false;
        bool match = NqMidEqualsBytes(n, name, int32_t(want + 1));
        NqMidUnref(n);
        if (match) {
            if (value)
                *value = v;
            else
                NqMidUnref(v);
            return true;
        }
        NqMidUnref(v);
        if (next == cursor || !*next || *next == '#') return false;
        cursor = next;
    }
}

NqMID* UrlFileName(NqMID* url) {
    if (!url) return nullptr;
    NqMID* original = SnapshotUnmungeUrl(url);
    char text[kUrlMax + 1];
    NqMID* name = nullptr;
    if (UrlCopyFromMID(original, text, sizeof text)) {
        int32_t ql = 0, pl = 0;
        const char* query = UrlGetQuery(text, &ql);
        const char* f = nullptr;
        for (const char* p = query; p && p + 3 <= query + ql && !f; p++)
            if (!strncmp(p, "f=/", 3)) f = p + 3;
        const char* path = UrlGetPath(text, &pl);
        if (f) {
            name = chars(f, strcspn(f, "&#"));
        } else if (path && pl > 0) {
            const char* last = path + pl;
            while (last > path && last[-1] != '/' && last[-1] != '\\')
                last--;
            if (last < path + pl) name = chars(last, size_t(path + pl - last));
        }
        if (!name) name = NqMidFromCString(text, 4);
    }
    if (!name) name = NqMidDuplicate(original, false, 4);
    NqMidUnref(original);
    return name;
}

const char* UrlSkipSpace(const char* text) {
    while (text && (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n'))
        text++;
    return text;
}

bool UrlSameResource(const char* a, const char* b) {
    return a && b && same_part(a, b, kUrlScheme) && same_part(a, b, kUrlNetloc) &&
           same_part(a, b, kUrlPath);
}

bool UrlBlocksEqual(NqMID* a, NqMID* b) {
    return a && b && NqMidEquals(a, b);
}

void UrlTrimBlock(NqMID* url) {
    int32_t n = NqMidGetSize(url);
    const char* p = n > 0 ? static_cast<const char*>(NqMidLock(url)) : nullptr;
    if (!p) return;
    const char* nul = static_cast<const char*>(memchr(p, 0, size_t(n)));
    int32_t length = nul ? int32_t(nul - p) : n;
    NqMidUnlock(url);
    if (length + 1 == n) return;
    NqMidResize(url, length + 1);
    static_cast<char*>(NqMidLock(url))[length] = 0;
    NqMidUnlock(url);
}
