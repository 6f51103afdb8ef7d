// The parts of a multipart by URI: base URIs of parts, "cid:", "seq:" and location lookups, and
// the choice of the root part.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/mime/mime_multipart.h"
#include "browser/engine/framework/mime/mime_multipart_record.h"
#include "browser/engine/framework/request/url.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"

using namespace mime_multipart;

namespace {

constexpr int32_t kContentId = 14, kContentLocation = 17;

// prefix and text into out (kUriText bytes), cut to fit.
void join(char* out, const char* prefix, const char* text) {
    size_t p = strlen(prefix), t = strnlen(text, size_t(kUriText) - 1 - p);
    memmove(out + p, text, t);
    memcpy(out, prefix, p);
    out[p + t] = 0;
}

bool has_colon(const char* s) {
    return strchr(s, ':') != nullptr;
}

// The collected text with the base URI's resolution, into out (kUriText bytes).
void base_uri(Record* r, int32_t index, bool rootForm, char* out) {
    char loc[kUriText];
    header_text(r->parts[index].headers, kContentLocation, loc, sizeof loc);
    if (loc[0] && has_colon(loc)) {
        strcpy(out, loc);
        return;
    }
    char collected[kUriText];
    strcpy(collected, loc);
    int32_t level = r->parts[index].level;
    for (int32_t i = index - 1; i >= 0 && !has_colon(collected); i--) {
        if (r->parts[i].level >= level) continue;
        level = r->parts[i].level;
        char up[kUriText];
        if (header_text(r->parts[i].headers, kContentLocation, up, sizeof up)) {
            size_t u = strlen(up), c = strlen(collected);
            bool slash = c && up[u - 1] != '/';
            if (u + slash + c < sizeof collected) {
                char joined[kUriText];
                memcpy(joined, up, u);
                if (slash) joined[u] = '/';
                memcpy(joined + u + slash, collected, c + 1);
                strcpy(collected, joined);
            }
        }
        if (level == 0) break;
    }
    if (!collected[0]) {
        if (rootForm) {
            strcpy(out, "thismessage:/");
            return;
        }
        char id[kUriText];
        if (header_text(r->parts[index].headers, kContentId, id, sizeof id)) {
            normalize_text(id);
            join(out, "cid:", id);
        } else {
            snprintf(out, kUriText, "seq:%d", int(index));
        }
        return;
    }
    if (!has_colon(collected) && r->base) {
        NqMID* rel = NqMidFromCString(collected, 2);
        NqMID* resolved = rel ? UrlResolveMID(r->base, rel) : nullptr;
        if (rel) NqMidUnref(rel);
        if (resolved) {
            const char* p = static_cast<const char*>(NqMidLock(resolved));
            int32_t n = int32_t(strnlen(p, size_t(NqMidGetSize(resolved))));
            if (n < kUriText) {
                memcpy(collected, p, size_t(n));
                collected[n] = 0;
            }
            NqMidUnlock(resolved);
            NqMidUnref(resolved);
        }
    }
    if (!has_colon(collected)) join(out, "thismessage:", collected);
    else strcpy(out, collected);
}

int32_t by_content_id(Record* r, const char* id) {
    for (int32_t i = 1; i < r->count; i++) {
        char cid[kUriText];
        if (!header_text(r->parts[i].headers, kContentId, cid, sizeof cid)) continue;
        normalize_text(cid);
        if (nocase_equal(cid, id)) return i;
    }
    return -1;
}

// By location without the root's own (see MimeMultipartResolve).
int32_t by_part_location(Record* r, const char* uri) {
    for (int32_t i = 1; i < r->count; i++) {
        char loc[kUriText];
        if (!header_text(r->parts[i].headers, kContentLocation, loc, sizeof loc)) continue;
        normalize_text(loc);
        if (nocase_equal(loc, uri)) return i;
        if (loc[0] && UrlIsRelative(loc)) {
            char base[kUriText];
            base_uri(r, i, false, base);
            normalize_text(base);
            if (nocase_equal(base, uri)) return i;
        }
    }
    return -1;
}

void give(NqMID** out, NqMID* value) {
    if (!out) return;
    if (value) NqMidRef(value);
    *out = value;
}

void give_headers(NqMID** out, NqMID* value) {
    if (!out) return;
    if (value) MimeHeaderAddRef(value);
    *out = value;
}

void give_uri(NqMID** out, Record* r, int32_t index, bool rootForm) {
    if (!out) return;
    char uri[kUriText];
    base_uri(r, index, rootForm, uri);
    *out = NqMidFromCString(uri, 2);
}

bool root_is_whole(const char* type) {
    return nocase_equal(type, "multipart/mixed") ||
           nocase_equal(type, "application/vnd.wap.multipart.mixed") ||
           nocase_equal(type, "multipart/alternative") ||
           nocase_equal(type, "application/vnd.wap.multipart.alternative");
}

bool is_alternative(NqMID* headers) {
    char type[kUriText];
    header_text(headers, kHeaderContentType, type, sizeof type);
    return nocase_equal(type, "multipart/alternative") ||
           nocase_equal(type, "application/vnd.wap.multipart.alternative");
}

} // namespace

