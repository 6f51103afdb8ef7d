// Acceptable content (response.h): the request's Accept header or the content type table.
// Buffer-only scanning: ranges and types are compared in place, never copied out.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/response/response.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

// The first c in p..end, or null.
const char* find(const char* p, const char* end, char c) {
    for (; p < end; p++)
        if (*p == c) return p;
    return nullptr;
}

constexpr uint8_t kCacheAcceptAll = 0x10, kDocTrusted = 0x02, kAcceptByHeader = 5;
constexpr int32_t kTypeMax = 128, kAcceptMax = 2048;

// The bare type of a Content-Type value (parameters and blanks left out) into out.
void bare_type(NqMID* value, char* out, int32_t size) {
    out[0] = 0;
    if (!value) return;
    const char* t = static_cast<const char*>(NqMidGetPtr(value));
    size_t n = strnlen(t, size_t(NqMidGetSize(value)));
    size_t start = 0;
    while (start < n && (t[start] == ' ' || t[start] == '\t')) start++;
    size_t end = start;
    while (end < n && t[end] != ';') end++;
    while (end > start && (t[end - 1] == ' ' || t[end - 1] == '\t')) end--;
    if (end - start >= size_t(size)) return;
    memcpy(out, t + start, end - start);
    out[end - start] = 0;
}

// The q of the parameters p..end: 0 only when given and made of '0', '.' and blanks alone.
bool q_zero(const char* p, const char* end) {
    while (p < end) {
        const char* semi = find(p, end, ';');
        if (!semi) return false;
        p = semi + 1;
        while (p < end && *p == ' ') p++;
        if (end - p >= 2 && (*p == 'q' || *p == 'Q') && p[1] == '=') {
            const char* v = p + 2;
            const char* stop = find(v, end, ';');
            if (!stop) stop = end;
            if (stop == v) return false;
            for (const char* c = v; c < stop; c++)
                if (*c != '0' && *c != '.' && *c != ' ') return false;
            return true;
        }
    }
    return false;
}

bool by_header(const char* accept, const char* type) {
    size_t typeLength = strlen(type);
    const char* slash = strchr(type, '/');
    size_t major = slash ? size_t(slash - type) : typeLength;
    bool wildcard = false, wildcardZero = false;
    const char* p = accept;
    while (*p) {
        const char* comma = strchr(p, ',');
        const char* end = comma ? comma : p + strlen(p);
        while (p < end && *p == ' ') p++;
        const char* semi = find(p, end, ';');
        const char* nameEnd = semi ? semi : end;
        while (nameEnd > p && nameEnd[-1] == ' ') nameEnd--;
        size_t n = size_t(nameEnd - p);
        const char* params = semi ? semi : end;
        if (n == typeLength && !strncasecmp(p, type, n)) return !q_zero(params, end);
        bool any = n == 3 && !strncmp(p, "*/*", 3);
        bool sub = n == major + 2 && !strncasecmp(p, type, major) && !strncmp(p + major, "/*", 2);
        if (any || sub) {
            wildcard = true;
            wildcardZero = q_zero(params, end);
        }
        p = comma ? comma + 1 : end;
    }
    return wildcard && !wildcardZero;
}

bool by_table(uint8_t acceptKind, int32_t type, bool trusted) {
    if (type <= 0) return false;
    uint8_t kind = ContentTypeGetKind(type);
    uint32_t flags = ContentTypeGetFlags(type);
    if (kind & kKindNotAlone) return false;
    if ((kind & kKindTrustedOnly) && !trusted) return false;
    switch (acceptKind) {
    case 0:
        return true;
    case 1:
        return (flags & (0x2 | 0x20 | 0x40 | 0x800 | 0x1000)) || (kind & 0x18);
    case 2:
        return (flags & (0x800 | 0x1000)) || (kind & 0x10);
    case 3:
        return (flags & (0x20 | 0x1000)) || (kind & 0x10);
    case 4:
        return type == kTypeTextCss;
    default:
        return false;
    }
}

} // namespace

bool RequestAcceptable(const RequestParams* request, const RequestResult* document) {
    if (request->cacheFlags & kCacheAcceptAll) return true;
    char type[kTypeMax];
    bare_type(word_ptr<NqMID>(document->originalTypeMID), type, kTypeMax);
    if (request->acceptKind == kAcceptByHeader) {
        char* ranges = nullptr;
        if (MimeHeaderGetString(word_ptr<NqMID>(request->headerMID), kHeaderAccept, &ranges) <= 0 ||
            !ranges) {
            if (ranges) MimeHeaderFreeString(ranges);
            return true;
        }
        bool ok = by_header(ranges, type[0] ? type : "application/octet-stream");
        MimeHeaderFreeString(ranges);
        return ok;
    }
    int32_t number = type[0] ? ContentTypeFromString(type) : 0;
    return by_table(request->acceptKind, number, (document->docFlags & kDocTrusted) != 0);
}

int32_t ResponseTypeNumber(NqMID* contentType) {
    char type[kTypeMax];
    bare_type(contentType, type, kTypeMax);
    return type[0] ? ContentTypeFromString(type) : 0;
}

void RequestBuildAccept(uint8_t acceptKind, NqMID* headers) {
    if (acceptKind >= kAcceptByHeader || !headers) return;
    char value[kAcceptMax];
    int32_t used = 0;
    for (int32_t t = 1; t < ContentTypeLimit(); t++) {
        if (!by_table(acceptKind, t, false)) continue;
        const char* param = ContentTypeGetParam(t);
        int32_t n = snprintf(value + used, size_t(kAcceptMax - used), "%s%s%s%s", used ? ", " : "",
                             ContentTypeToString(t), param ? ";" : "", param ? param : "");
        if (n < 0 || n >= kAcceptMax - used) break; // the types that fit
        used += n;
    }
    value[used] = 0;
    MimeHeaderRemove(headers, kHeaderAccept);
    if (used) MimeHeaderSetString(headers, kHeaderAccept, value);
}
