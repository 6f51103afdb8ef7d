// Stand-in of the response operations (a response goes to the action's
// consumers as it came: no detours, codings or authentication; 200, 203, 300 and 410 responses
// are stored in the cache), the user agent's pending load and the reply, push and cache handlers
// until those layers land: they are logged.
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/request/cache_request.h"
#include "browser/engine/framework/request/cookie.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/engine/framework/request/response_decode.h"
#include "browser/engine/framework/mime/mime_body.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"

#include <cstdio>
#include <cstring>

#include "ruda/arm/cpu.h"

void NavGoClearPendingFor(NqMID*) {
    EngineStandinLog("NavGoClearPending");
}

void CacheClearMarks() {
    EngineStandinLog("CacheClearMarks");
}

void PushBearerChanged() {
    EngineStandinLog("PushBearerChanged");
}

void NetPostBearerChanged() {
    EngineStandinLog("bearerchanged");
}

namespace {

RequestLaterWsp gWsp;

} // namespace

void request_later_set_wsp(RequestLaterWsp handler) {
    gWsp = handler;
}

// The message is the handler's to free (the event keeps its own reference).
void RequestWspReply(NqMID* reply) {
    EngineStandinLog("RequestWspReply %s", reply ? "ptr" : "null");
    if (gWsp) gWsp(72, reply, nullptr, 0);
    NqMidUnref(reply);
}

void RequestWspSegment(NqMID* segment) {
    EngineStandinLog("RequestWspSegment %s", segment ? "ptr" : "null");
    if (gWsp) gWsp(120, segment, nullptr, 0);
    NqMidUnref(segment);
}

void RequestWspFailure(NqMID* action, uint16_t code) {
    EngineStandinLog("RequestWspFailure %d", code);
    if (gWsp) gWsp(81, nullptr, action, code);
}

void CacheSetClock(uint32_t seconds) {
    EngineStandinLog("CacheSetClock %d", int32_t(seconds));
}

namespace {

RequestLaterRetry gRetry;

} // namespace

void request_later_set_retry(RequestLaterRetry retry) {
    gRetry = retry;
}

void RequestRetry(NqMID* action) {
    EngineStandinLog("RequestRetry");
    if (gRetry) gRetry(action);
}

// "Error N" for every status (the texts of the network resources are not here).
NqMID* NetStatusText(int32_t status) {
    char text[24];
    int32_t n = snprintf(text, sizeof text, "Error %d", int(status));
    return NqMidFromChars(text, n, 0);
}

namespace {

struct Consumers {
    const RequestStreamTable* stream;
    const RequestBlockTable* block;
    const RequestFeedbackTable* feedback;
    NqNetProxyInstance* proxy;
};

Consumers consumers(NqMID* action) {
    ActionLock a(action);
    return {word_ptr<const RequestStreamTable>(a->stream), word_ptr<const RequestBlockTable>(a->block),
            word_ptr<const RequestFeedbackTable>(a->feedback), word_ptr<NqNetProxyInstance>(a->proxy)};
}

NqMID* take_headers(NqMID* action) {
    ActionLock a(action);
    RequestWork* w = a.work();
    NqMID* h = w ? word_ptr<NqMID>(w->header) : nullptr;
    if (w) w->header = 0;
    return h;
}

// A piece of a coded body, gathered whole for its decoding. A body that outgrows memory or the
// bound is dropped (the rest is read and left out) and ends with 22.
void gather(NqMID* action, NqMID* data, int32_t count) {
    ActionLock a(action);
    RequestWork* w = a.work();
    if (!w || w->decodeFlags != 1) return;
    NqMID* body = word_ptr<NqMID>(a->document.entityMID);
    int32_t at = NqMidGetSize(body);
    bool ok = count <= kMimeInflateMax - at;
    if (ok && !body) {
        body = NqMidAlloc(count, 2);
        ok = body != nullptr;
        a->document.entityMID = ptr_word(body);
    } else if (ok) {
        ok = NqMidResizeEx(body, at + count, 2);
    }
    if (!ok) {
        if (body) NqMidUnref(body);
        a->document.entityMID = 0;
        w->decodeFlags = 2;
        return;
    }
    NqMidRead(data, 0, count, static_cast<uint8_t*>(NqMidGetPtr(body)) + at);
}

void drop_gathered(NqMID* action) {
    ActionLock a(action);
    if (NqMID* body = word_ptr<NqMID>(a->document.entityMID)) NqMidUnref(body);
    a->document.entityMID = 0;
}

// A coded body, gathered whole, decoded at its end: handed to a stream consumer in one piece,
// or kept as the document's body. 0, or the failure code.
int32_t decode_body(NqMID* action, NqMID* headers, bool stream, int32_t limit) {
    NqMID* body;
    {
        ActionLock a(action);
        if (a.work() && a.work()->decodeFlags == 2) return kMimeTooLarge;
        body = word_ptr<NqMID>(a->document.entityMID);
        a->document.entityMID = 0;
    }
    int32_t failure = 0;
    NqMID* decoded = ResponseDecodeBody(headers, body, limit > 0 ? limit : 0, &failure);
    if (body) NqMidUnref(body);
    if (!decoded) return failure;
    if (stream) {
        const RequestStreamTable* s = consumers(action).stream;
        if (s->data && NqMidGetSize(decoded) > 0) s->data(action, decoded);
        NqMidUnref(decoded);
    } else {
        ActionLock a(action);
        a->document.entityMID = ptr_word(decoded);
    }
    return 0;
}

// The running action ends: out of the running queue, the queue's reference dropped.
void finish(NqMID* action) {
    RequestFinished(action, consumers(action).proxy);
}

} // namespace

