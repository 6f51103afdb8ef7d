// Multipart bodies: the flat list of parts, parsing of the text and WSP binary forms with their
// nested multiparts, and the parts' lookup by URI.
#include "browser/engine/framework/mime/mime_multipart.h"

#include <cstring>

#include "browser/engine/framework/mime/mime_body.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/mime/mime_multipart_record.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/framework/wsphttp/wsp_convert.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

const char kMimeDefaultBoundary[] = "--VU.Vovazav.Boundary";

using namespace mime_multipart;

namespace mime_multipart {

Record* record(MimeMultipart* m) {
    return m ? static_cast<Record*>(NqMidGetPtr(m)) : nullptr;
}

bool nocase_prefix(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        char a = *text, b = *prefix;
        if (a >= 'A' && a <= 'Z') a = char(a + 32);
        if (b >= 'A' && b <= 'Z') b = char(b + 32);
        if (a != b) return false;
    }
    return true;
}

bool nocase_equal(const char* a, const char* b) {
    return strlen(a) == strlen(b) && nocase_prefix(a, b);
}

// The header's value copied into out (empty when absent or too long): its length.
int32_t header_text(NqMID* headers, int32_t id, char* out, int32_t size) {
    out[0] = 0;
    NqMID* v = headers ? MimeHeaderGet(headers, id) : nullptr;
    if (!v) return 0;
    int32_t n = NqMidGetSize(v);
    const char* p = static_cast<const char*>(NqMidLock(v));
    int32_t k = p ? int32_t(strnlen(p, size_t(n))) : 0;
    if (k >= size) k = 0;
    if (k) memcpy(out, p, size_t(k));
    out[k] = 0;
    NqMidUnlock(v);
    NqMidUnref(v);
    return k;
}

void normalize_text(char* text) {
    NqMID* in = NqMidFromCString(text, 2);
    if (!in) return;
    NqMID* out = MimeNormalizeUri(in);
    text[0] = 0;
    if (!out) return;
    const char* p = static_cast<const char*>(NqMidLock(out));
    int32_t n = int32_t(strnlen(p, size_t(NqMidGetSize(out))));
    if (n < kUriText) {
        memcpy(text, p, size_t(n));
        text[n] = 0;
    }
    NqMidUnlock(out);
    NqMidUnref(out);
}

} // namespace mime_multipart

