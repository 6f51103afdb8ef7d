// The inverse of resolution: the reference that leads from a base to a target. Only a target of
// the base's scheme and netloc gets a relative form; any other is copied as it stands.
#include <cstring>

#include "browser/engine/framework/request/url.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

struct Out {
    char* p;
    int32_t n = 0;
    bool ok = true;
    void put(const char* s, int32_t len) {
        if (!ok || len > kUrlMax - 1 - n) {
            ok = false;
            return;
        }
        if (len) memcpy(p + n, s, size_t(len));
        n += len;
    }
};

bool same(const UrlComps& a, const UrlComps& b, UrlPart part) {
    if (!a.start[part] != !b.start[part] || a.len[part] != b.len[part]) return false;
    return !a.start[part] || !memcmp(a.start[part], b.start[part], a.len[part]);
}

int32_t copy(char* out, const char* target) {
    size_t n = strlen(target);
    if (n >= size_t(kUrlMax)) return 0;
    memcpy(out, target, n + 1);
    return 1;
}

// The shortest form: "../" for every folder of the base below the shared one, then the rest of
// the target's path and its params, query and fragment.
int32_t shortest(char* out, const char* base, const char* target) {
    UrlComps b, t;
    if (!base || !UrlParse(&b, base) || !UrlParse(&t, target) || !same(b, t, kUrlScheme) ||
        !same(b, t, kUrlNetloc) || !t.start[kUrlScheme])
        return copy(out, target);
    const char* bp = b.start[kUrlPath] ? b.start[kUrlPath] : "/";
    int32_t bn = b.start[kUrlPath] ? b.len[kUrlPath] : 1;
    const char* tp = t.start[kUrlPath] ? t.start[kUrlPath] : "/";
    int32_t tn = t.start[kUrlPath] ? t.len[kUrlPath] : 1;
    Out o{out};
    if (bn == tn && !memcmp(bp, tp, size_t(bn))) {
        // The same path: its last segment (a directory resolves from ".").
        const char* last = tp + tn;
        while (last > tp && last[-1] != '/')
            last--;
        if (last == tp + tn)
            o.put(".", 1);
        else
            o.put(last, int32_t(tp + tn - last));
    } else {
        int32_t common = 0;
        for (int32_t i = 0; i < bn && i < tn && bp[i] == tp[i]; i++)
            if (bp[i] == '/') common = i + 1;
        if (common == 0) return copy(out, target); // no shared root
        int32_t ups = 0;
        for (int32_t i = common; i < bn; i++)
            if (bp[i] == '/') {
                o.put("../", 3);
                ups++;
            }
        const char* rest = tp + common;
        int32_t rn = tn - common;
        // An empty rest resolves to the base itself, and a first segment with a ':' would read
        // as a scheme: both get "./".
        const char* colon = static_cast<const char*>(memchr(rest, ':', size_t(rn)));
        const char* slash = static_cast<const char*>(memchr(rest, '/', size_t(rn)));
        if ((rn == 0 && ups == 0) || (colon && (!slash || colon < slash))) o.put("./", 2);
        o.put(rest, rn);
    }
    if (t.start[kUrlParams]) {
        o.put(";", 1);
        o.put(t.start[kUrlParams], t.len[kUrlParams]);
    }
    if (t.start[kUrlQuery] && t.len[kUrlQuery]) {
        o.put("?", 1);
        o.put(t.start[kUrlQuery], t.len[kUrlQuery]);
    }
    if (t.start[kUrlFragment]) {
        o.put("#", 1);
        o.put(t.start[kUrlFragment], t.len[kUrlFragment]);
    }
    if (!o.ok) {
        out[0] = 0;
        return 0;
    }
    out[o.n] = 0;
    return 1;
}

// Whether the reference resolves against the base to the target (both normalised).
bool leads_to(const char* base, const char* reference, const char* target) {
    char back[kUrlMax], want[kUrlMax];
    if (strlen(target) >= size_t(kUrlMax) || !UrlResolve(back, base, reference)) return false;
    strcpy(want, target);
    UrlNormalize(back);
    UrlNormalize(want);
    return !strcmp(back, want);
}

} // namespace

// The shortest form where it leads back to the target (a base path with empty or dot segments
// may count its folders otherwise), else the target's path from the root, else the target.
int32_t UrlMakeRelative(char* out, const char* base, const char* target) {
    out[0] = 0;
    if (!target) return 0;
    if (!base) return copy(out, target);
    if (shortest(out, base, target) && leads_to(base, out, target)) return 1;
    UrlComps t;
    if (UrlParse(&t, target) && t.start[kUrlNetloc] && t.start[kUrlPath] && *t.start[kUrlPath] == '/' &&
        copy(out, t.start[kUrlPath]) && leads_to(base, out, target))
        return 1;
    return copy(out, target);
}

NqMID* UrlMakeRelativeMID(NqMID* base, NqMID* target) {
    if (!base) return nullptr;
    char b[kUrlMax + 1], t[kUrlMax + 1], out[kUrlMax];
    bool fit = UrlCopyFromMID(base, b, sizeof b) && UrlCopyFromMID(target, t, sizeof t);
    if (!fit || !UrlMakeRelative(out, b, t)) return NqMidFromCString("bad://url\n", 4);
    return NqMidFromCString(out, 4);
}

NqMID* UrlRelativeMID(NqMID* url, NqMID* base) {
    return UrlMakeRelativeMID(base, url);
}
