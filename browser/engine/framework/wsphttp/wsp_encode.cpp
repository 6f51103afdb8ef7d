// The WSP header encoder: a MIME header list into WSP's binary headers (Content-Type first,
// Content-Disposition second, then the list's order). Headers with an encoder of their own get
// their well-known code and binary values; every other header, and every token without a code,
// goes as text. Two passes: the first measures, the second fills a block of exactly that size.
#include "browser/engine/framework/wsphttp/wsp_convert.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/framework/wsp/wsp_header_values.h"
#include "browser/engine/framework/wsphttp/wsp_encode_tables.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/common/nq_timeutil.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

// Output in the two-pass convention: without out, only pos moves.
struct Out {
    uint8_t* out;
    int32_t pos;
    int32_t limit;

    void octet(uint8_t b) {
        if (out && pos < limit) out[pos] = b;
        pos++;
    }
    void bytes(const void* d, int32_t n) {
        if (out && n > 0 && pos + n <= limit) memcpy(out + pos, d, size_t(n));
        pos += n > 0 ? n : 0;
    }
    // Characters then NUL; a first character above 127 gets the quote octet in front.
    void text(const char* s, int32_t n) {
        if (n > 0 && uint8_t(s[0]) >= 0x80) octet(0x7F);
        bytes(s, n);
        octet(0);
    }
    void text(const char* s) { text(s, int32_t(strlen(s))); }
    void uintvar(uint32_t v) {
        uint8_t b[5];
        bytes(b, UintvarEncode(v, b, sizeof b));
    }
    void value_length(uint32_t n) {
        if (n <= 30) {
            octet(uint8_t(n));
        } else {
            octet(0x1F);
            uintvar(n);
        }
    }
    // A short integer below 128, else a long integer without leading zero octets.
    void integer(uint32_t v) {
        if (v < 128) {
            octet(uint8_t(v | 0x80));
            return;
        }
        uint8_t b[4];
        int32_t n = 0;
        for (int32_t shift = 24; shift >= 0; shift -= 8)
            if (n || (v >> shift) & 0xFF) b[n++] = uint8_t(v >> shift);
        octet(uint8_t(n));
        bytes(b, n);
    }
};

// A piece whose length goes in front: measured first, then written after its value length.
template <typename F> void general(Out& o, F piece) {
    Out m{nullptr, 0, 0};
    piece(m);
    o.value_length(uint32_t(m.pos));
    piece(o);
}

bool nocase_prefix(const char* a, int32_t n, const char* prefix) {
    int32_t k = int32_t(strlen(prefix));
    return n >= k && WspNameIs(a, k, prefix);
}

void trim(const char*& s, int32_t& n) {
    while (n > 0 && (*s == ' ' || *s == '\t')) s++, n--;
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t')) n--;
}

void unquote(const char*& s, int32_t& n) {
    if (n >= 2 && s[0] == '"' && s[n - 1] == '"') s++, n -= 2;
}

// Comma-separated elements, trimmed.
template <typename F> void each_element(const char* v, F f) {
    for (const char* c = v; *c;) {
        const char* e = c;
        bool quoted = false;
        while (*e && (quoted || *e != ',')) {
            if (*e == '"') quoted = !quoted;
            e++;
        }
        const char* s = c;
        int32_t n = int32_t(e - c);
        trim(s, n);
        if (n) f(s, n);
        c = *e ? e + 1 : e;
    }
}