NqMID* MimeMultipartBaseUri(MimeMultipart* m, int32_t index, bool rootForm) {
    Record* r = record(m);
    if (!r || index < 0 || index >= r->count) return nullptr;
    char uri[kUriText];
    base_uri(r, index, rootForm, uri);
    return NqMidFromCString(uri, 2);
}

int32_t MimeMultipartGetRoot(MimeMultipart* m, NqMID** responseUri, NqMID** headers, NqMID** body,
                             uint32_t* extra, uint16_t* flag) {
    if (responseUri) *responseUri = nullptr;
    if (headers) *headers = nullptr;
    if (body) *body = nullptr;
    if (extra) *extra = 0;
    if (flag) *flag = 0;
    Record* r = record(m);
    if (!r || r->count < 1) return -1;
    char type[kUriText];
    if (!header_text(r->parts[0].headers, kHeaderContentType, type, sizeof type)) return -1;
    if (root_is_whole(type)) {
        give_headers(headers, r->parts[0].headers);
        if (extra) *extra = r->parts[0].extra;
        if (flag) *flag = r->parts[0].flag;
        return 0;
    }
    int32_t chosen = -1;
    char start[kUriText];
    if (header_text(r->parts[0].headers, kHeaderStart, start, sizeof start)) {
        normalize_text(start);
        chosen = by_content_id(r, start);
        if (chosen < 0) chosen = by_part_location(r, start);
    }
    if (chosen < 0) chosen = r->count > 1 ? 1 : 0;
    give_uri(responseUri, r, chosen, true);
    int32_t from = chosen;
    if (chosen > 0 && is_alternative(r->parts[chosen].headers)) {
        // The last entry of its subtree: the richest of the alternatives.
        for (int32_t i = chosen + 1; i < r->count && r->parts[i].level > r->parts[chosen].level; i++)
            from = i;
    }
    give_headers(headers, r->parts[from].headers);
    give(body, r->parts[from].body);
    if (extra) *extra = r->parts[from].extra;
    if (flag) *flag = r->parts[from].flag;
    return chosen;
}

int32_t MimeMultipartFindByUri(MimeMultipart* m, const char* uri) {
    Record* r = record(m);
    if (!r || !uri) return -1;
    char u[kUriText];
    if (strlen(uri) >= sizeof u) return -1;
    strcpy(u, uri);
    normalize_text(u);
    if (nocase_prefix(u, "seq:")) {
        char* end = nullptr;
        long index = strtol(u + 4, &end, 10);
        if (end == u + 4 || *end || index < 0 || index >= r->count) return -1;
        return int32_t(index);
    }
    if (nocase_prefix(u, "cid:")) {
        int32_t i = by_content_id(r, u + 4);
        return i >= 0 ? i : by_part_location(r, u + 4);
    }
    char rootLoc[kUriText];
    if (header_text(r->parts[0].headers, kContentLocation, rootLoc, sizeof rootLoc)) {
        normalize_text(rootLoc);
        if (nocase_equal(rootLoc, u)) return MimeMultipartGetRoot(m, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    int32_t i = by_part_location(r, u);
    return i >= 0 ? i : by_content_id(r, u);
}

int32_t MimeMultipartResolve(MimeMultipart* m, NqMID* uri, NqMID** responseUri, NqMID** headers,
                             NqMID** body, uint32_t* extra) {
    if (responseUri) *responseUri = nullptr;
    if (headers) *headers = nullptr;
    if (body) *body = nullptr;
    if (extra) *extra = 0;
    Record* r = record(m);
    if (!r) return -1;
    char u[kUriText] = "";
    if (uri) {
        const char* p = static_cast<const char*>(NqMidLock(uri));
        int32_t n = p ? int32_t(strnlen(p, size_t(NqMidGetSize(uri)))) : 0;
        bool fits = n < kUriText;
        if (fits && n) memcpy(u, p, size_t(n));
        u[fits ? n : 0] = 0;
        NqMidUnlock(uri);
        if (!fits) return -1;
    }
    if (!uri || nocase_equal(u, "thismessage:/"))
        return MimeMultipartGetRoot(m, responseUri, headers, body, extra, nullptr);
    int32_t i = MimeMultipartFindByUri(m, u);
    if (i < 0) return -1;
    give_uri(responseUri, r, i, false);
    give_headers(headers, r->parts[i].headers);
    give(body, r->parts[i].body);
    if (extra) *extra = r->parts[i].extra;
    return i;
}

bool MimeMultipartSetRootType(MimeMultipart* m, const char* type) {
    Record* r = record(m);
    if (!r || !type || !r->parts[0].headers) return false;
    MimeHeaderRemove(r->parts[0].headers, kHeaderContentType);
    return MimeHeaderSetString(r->parts[0].headers, kHeaderContentType, type);
}
