// The response operations the transports report through (request_calls_later.h): the start
// with its rewrites and detour, the body (inflated as it arrives for a content coding, gathered
// and decoded at its end for a transfer coding), the final failure and the failure that may be
// sent again.
//
// A start whose status was rewritten to a request-layer code (a 304 nobody asked for, a
// navigation out of redirects) still reads the response to its end: the code is the action's
// failure then, and the body is dropped.
#include "browser/engine/framework/mime/mime_body.h"
#include "browser/engine/framework/netinet/certstor.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/engine/framework/request/cache_request.h"
#include "browser/engine/framework/request/cookie.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/engine/framework/request/response/response.h"
#include "browser/engine/framework/request/response_decode.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

#include <cstring>

namespace {

constexpr uint8_t kWorkFailing = 0x20; // the start's status became a request-layer code
constexpr uint8_t kDecodeGather = 0x01, kDecodeTooLarge = 0x02, kDecodeInflate = 0x10;
constexpr int32_t kReqOtherProxy = 44;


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
    if (!w || w->decodeFlags != kDecodeGather) return;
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
        w->decodeFlags = kDecodeTooLarge;
        return;
    }
    NqMidRead(data, 0, count, static_cast<uint8_t*>(NqMidGetPtr(body)) + at);
}

void drop_gathered(NqMID* action) {
    ActionLock a(action);
    if (NqMID* body = word_ptr<NqMID>(a->document.entityMID)) NqMidUnref(body);
    a->document.entityMID = 0;
}

void keep_copy(NqMID* action, NqMID* data, int32_t count);

// A coded body, gathered whole, decoded at its end: handed to a stream consumer in one piece,
// or kept as the document's body. 0, or the failure code.
int32_t decode_body(NqMID* action, NqMID* headers, bool stream, int32_t limit) {
    NqMID* body;
    {
        ActionLock a(action);
        if (a.work() && a.work()->decodeFlags == kDecodeTooLarge) return kMimeTooLarge;
        body = word_ptr<NqMID>(a->document.entityMID);
        a->document.entityMID = 0;
    }
    int32_t failure = 0;
    NqMID* decoded = ResponseDecodeBody(headers, body, limit > 0 ? limit : 0, &failure);
    if (body) NqMidUnref(body);
    if (!decoded) return failure;
    if (stream) {
        const RequestStreamTable* s = consumers(action).stream;
        keep_copy(action, decoded, NqMidGetSize(decoded));
        if (s->data && NqMidGetSize(decoded) > 0) s->data(action, decoded);
        NqMidUnref(decoded);
    } else {
        ActionLock a(action);
        a->document.entityMID = ptr_word(decoded);
    }
    return 0;
}

// The decoded body stays within the proxy's largest PDU (and the decoder's own bound).
int32_t decode_limit(NqNetProxyInstance* proxy) {
    return proxy && proxy->fMethods && proxy->fMethods->GetMaxPduSize ? proxy->fMethods->GetMaxPduSize(proxy) : 0;
}

// A content coding of gzip, x-gzip or deflate without a transfer coding: inflated as it comes,
// its header and the coded length gone before the consumer sees the list. 0, or 12 when memory
// fails.
int32_t begin_inflating(NqMID* action, NqMID* headers) {
    MimeInflater* inflater = MimeInflaterNew(decode_limit(consumers(action).proxy));
    if (!inflater) return 12;
    MimeHeaderRemove(headers, 13);
    MimeHeaderRemove(headers, 16);
    ActionLock a(action);
    RequestWork* w = a.work();
    w->decoder = ptr_word(inflater);
    w->decodeFlags = kDecodeInflate;
    return 0;
}

// The action's body fails as it is read: the rest is read and dropped, the code is the failure.
void fail_reading(NqMID* action, int32_t code) {
    ActionLock a(action);
    RequestWork* w = a.work();
    MimeInflaterFree(word_ptr<MimeInflater>(w->decoder));
    w->decoder = 0;
    w->decodeFlags = 0;
    w->status = code;
    w->workFlags |= kWorkFailing;
}