namespace {

void release_part(Part* p) {
    if (p->headers) MimeHeaderFree(p->headers);
    if (p->body) NqMidUnref(p->body);
    *p = Part{};
}

void destroy(void* data) {
    auto* r = static_cast<Record*>(data);
    for (int32_t i = 0; i < r->count; i++)
        release_part(&r->parts[i]);
    r->count = 0;
    if (r->base) NqMidUnref(r->base);
    r->base = nullptr;
}

bool is_wsp_type(NqMID* headers) {
    char type[kUriText];
    header_text(headers, kHeaderContentType, type, sizeof type);
    return nocase_prefix(type, "application/vnd.wap.multipart");
}

bool append(Record* r, int32_t level, NqMID* headers, NqMID* body) {
    if (r->count >= kMimeMultipartMaxParts) {
        if (headers) MimeHeaderFree(headers);
        if (body) NqMidUnref(body);
        return false;
    }
    r->parts[r->count++] = Part{headers, body, 0, 0, uint8_t(level)};
    return true;
}

bool parse_container(Record* r, NqMID* headers, const uint8_t* d, int32_t n, int32_t level);

// After appending a part: a multipart part's own parts follow it, one level deeper.
bool expand(Record* r, int32_t level) {
    Part& p = r->parts[r->count - 1];
    if (!MimeIsMultipart(p.headers)) return true;
    if (level >= kMimeMultipartMaxDepth) return false;
    NqMID* body = p.body;
    if (!body) return true;
    p.body = nullptr; // its parts stand for it
    auto* d = static_cast<const uint8_t*>(NqMidLock(body));
    bool ok = parse_container(r, p.headers, d, NqMidGetSize(body), level + 1);
    NqMidUnlock(body);
    NqMidUnref(body);
    return ok;
}

// The octets of the WSP content-type value at d (0 when it does not fit).
int32_t wsp_type_length(const uint8_t* d, int32_t n) {
    if (n < 1) return 0;
    if (d[0] >= 0x80) return 1;
    if (d[0] >= 0x20) {
        const void* nul = memchr(d, 0, size_t(n));
        return nul ? int32_t(static_cast<const uint8_t*>(nul) - d) + 1 : 0;
    }
    uint32_t length = d[0];
    int32_t k = 1;
    if (d[0] == 0x1F) {
        int32_t u = UintvarDecode(&length, d + 1, n - 1);
        if (!u) return 0;
        k += u;
    }
    if (length > uint32_t(n - k)) return 0;
    return k + int32_t(length);
}

bool parse_wsp(Record* r, const uint8_t* d, int32_t n, int32_t level) {
    uint32_t count = 0;
    int32_t at = UintvarDecode(&count, d, n);
    if (!at) return n == 0;
    while (at < n) {
        uint32_t hl = 0, dl = 0;
        int32_t k1 = UintvarDecode(&hl, d + at, n - at);
        if (!k1) break;
        int32_t k2 = UintvarDecode(&dl, d + at + k1, n - at - k1);
        if (!k2) break;
        int32_t from = at + k1 + k2;
        if ((hl == 0 && dl == 0) || hl > uint32_t(n - from) || dl > uint32_t(n - from) - hl) break;
        int32_t ct = wsp_type_length(d + from, int32_t(hl));
        if (!ct) break;
        NqMID* headers = WspDecodeHeaders(d + from, ct, d + from + ct, int32_t(hl) - ct);
        if (!headers) break;
        NqMID* body = NqMidFromBytes(d + from + hl, int32_t(dl), 2);
        if (!body) {
            MimeHeaderFree(headers);
            return false;
        }
        if (!append(r, level, headers, body) || !expand(r, level)) return false;
        at = from + int32_t(hl + dl);
    }
    return true;
}

// The first delimiter line ("--" boundary at the start or after a line feed) at or after from:
// its offset, or -1.
int32_t find_delimiter(const uint8_t* d, int32_t n, int32_t from, const char* boundary,
                       int32_t blen) {
    for (int32_t i = from; i + 2 + blen <= n; i++) {
        if (i > 0 && d[i - 1] != '\n') {
            const void* nl = memchr(d + i, '\n', size_t(n - i));
            if (!nl) return -1;
            i = int32_t(static_cast<const uint8_t*>(nl) - d); // the loop steps past it
            continue;
        }
        if (d[i] == '-' && d[i + 1] == '-' && !memcmp(d + i + 2, boundary, size_t(blen))) return i;
    }
    return -1;
}

bool parse_text(Record* r, NqMID* container, const uint8_t* d, int32_t n, int32_t level) {
    char boundary[kUriText];
    int32_t blen = header_text(container, kHeaderBoundary, boundary, sizeof boundary);
    if (!blen) {
        strcpy(boundary, kMimeDefaultBoundary);
        blen = int32_t(strlen(boundary));
    }
    int32_t at = find_delimiter(d, n, 0, boundary, blen);
    if (at < 0) return false;
    for (;;) {
        int32_t after = at + 2 + blen;
        if (after + 2 <= n && d[after] == '-' && d[after + 1] == '-') return true; // the close
        const void* nl = memchr(d + after, '\n', size_t(n - after));
        if (!nl) return false;
        int32_t start = int32_t(static_cast<const uint8_t*>(nl) - d) + 1;
        int32_t next = find_delimiter(d, n, start, boundary, blen);
        if (next < 0) return false; // no closing delimiter
        int32_t end = next;
        if (end > start && d[end - 1] == '\n') end--;
        if (end > start && d[end - 1] == '\r') end--;
        NqMID* headers = MimeHeaderNew();
        if (!headers) return false;
        const char* text = reinterpret_cast<const char*>(d);
        int32_t taken = MimeHeaderParse(headers, text, n, start, end);
        if (taken > kMimePartHeaderMax) {
            MimeHeaderFree(headers);
            return false;
        }
        NqMID* body;
        if (taken > 0) {
            NqMID* whole = NqMidFromBytes(d + start + taken, end - start - taken, 2);
            int32_t complete = 1, failure = 0;
            body = whole ? MimeEntityDecode(headers, whole, 0, 0, &complete, &failure) : nullptr;
            if (!body) body = whole; // a coding that does not decode: the bytes as they came
            else if (whole) NqMidUnref(whole);
        } else {
            // No headers: an empty line, when there is one, comes before the body.
            int32_t skip = 0;
            if (start < end && d[start] == '\n') skip = 1;
            else if (start + 1 < end && d[start] == '\r' && d[start + 1] == '\n') skip = 2;
            body = NqMidFromBytes(d + start + skip, end - start - skip, 2);
        }
        if (!body) {
            MimeHeaderFree(headers);
            return false;
        }
        if (!append(r, level, headers, body) || !expand(r, level)) return false;
        at = next;
    }
}

bool parse_container(Record* r, NqMID* headers, const uint8_t* d, int32_t n, int32_t level) {
    if (is_wsp_type(headers)) return parse_wsp(r, d, n, level);
    return parse_text(r, headers, d, n, level);
}

} // namespace

MimeMultipart* MimeMultipartNew(NqMID* rootHeaders, NqMID* baseUri) {
    NqMID* m = NqMidAlloc(int32_t(sizeof(Record)), 2);
    if (!m) {
        if (rootHeaders) MimeHeaderFree(rootHeaders);
        return nullptr;
    }
    auto* r = static_cast<Record*>(NqMidLock(m)); // locked for its life: parts point into it
    memset(r, 0, sizeof *r);
    if (baseUri) NqMidRef(baseUri);
    r->base = baseUri;
    r->parts[0] = Part{rootHeaders, nullptr, 0, 0, 0};
    r->count = 1;
    return m;
}

void MimeMultipartAddRef(MimeMultipart* m) {
    if (m) NqMidRef(m);
}

