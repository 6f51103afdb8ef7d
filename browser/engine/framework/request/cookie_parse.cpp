// Set-Cookie values read into cookie records, and the domain and path rules of a cookie set by
// a URL.
#include <cstdio>
#include <cstring>

#include "browser/engine/framework/request/cookie.h"
#include "browser/engine/framework/request/url.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

constexpr int32_t kMaxCookieText = 1024;

bool is_ctl(unsigned char c) {
    return c < 32 || c == 127;
}

bool is_space(char c) {
    return c == ' ' || c == '\t';
}

bool is_token(unsigned char c) {
    return !is_ctl(c) && !strchr("()<>@,;:\\\"/[]?={} \t", c);
}

// Value characters of an unquoted cookie value: anything up to a separator of the header.
bool is_value(unsigned char c) {
    return !is_ctl(c) && c != ';' && c != ',' && c != ' ' && c != '"';
}

struct Cursor {
    const char* p;
    const char* end;
    bool more() const { return p < end; }
    char peek() const { return p < end ? *p : 0; }
    void skip_space() {
        while (p < end && is_space(*p)) p++;
    }
};

// A quoted string at the cursor (on its quote) into out: false when it does not end.
bool read_quoted(Cursor* c, char* out, int32_t size, int32_t* n) {
    c->p++;
    *n = 0;
    while (c->more()) {
        char ch = *c->p++;
        if (ch == '"') return true;
        if (ch == '\\') {
            if (!c->more()) return false;
            ch = *c->p++;
        }
        if (*n < size - 1) out[(*n)++] = ch;
        else return false;
    }
    return false;
}

bool ieq(const char* a, int32_t n, const char* word) {
    return int32_t(strlen(word)) == n && strncasecmp(a, word, size_t(n)) == 0;
}

int32_t two_digits(const char* p) {
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') return -1;
    return (p[0] - '0') * 10 + (p[1] - '0');
}

// "Wdy, DD-Mon-YY[YY] HH:MM:SS GMT" (blanks are taken for the dashes as well). Years 1970 to
// 2105 (what 32 unsigned bits hold) give the time; anything else 0, a session cookie.
uint32_t parse_expires(const char* t, int32_t n) {
    char s[64];
    if (n <= 0 || n >= int32_t(sizeof s)) return 0;
    memcpy(s, t, size_t(n));
    s[n] = 0;
    const char* p = s;
    while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) p++;
    if (p == s || *p++ != ',') return 0;
    if (!is_space(*p)) return 0;
    while (is_space(*p)) p++;
    int32_t day = two_digits(p);
    if (day < 1 || day > 31 || (p[2] != '-' && p[2] != ' ')) return 0;
    p += 3;
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    int32_t month = -1;
    for (int32_t i = 0; i < 12; i++)
        if (strncasecmp(p, kMonths[i], 3) == 0) month = i;
    if (month < 0 || (p[3] != '-' && p[3] != ' ')) return 0;
    p += 4;
    int32_t year;
    int32_t hi = two_digits(p);
    if (hi < 0) return 0;
    if (p[2] == ' ') {
        year = 2000 + hi;
        p += 3;
    } else {
        int32_t lo = two_digits(p + 2);
        if (lo < 0 || p[4] != ' ') return 0;
        year = hi * 100 + lo;
        p += 5;
    }
    int32_t hh = two_digits(p), mm = p[2] == ':' ? two_digits(p + 3) : -1,
            ss = p[5] == ':' ? two_digits(p + 6) : -1;
    if (hh < 0 || hh > 23 || mm < 0 || mm > 59 || ss < 0 || ss > 59) return 0;
    if (strcmp(p + 8, " GMT") != 0) return 0;
    if (year < 1970 || year > 2105) return 0;
    nq_tm tm = {};
    tm.tm_sec = int8_t(ss);
    tm.tm_min = int8_t(mm);
    tm.tm_hour = int8_t(hh);
    tm.tm_mday = int8_t(day);
    tm.tm_mon = int8_t(month);
    tm.tm_year = int16_t(year - 1900);
    return nq_timeutil_mktime(&tm);
}