// The stream's copy of the body: begun with the first piece unless the announced length is
// above kStreamCopyMax, grown with each piece; past that bound, or when it cannot grow, it goes
// and the document says so (kDocCopyDropped).
void keep_copy(NqMID* action, NqMID* data, int32_t count) {
    ActionLock a(action);
    RequestWork* w = a.work();
    if (!w || count <= 0) return;
    NqMID* copy = word_ptr<NqMID>(w->streamCopy);
    int32_t at = copy ? NqMidGetSize(copy) : 0;
    if (!(w->workFlags & kWorkDataSeen)) {
        w->workFlags |= kWorkDataSeen;
        if (w->contentLength > kStreamCopyMax) return;
        copy = NqMidNew(count);
        if (!copy) {
            a->document.docFlags |= kDocCopyDropped;
            return;
        }
        w->streamCopy = ptr_word(copy);
    } else if (!copy) {
        return;
    } else if (at + count > kStreamCopyMax || !NqMidResizeEx(copy, at + count, 2)) {
        NqMidUnref(copy);
        w->streamCopy = 0;
        a->document.docFlags |= kDocCopyDropped;
        return;
    }
    NqMidRead(data, 0, count, static_cast<uint8_t*>(NqMidGetPtr(copy)) + at);
}

// At a stream's end its copy becomes the document's entity.
void take_copy(NqMID* action) {
    ActionLock a(action);
    RequestWork* w = a.work();
    NqMID* copy = w ? word_ptr<NqMID>(w->streamCopy) : nullptr;
    if (!copy) return;
    NqMidUnref(word_ptr<NqMID>(a->document.entityMID));
    a->document.entityMID = ptr_word(copy);
    w->streamCopy = 0;
}

// Inflated output to the consumer: a stream hears it at once, a block consumer's body grows.
// 0, or 12.
struct Handing {
    NqMID* action;
    const RequestStreamTable* stream;
};

int32_t hand_on(void* context, NqMID* out) {
    auto* h = static_cast<Handing*>(context);
    if (h->stream) {
        keep_copy(h->action, out, NqMidGetSize(out));
        if (h->stream->data) h->stream->data(h->action, out);
        NqMidUnref(out);
        return 0;
    }
    ActionLock a(h->action);
    NqMID* body = word_ptr<NqMID>(a->document.entityMID);
    if (!body) {
        a->document.entityMID = ptr_word(out);
        return 0;
    }
    int32_t at = NqMidGetSize(body), n = NqMidGetSize(out);
    bool grown = NqMidResizeEx(body, at + n, 2);
    if (grown) memcpy(static_cast<uint8_t*>(NqMidGetPtr(body)) + at, NqMidGetPtr(out), size_t(n));
    NqMidUnref(out);
    return grown ? 0 : 12;
}

// The block size a stream is handed pieces of (bounded: the transport holds a piece not taken
// in its receive buffer, which has its own bound).
int32_t stream_block(const RequestStreamTable* stream) {
    constexpr uint32_t kBlockMax = 32768;
    return int32_t(stream->blockSize < kBlockMax ? stream->blockSize : kBlockMax);
}

// A piece of an inflated body; false when the body failed.
bool inflate_piece(NqMID* action, NqMID* data, int32_t count, const RequestStreamTable* stream) {
    MimeInflater* inflater;
    {
        ActionLock a(action);
        inflater = word_ptr<MimeInflater>(a.work()->decoder);
    }
    Handing h{action, stream};
    auto* p = static_cast<const uint8_t*>(NqMidLock(data));
    int32_t code = MimeInflaterFeed(inflater, p, count, hand_on, &h);
    NqMidUnlock(data);
    if (code) fail_reading(action, code);
    return !code;
}

// The end of an inflated body: 0 when it ended whole.
int32_t inflate_end(NqMID* action, const RequestStreamTable* stream) {
    MimeInflater* inflater;
    {
        ActionLock a(action);
        RequestWork* w = a.work();
        inflater = word_ptr<MimeInflater>(w->decoder);
        w->decoder = 0;
        w->decodeFlags = 0;
    }
    Handing h{action, stream};
    int32_t code = MimeInflaterEnd(inflater, hand_on, &h);
    MimeInflaterFree(inflater);
    return code;
}