void MimeMultipartFree(MimeMultipart* m) {
    if (!m) return;
    if (NqMidGetRefs(m) > 1) {
        NqMidUnref(m);
        return;
    }
    destroy(record(m));
    NqMidUnlock(m);
    NqMidUnref(m);
}

int32_t MimeMultipartCount(MimeMultipart* m) {
    Record* r = record(m);
    return r ? r->count : 0;
}

bool MimeMultipartAddPart(MimeMultipart* m, NqMID* headers, NqMID* body) {
    Record* r = record(m);
    if (!r) return false;
    int32_t level = r->count > 1 ? r->parts[r->count - 1].level : 1;
    return append(r, level, headers, body);
}

int32_t MimeMultipartGetPart(MimeMultipart* m, int32_t index, NqMID** headers, NqMID** body,
                             uint32_t* extra) {
    Record* r = record(m);
    if (headers) *headers = nullptr;
    if (body) *body = nullptr;
    if (extra) *extra = 0;
    if (!r || index < 0 || index >= r->count) return -1;
    Part& p = r->parts[index];
    if (headers && p.headers) {
        MimeHeaderAddRef(p.headers);
        *headers = p.headers;
    }
    if (body && p.body) {
        NqMidRef(p.body);
        *body = p.body;
    }
    if (extra) *extra = p.extra;
    return p.level;
}

bool MimeMultipartSetPartBody(MimeMultipart* m, int32_t index, NqMID* body) {
    Record* r = record(m);
    if (!r || index < 0 || index >= r->count) {
        if (body) NqMidUnref(body);
        return false;
    }
    if (r->parts[index].body) NqMidUnref(r->parts[index].body);
    r->parts[index].body = body;
    return true;
}

bool MimeMultipartSetRootBody(MimeMultipart* m, NqMID* body) {
    Record* r = record(m);
    if (!r || MimeIsMultipart(r->parts[0].headers)) {
        if (body) NqMidUnref(body);
        return false;
    }
    return MimeMultipartSetPartBody(m, 0, body);
}

int32_t MimeMultipartLastChild(MimeMultipart* m, int32_t index) {
    Record* r = record(m);
    if (!r || index < 0 || index >= r->count) return -1;
    int32_t level = r->parts[index].level, last = -1;
    for (int32_t i = index + 1; i < r->count && r->parts[i].level > level; i++)
        if (r->parts[i].level == level + 1) last = i;
    return last;
}

int32_t MimeMultipartParent(MimeMultipart* m, int32_t index) {
    Record* r = record(m);
    if (!r || index <= 0 || index >= r->count) return -1;
    int32_t level = r->parts[index].level;
    for (int32_t i = index - 1; i >= 0; i--)
        if (r->parts[i].level < level) return i;
    return -1;
}

bool MimeIsMultipart(NqMID* headers) {
    char type[kUriText];
    header_text(headers, kHeaderContentType, type, sizeof type);
    return nocase_prefix(type, "multipart") || nocase_prefix(type, "application/vnd.wap.multipart");
}

bool MimeMultipartIsWsp(MimeMultipart* m) {
    Record* r = record(m);
    return r && is_wsp_type(r->parts[0].headers);
}

int32_t MimeMultipartParse(MimeMultipart* m, NqMID* body, int32_t start, int32_t length) {
    Record* r = record(m);
    if (!r || !body) return 0;
    int32_t size = NqMidGetSize(body);
    if (start < 0 || start > size) return 0;
    if (length <= 0 || length > size - start) length = size - start;
    int32_t before = r->count;
    auto* d = static_cast<const uint8_t*>(NqMidLock(body));
    bool ok = d && parse_container(r, r->parts[0].headers, d + start, length, 1);
    NqMidUnlock(body);
    if (ok) return 1;
    while (r->count > before)
        release_part(&r->parts[--r->count]);
    return 0;
}

NqMID* MimeNormalizeUri(NqMID* uri) {
    if (!uri) return nullptr;
    int32_t n = NqMidGetSize(uri);
    const char* p = static_cast<const char*>(NqMidLock(uri));
    if (!p) {
        NqMidUnref(uri);
        return nullptr;
    }
    n = int32_t(strnlen(p, size_t(n)));
    auto strip = [](char c) { return c == ' ' || c == '\t' || c == '"' || c == '<' || c == '>'; };
    int32_t a = 0, b = n;
    while (a < b && strip(p[a])) a++;
    while (b > a && strip(p[b - 1])) b--;
    if (b - a >= 12 && nocase_prefix(p + a, "thismessage:")) a += 12;
    char* copy = static_cast<char*>(NqMallocEx(b - a + 1, 2));
    NqMID* out = nullptr;
    if (copy) {
        memcpy(copy, p + a, size_t(b - a));
        copy[b - a] = 0;
        char* unescaped = static_cast<char*>(NqMallocEx(b - a + 1, 2));
        if (unescaped) {
            UrlUnescape(unescaped, copy, b - a + 1);
            out = NqMidFromCString(unescaped, 2);
            NqFree(unescaped);
        }
        NqFree(copy);
    }
    NqMidUnlock(uri);
    NqMidUnref(uri);
    return out;
}