// The q-value of ";q=0.d", ";q=0.dd" or ";q=0.ddd" after an element: 0 when there is none.
uint32_t q_value(const char* s, int32_t n, int32_t* nameLength) {
    *nameLength = n;
    const char* semi = static_cast<const char*>(memchr(s, ';', size_t(n)));
    if (!semi) return 0;
    *nameLength = int32_t(semi - s);
    while (*nameLength > 0 && s[*nameLength - 1] == ' ') --*nameLength;
    const char* q = semi + 1;
    const char* end = s + n;
    while (q < end && *q == ' ') q++;
    if (end - q < 5 || (q[0] != 'q' && q[0] != 'Q') || q[1] != '=' || q[2] != '0' || q[3] != '.') return 0;
    q += 4;
    int32_t digits = 0, value = 0;
    while (q + digits < end && q[digits] >= '0' && q[digits] <= '9' && digits < 4)
        value = value * 10 + (q[digits++] - '0');
    if (digits == 1) return uint32_t(value * 10 + 1);
    if (digits == 2) return uint32_t(value + 1);
    if (digits == 3) return uint32_t(value + 100);
    return 0;
}

// Accept-Charset and Accept-Language elements: code (or text) with an optional q-value.
void coded_list(Out& o, uint8_t field, const char* v, int32_t (*code_of)(const char*, int32_t)) {
    each_element(v, [&](const char* s, int32_t n) {
        int32_t nameLength;
        uint32_t q = q_value(s, n, &nameLength);
        const char* name = s;
        trim(name, nameLength);
        int32_t code = nameLength == 1 && name[0] == '*' ? 0 : code_of(name, nameLength);
        o.octet(field);
        auto value = [&](Out& w) {
            if (code >= 0) w.integer(uint32_t(code));
            else w.text(name, nameLength);
        };
        if (q) {
            general(o, [&](Out& w) {
                value(w);
                w.uintvar(q);
            });
        } else if (code >= 0 && code < 128) {
            o.octet(uint8_t(code | 0x80));
        } else if (code >= 0) {
            general(o, value);
        } else {
            o.text(name, nameLength);
        }
    });
}

int32_t charset_code(const char* s, int32_t n) {
    return WspCharsetCode(s, n);
}

int32_t language_code(const char* s, int32_t n) {
    return WspLanguageCode(s, n);
}

void accept_encoding(Out& o, const char* v) {
    each_element(v, [&](const char* s, int32_t n) {
        o.octet(0xBC);
        if (nocase_prefix(s, n, "deflate")) o.octet(0x82);
        else if (nocase_prefix(s, n, "compress")) o.octet(0x81);
        else if (nocase_prefix(s, n, "gzip")) o.octet(0x80);
        else if (n == 1 && s[0] == '*') o.value_length(1), o.octet(0x83);
        else general(o, [&](Out& w) { w.text(s, n); });
    });
}

void cache_control(Out& o, const char* v) {
    each_element(v, [&](const char* s, int32_t n) {
        if (WspNameIs(s, n, "no-cache")) {
            o.octet(0xBD);
            o.octet(0x80);
        } else if (WspNameIs(s, n, "must-revalidate")) {
            o.octet(0xBD);
            o.octet(0x89);
        } else if (nocase_prefix(s, n, "max-age=") && n > 8) {
            uint32_t seconds = 0;
            for (int32_t i = 8; i < n; i++) {
                if (s[i] < '0' || s[i] > '9') return;
                seconds = seconds > 0x0FFFFFFF ? 0xFFFFFFFF : seconds * 10 + uint32_t(s[i] - '0');
            }
            o.octet(0xBD);
            general(o, [&](Out& w) {
                w.octet(0x82);
                w.integer(seconds);
            });
        }
        // other directives are left out
    });
}

