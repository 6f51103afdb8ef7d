// The rewrites of a response's status at its start (response.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/nq_net_settings.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/engine/framework/request/response/response.h"
#include "browser/engine/framework/request/response/retry_after.h"
#include "browser/engine/framework/request/url.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kHeaderCacheControl = 10, kHeaderContentLength = 16,
                  kHeaderContentLocation = 17, kHeaderIfModifiedSince = 30,
                  kHeaderIfNoneMatch = 31, kHeaderRetryAfter = 46, kHeaderProxyRequestUri = 80,
                  kHeaderProxyTrust = 81;
constexpr uint8_t kDocTrusted = 0x02;

const char* text_of(NqMID* m) {
    const char* t = m ? static_cast<const char*>(NqMidGetPtr(m)) : nullptr;
    return t && memchr(t, 0, size_t(NqMidGetSize(m))) ? t : nullptr;
}

// The header's text as a C string into buffer ("" when absent or too long).
const char* header_text(NqMID* headers, int32_t id, char* buffer, int32_t size) {
    buffer[0] = 0;
    NqMID* v = MimeHeaderGet(headers, id);
    if (v && !UrlCopyFromMID(v, buffer, size)) buffer[0] = 0;
    NqMidUnref(v);
    return buffer;
}

// The response URL moves to the value (resolved against it) only within the origin fetched.
void move_response_url(NqMID* action, NqMID* headers, int32_t id) {
    char value[kUrlMax];
    if (!*header_text(headers, id, value, kUrlMax)) return;
    ActionLock a(action);
    const char* fetched = text_of(word_ptr<NqMID>(a->request.urlMID));
    const char* current = text_of(word_ptr<NqMID>(a->document.responseUriMID));
    if (!fetched) return;
    char resolved[kUrlMax];
    if (!UrlResolve(resolved, current ? current : fetched, value)) return;
    UrlNormalize(resolved);
    if (!ResponseSameOrigin(fetched, resolved)) return;
    NqMID* url = NqMidFromCString(resolved, 4);
    if (!url) return;
    UrlAddRootPath(url);
    NqMidUnref(word_ptr<NqMID>(a->document.responseUriMID));
    a->document.responseUriMID = ptr_word(url);
}

} // namespace

int32_t ResponseRewriteStart(NqMID* action, int32_t status, NqMID* headers) {
    int32_t s = status & 0x7FFF;
    NqMID* url;
    NqNetProxyInstance* proxy;
    bool conditional, parts;
    {
        ActionLock a(action);
        url = word_ptr<NqMID>(a->request.urlMID);
        if (url) NqMidRef(url);
        proxy = word_ptr<NqNetProxyInstance>(a->proxy);
        parts = a->request.multipart != 0;
        NqMID* sent = word_ptr<NqMID>(a->request.headerMID);
        conditional = MimeHeaderSetP(sent, kHeaderIfModifiedSince) ||
                      MimeHeaderSetP(sent, kHeaderIfNoneMatch);
        // Validators of a kept cache copy are the layer's own, not the caller's.
        if (RequestWork* w = a.work()) w->requestConditional = conditional && !w->cachedEntity;
    }
    if (s >= 200 && s < 300 && headers) {
        move_response_url(action, headers, kHeaderProxyRequestUri);
        move_response_url(action, headers, kHeaderContentLocation);
    }
    if (s == 503 && headers && MimeHeaderSetP(headers, kHeaderRetryAfter)) {
        char value[32], length[16];
        header_text(headers, kHeaderRetryAfter, value, int32_t(sizeof value));
        int32_t seconds = RetryAfterRecord(text_of(url), value);
        header_text(headers, kHeaderContentLength, length, int32_t(sizeof length));
        char* end;
        long n = strtol(length, &end, 10);
        // The error page is shown, and cached for as long as the host asked us to wait.
        if (seconds > 0 && *length && !*end && n > 0) {
            char age[24];
            snprintf(age, sizeof age, "max-age=%d", int(seconds));
            MimeHeaderRemove(headers, kHeaderCacheControl);
            MimeHeaderSetString(headers, kHeaderCacheControl, age);
            status = s = 200;
        }
    }
    // A 304 answers the layer's conditional request (the response start serves the kept
    // copy) or the caller's own; any other is malformed.
    if (s == 304 && !conditional) status = s = kRespMalformed;
    if (!parts) {
        bool trusted = NetIsTrustedUrl(url, proxy);
        if (proxy && ProxyIsTrusted(proxy)) {
            char mark[8];
            trusted = header_text(headers, kHeaderProxyTrust, mark, int32_t(sizeof mark))[0] == '1';
        }
        ActionLock a(action);
        a->document.docFlags = uint8_t((a->document.docFlags & ~kDocTrusted) |
                                       (trusted ? kDocTrusted : 0));
    }
    NqMidUnref(url);
    if (s == 498) status = 400;
    return status;
}
