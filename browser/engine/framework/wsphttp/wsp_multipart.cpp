// Multipart bodies between their text form and application/vnd.wap.multipart, through the
// multipart list: parsed in one form, the root's type turned, written in the other.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/mime/mime_multipart.h"
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/framework/wsphttp/wsp_convert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

constexpr char kWspPrefix[] = "application/vnd.wap.multipart.";
constexpr char kTextPrefix[] = "multipart/";

// The root type in the other form ("multipart/related" <-> "application/vnd.wap.multipart.related"),
// the subtype kept; mixed for a type that has none.
void other_type(NqMID* headers, bool toWsp, char* out, int32_t size) {
    char* type = nullptr;
    MimeHeaderGetString(headers, kHeaderContentType, &type);
    const char* sub = "mixed";
    if (type) {
        const char* from = toWsp ? kTextPrefix : kWspPrefix;
        size_t n = strlen(from);
        if (!strncasecmp(type, from, n) && type[n]) sub = type + n;
    }
    snprintf(out, size_t(size), "%s%s", toWsp ? kWspPrefix : kTextPrefix, sub);
    if (type) MimeHeaderFreeString(type);
}

NqMID* convert(NqMID* headers, NqMID* body, bool toWsp) {
    if (!headers || !body) return nullptr;
    char type[96];
    other_type(headers, toWsp, type, sizeof type);
    NqMID* root = MimeHeaderCopy(headers);
    if (!root) return nullptr;
    if (!toWsp) {
        // The binary form is read by the root's WSP type.
        char* current = nullptr;
        MimeHeaderGetString(headers, kHeaderContentType, &current);
        bool isWsp = current && !strncasecmp(current, kWspPrefix, sizeof kWspPrefix - 2);
        if (current) MimeHeaderFreeString(current);
        if (!isWsp) {
            MimeHeaderRemove(root, kHeaderContentType);
            MimeHeaderSetString(root, kHeaderContentType, "application/vnd.wap.multipart.mixed");
        }
    }
    MimeMultipart* m = MimeMultipartNew(root, nullptr);
    if (!m) return nullptr;
    if (!MimeMultipartParse(m, body, 0, 0)) {
        MimeMultipartFree(m);
        return nullptr;
    }
    MimeMultipartSetRootType(m, type);
    NqMID* out = nullptr;
    NqMID* outHeaders = nullptr;
    if (!MimeMultipartSerialize(m, nullptr, &outHeaders, &out)) return nullptr;
    if (outHeaders) MimeHeaderFree(outHeaders);
    return out;
}

} // namespace

NqMID* WspEncodeMultipart(NqMID* headers, NqMID* body) {
    return convert(headers, body, true);
}

NqMID* WspEncodeMultipartAfter(NqMID* prefix, NqMID* headers, NqMID* body) {
    NqMID* wsp = WspEncodeMultipart(headers, body);
    if (!wsp) return nullptr;
    const uint8_t* w = static_cast<const uint8_t*>(NqMidGetPtr(wsp));
    int32_t size = NqMidGetSize(wsp);
    uint32_t count = 0;
    int32_t used = UintvarDecode(&count, w, size);
    int32_t before = prefix ? NqMidGetSize(prefix) : 0;
    // One octet holds the count: a larger multipart goes only in the uintvar form.
    NqMID* out = used > 0 && count < 128 ? NqMidAlloc(before + 1 + size - used, 2) : nullptr;
    if (out) {
        uint8_t* o = static_cast<uint8_t*>(NqMidGetPtr(out));
        if (before) memcpy(o, NqMidGetPtr(prefix), size_t(before));
        o[before] = uint8_t(count);
        memcpy(o + before + 1, w + used, size_t(size - used));
    }
    NqMidUnref(wsp);
    return out;
}

NqMID* WspDecodeMultipart(NqMID* headers, NqMID* body) {
    NqMID* out = convert(headers, body, false);
    if (out) {
        MimeHeaderRemove(headers, kHeaderBoundary);
        MimeHeaderSetString(headers, kHeaderBoundary, kMimeDefaultBoundary);
    }
    return out;
}
