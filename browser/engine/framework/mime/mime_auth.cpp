// Authentication challenges and answers: Basic, and Digest with MD5 or SHA-1 on the crypto kit.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "browser/engine/framework/mime/mime_values.h"
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "kits/crypto/crypto_kit.h"

namespace {

constexpr int32_t kValueMax = 4096; // challenges and credentials longer than this are refused

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

bool nocase_prefix(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (lower(*text) != lower(*prefix)) return false;
    return true;
}

bool nocase_equal(const char* a, int32_t n, const char* b) {
    return int32_t(strlen(b)) == n && nocase_prefix(a, b);
}

// A copy of the handle's text (NUL-terminated, on the heap), or null when over kValueMax.
char* text_of(NqMID* m) {
    if (!m) return nullptr;
    int32_t n = NqMidGetSize(m);
    const char* p = static_cast<const char*>(NqMidLock(m));
    int32_t k = p ? int32_t(strnlen(p, size_t(n))) : 0;
    char* copy = k <= kValueMax ? static_cast<char*>(NqMallocEx(k + 1, 2)) : nullptr;
    if (copy) {
        if (k) memcpy(copy, p, size_t(k));
        copy[k] = 0;
    }
    NqMidUnlock(m);
    return copy;
}

NqMID* handle_of(const char* s, int32_t n) {
    return NqMidFromChars(s, n, 2);
}

void drop(NqMID*& m) {
    if (m) NqMidUnref(m);
    m = nullptr;
}

// One name=value item of a challenge from *cursor: the name, the value (quotes kept) and
// whether it was quoted. False at the end. A quoted value runs to its closing quote
// (backslash escapes a character); a value that is not closed ends the list.
bool next_item(const char*& c, const char** name, int32_t* nameLength, const char** value,
               int32_t* valueLength) {
    while (*c == ' ' || *c == '\t' || *c == ',') c++;
    if (!*c) return false;
    *name = c;
    while (*c && *c != '=' && *c != ',' && *c != ' ' && *c != '\t') c++;
    *nameLength = int32_t(c - *name);
    while (*c == ' ' || *c == '\t') c++;
    *value = c;
    *valueLength = 0;
    if (*c != '=') return *nameLength > 0;
    c++;
    while (*c == ' ' || *c == '\t') c++;
    *value = c;
    if (*c == '"') {
        c++;
        while (*c && *c != '"') {
            if (*c == '\\' && c[1]) c++;
            c++;
        }
        if (*c != '"') return false;
        c++;
    } else {
        while (*c && *c != ',' && *c != ' ' && *c != '\t') c++;
    }
    *valueLength = int32_t(c - *value);
    return true;
}

// The value without its quotes (escapes undone) as a new handle.
NqMID* unquoted(const char* v, int32_t n) {
    if (n < 2 || v[0] != '"') return handle_of(v, n);
    char buffer[kValueMax + 1];
    int32_t w = 0;
    for (int32_t i = 1; i < n - 1 && w < kValueMax; i++) {
        if (v[i] == '\\' && i + 1 < n - 1) i++;
        buffer[w++] = v[i];
    }
    return handle_of(buffer, w);
}

bool token_in(const char* v, int32_t n, const char* token) {
    int32_t t = int32_t(strlen(token));
    for (int32_t i = 0; i < n;) {
        while (i < n && (v[i] == '"' || v[i] == ',' || v[i] == ' ' || v[i] == '\t')) i++;
        int32_t s = i;
        while (i < n && v[i] != '"' && v[i] != ',' && v[i] != ' ' && v[i] != '\t') i++;
        if (i - s == t && nocase_prefix(v + s, token)) return true;
    }
    return false;
}

void hex(const uint8_t* d, int32_t n, char* out) {
    static const char digits[] = "0123456789abcdef";
    for (int32_t i = 0; i < n; i++) {
        out[2 * i] = digits[d[i] >> 4];
        out[2 * i + 1] = digits[d[i] & 15];
    }
    out[2 * n] = 0;
}

// The hex digest of the pieces joined by colons.
void digest_hex(int32_t kind, const char* const* pieces, int32_t count, char* out) {
    uint8_t d[kCryptoDigestMax];
    CryptoDigest* h = CryptoDigestNew(kind);
    for (int32_t i = 0; i < count; i++) {
        if (i) CryptoDigestUpdate(h, ":", 1);
        CryptoDigestUpdate(h, pieces[i], int32_t(strlen(pieces[i])));
    }
    int32_t n = CryptoDigestFinal(h, d);
    CryptoDigestFree(h);
    hex(d, n, out);
}

bool safe(const char* s) {
    return s && !strpbrk(s, "\r\n\"");
}

} // namespace