// One cookie from the cursor to the ',' that ends it (the cursor is left past it). 1 read,
// 0 dropped, -1 nothing more.
int32_t parse_one(Cursor* c, uint32_t now, Cookie* out) {
    c->skip_space();
    while (c->more() && c->peek() == ',') {
        c->p++;
        c->skip_space();
    }
    if (!c->more()) return -1;
    const char* start = c->p;
    bool bad = false;
    char name[kMaxCookieText + 1], value[kMaxCookieText + 1];
    int32_t nn = 0, vn = 0;
    while (c->more() && is_token(static_cast<unsigned char>(c->peek())) && nn < kMaxCookieText)
        name[nn++] = *c->p++;
    c->skip_space();
    if (nn == 0 || c->peek() != '=') bad = true;
    else c->p++;
    c->skip_space();
    if (!bad && c->peek() == '"') {
        if (!read_quoted(c, value, sizeof value, &vn)) bad = true;
    } else if (!bad) {
        while (c->more() && is_value(static_cast<unsigned char>(c->peek())) && vn < kMaxCookieText)
            value[vn++] = *c->p++;
    }
    if (vn == 0) bad = true;
    Cookie ck = {};
    ck.kind = 1;
    bool maxAge = false;
    // Attributes up to the ',' that ends the cookie.
    for (;;) {
        c->skip_space();
        if (!c->more() || c->peek() == ',') break;
        if (c->peek() != ';') {
            bad = true;
            while (c->more() && c->peek() != ',') c->p++;
            break;
        }
        c->p++;
        c->skip_space();
        const char* an = c->p;
        while (c->more() && is_token(static_cast<unsigned char>(c->peek()))) c->p++;
        int32_t anl = int32_t(c->p - an);
        c->skip_space();
        char av[kMaxCookieText + 1];
        int32_t avl = 0;
        bool hasValue = false;
        if (c->peek() == '=') {
            hasValue = true;
            c->p++;
            c->skip_space();
            if (c->peek() == '"') {
                if (!read_quoted(c, av, sizeof av, &avl)) {
                    bad = true;
                    break;
                }
            } else {
                bool expires = ieq(an, anl, "expires");
                int32_t commas = 0;
                while (c->more()) {
                    unsigned char ch = static_cast<unsigned char>(c->peek());
                    if (ch == ';' || (is_ctl(ch) && ch != '\t')) break;
                    if (ch == ',' && (!expires || commas++ > 0)) break;
                    if (avl >= kMaxCookieText) break;
                    av[avl++] = char(ch);
                    c->p++;
                }
                while (avl > 0 && is_space(av[avl - 1])) avl--;
            }
        }
        if (c->more() && c->peek() != ';' && c->peek() != ',' && !is_space(c->peek())) {
            // A control character or an attribute name that is no token.
            bad = true;
            while (c->more() && c->peek() != ',') c->p++;
            break;
        }
        if (ieq(an, anl, "secure")) {
            ck.secure = 1;
        } else if (!hasValue) {
            continue;
        } else if (ieq(an, anl, "domain") || ieq(an, anl, "path")) {
            NqMID** slot = ieq(an, anl, "domain") ? &ck.domain : &ck.path;
            NqMidUnref(*slot);
            *slot = NqMidFromChars(av, avl, 0);
        } else if (ieq(an, anl, "max-age")) {
            uint64_t seconds = 0;
            bool digits = avl >= 1 && avl <= 14;
            for (int32_t i = 0; digits && i < avl; i++)
                if (av[i] < '0' || av[i] > '9') digits = false;
                else seconds = seconds * 10 + uint64_t(av[i] - '0');
            if (!digits) seconds = 0;
            uint64_t at = uint64_t(now) + seconds;
            ck.expiry = at > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(at);
            maxAge = true;
        } else if (ieq(an, anl, "expires")) {
            if (!maxAge) ck.expiry = parse_expires(av, avl);
        } else if (ieq(an, anl, "version")) {
            int32_t v = 0;
            for (int32_t i = 0; i < avl && av[i] >= '0' && av[i] <= '9' && v < 256; i++)
                v = v * 10 + (av[i] - '0');
            ck.version = uint8_t(v > 255 ? 255 : v);
            ck.kind = 2;
        }
    }
    if (c->more() && c->peek() == ',') c->p++;
    if (bad || c->p - start > kMaxCookieText) {
        CookieFree(&ck);
        return 0;
    }
    ck.name = NqMidFromChars(name, nn, 0);
    ck.value = NqMidFromChars(value, vn, 0);
    *out = ck;
    return 1;
}

