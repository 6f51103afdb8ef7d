// The start of a new action from the sources that need no network: a part of the multipart
// reply it came from, a local file, the cache; only when none answers does it go to its proxy.
// Complete local responses are delivered to the action's consumers here. A GET or HEAD the
// multipart does not answer leaves the multipart's Content-Type and boundary behind.
//
// "file:" URLs are read only for loads the handset started itself (an action without a
// referrer: never for a link of a document that came from the network, nor a push), inside the
// suite's file tree: a host part other than "localhost" and ".." segments are refused (39).
// No symbolic link can lead out of the tree: the file layer under it (the flash volume's
// directory entries, the host build's files in memory) has none, and the host tool reads no
// link of its folders into it (tools/browse/browse_sys_folder.h).
#include "browser/engine/framework/request/request_start.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/mime/mime_multipart.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/netinet/certstor.h"
#include "browser/engine/framework/request/cache_request.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/engine/framework/request/response/response.h"
#include "browser/engine/framework/request/response/retry_after.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/snapshot/snapshot.h"
#include "browser/apps/snapshot/NaSnapshot.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/storage/posix/nq_mime_map.h"

#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kFailNoHome = 4, kFailBadUrl = 14, kFailNoProxy = 2, kFailNoSnapshot = 41,
                  kFailNoFile = 39, kFailRead = 40, kFailMemory = 12;

const char* text(NqMID* m) {
    const char* t = m ? static_cast<const char*>(NqMidGetPtr(m)) : nullptr;
    return t && memchr(t, 0, size_t(NqMidGetSize(m))) ? t : nullptr;
}

bool has_prefix(const char* s, const char* prefix) {
    return s && strncasecmp(s, prefix, strlen(prefix)) == 0;
}

// The queue's reference ends with the failure delivered.
void fail(NqMID* action, int32_t code) {
    RequestDeliverFailure(action, code);
    RequestRelease(action);
}

// A netloc port that is no number of 0-65535 (the URL parser refuses such URLs, so the netloc
// is read here from the text).
bool bad_port(const char* url) {
    const char* p = strstr(url, "://");
    if (!p) return false;
    p += 3;
    size_t n = strcspn(p, "/?#");
    const char* at = static_cast<const char*>(memrchr(p, '@', n));
    if (at) {
        n -= size_t(at + 1 - p);
        p = at + 1;
    }
    const char* colon = static_cast<const char*>(memrchr(p, ':', n));
    if (!colon) return false;
    size_t digits = n - size_t(colon + 1 - p);
    if (digits == 0) return false;
    if (digits > 5) return true;
    char text[8];
    memcpy(text, colon + 1, digits);
    text[digits] = 0;
    return strtol(text, nullptr, 10) > 65535;
}

} // namespace

bool RequestIsFileUrl(NqMID* url) {
    return has_prefix(text(url), "file:");
}

bool RequestIsPartUrl(NqMID* url) {
    const char* u = text(url);
    return has_prefix(u, "cid:") || has_prefix(u, "seq:") || has_prefix(u, "thismessage:");
}

namespace {

// A saved page answers only from its own cache entries: a URL that does not parse, a sequence
// the saved-pages application does not know or an entry the cache lost is an error, never a
// fetch of the URL it carries.
void load_snapshot(NqMID* action, NqMID* url) {
    const char* u = text(url);
    uint32_t sequence = SnapshotUrlGetSequence(u);
    CacheHandle e = u && SnapshotUrlIsValid(u) && SnapshotFrameworkIsKnown(sequence)
                        ? SnapshotFindEntryByName(u)
                        : nullptr;
    NqMID *finalUrl = nullptr, *headers = nullptr, *body = nullptr, *certificates = nullptr;
    int32_t revalidate = 0;
    if (!e || !GetCacheSnapVar(e) ||
        !CacheEntryToResponse(e, &finalUrl, &headers, &body, &certificates, &revalidate))
        return fail(action, kFailNoSnapshot);
    const char* type = ContentTypeToString(GetCacheType(e));
    if (type && *type) MimeHeaderSetString(headers, kHeaderContentType, type);
    {
        ActionLock a(action);
        a->status = GetCacheStatus(e);
    }
    ResponseDeliverLocal(action, finalUrl, headers, body, certificates, 0);
    NqMidUnref(finalUrl);
    MimeHeaderFree(headers);
    NqMidUnref(body);
    CertStoreFree(certificates);
}

} // namespace

bool RequestIsSnapshotUrl(NqMID* url) {
    return has_prefix(text(url), "snap:");
}