void MimeAuthParamAddRef(AuthParam* p) {
    for (NqMID* m : {p->realm, p->domain, p->nonce, p->opaque})
        if (m) NqMidRef(m);
}

void MimeAuthParamRelease(AuthParam* p) {
    drop(p->realm);
    drop(p->domain);
    drop(p->nonce);
    drop(p->opaque);
}

int32_t MimeAuthParse(NqMID* value, AuthParam* param) {
    memset(param, 0, sizeof *param);
    char* text = text_of(value);
    if (value) NqMidUnref(value);
    if (!text) return 0;
    const char* c = text;
    while (*c == ' ' || *c == '\t') c++;
    const char* scheme = c;
    while (*c && *c != ' ' && *c != '\t') c++;
    if (nocase_prefix(scheme, "basic")) param->scheme = 1;
    else if (nocase_prefix(scheme, "digest")) param->scheme = 2;
    const char *name, *v;
    int32_t nl, vl;
    while (param->scheme && next_item(c, &name, &nl, &v, &vl)) {
        if (nocase_equal(name, nl, "realm")) {
            drop(param->realm);
            param->realm = unquoted(v, vl);
            if (param->scheme == 1) break;
        } else if (nocase_equal(name, nl, "domain")) {
            drop(param->domain);
            param->domain = unquoted(v, vl);
        } else if (nocase_equal(name, nl, "nonce")) {
            drop(param->nonce);
            param->nonce = unquoted(v, vl);
        } else if (nocase_equal(name, nl, "opaque")) {
            drop(param->opaque);
            param->opaque = handle_of(v, vl);
        } else if (nocase_equal(name, nl, "stale")) {
            param->stale = nocase_equal(v, vl, "true") || nocase_equal(v, vl, "\"true\"");
        } else if (nocase_equal(name, nl, "qop")) {
            param->qop = token_in(v, vl, "auth") ? 1 : 0;
        } else if (nocase_equal(name, nl, "algorithm")) {
            if (nocase_equal(v, vl, "md5") || nocase_equal(v, vl, "\"md5\"")) param->algorithm = 0;
            else if (nocase_equal(v, vl, "sha-1") || nocase_equal(v, vl, "\"sha-1\"")) param->algorithm = 1;
            else param->algorithm = 2;
        }
    }
    NqFree(text);
    bool usable = param->scheme == 1 ? param->realm != nullptr
                                     : param->scheme == 2 && param->realm && param->nonce;
    if (!usable) {
        MimeAuthParamRelease(param);
        return 0;
    }
    return 1;
}

NqMID* MimeBasicRealm(NqMID* value) {
    char* text = text_of(value);
    if (value) NqMidUnref(value);
    if (!text) return nullptr;
    NqMID* out = nullptr;
    const char* c = text;
    while (*c == ' ' || *c == '\t') c++;
    if (nocase_prefix(c, "basic")) {
        const char* open = strchr(c + 5, '"');
        const char* close = open ? strchr(open + 1, '"') : nullptr;
        if (close) out = handle_of(open, int32_t(close - open + 1));
    }
    NqFree(text);
    return out;
}

namespace {

// "user:password" in Base64 into out (room for kValueMax * 2): its length, or 0.
int32_t basic_token(const char* user, const char* password, char* out, int32_t room) {
    char joined[kValueMax * 2 + 2];
    int32_t n = snprintf(joined, sizeof joined, "%s:%s", user, password);
    if (n < 0 || n >= int32_t(sizeof joined)) return 0;
    return Base64Encode(reinterpret_cast<const uint8_t*>(joined), n, out, room);
}

} // namespace

NqMID* MimeBasicCredentials(NqMID* user, NqMID* password) {
    char* u = text_of(user);
    char* p = text_of(password);
    if (user) NqMidUnref(user);
    if (password) NqMidUnref(password);
    NqMID* out = nullptr;
    if (u && p) {
        static char encoded[kValueMax * 3 + 16];
        memcpy(encoded, "Basic ", 6);
        int32_t n = basic_token(u, p, encoded + 6, int32_t(sizeof encoded) - 6);
        if (n) out = handle_of(encoded, 6 + n);
    }
    if (u) NqFree(u);
    if (p) NqFree(p);
    return out;
}