// Basic: the decoded "user:password" as two texts; other schemes: scheme, then names and
// values of the parameters as texts.
void credentials(Out& o, uint8_t field, const char* v) {
    const char* s = v;
    int32_t n = int32_t(strlen(v));
    trim(s, n);
    if (nocase_prefix(s, n, "basic ")) {
        const char* b = s + 6;
        int32_t bn = n - 6;
        trim(b, bn);
        uint8_t plain[260];
        int32_t partial = 0;
        int32_t k = bn <= 344 ? Base64Decode(b, bn, plain, sizeof plain, &partial) : 0;
        const void* colon = k > 0 && k <= 256 ? memchr(plain, ':', size_t(k)) : nullptr;
        if (colon) {
            int32_t u = int32_t(static_cast<const uint8_t*>(colon) - plain);
            o.octet(field);
            general(o, [&](Out& w) {
                w.octet(0x80);
                w.text(reinterpret_cast<const char*>(plain), u);
                w.text(reinterpret_cast<const char*>(plain) + u + 1, k - u - 1);
            });
            return;
        }
    }
    const char* sp = static_cast<const char*>(memchr(s, ' ', size_t(n)));
    int32_t schemeLength = sp ? int32_t(sp - s) : n;
    o.octet(field);
    general(o, [&](Out& w) {
        w.text(s, schemeLength);
        if (!sp) return;
        each_element(sp + 1, [&](const char* p, int32_t pn) {
            const char* eq = static_cast<const char*>(memchr(p, '=', size_t(pn)));
            int32_t nl = eq ? int32_t(eq - p) : pn;
            const char* name = p;
            trim(name, nl);
            w.text(name, nl);
            const char* val = eq ? eq + 1 : p + pn;
            int32_t vl = eq ? int32_t(p + pn - eq - 1) : 0;
            trim(val, vl);
            w.text(val, vl);
        });
    });
}

// A copy of a header's value (the caller frees it with NqFree), or null.
char* value_of(NqMID* list, int32_t id) {
    char* text = nullptr;
    MimeHeaderGetString(list, id, &text);
    return text;
}

// Parameters of Content-Type (ids 115-121) or Content-Disposition (124-125).
void parameters(Out& o, NqMID* list, int32_t first, int32_t last) {
    for (int32_t id = first; id <= last; id++) {
        char* v = value_of(list, id);
        if (!v) continue;
        const char* name = MimeHeaderIdToName(id);
        const char* s = v;
        int32_t n = int32_t(strlen(v));
        trim(s, n);
        unquote(s, n);
        int32_t code = WspParameterCode(name);
        int32_t charset = code == 0x01 ? WspCharsetCode(s, n) : -1;
        if (code == 0x01 && charset < 0) code = -1; // an unknown charset: name and value as text
        if (code >= 0) o.octet(uint8_t(code | 0x80));
        else o.text(name);
        if (charset >= 0) o.integer(uint32_t(charset));
        else o.text(s, n);
        NqFree(v);
    }
}

bool has_parameters(NqMID* list, int32_t first, int32_t last) {
    for (int32_t id = first; id <= last; id++) {
        if (NqMID* v = MimeHeaderGet(list, id)) {
            NqMidUnref(v);
            return true;
        }
    }
    return false;
}

void content_type(Out& o, NqMID* list, const char* v) {
    const char* s = v;
    int32_t n = int32_t(strlen(v));
    const char* semi = static_cast<const char*>(memchr(s, ';', size_t(n)));
    if (semi) n = int32_t(semi - s);
    trim(s, n);
    int32_t code = WspContentTypeCode(s, n);
    auto media = [&](Out& w) {
        if (code >= 0) w.octet(uint8_t(code | 0x80));
        else w.text(s, n);
    };
    o.octet(0x91);
    if (!has_parameters(list, 115, 121)) {
        media(o);
        return;
    }
    general(o, [&](Out& w) {
        media(w);
        parameters(w, list, 115, 121);
    });
}

void content_disposition(Out& o, NqMID* list, const char* v) {
    const char* s = v;
    int32_t n = int32_t(strlen(v));
    const char* semi = static_cast<const char*>(memchr(s, ';', size_t(n)));
    if (semi) n = int32_t(semi - s);
    trim(s, n);
    o.octet(0xAE);
    general(o, [&](Out& w) {
        if (WspNameIs(s, n, "form-data")) w.octet(0x80);
        else if (WspNameIs(s, n, "attachment")) w.octet(0x81);
        else if (WspNameIs(s, n, "inline")) w.octet(0x82);
        else w.text(s, n);
        parameters(w, list, 124, 125);
    });
}