int32_t RequestFilePath(const char* url, char* path, int32_t size) {
    if (!has_prefix(url, "file:") || size <= 0) return -1;
    const char* p = url + 5;
    if (p[0] == '/' && p[1] == '/') {
        p += 2;
        const char* slash = strchr(p, '/');
        if (!slash) return -1;
        size_t host = size_t(slash - p);
        if (host && !(host == 9 && !strncasecmp(p, "localhost", 9))) return -1;
        p = slash;
    }
    if (p[0] != '/') return -1;
    char unescaped[kNqFsMaxPath];
    // A "%00" would end the text early: the whole escaped path must come through.
    int32_t n = UrlUnescapeKeepPlus(unescaped, p, int32_t(sizeof unescaped)) - 1;
    if (n <= 0 || n >= size || n >= int32_t(sizeof unescaped) || strstr(p, "%00") ||
        NqFsPathRefused(unescaped))
        return -1;
    // No segment may climb out, escaped or not ("." segments are refused too).
    for (const char* s = unescaped; (s = strchr(s, '/')); s++)
        if (s[1] == '.' && (s[2] == '/' || s[2] == 0 || (s[2] == '.' && (s[3] == '/' || s[3] == 0))))
            return -1;
    memcpy(path, unescaped, size_t(n) + 1);
    return n;
}

void ResponseDeliverLocal(NqMID* action, NqMID* responseUrl, NqMID* headers, NqMID* body,
                          NqMID* certificates, int32_t revalidate) {
    const RequestStreamTable* stream;
    const RequestBlockTable* block;
    const RequestFeedbackTable* feedback;
    void (*statusHook)(NqMID*, int32_t);
    int32_t status;
    {
        ActionLock a(action);
        status = a->status;
        stream = word_ptr<const RequestStreamTable>(a->stream);
        block = word_ptr<const RequestBlockTable>(a->block);
        feedback = word_ptr<const RequestFeedbackTable>(a->feedback);
        statusHook = reinterpret_cast<void (*)(NqMID*, int32_t)>(word_ptr<void>(a->statusHook));
    }
    if (feedback && feedback->delivering) feedback->delivering(action);
    {
        ActionLock a(action);
        if (responseUrl) {
            NqMidUnref(word_ptr<NqMID>(a->document.responseUriMID));
            NqMidRef(responseUrl);
            a->document.responseUriMID = ptr_word(responseUrl);
        }
        // The answer's type is the document's, as a response from the network names it: the
        // consumer reads the number (a cached deck is compiled by it, not shown as unknown).
        if (NqMID* type = MimeHeaderGet(headers, kHeaderContentType)) {
            NqMidUnref(word_ptr<NqMID>(a->document.originalTypeMID));
            a->document.originalTypeMID = ptr_word(type);
            a->document.type = uint8_t(ResponseTypeNumber(type));
        }
        a->document.docFlags = uint8_t((a->document.docFlags & ~1) | (revalidate ? 1 : 0));
        if (certificates) { // the document's own holder reference, in place of any earlier one
            NqMidRef(certificates);
            if (a->document.certificatesMID)
                CertStoreFree(word_ptr<void>(a->document.certificatesMID));
            a->document.certificatesMID = ptr_word(certificates);
        }
    }
    if (statusHook) statusHook(action, status);
    if (stream) {
        if (stream->headers && !stream->headers(action, status, headers)) {
            RequestRelease(action);
            return;
        }
        bool taken = !body || !stream->data || stream->data(action, body);
        if (taken && stream->end) stream->end(action, status);
    } else {
        {
            ActionLock a(action);
            NqMidUnref(word_ptr<NqMID>(a->document.entityMID));
            if (body) NqMidRef(body);
            a->document.entityMID = ptr_word(body);
        }
        if (block && block->success) block->success(action, status, headers);
    }
    if (feedback && feedback->finished) feedback->finished(action, 1, status);
    RequestRelease(action);
}