// The response's type into the document; false when a 2xx body is of a type the request does
// not take.
bool take_type(NqMID* action, NqMID* headers, int32_t status) {
    NqMID* type = headers ? MimeHeaderGet(headers, kHeaderContentType) : nullptr;
    ActionLock a(action);
    NqMidUnref(word_ptr<NqMID>(a->document.originalTypeMID));
    a->document.originalTypeMID = ptr_word(type);
    a->document.type = uint8_t(ResponseTypeNumber(type));
    int32_t klass = (status & 0x7FFF) / 100;
    // A kept cache copy was taken when it was stored (its list names only the stored kind).
    if (klass != 2 || !a.work() || a.work()->contentLength == 0 || a.work()->fromCachedCopy)
        return true;
    return RequestAcceptable(&a->request, &a->document);
}

// The running action ends: out of the running queue, the queue's reference dropped.
void finish(NqMID* action) {
    RequestFinished(action, consumers(action).proxy);
}

// A 304 to the layer's conditional request: the kept copy's headers and length take the
// response's place (the response's own list goes), its final URL and revalidate flag the
// document's; the data step serves the copy's body. The copy's header list, or null when the
// work record keeps none.
NqMID* serve_copy(NqMID* action) {
    ActionLock a(action);
    RequestWork* w = a.work();
    if (!w || !w->cachedEntity) return nullptr;
    MimeHeaderFree(word_ptr<NqMID>(w->header));
    NqMID* headers = word_ptr<NqMID>(w->cachedHeader);
    w->header = w->cachedHeader;
    w->cachedHeader = 0;
    w->contentLength = NqMidGetSize(word_ptr<NqMID>(w->cachedEntity));
    w->fromCachedCopy = 1;
    if (w->cachedUri) {
        NqMidUnref(word_ptr<NqMID>(a->document.responseUriMID));
        a->document.responseUriMID = w->cachedUri;
        w->cachedUri = 0;
    }
    a->document.docFlags = uint8_t((a->document.docFlags & ~1) | (w->cachedRevalidate & 1));
    return headers;
}

// The end of a response that a 304 let the kept copy answer: the copy's body is the document
// (a stream hears it in one piece) and its certificate chain the document's, the entry lives
// its lifetime again, feedback entry 0 says the body was revalidated.
void end_from_copy(NqMID* action, const Consumers& c) {
    NqMID* headers = take_headers(action);
    NqMID* body;
    {
        ActionLock a(action);
        RequestWork* w = a.work();
        body = word_ptr<NqMID>(w->cachedEntity);
        w->cachedEntity = 0;
        if (a->document.certificatesMID)
            CertStoreFree(word_ptr<void>(a->document.certificatesMID));
        a->document.certificatesMID = w->cachedCertificates; // the copy's holder reference
        w->cachedCertificates = 0;
        CacheCopyRelease(w);
        NqMidUnref(word_ptr<NqMID>(a->document.entityMID));
        a->document.entityMID = ptr_word(body);
        a->status = 200;
        w->status = 200;
    }
    NqMidRef(action);
    finish(action);
    CacheRenewEntry(action);
    if (c.feedback && c.feedback->starting) c.feedback->starting(action);
    if (c.stream) {
        if (body && c.stream->data) c.stream->data(action, body);
        if (c.stream->end) c.stream->end(action, 200);
    } else if (c.block && c.block->success) {
        c.block->success(action, 200, headers);
    }
    if (c.feedback && c.feedback->finished) c.feedback->finished(action, 1, 200);
    MimeHeaderFree(headers);
    RequestRelease(action); // the running queue's
    RequestRelease(action); // the hold: the last reference ends as a release does
}

// A stream's copy of a whole body goes into the cache as a block consumer's body does; a copy
// dropped on the way (kDocCopyDropped) stores nothing.
void store_copy(NqMID* action, NqMID* headers, int32_t status) {
    if (status != 200 && status != 203 && status != 300 && status != 410) return;
    {
        ActionLock a(action);
        if (!a->document.entityMID || (a->document.docFlags & kDocCopyDropped)) return;
    }
    CachePutResponse(action, headers, nullptr);
}

} // namespace