// Cookie: the version, then each cookie's name, value and its $Path and $Domain.
void cookie(Out& o, const char* v) {
    char version[16] = "1";
    const char* c = v;
    while (*c == ' ') c++;
    if (!strncmp(c, "$Version", 8)) {
        const char* eq = strchr(c, '=');
        const char* end = c + strcspn(c, ";,");
        if (eq && eq < end) {
            const char* vs = eq + 1;
            int32_t vn = int32_t(end - vs);
            trim(vs, vn);
            unquote(vs, vn);
            if (vn > 0 && vn < int32_t(sizeof version)) {
                memcpy(version, vs, size_t(vn));
                version[vn] = 0;
            }
        }
        c = *end ? end + 1 : end;
    }
    struct Cookie {
        const char *name, *value, *path, *domain;
        int32_t nameLength, valueLength, pathLength, domainLength;
    };
    auto write_cookie = [](Out& w, const Cookie& k) {
        Out m{nullptr, 0, 0};
        auto body = [&](Out& x) {
            x.text(k.name, k.nameLength);
            x.text(k.value, k.valueLength);
            if (k.path || k.domain) x.text(k.path ? k.path : "", k.path ? k.pathLength : 0);
            if (k.domain) x.text(k.domain, k.domainLength);
        };
        body(m);
        w.uintvar(uint32_t(m.pos));
        body(w);
    };
    o.octet(0xC2);
    general(o, [&](Out& w) {
        w.text(version);
        Cookie k{};
        bool open = false;
        for (const char* p = c; *p;) {
            const char* end = p + strcspn(p, ";,");
            const char* s = p;
            int32_t n = int32_t(end - p);
            trim(s, n);
            const char* eq = static_cast<const char*>(memchr(s, '=', size_t(n)));
            if (eq) {
                const char* name = s;
                int32_t nl = int32_t(eq - s);
                trim(name, nl);
                const char* val = eq + 1;
                int32_t vl = int32_t(s + n - eq - 1);
                trim(val, vl);
                unquote(val, vl);
                if (WspNameIs(name, nl, "$Path") && open) {
                    k.path = val;
                    k.pathLength = vl;
                } else if (WspNameIs(name, nl, "$Domain") && open) {
                    k.domain = val;
                    k.domainLength = vl;
                } else if (name[0] != '$') {
                    if (open) write_cookie(w, k);
                    k = Cookie{name, val, nullptr, nullptr, nl, vl, 0, 0};
                    open = true;
                }
            }
            p = *end ? end + 1 : end;
        }
        if (open) write_cookie(w, k);
    });
}

void date(Out& o, uint8_t field, const char* v) {
    nq_tm tm;
    int32_t zone = 0;
    o.octet(field);
    if (!nq_timeutil_ParseDateZone(v, &tm, &zone)) {
        o.octet(0); // an unreadable date: length 0
        return;
    }
    uint32_t seconds = nq_timeutil_mktime(&tm) - uint32_t(zone * 60);
    uint8_t b[4];
    int32_t n = 0;
    for (int32_t shift = 24; shift >= 0; shift -= 8)
        if (n || (seconds >> shift) & 0xFF || shift == 0) b[n++] = uint8_t(seconds >> shift);
    o.octet(uint8_t(n));
    o.bytes(b, n);
}

void text_header(Out& o, const char* name, int32_t nameLength, const char* value, int32_t n) {
    o.text(name, nameLength);
    o.text(value, n);
}