void RequestLoadFile(NqMID* action) {
    NqMID* url;
    bool trusted;
    {
        ActionLock a(action);
        url = word_ptr<NqMID>(a->request.urlMID);
        trusted = a->request.refererMID == 0;
    }
    char path[kNqFsMaxPath];
    if (!trusted || RequestFilePath(text(url), path, int32_t(sizeof path)) < 0)
        return fail(action, kFailNoFile);
    int32_t fd = NqFsOpen(path, kNqFsReadOnly);
    if (NQFS_IS_ERR(fd)) return fail(action, kFailNoFile);
    int32_t size = NqFsSeek(fd, 0, kNqFsSeekEnd);
    NqFsSeek(fd, 0, kNqFsSeekSet);
    if (size <= 0) {
        NqFsClose(fd);
        return fail(action, kFailNoFile);
    }
    NqMID* body = NqMidAlloc(size, 2);
    if (!body) {
        NqFsClose(fd);
        return fail(action, kFailMemory);
    }
    int32_t got = NqFsRead(fd, NqMidLock(body), size);
    NqMidUnlock(body);
    NqFsClose(fd);
    if (got != size) {
        NqMidUnref(body);
        return fail(action, kFailRead);
    }
    NqMID* headers = MimeHeaderNew();
    const char* type = NqFsGetMimeType(path);
    MimeHeaderSetString(headers, kHeaderContentType, type ? type : "application/octet-stream");
    {
        ActionLock a(action);
        a->status = 200;
        a->document.charset = 4;
        a->document.contentAttrs = 0;
    }
    ResponseDeliverLocal(action, nullptr, headers, body, nullptr, 0);
    MimeHeaderFree(headers);
    NqMidUnref(body);
}

namespace {

// A request that carried its page's multipart (and its Content-Type and boundary, with which
// the object's part is found) and is not answered from it goes to the network: the multipart's
// Content-Type described the page's body, never this request's, so a request without a body
// (GET, HEAD) drops it. The list may be shared with the caller: the action gets its own copy.
void drop_multipart_type(NqMID* action) {
    ActionLock a(action);
    if (a->request.requestType != kRequestGet && a->request.requestType != kRequestHead) return;
    NqMID* sent = word_ptr<NqMID>(a->request.headerMID);
    if (!sent || !MimeIsMultipart(sent)) return;
    NqMID* own = MimeHeaderCopy(sent);
    if (!own) return;
    MimeHeaderRemove(own, kHeaderContentType);
    MimeHeaderRemove(own, kHeaderBoundary);
    MimeHeaderFree(sent);
    a->request.headerMID = ptr_word(own);
}

} // namespace

void RequestStartNew(NqMID* action) {
    NqMID* url;
    MimeMultipart* parts;
    NqNetProxyInstance* proxy;
    bool navigation;
    {
        ActionLock a(action);
        url = word_ptr<NqMID>(a->request.urlMID);
        parts = word_ptr<MimeMultipart>(a->request.multipart);
        proxy = word_ptr<NqNetProxyInstance>(a->proxy);
        navigation = (a->controlFlags & kReqNavRequest) != 0;
    }
    const char* u = text(url);
    if (!u) return fail(action, kFailBadUrl);
    if (parts) {
        NqMID *partUrl = nullptr, *headers = nullptr, *body = nullptr;
        uint32_t extra = 0;
        if (MimeMultipartResolve(parts, url, &partUrl, &headers, &body, &extra) >= 0) {
            {
                ActionLock a(action);
                a->status = 200;
            }
            ResponseDeliverLocal(action, partUrl, headers, body, nullptr, 0);
            NqMidUnref(partUrl);
            MimeHeaderFree(headers);
            NqMidUnref(body);
            return;
        }
        NqMidUnref(partUrl);
        MimeHeaderFree(headers);
        NqMidUnref(body);
    }
    if (RequestIsPartUrl(url)) return fail(action, 404);
    if (parts) drop_multipart_type(action);
    if (navigation && parts) {
        ActionLock a(action);
        a->request.multipart = 0;
        MimeMultipartFree(parts);
    }
    if (RequestIsSnapshotUrl(url)) return load_snapshot(action, url);
    if (RequestIsFileUrl(url)) return RequestLoadFile(action);
    if (!proxy) {
        if (has_prefix(u, "device:home")) return fail(action, kFailNoHome);
        return fail(action, bad_port(u) ? kFailBadUrl : kFailNoProxy);
    }
    NqMID *finalUrl = nullptr, *headers = nullptr, *body = nullptr, *certificates = nullptr;
    int32_t revalidate = 0;
    if (CacheLookupRequest(action, &finalUrl, &headers, &body, &certificates, &revalidate)) {
        ResponseDeliverLocal(action, finalUrl, headers, body, certificates, revalidate);
        NqMidUnref(finalUrl);
        MimeHeaderFree(headers);
        NqMidUnref(body);
        CertStoreFree(certificates);
        return;
    }
    // A host that asked us to wait is not asked again before its time.
    if (RetryAfterCheck(u)) return fail(action, 503);
    // An older entry of the URL is asked about with its validators: a 304 serves it.
    CachePrepareConditional(action);
    RequestPlace(action, false, false);
}