int32_t ResponseStart(NqMID* action, int32_t status, NqMID* headers, int32_t remaining) {
    NqMID* url;
    {
        ActionLock a(action);
        url = word_ptr<NqMID>(a->request.urlMID);
        if (url) NqMidRef(url);
    }
    // Every response's cookies are kept for the URL fetched, whatever its status.
    if (headers) CookieParseSetCookie(url, headers);
    NqMidUnref(url);
    {
        ActionLock a(action);
        if (RequestWork* w = a.work()) {
            MimeHeaderFree(word_ptr<NqMID>(w->header));
            if (headers) MimeHeaderAddRef(headers);
            w->header = ptr_word(headers);
            w->contentLength = remaining;
        }
    }
    status = ResponseRewriteStart(action, status, headers);
    if ((status & 0x7FFF) == 304) {
        if (NqMID* kept = serve_copy(action)) {
            headers = kept;
            status = 200;
        }
    }
    int32_t shown = status;
    bool detour = RequestDetour(action, &shown, headers) != 0;
    // Any answer but a 304 ends the conditional request (a detour sends it again as it is).
    if (!detour && !CacheServesCopy(action)) CacheDropConditional(action);
    {
        ActionLock a(action);
        a->status = shown;
        if (RequestWork* w = a.work()) {
            w->status = shown;
            // A detour's response and a failing one are read to their end and dropped.
            w->decodeFlags = !detour && shown >= 100 && ResponseNeedsDecoding(headers) ? kDecodeGather : 0;
            if (!detour && shown < 100) w->workFlags |= kWorkFailing;
        }
    }
    // A detour that keeps the body reads it by its type.
    if (detour && DetourKeepsBody(action)) take_type(action, headers, shown);
    if (detour || shown < 100) return 1;
    if (!take_type(action, headers, shown)) {
        // Not for this request: the body is read and dropped, the consumer hears 21.
        fail_reading(action, kRespNotAcceptable);
        return 1;
    }
    if (ResponseNeedsInflating(headers)) {
        if (int32_t code = begin_inflating(action, headers)) {
            fail_reading(action, code);
            return 1;
        }
    }
    Consumers c = consumers(action);
    if (c.feedback && c.feedback->delivering) c.feedback->delivering(action);
    if (c.stream && c.stream->headers && !c.stream->headers(action, shown, headers)) {
        MimeHeaderFree(take_headers(action));
        finish(action);
        RequestRelease(action);
        return 0;
    }
    return 1;
}