void one_header(Out& o, NqMID* list, int32_t id, const char* v) {
    const char* s = v;
    int32_t n = int32_t(strlen(v));
    switch (id) {
    case 3:
        // The first code of Accept-Charset (0x01): gateways that take the later one (0x3B)
        // without its charsets would compile decks for a handset that reads no UTF-8.
        return coded_list(o, 0x81, v, charset_code);
    case 4:
        return accept_encoding(o, v);
    case 5:
        return coded_list(o, 0x83, v, language_code);
    case 9:
        return credentials(o, 0x87, v);
    case 42:
        return credentials(o, 0xA1, v);
    case 10:
        return cache_control(o, v);
    case 12:
        return content_disposition(o, list, v);
    case 14:
        o.octet(0xC0);
        trim(s, n);
        if (n >= 2 && s[0] == '"' && s[n - 1] == '"') {
            o.octet('"');
            o.bytes(s + 1, n - 2);
            o.octet(0);
        } else {
            o.text(s, n);
        }
        return;
    case 17:
        o.octet(0x8E);
        return o.text(s, n);
    case 21:
        return content_type(o, list, v);
    case 22:
        return cookie(o, v);
    case 28:
        o.octet(0x96);
        return o.text(s, n);
    case 30:
        return date(o, 0x97, v);
    case 45:
        o.octet(0xA4);
        return o.text(s, n);
    case 53:
        o.octet(0xA9);
        return o.text(s, n);
    case 40:
    case 100:
        o.octet(0xB5);
        trim(s, n);
        unquote(s, n);
        return o.text(s, n);
    case kHeaderRaw:
        // Each line a text header: the name before its first colon, the rest as the value.
        for (const char* line = v; *line;) {
            const char* end = line + strcspn(line, "\r\n");
            const char* colon = static_cast<const char*>(memchr(line, ':', size_t(end - line)));
            if (colon && colon > line) {
                const char* name = line;
                int32_t nl = int32_t(colon - line);
                trim(name, nl);
                const char* val = colon + 1;
                int32_t vl = int32_t(end - colon - 1);
                trim(val, vl);
                text_header(o, name, nl, val, vl);
            }
            line = end;
            while (*line == '\r' || *line == '\n') line++;
        }
        return;
    default: {
        const char* name = MimeHeaderIdToName(id);
        if (!*name) return;
        trim(s, n);
        return text_header(o, name, int32_t(strlen(name)), s, n);
    }
    }
}

void encode(Out& o, NqMID* list) {
    for (int32_t first : {int32_t(kHeaderContentType), int32_t(kHeaderContentDisposition)}) {
        if (char* v = value_of(list, first)) {
            one_header(o, list, first, v);
            NqFree(v);
        }
    }
    MimeHeaderIter* it = MimeHeaderIterNew(list);
    if (!it) return;
    NqMID* value;
    while (int32_t id = MimeHeaderIterNext(it, &value)) {
        if (id <= 113 && id != kHeaderContentType && id != kHeaderContentDisposition) {
            char* v = NqMidDupCString(value, 2);
            if (v) {
                one_header(o, list, id, v);
                NqFree(v);
            }
        }
        NqMidUnref(value);
    }
    MimeHeaderIterFree(it);
}

} // namespace

int32_t WspEncodeHeadersInto(uint8_t* out, int32_t start, int32_t limit, NqMID* list) {
    if (!list) return 0;
    Out o{out, start, limit};
    encode(o, list);
    return o.pos - start;
}

NqMID* WspEncodeHeaders(NqMID* list) {
    int32_t n = WspEncodeHeadersInto(nullptr, 0, 0, list);
    if (n <= 0) return nullptr;
    NqMID* block = NqMidAlloc(n, 2);
    if (!block) return nullptr;
    auto* p = static_cast<uint8_t*>(NqMidLock(block));
    int32_t filled = WspEncodeHeadersInto(p, 0, n, list);
    NqMidUnlock(block);
    if (filled != n) { // the list changed between the passes: never
        NqMidUnref(block);
        return nullptr;
    }
    return block;
}

int32_t WspStatusToHttp(uint8_t status) {
    int32_t high = status >> 4, low = status & 0x0F;
    if (high == 5) return 416 + low;
    if (status >= 0x60) high -= 1;
    if (high < 1 || high > 5) return 500;
    return high * 100 + low;
}
