// Response bodies through the entity decoder, bounded.
#include "browser/engine/framework/request/response_decode.h"

#include "browser/engine/framework/mime/mime_body.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

bool value_begins(NqMID* headers, int32_t id, const char* const* prefixes) {
    char* v = nullptr;
    if (!MimeHeaderGetString(headers, id, &v) || !v) return false;
    const char* c = v;
    while (*c == ' ' || *c == '\t') c++;
    bool hit = false;
    for (; *prefixes && !hit; prefixes++) {
        const char* p = *prefixes;
        const char* t = c;
        while (*p && (*t | 0x20) == *p) t++, p++;
        hit = !*p;
    }
    MimeHeaderFreeString(v);
    return hit;
}

} // namespace

bool ResponseNeedsDecoding(NqMID* headers) {
    static const char* const kTransfer[] = {"base64", "quoted-printable", nullptr};
    static const char* const kContent[] = {"gzip", "x-gzip", "deflate", nullptr};
    return headers && (value_begins(headers, 20, kTransfer) || value_begins(headers, 13, kContent));
}

bool ResponseNeedsInflating(NqMID* headers) {
    static const char* const kTransfer[] = {"base64", "quoted-printable", nullptr};
    static const char* const kContent[] = {"gzip", "x-gzip", "deflate", nullptr};
    return headers && !value_begins(headers, 20, kTransfer) && value_begins(headers, 13, kContent);
}

NqMID* ResponseDecodeBody(NqMID* headers, NqMID* body, int32_t limit, int32_t* failure) {
    *failure = 0;
    if (!body) {
        *failure = kMimeTooLarge; // no body arrived
        return nullptr;
    }
    int32_t complete = 1;
    NqMID* out = MimeEntityDecode(headers, body, 0, 0, &complete, failure, limit);
    if (out && !complete) {
        // A body cut to what memory held is not handed on as whole.
        NqMidUnref(out);
        *failure = kMimeTooLarge;
        return nullptr;
    }
    if (!out && !*failure) *failure = kMimeBadBody;
    return out;
}