int32_t ResponseData(NqMID* action, NqMID* data, int32_t count, int32_t flags) {
    Consumers c = consumers(action);
    bool coded = false, dropped = false, detour = false, inflating = false;
    int32_t failing = 0;
    if (CacheServesCopy(action)) {
        // The 304's own bytes are dropped; the copy answers at the end.
        if (flags & 0x80) end_from_copy(action, c);
        return 1;
    }
    {
        ActionLock a(action);
        RequestWork* w = a.work();
        coded = w && (w->decodeFlags & (kDecodeGather | kDecodeTooLarge));
        inflating = w && (w->decodeFlags & kDecodeInflate);
        detour = w && w->detour;
        if (w && (w->workFlags & kWorkFailing)) failing = w->status;
        // A detour that keeps the body hands it to its own block consumer.
        dropped = (detour && w->detour != kDetourKeepsBody) || failing;
        // A piece smaller than the stream's block that is not the last stays with the
        // transport, which offers it again grown.
        if (c.stream && !dropped && !inflating && !coded && !(flags & 0x80) && count > 0 &&
            count < stream_block(c.stream))
            return 0;
        if (w && count > 0) w->bytesReceived += count;
    }
    if (count > 0 && dropped) {
        if (detour && c.feedback && c.feedback->progress) {
            int32_t received, length;
            {
                ActionLock a(action);
                received = a.work()->bytesReceived;
                length = a.work()->contentLength;
            }
            c.feedback->progress(action, received, length, nullptr);
        }
    } else if (count > 0 && inflating) {
        if (!inflate_piece(action, data, count, c.stream)) {
            ActionLock a(action);
            failing = a.work()->status;
        }
    } else if (count > 0 && coded) {
        gather(action, data, count);
    } else if (count > 0) {
        if (c.stream) {
            keep_copy(action, data, count);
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
    if (detour) {
        // The detour's end: a cut response still sends the action again (it asked elsewhere).
        NqMidRef(action);
        if (c.feedback && c.feedback->finished) c.feedback->finished(action, code == 0, code);
        if (code && c.block && c.block->failure) c.block->failure(action, code, headers);
        else if (c.block && c.block->success) c.block->success(action, RequestGetStatus(action), headers);
        MimeHeaderFree(headers);
        RequestRelease(action); // the hold: the last reference ends as a release does
        return 1;
    }
    if (!code && failing) code = failing;
    int32_t status = RequestGetStatus(action);
    int32_t limit = coded ? decode_limit(c.proxy) : 0;
    NqMidRef(action);
    finish(action);
    if (inflating && !failing) {
        int32_t ended = inflate_end(action, c.stream);
        if (!code) code = ended;
    }
    if (code && inflating && !c.stream) drop_gathered(action); // a failed body is never handed on
    if (!code && coded) code = decode_body(action, headers, c.stream != nullptr, limit);
    else if (coded) drop_gathered(action);
    if (code) {
        RequestDeliverFailure(action, code);
    } else {
        if (c.stream) {
            take_copy(action);
            store_copy(action, headers, status);
        }
        if (c.stream && c.stream->end) {
            c.stream->end(action, status);
        } else if (!c.stream && c.block && c.block->success) {
            if (status == 200 || status == 203 || status == 300 || status == 410) {
                NqMID* certificates;
                {
                    ActionLock a(action);
                    certificates = word_ptr<NqMID>(a->document.certificatesMID);
                }
                CachePutResponse(action, headers, certificates);
            }
            c.block->success(action, status, headers);
        }
        if (c.feedback && c.feedback->finished) c.feedback->finished(action, 1, status);
    }
    MimeHeaderFree(headers);
    RequestRelease(action); // the running queue's
    RequestRelease(action); // the hold: the last reference ends as a release does
    return 1;
}

void ResponseFail(NqMID* action, int32_t code) {
    NqMidRef(action);
    // A failure in the middle of a detour ends it: the action's own consumers hear it.
    DetourEnd(action);
    MimeHeaderFree(take_headers(action));
    finish(action);
    RequestDeliverFailure(action, code);
    RequestRelease(action);
    RequestRelease(action); // the hold: the last reference ends as a release does
}

// A failure the transport may have sent again: the network being reconfigured waits for the
// proxy, a request for another proxy (44) moves to the proxy of its URL, a broken kept-alive
// connection (7) is tried again twice at most; anything else fails.
void ResponseFailRetry(NqMID* action, int32_t code, bool) {
    NqNetProxyInstance* proxy;
    bool started, again = false;
    {
        ActionLock a(action);
        proxy = word_ptr<NqNetProxyInstance>(a->proxy);
        started = a.work() && a.work()->status != 0;
        if ((code & 0x7FFF) == 7 && a->resends < 2) {
            a->resends++;
            again = true;
        }
    }
    if (!started && code == kReqReconfiguring) return RequestWaitProxy(action);
    if (!started && code == kReqOtherProxy) {
        NqMID* url = RequestGetUrl(action);
        NqNetProxyInstance* other = url ? ProxyFindByUrl(static_cast<const char*>(NqMidGetPtr(url))) : nullptr;
        NqMidUnref(url);
        if (!other || other == proxy) {
            if (other) ProxyRelease(other);
            return ResponseFail(action, code);
        }
        {
            ActionLock a(action);
            a->proxy = ptr_word(other);
        }
        if (proxy) {
            proxy->fMethods->EndRequest(proxy, action);
            ProxyRelease(proxy);
        }
        return ResponseRestart(action, false);
    }
    if (!again) return ResponseFail(action, code);
    ResponseRestart(action, true);
}