const char* text(NqMID* m) {
    return m ? static_cast<const char*>(NqMidGetPtr(m)) : nullptr;
}

bool ends_with_ci(const char* s, int32_t sn, const char* tail, int32_t tn) {
    return sn >= tn && strncasecmp(s + sn - tn, tail, size_t(tn)) == 0;
}

// Labels of a domain without its leading '.'.
int32_t labels(const char* d) {
    if (*d == '.') d++;
    if (!*d) return 0;
    int32_t n = 1;
    for (; *d; d++)
        if (*d == '.') n++;
    return n;
}

bool kind1_domain_ok(const char* d) {
    int32_t n = int32_t(strlen(d));
    if (n == 0 || d[n - 1] == '.') return false;
    const char* last = strrchr(d, '.');
    last = last ? last + 1 : d;
    if (d[0] == '.' && *last >= '0' && *last <= '9') return false;
    int32_t count = labels(d);
    if (count >= 3) return true;
    if (count != 2) return false;
    static const char* const kTop[] = {"com", "edu", "net", "org", "gov", "mil", "int"};
    for (const char* t : kTop)
        if (strcasecmp(last, t) == 0) return true;
    return false;
}

} // namespace

// Whether a host domain-matches a cookie's domain under the rules of its kind.
bool CookieHostMatches(const char* host, int32_t hn, const char* domain, uint32_t kind) {
    int32_t dn = int32_t(strlen(domain));
    if (hn == dn && strncasecmp(host, domain, size_t(hn)) == 0) return true;
    if (domain[0] != '.' || !ends_with_ci(host, hn, domain, dn)) return false;
    if (kind != 2) return true;
    return memchr(host, '.', size_t(hn - dn)) == nullptr;
}

int32_t CookieParseValue(const char* text, int32_t length, uint32_t now, CookieSink sink, void* data) {
    Cursor c = {text, text + length};
    int32_t count = 0;
    for (;;) {
        Cookie ck = {};
        int32_t r = parse_one(&c, now, &ck);
        if (r < 0) break;
        if (r == 0) continue;
        count++;
        sink(&ck, data);
        CookieFree(&ck);
    }
    return count;
}

bool CookieValidate(NqMID* url, Cookie* ck) {
    const char* u = text(url);
    if (!u || !ck->name || !ck->value) return false;
    int32_t hn = 0, pn = 0;
    const char* host = UrlGetHost(u, &hn);
    if (!host || hn <= 0 || hn > 255) return false;
    char hostText[256];
    memcpy(hostText, host, size_t(hn));
    hostText[hn] = 0;
    const char* path = UrlGetPath(u, &pn);
    if (!path) pn = 0;
    const char* given = text(ck->domain);
    if (given && !*given) given = nullptr;
    if (ck->kind == 2) {
        if (given) {
            const char* dot = given[0] == '.' ? strchr(given + 1, '.') : nullptr;
            if (!dot || !dot[1]) return false;
            if (!CookieHostMatches(hostText, hn, given, 2) || strcasecmp(hostText, given) == 0)
                return false;
        } else {
            const char* dot = strchr(hostText, '.');
            if (!dot || !dot[1]) return false;
        }
    } else {
        if (!kind1_domain_ok(given ? given : hostText)) return false;
        if (given && !CookieHostMatches(hostText, hn, given, 1)) return false;
    }
    if (!given) {
        NqMidUnref(ck->domain);
        ck->domain = NqMidFromChars(hostText, hn, 0);
    }
    const char* cp = text(ck->path);
    if (cp && *cp) {
        int32_t cn = int32_t(strlen(cp));
        if (pn < cn || strncmp(path, cp, size_t(cn)) != 0) return false;
    } else {
        int32_t cut = pn;
        while (cut > 0 && path[cut - 1] != '/') cut--;
        if (cut > 0) cut--; // before the last '/'
        NqMidUnref(ck->path);
        ck->path = cut > 0 ? NqMidFromChars(path, cut, 0) : NqMidFromCString("/", 0);
    }
    ck->lastUse = CookieNow();
    if (ck->expiry == 0) ck->session = CookieSession();
    return true;
}
