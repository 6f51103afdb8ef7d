// Resolution of a URL against a base: RFC 1808's rules with the engine's dot-segment removal.
// Every write is bounded by kUrlMax, the result included.
#include <cstring>

#include "browser/framework/common/nq_mid_utils.h"
#include "browser/engine/framework/request/url.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

// A bounded writer over out[kUrlMax]; once a write would not fit with the NUL it fails for good.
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
    void put(char c) { put(&c, 1); }
};

// The string ops on the path work in a buffer of kUrlMax bytes.
void erase(char* s, int32_t at, int32_t count) {
    memmove(s + at, s + at + count, strlen(s + at + count) + 1);
}

bool starts(const char* s, const char* prefix) {
    return !strncmp(s, prefix, strlen(prefix));
}

// The dot segments, in this order: "/./" to "/"; leading "./" and "../" runs; a final "/."; a
// lone "."; "SEGMENT/../" pairs; a final "SEGMENT/..".
void remove_dots(char* s) {
    for (char* d; (d = strstr(s, "/./"));)
        erase(s, int32_t(d - s), 2);
    while (starts(s, "./"))
        erase(s, 0, 2);
    while (starts(s, "../"))
        erase(s, 0, 3);
    int32_t n = int32_t(strlen(s));
    if (n >= 2 && !strcmp(s + n - 2, "/.")) s[n - 1] = 0;
    if (!strcmp(s, ".")) s[0] = 0;
    for (bool again = true; again;) {
        again = false;
        for (char* d = strstr(s, "/../"); d; d = strstr(d + 1, "/../")) {
            char* seg = d;
            while (seg > s && seg[-1] != '/')
                seg--;
            if (seg == d || (d - seg == 2 && seg[0] == '.' && seg[1] == '.')) continue;
            erase(s, int32_t(seg - s), int32_t(d + 4 - seg));
            again = true;
            break;
        }
    }
    n = int32_t(strlen(s));
    if (n >= 3 && !strcmp(s + n - 3, "/..")) {
        char* d = s + n - 3;
        char* seg = d;
        while (seg > s && seg[-1] != '/')
            seg--;
        if (seg != d && !(d - seg == 2 && seg[0] == '.' && seg[1] == '.')) *seg = 0;
    }
}

struct Piece {
    const char* s = nullptr;
    int32_t n = 0;
};

Piece part(const UrlComps& c, UrlPart p) {
    return {c.start[p], c.len[p]};
}

} // namespace

int32_t UrlResolve(char* out, const char* base, const char* relative) {
    out[0] = 0;
    if (!base) base = "";
    if (!relative) relative = "";
    size_t rl = strlen(relative), bl = strlen(base);
    if (rl >= size_t(kUrlMax)) return 0;
    UrlComps r, b;
    bool rok = UrlParse(&r, relative);
    if (!rok) return 0;
    if (!r.start[kUrlScheme] && bl >= size_t(kUrlMax)) return 0;
    if (!*base || r.start[kUrlScheme]) {
        memcpy(out, relative, rl + 1);
        return 1;
    }
    if (!UrlParse(&b, base)) return 0;
    if (!*relative) {
        memcpy(out, base, bl + 1);
        return 1;
    }
    Piece netloc, params, query;
    char path[kUrlMax];
    path[0] = 0;
    auto set_path = [&](Piece a, Piece c) {
        if (a.n + c.n >= kUrlMax) return false;
        if (a.n) memcpy(path, a.s, size_t(a.n));
        if (c.n) memcpy(path + a.n, c.s, size_t(c.n));
        path[a.n + c.n] = 0;
        return true;
    };
    bool fit = true;
    if (r.start[kUrlNetloc]) {
        netloc = part(r, kUrlNetloc);
        fit = set_path(part(r, kUrlPath), {});
        params = part(r, kUrlParams);
        query = part(r, kUrlQuery);
    } else {
        netloc = part(b, kUrlNetloc);
        Piece rp = part(r, kUrlPath);
        if (rp.n && rp.s[0] == '/') {
            fit = set_path(rp, {});
            params = part(r, kUrlParams);
            query = part(r, kUrlQuery);
        } else if (rp.n) {
            Piece bp = part(b, kUrlPath);
            while (bp.n && bp.s[bp.n - 1] != '/')
                bp.n--;
            fit = set_path(bp, rp);
            params = part(r, kUrlParams);
            query = part(r, kUrlQuery);
        } else {
            fit = set_path(part(b, kUrlPath), {});
            params = r.start[kUrlParams] ? part(r, kUrlParams) : part(b, kUrlParams);
            query = r.start[kUrlParams] || r.start[kUrlQuery] ? part(r, kUrlQuery)
                                                               : part(b, kUrlQuery);
        }
    }
    if (!fit) return 0;
    Out o{out};
    if (b.start[kUrlScheme]) {
        o.put(b.start[kUrlScheme], b.len[kUrlScheme]);
        o.put(':');
    }
    char* p = path;
    if (netloc.s) {
        o.put("//", 2);
        o.put(netloc.s, netloc.n);
        o.put('/');
        if (*p == '/') p++;
    }
    remove_dots(p);
    // Without a netloc, a path may not begin with "//", which would read back as one.
    if (!netloc.s)
        while (p[0] == '/' && p[1] == '/')
            p++;
    // Without a scheme either, a first segment with a ':' would read back as one.
    const char* colon = strchr(p, ':');
    if (!b.start[kUrlScheme] && !netloc.s && colon && colon < p + strcspn(p, "/")) o.put("./", 2);
    o.put(p, int32_t(strlen(p)));
    if (params.s) {
        o.put(';');
        o.put(params.s, params.n);
    }
    if (query.n) {
        o.put('?');
        o.put(query.s, query.n);
    }
    if (r.start[kUrlFragment]) {
        o.put('#');
        o.put(r.start[kUrlFragment], r.len[kUrlFragment]);
    }
    if (!o.ok) {
        out[0] = 0;
        return 0;
    }
    out[o.n] = 0;
    UrlNormalize(out);
    return 1;
}

NqMID* UrlResolveMID(NqMID* base, NqMID* relative) {
    if (!base) return nullptr;
    char b[kUrlMax + 1], r[kUrlMax + 1];
    bool fit = UrlCopyFromMID(base, b, sizeof b) && UrlCopyFromMID(relative, r, sizeof r);
    char out[kUrlMax];
    if (!fit || !UrlResolve(out, b, r)) return NqMidFromCString("bad://url\n", 4);
    return NqMidFromCString(out, 4);
}