bool MimeBasicMatches(const char* authorization, const char* user, const char* password) {
    if (!authorization || !user || !password || !nocase_prefix(authorization, "basic")) return false;
    const char* c = authorization + 5;
    while (*c == ' ' || *c == '\t') c++;
    static char encoded[kValueMax * 3 + 16];
    int32_t n = basic_token(user, password, encoded, int32_t(sizeof encoded));
    if (!n) return false;
    const char* end = c + strlen(c);
    while (end > c && (end[-1] == ' ' || end[-1] == '\t')) end--;
    return end - c == n && !memcmp(c, encoded, size_t(n));
}

NqMID* MimeDigestAnswer(AuthParam* param, const char* method, const char* uri, const char* user,
                        const char* password, const char* cnonce) {
    char* realm = text_of(param->realm);
    char* nonce = text_of(param->nonce);
    char* opaque = param->opaque ? text_of(param->opaque) : nullptr;
    NqMID* out = nullptr;
    bool ok = realm && nonce && (!param->opaque || opaque) && safe(realm) && safe(nonce) &&
              safe(method) && safe(uri) && safe(user) && password && !strpbrk(password, "\r\n") &&
              (!opaque || !strpbrk(opaque, "\r\n")) && safe(cnonce);
    if (ok) {
        int32_t kind = param->algorithm == 1 ? kCryptoSha1 : kCryptoMd5;
        char ha1[2 * kCryptoDigestMax + 1], ha2[2 * kCryptoDigestMax + 1], response[2 * kCryptoDigestMax + 1];
        const char* a1[] = {user, realm, password};
        digest_hex(kind, a1, 3, ha1);
        const char* a2[] = {method, uri};
        digest_hex(kind, a2, 2, ha2);
        char nc[9];
        const char* qop = "auth";
        if (param->qop) {
            param->nonceCount++;
            snprintf(nc, sizeof nc, "%08x", unsigned(param->nonceCount));
            const char* r[] = {ha1, nonce, nc, cnonce, qop, ha2};
            digest_hex(kind, r, 6, response);
        } else {
            const char* r[] = {ha1, nonce, ha2};
            digest_hex(kind, r, 3, response);
        }
        const char* algorithm = param->algorithm == 0 ? "MD5" : param->algorithm == 1 ? "SHA-1" : "Invalid!";
        int32_t room = int32_t(strlen(user) + strlen(realm) + strlen(nonce) + strlen(uri) +
                               (opaque ? strlen(opaque) : 0) + strlen(cnonce) + 256);
        char* text = static_cast<char*>(NqMallocEx(room, 2));
        if (text) {
            int32_t n = snprintf(text, size_t(room),
                                 "Digest username=\"%s\",realm=\"%s\",nonce=\"%s\",uri=\"%s\","
                                 "response=\"%s\",algorithm=\"%s\"",
                                 user, realm, nonce, uri, response, algorithm);
            if (opaque) n += snprintf(text + n, size_t(room - n), ",opaque=%s", opaque);
            if (param->qop)
                n += snprintf(text + n, size_t(room - n), ",cnonce=\"%s\",qop=%s,nc=%s", cnonce, qop, nc);
            out = handle_of(text, n);
            NqFree(text);
        }
    }
    for (char* s : {realm, nonce, opaque})
        if (s) NqFree(s);
    return out;
}

NqMID* MimeDigestCredentials(AuthParam* param, const char* method, NqMID* uri, NqMID* user,
                             NqMID* password) {
    char* u = text_of(uri);
    char* name = text_of(user);
    char* pass = text_of(password);
    // The client nonce: 8 random bytes in hex (never the clock, which a peer can guess).
    uint8_t random[8];
    char cnonce[2 * sizeof random + 1];
    // Without random bytes there is no answer: a nonce of zeros would be the same every time.
    bool fresh = CryptoRandom(random, int32_t(sizeof random));
    hex(random, int32_t(sizeof random), cnonce);
    NqMID* out = fresh && u && name && pass ? MimeDigestAnswer(param, method, u, name, pass, cnonce) : nullptr;
    for (char* s : {u, name, pass})
        if (s) NqFree(s);
    for (NqMID* m : {uri, user, password})
        if (m) NqMidUnref(m);
    MimeAuthParamRelease(param);
    return out;
}