int32_t ResponseStart(NqMID* action, int32_t status, NqMID* headers, int32_t) {
    Consumers c = consumers(action);
    NqMID* url;
    {
        ActionLock a(action);
        url = word_ptr<NqMID>(a->request.urlMID);
        if (url) NqMidRef(url);
    }
    // Every response's cookies are kept, whatever its status.
    if (headers) CookieParseSetCookie(url, headers);
    NqMidUnref(url);
    {
        ActionLock a(action);
        a->status = status;
        if (RequestWork* w = a.work()) {
            MimeHeaderFree(word_ptr<NqMID>(w->header));
            if (headers) MimeHeaderAddRef(headers);
            w->header = ptr_word(headers);
            w->decodeFlags = ResponseNeedsDecoding(headers) ? 1 : 0;
        }
    }
    if (c.feedback && c.feedback->delivering) c.feedback->delivering(action);
    if (c.stream && c.stream->headers && !c.stream->headers(action, status, headers)) {
        MimeHeaderFree(take_headers(action));
        finish(action);
        RequestRelease(action);
        return 0;
    }
    return 1;
}

int32_t ResponseData(NqMID* action, NqMID* data, int32_t count, int32_t flags) {
    Consumers c = consumers(action);
    bool coded = false;
    {
        ActionLock a(action);
        coded = a.work() && a.work()->decodeFlags;
    }
    if (count > 0 && coded) {
        gather(action, data, count);
    } else if (count > 0) {
        if (c.stream) {
            if (c.stream->data) c.stream->data(action, data);
        } else {
            ActionLock a(action);
            NqMID* body = word_ptr<NqMID>(a->document.entityMID);
            int32_t at = NqMidGetSize(body);
            if (!body) {
                body = NqMidNew(count);
                a->document.entityMID = ptr_word(body);
            } else {
                NqMidResize(body, at + count);
            }
            NqMidRead(data, 0, count, static_cast<uint8_t*>(NqMidGetPtr(body)) + at);
        }
    }
    if (!(flags & 0x80)) return 1;
    int32_t code = flags & 0x7F;
    NqMID* headers = take_headers(action);
    int32_t status = RequestGetStatus(action);
    // The decoded body stays within the proxy's largest PDU (and the decoder's own bound).
    int32_t limit = coded && c.proxy && c.proxy->fMethods && c.proxy->fMethods->GetMaxPduSize
                        ? c.proxy->fMethods->GetMaxPduSize(c.proxy)
                        : 0;
    NqMidRef(action);
    finish(action);
    if (!code && coded) code = decode_body(action, headers, c.stream != nullptr, limit);
    else if (coded) drop_gathered(action);
    if (code) {
        RequestDeliverFailure(action, code);
    } else {
        if (c.stream && c.stream->end) {
            c.stream->end(action, status);
        } else if (!c.stream && c.block && c.block->success) {
            if (status == 200 || status == 203 || status == 300 || status == 410)
                CachePutResponse(action, headers, nullptr);
            c.block->success(action, status, headers);
        }
        if (c.feedback && c.feedback->finished) c.feedback->finished(action, 1, status);
    }
    MimeHeaderFree(headers);
    RequestRelease(action); // the running queue's
    NqMidUnref(action);
    return 1;
}

void ResponseFail(NqMID* action, int32_t code) {
    NqMidRef(action);
    MimeHeaderFree(take_headers(action));
    finish(action);
    RequestDeliverFailure(action, code);
    RequestRelease(action);
    NqMidUnref(action);
}

// A broken kept-alive connection is tried again twice at most; a request for another proxy
// (44) or the network being reconfigured (3) is not re-routed here.
void ResponseFailRetry(NqMID* action, int32_t code, bool) {
    bool again = false;
    NqNetProxyInstance* proxy;
    {
        ActionLock a(action);
        proxy = word_ptr<NqNetProxyInstance>(a->proxy);
        if ((code & 0x7FFF) == 7 && a->resends < 2) {
            a->resends++;
            again = true;
        }
    }
    if (!again) return ResponseFail(action, code);
    MimeHeaderFree(take_headers(action));
    if (proxy) proxy->fMethods->EndRequest(proxy, action);
    RequestRunningToReady(action);
    ReqManKick();
}
