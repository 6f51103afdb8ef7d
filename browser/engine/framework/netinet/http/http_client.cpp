// The HTTP client's request side: records, starting, URL parsing, connecting, the request
// texts, sending with entity blocks, timeouts and cancelling.
#include "browser/engine/framework/netinet/http/http_client.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/mime/mime_values.h"
#include "browser/engine/framework/netinet/http/http_proxy.h"
#include "browser/engine/framework/netinet/http/http_records.h"
#include "browser/engine/framework/netinet/sockets.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/engine/framework/request/request_flow.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "browser/framework/net/nq_net_timer.h"
#include "browser/framework/prov/config/nq_config.h"

HttpConn gHttpConns[kHttpConnections];
HttpReq gHttpReqs[kHttpRequests];

namespace {

const char* const kMethodNames[] = {"CONNECT", "DELETE", "GET",  "HEAD",
                                    "OPTIONS", "POST",   "PUT",  "TRACE"};
constexpr int32_t kChunkPre = 10, kChunkPost = 2, kEntityBlock = 4096;

int32_t id(const char* name) {
    return MimeHeaderNameToId(name);
}

// Sets a header by name: its id when it has one, else a raw line.
void set_header(NqMID* list, const char* name, const char* value) {
    int32_t i = id(name);
    if (i) {
        MimeHeaderSetString(list, i, value);
        return;
    }
    MimeHeaderRemoveRaw(list, name);
    NqMID* n = NqMidFromCString(name, 4);
    NqMID* v = NqMidFromCString(value, 4);
    MimeHeaderAddRaw(list, n, v);
    NqMidUnref(n);
    NqMidUnref(v);
}

void remove_header(NqMID* list, const char* name) {
    int32_t i = id(name);
    if (i) MimeHeaderRemove(list, i);
    else MimeHeaderRemoveRaw(list, name);
}

NqMID* get_header(NqMID* list, const char* name) {
    int32_t i = id(name);
    return i ? MimeHeaderGet(list, i) : MimeHeaderGetRaw(list, name);
}

bool has_header(NqMID* list, const char* name) {
    NqMID* v = list ? get_header(list, name) : nullptr;
    NqMidUnref(v);
    return v != nullptr;
}

const char* const kPlainRemovals[] = {
    "Accept",
    "Accept-Charset",
    "Accept-Encoding",
    "Accept-Language",
    "x-vd-devcap-cc",
    "x-vd-devcap-immed-alert",
    "x-vd-devcap-iscolor",
    "x-vd-devcap-mail-anywhere",
    "x-vd-devcap-max-pdu",
    "x-vd-devcap-msize",
    "x-vd-devcap-numsoftkeys",
    "x-vd-devcap-screenchars",
    "x-vd-devcap-screendepth",
    "x-vd-devcap-screenpixels",
    "x-vd-devcap-smartdialing",
    "x-vd-devcap-softkeysize",
    "x-vd-devcap-titlebar",
};
const char* const kEnhanceRemovals[] = {"x-vd-proxy-enable-trust", "x-vd-tpd-session-headers",
                                        "x-vd-tpd-e2e-headers"};

void removals(HttpReq* req, NqMID* list) {
    if (req->plain)
        for (const char* n : kPlainRemovals)
            remove_header(list, n);
    if (HttpProxyEnhancementState(req->proxy) == kNo_ProxyEnhancement)
        for (const char* n : kEnhanceRemovals)
            remove_header(list, n);
}

void user_agent(HttpReq* req, NqMID* list) {
    if (has_header(req->headers, "User-Agent")) return;
    if (!has_header(list, "User-Agent-Name") && !has_header(list, "User-Agent-Trailer")) return;
    MimeHeaderSet(list, id("User-Agent"), RequestUserAgent(list));
}

void body_framing(HttpReq* req, NqMID* list) {
    remove_header(list, "Content-Length");
    if (req->method != CHttpMethodPost && req->method != CHttpMethodPut) return;
    if (req->entity.total == -1) {
        set_header(list, "Transfer-Encoding", "chunked");
        return;
    }
    NqMID* te = get_header(list, "Transfer-Encoding");
    bool other = te && strcasecmp(HttpText(te), "identity") != 0;
    NqMidUnref(te);
    if (other) return;
    char n[16];
    snprintf(n, sizeof n, "%d", int(req->entity.total));
    set_header(list, "Content-Length", n);
}

// "host" without the scheme's default port, else "host:port".
void host_header(HttpReq* req, NqMID* list) {
    const char* h = HttpText(req->host);
    const char* colon = strrchr(h, ':');
    int32_t port = colon ? atoi(colon + 1) : 0;
    int32_t def = req->scheme == kSchemeHttp ? 80 : 443;
    if (colon && port == def) {
        char host[300];
        snprintf(host, sizeof host, "%.*s", int(colon - h), h);
        set_header(list, "Host", host);
    } else {
        set_header(list, "Host", h);
    }
}

// Proxy-Authorization for the method and request-URI when the proxy has credentials: Digest
// when the challenge it keeps asks for it (the answer computed for this request-URI), else Basic.
void add_proxy_auth(HttpReq* req, NqMID* list, const char* method, const char* uri) {
    NqNetProxyHTTPInstance* p = req->proxy;
    if (!p->user || !p->password) return;
    const char* challenge = p->challenge ? HttpText(p->challenge) : "";
    if (!strncasecmp(challenge, "Digest", 6)) {
        AuthParam param = {};
        if (!MimeAuthParse(NqMidFromCString(challenge, 0), &param) || param.scheme != 2) return;
        NqMidRef(p->user);
        NqMidRef(p->password);
        NqMID* value = MimeDigestCredentials(&param, method, NqMidFromCString(uri, 0), p->user,
                                             p->password);
        if (value) {
            set_header(list, "Proxy-Authorization", HttpText(value));
            NqMidUnref(value);
        }
        return;
    }
    NqMidRef(p->user);
    NqMidRef(p->password);
    NqMID* value = MimeBasicCredentials(p->user, p->password);
    if (value) {
        set_header(list, "Proxy-Authorization", HttpText(value));
        NqMidUnref(value);
    }
}

// "%s %m HTTP/1.1\r\n%m" into the send buffer's header block.
bool put_request(HttpConn* c, const char* method, const char* uri, NqMID* list) {
    NqMID* text = MimeHeaderToText(list);
    MimeHeaderFree(list);
    if (!text) return false;
    int32_t n = int32_t(strlen(method) + strlen(uri)) + 12 + NqMidGetSize(text);
    NqMID* block = NqMidAlloc(n, 2);
    if (!block) {
        NqMidUnref(text);
        return false;
    }
    int32_t w = snprintf(static_cast<char*>(NqMidLock(block)), size_t(n), "%s %s HTTP/1.1\r\n%s",
                         method, uri, HttpText(text));
    NqMidUnlock(block);
    NqMidUnref(text);
    NqMidResize(block, w);
    HttpSendClear(&c->sb);
    c->sb.header = block;
    c->sb.phase = 255;
    return true;
}

bool prepare_proxy(HttpConn* c, HttpReq* req) {
    NqMID* list = MimeHeaderNew();
    if (req->scheme == kSchemeDownload) set_header(list, "Host", "");
    else host_header(req, list);
    char uri[4096];
    if (req->scheme == kSchemeDownload)
        snprintf(uri, sizeof uri, "%s", HttpText(req->path));
    else
        snprintf(uri, sizeof uri, "%s://%s%s", req->scheme == kSchemeProxys ? "https" : "http",
                 HttpText(req->host), HttpText(req->path));
    add_proxy_auth(req, list, kMethodNames[req->method], uri);
    MimeHeaderAddAll(list, HttpProxyDeviceHeaders(req->proxy), false);
    removals(req, list);
    MimeHeaderAddAll(list, req->headers, true);
    user_agent(req, list);
    body_framing(req, list);
    return put_request(c, kMethodNames[req->method], uri, list);
}

bool prepare_connect(HttpConn* c, HttpReq* req) {
    NqMID* list = MimeHeaderNew();
    set_header(list, "Host", HttpText(req->host));
    add_proxy_auth(req, list, "CONNECT", HttpText(req->host));
    MimeHeaderList* device = HttpProxyDeviceHeaders(req->proxy);
    for (const char* n : {"User-Agent", "Accept-Charset", "Accept-Language"})
        if (NqMID* v = get_header(device, n)) {
            set_header(list, n, HttpText(v));
            NqMidUnref(v);
        }
    set_header(list, "x-vd-proxy-enable-trust", "1");
    removals(req, list);
    return put_request(c, "CONNECT", HttpText(req->host), list);
}

// The next entity block into the send buffer: false at the end (or on failure: phase 3).
bool next_entity_block(HttpConn* c, HttpReq* req) {
    HttpEntity& e = req->entity;
    HttpSendBuf& sb = c->sb;
    NqMidUnref(sb.block);
    sb.block = nullptr;
    sb.offset = sb.size = 0;
    sb.blockBody = 0;
    if (e.body) {
        if (e.delivered > 0) return false;
        NqMidRef(sb.block = e.body);
        sb.size = NqMidGetSize(e.body);
        sb.blockBody = sb.size;
        e.delivered = sb.size;
        return sb.size > 0;
    }
    if (!e.read) return false;
    if (e.total >= 0) {
        if (e.delivered >= e.total) return false;
        int32_t want = e.total - e.delivered < kEntityBlock ? e.total - e.delivered : kEntityBlock;
        sb.block = NqMidAlloc(want, 2);
        if (!sb.block) {
            e.total = -13;
            return false;
        }
        int32_t n = e.read(e.data, NqMidLock(sb.block), e.delivered, want);
        NqMidUnlock(sb.block);
        if (n <= 0 || n > want) {
            e.total = -16;
            return false;
        }
        sb.size = n;
        sb.blockBody = n;
        e.delivered += n;
        return true;
    }
    if (sb.chunked) return false; // the last chunk went
    sb.block = NqMidAlloc(kEntityBlock, 2);
    if (!sb.block) {
        e.total = -13;
        return false;
    }
    auto* p = static_cast<char*>(NqMidLock(sb.block));
    int32_t room = kEntityBlock - kChunkPre - kChunkPost;
    int32_t n = e.read(e.data, p + kChunkPre, e.delivered, room);
    if (n < 0 || n > room) {
        NqMidUnlock(sb.block);
        e.total = -16;
        return false;
    }
    if (n == 0) {
        memcpy(p, "0\r\n\r\n", 5);
        sb.offset = 0;
        sb.size = 5;
        sb.chunked = true;
    } else {
        char line[kChunkPre + 1];
        int32_t l = snprintf(line, sizeof line, "%x\r\n", unsigned(n));
        memcpy(p + kChunkPre - l, line, size_t(l));
        memcpy(p + kChunkPre + n, "\r\n", 2);
        sb.offset = kChunkPre - l;
        sb.size = kChunkPre + n + kChunkPost;
        sb.blockBody = n;
        e.delivered += n;
    }
    NqMidUnlock(sb.block);
    return true;
}

// Moves the send buffer past a finished block: false when the request is all written.
bool advance(HttpConn* c, HttpReq* req) {
    HttpSendBuf& sb = c->sb;
    if (sb.phase == 255) {
        sb.phase = 0;
        sb.offset = 0;
        sb.size = NqMidGetSize(sb.header);
        return true;
    }
    if (sb.phase == 0) {
        if (req->entity.total == 0 || (!req->entity.body && !req->entity.read)) {
            sb.phase = CHttpSendBufferDone;
            return false;
        }
        sb.phase = 1;
    }
    if (sb.phase == 1) {
        if (next_entity_block(c, req)) return true;
        sb.phase = req->entity.total == -13 || req->entity.total == -16 ? 3 : CHttpSendBufferDone;
    }
    return false;
}

NqMID* current_block(HttpConn* c) {
    return c->sb.phase == 0 ? c->sb.header : c->sb.block;
}

// Writes the record's text: true when all of it went.
bool write_record(HttpConn* c, HttpReq* req) {
    HttpSendBuf& sb = c->sb;
    for (;;) {
        if (sb.phase == 255 && !advance(c, req)) break;
        if (sb.offset >= sb.size) {
            if (!advance(c, req)) break;
            continue;
        }
        if (!(c->flags & kConnWritable)) return false;
        int32_t n = SocketWrite(c->socket, current_block(c), sb.offset, sb.size - sb.offset);
        if (n <= 0) {
            c->flags &= uint8_t(~kConnWritable);
            return false;
        }
        sb.offset += n;
        if (sb.phase == 1 && sb.offset >= sb.size)
            RequestNotifyUpload(req->action, req->entity.delivered,
                                req->entity.total >= 0 ? req->entity.total : req->entity.delivered);
        if (sb.offset < sb.size) {
            c->flags &= uint8_t(~kConnWritable);
            return false;
        }
    }
    if (sb.phase == 3) {
        int32_t code = req->entity.total == -13 ? kHttpErrMemory : kHttpErrBodyRead;
        HttpFailAll(c, code, 0);
        return false;
    }
    HttpSendClear(&sb);
    req->state = CHttpTxnSent;
    return true;
}

bool same_host(NqMID* a, NqMID* b) {
    return a && b && strcasecmp(HttpText(a), HttpText(b)) == 0;
}

// Parses the URL into the record: false for a URL this client cannot use.
bool parse_url(HttpReq* req, const char* url) {
    struct Prefix {
        const char* text;
        uint8_t kind;
        int32_t port;
    };
    static const Prefix kPrefixes[] = {{"http://", kSchemeHttp, 80},
                                       {"https://", kSchemeHttps, 443},
                                       {"proxys://", kSchemeProxys, 443}};
    if (!strncasecmp(url, "proxy:download", 14)) {
        req->scheme = kSchemeDownload;
        req->path = NqMidFromCString(url, 4);
        return true;
    }
    for (const Prefix& p : kPrefixes) {
        size_t n = strlen(p.text);
        if (strncasecmp(url, p.text, n)) continue;
        const char* h = url + n;
        size_t hl = strcspn(h, "/?#");
        if (hl == 0 || hl > 255) return false;
        for (size_t i = 0; i < hl; i++)
            if (uint8_t(h[i]) <= 32 || h[i] == '@') return false;
        char host[300];
        if (h[hl - 1] == ':')
            snprintf(host, sizeof host, "%.*s%d", int(hl), h, int(p.port));
        else if (!memchr(h, ':', hl))
            snprintf(host, sizeof host, "%.*s:%d", int(hl), h, int(p.port));
        else
            snprintf(host, sizeof host, "%.*s", int(hl), h);
        const char* path = h + hl;
        size_t pl = strcspn(path, "#");
        for (size_t i = 0; i < pl; i++)
            if (uint8_t(path[i]) <= 32 || path[i] == 127) return false;
        req->scheme = p.kind;
        req->host = NqMidFromCString(host, 4);
        if (pl == 0 || path[0] != '/') {
            NqMID* m = NqMidNew(int32_t(pl) + 2);
            auto* t = static_cast<char*>(NqMidGetPtr(m));
            t[0] = '/';
            memcpy(t + 1, path, pl);
            t[pl + 1] = 0;
            req->path = m;
        } else {
            req->path = NqMidFromChars(path, int32_t(pl), 4);
        }
        return true;
    }
    return false;
}

HttpReq* take_record() {
    for (HttpReq& r : gHttpReqs)
        if (!r.inUse) {
            r = HttpReq{};
            r.inUse = true;
            r.state = CHttpTxnQueued;
            r.method = CHttpMethodUnset;
            return &r;
        }
    return nullptr;
}

void fail_record(HttpReq* req, int32_t code) {
    NqMID* action = req->action;
    NqMidRef(action);
    HttpReqRelease(req);
    ResponseFail(action, code);
    RequestRelease(action); // the hold
}

uint8_t scheme_of(const char* url) {
    if (!strncasecmp(url, "https://", 8)) return kSchemeHttps;
    if (!strncasecmp(url, "proxys://", 9)) return kSchemeProxys;
    if (!strncasecmp(url, "proxy:", 6)) return kSchemeDownload;
    return kSchemeHttp;
}

void timer_expired(void* data) {
    auto* c = static_cast<HttpConn*>(data);
    c->timer = 0;
    c->timeout = CHttpTimeoutInvalid;
    HttpFailAll(c, kHttpErrTimeout, 0);
}

bool is_connection(HttpConn* c, NqNetProxyHTTPInstance* proxy) {
    return c->state != CHttpClientSocketClosed && c->proxy == proxy;
}

void close_idle(HttpConn* c) {
    HttpConnClose(c, false);
}

} // namespace

const char* HttpText(NqMID* m) {
    return m ? static_cast<const char*>(NqMidGetPtr(m)) : "";
}

bool HttpIsProxyUsage(uint8_t usage) {
    return usage == CHttpSockUsageProxy || usage == CHttpSockUsageProxyLxlSecured ||
           usage == CHttpSockUsageProxyLxlSecuring || usage == CHttpSockUsageProxyTunnelling;
}

void HttpRecvClear(HttpRecvBuf* rb) {
    NqMidUnref(rb->overflow);
    NqMidUnref(rb->data);
    *rb = HttpRecvBuf{};
    rb->readSize = 1;
}

void HttpSendClear(HttpSendBuf* sb) {
    NqMidUnref(sb->header);
    NqMidUnref(sb->block);
    *sb = HttpSendBuf{};
    sb->phase = 255;
}

void HttpReqRelease(HttpReq* req) {
    if (!req->inUse) return;
    NqMidUnref(req->host);
    NqMidUnref(req->path);
    MimeHeaderFree(req->headers);
    NqMidUnref(req->entity.body);
    NqMidUnref(req->action);
    *req = HttpReq{};
    req->state = CHttpTxnFree;
}

int32_t HttpTimeoutSetting() {
    char text[16];
    int32_t length = sizeof text;
    if (!NqConfigGetStringBuf("browser:http.timeout", text, &length)) return 30000;
    text[sizeof text - 1] = 0;
    long seconds = strtol(text, nullptr, 10);
    if (seconds <= 0) return 0;
    if (seconds > 0x7FFFFFFF / 1000) seconds = 0x7FFFFFFF / 1000;
    return int32_t(seconds * 1000);
}

void HttpTimerArm(HttpConn* c) {
    NQ_ASSERT(c->timeout == CHttpTimeoutInvalid && c->timer == 0);
    c->timeout = HttpTimeoutSetting();
    if (c->timeout > 0) c->timer = NetTimerStart(c->timeout, timer_expired, c);
}

void HttpTimerRestart(HttpConn* c) {
    if (c->timeout > 0) {
        NetTimerCancel(c->timer);
        c->timer = NetTimerStart(c->timeout, timer_expired, c);
    }
}

void HttpTimerStop(HttpConn* c) {
    NetTimerCancel(c->timer);
    c->timer = 0;
    c->timeout = CHttpTimeoutInvalid;
}

void HttpConnClose(HttpConn* c, bool abort) {
    HttpTimerStop(c);
    NetTimerCancel(c->wake);
    c->wake = 0;
    if (c->socket) SocketClose(c->socket, abort);
    c->socket = nullptr;
    HttpRecvClear(&c->rb);
    HttpSendClear(&c->sb);
    MimeHeaderFree(c->headers);
    NqMidUnref(c->hostMID);
    MimeHeaderFree(c->e2e);
    NqNetProxyHTTPInstance* proxy = c->proxy;
    HttpReq* queue = c->queue;
    *c = HttpConn{};
    c->timeout = CHttpTimeoutInvalid;
    c->rb.readSize = 1;
    c->sb.phase = 255;
    NQ_ASSERT(!queue);
    if (proxy) {
        HttpProxyStatusChanged(proxy, 0);
        ProxyRelease(&proxy->base);
    }
}

void HttpStart() {
    for (HttpConn& c : gHttpConns) {
        c = HttpConn{};
        c.timeout = CHttpTimeoutInvalid;
        c.rb.readSize = 1;
        c.sb.phase = 255;
    }
    for (HttpReq& r : gHttpReqs) {
        r = HttpReq{};
        r.state = CHttpTxnFree;
    }
    RequestAddReadingWake(HttpReadingResumed);
}

void HttpStop() {
    for (HttpConn& c : gHttpConns) {
        while (HttpReq* r = c.queue) {
            c.queue = r->next;
            HttpReqRelease(r);
        }
        if (c.state != CHttpClientSocketClosed || c.socket) HttpConnClose(&c, true);
    }
    for (HttpReq& r : gHttpReqs)
        HttpReqRelease(&r);
    RequestRemoveReadingWake(HttpReadingResumed);
}

bool HttpRequestCanStart(uint16_t, bool, NqNetProxyHTTPInstance* proxy, int32_t type,
                         const char* url) {
    bool free = false;
    for (HttpReq& r : gHttpReqs)
        free = free || !r.inUse;
    if (!free) return false;
    uint8_t scheme = scheme_of(url);
    for (HttpConn& c : gHttpConns) {
        if (c.state != CHttpClientSocketBusy || c.proxy != proxy || !c.queue) continue;
        if (c.persistence != 2 || type == kRequestPost || scheme != c.queue->scheme) return false;
        if (scheme == kSchemeHttps) {
            if (c.usage != CHttpSockUsageProxyTunnel) return false;
            HttpReq probe{};
            if (!parse_url(&probe, url)) return false;
            bool same = same_host(probe.host, c.hostMID);
            NqMidUnref(probe.host);
            NqMidUnref(probe.path);
            if (!same) return false;
        }
    }
    return true;
}

void HttpRequestStart(NqMID* action, uint16_t, bool direct, NqNetProxyHTTPInstance* proxy,
                      int32_t type, NqMID* url, MimeHeaderList* headers, bool plain, NqMID* body,
                      HttpBodySource source) {
    HttpReq* req = take_record();
    if (!req) {
        ResponseFail(action, kHttpErrNoConnection);
        return;
    }
    NqMidRef(action);
    req->action = action;
    req->proxy = proxy;
    req->direct = direct;
    req->plain = plain;
    static const uint8_t kMethods[] = {CHttpMethodGet, CHttpMethodPost, CHttpMethodHead,
                                       CHttpMethodPut, CHttpMethodDelete};
    if (type >= 0 && type < 5) req->method = kMethods[type];
    else NqAssertFailed("unexpected request type", __FILE__, __LINE__);
    if (!url || !parse_url(req, HttpText(url))) return fail_record(req, kHttpErrBadUrl);
    if (headers) {
        req->headers = MimeHeaderCopy(headers);
    } else {
        req->headers = MimeHeaderNew();
    }
    NQ_ASSERT_MSG(!body || !source, "!entityMID || !entityRead");
    req->entity.data = action;
    if (body) {
        NqMidRef(req->entity.body = body);
        req->entity.total = NqMidGetSize(body);
    } else if (source) {
        req->entity.read = source;
        req->entity.total = source(action, nullptr, 0, 0);
        if (req->entity.total < -1) return fail_record(req, kHttpErrBodyRead);
    }
    bool entity = req->entity.total != 0;
    if (!NQ_CHECK(req->method == CHttpMethodGet || req->method == CHttpMethodHead ||
                  req->method == CHttpMethodPost || req->method == CHttpMethodPut) ||
        !NQ_CHECK(!entity || req->method == CHttpMethodPost || req->method == CHttpMethodPut))
        return fail_record(req, kHttpErrBadUrl);
    switch (kHttpProxyMethods.GetState(&proxy->base)) {
    case kProxyNotUsable: {
        HttpProxyAddress a;
        int32_t r = HttpProxyResolve(proxy, &a);
        if (r == 3) {
            req->state = CHttpTxnWaitingAddress;
            return;
        }
        return fail_record(req, r == 4 ? kHttpErrNotFound : kHttpErrBearer);
    }
    case kProxyUnavailable:
        return fail_record(req, kHttpErrBearer);
    case kProxyIdle:
    case kProxyActivating:
        if (!BearerCompletionAdd(HttpBearerReady, proxy->fBearer))
            return fail_record(req, kHttpErrBearer);
        req->state = CHttpTxnWaitingBearer;
        return;
    default:
        HttpConnect(req);
        return;
    }
}

void HttpConnect(HttpReq* req) {
    NqNetProxyHTTPInstance* proxy = req->proxy;
    HttpProxyAddress a;
    int32_t r = HttpProxyResolve(proxy, &a);
    if (r == 3) {
        req->state = CHttpTxnWaitingAddress;
        return;
    }
    if (r == 4) return fail_record(req, kHttpErrNotFound);
    req->state = CHttpTxnQueued;
    uint16_t port = req->scheme == kSchemeHttps   ? a.port2
                    : req->scheme == kSchemeProxys ? a.port3
                                                   : a.port;
    HttpConn* conn = nullptr;
    for (HttpConn& c : gHttpConns) {
        if (c.state == CHttpClientSocketClosed) continue;
        if (c.persistence == 1 && c.state == CHttpClientSocketBusy) continue;
        if (req->direct) {
            uint8_t want = req->scheme == kSchemeHttps ? CHttpSockUsageDirectSecured
                                                       : CHttpSockUsageDirect;
            if (c.address == a.address && c.port == port && c.usage == want && c.proxy == proxy)
                conn = &c;
        } else if (c.proxy == proxy) {
            if (req->scheme == kSchemeHttps)
                conn = c.usage == CHttpSockUsageProxyTunnel && same_host(c.hostMID, req->host)
                           ? &c
                           : conn;
            else if (req->scheme == kSchemeProxys)
                conn = c.usage == CHttpSockUsageProxyLxlSecured ? &c : conn;
            else
                conn = c.usage == CHttpSockUsageProxy ? &c : conn;
        }
        if (conn) break;
    }
    if (!conn) {
        if (req->scheme == kSchemeHttps)
            for (HttpConn& c : gHttpConns)
                if (c.state == CHttpClientSocketIdle && c.usage != CHttpSockUsageProxy)
                    close_idle(&c);
        for (HttpConn& c : gHttpConns)
            if (c.state == CHttpClientSocketClosed && !conn) conn = &c;
        if (!conn)
            for (HttpConn& c : gHttpConns)
                if (c.state == CHttpClientSocketIdle && !conn) {
                    close_idle(&c);
                    conn = &c;
                }
        if (!conn) return fail_record(req, kHttpErrNoConnection);
        conn->address = a.address;
        conn->port = port;
        ProxyAddRef(&proxy->base);
        conn->proxy = proxy;
        conn->persistence = (proxy->fFlags & kNoPipeline_Flag) ? 1 : 0;
        if (req->direct)
            conn->usage = req->scheme == kSchemeHttps ? CHttpSockUsageDirectSecuring
                                                      : CHttpSockUsageDirect;
        else
            conn->usage = req->scheme == kSchemeHttps    ? CHttpSockUsageProxyTunnelling
                          : req->scheme == kSchemeProxys ? CHttpSockUsageProxyLxlSecuring
                                                         : CHttpSockUsageProxy;
    }
    req->reused = conn->state != CHttpClientSocketClosed;
    if (conn->state == CHttpClientSocketClosed) {
        conn->flags = kConnConnecting;
        conn->socket = SocketOpenTcp(conn->address, proxy->fBearer, conn->port, HttpClientEvent);
        if (!conn->socket) {
            HttpConnClose(conn, true);
            return fail_record(req, kHttpErrRefused);
        }
    }
    if (conn->state != CHttpClientSocketBusy) {
        conn->state = CHttpClientSocketBusy;
        HttpTimerArm(conn);
    }
    HttpReq** tail = &conn->queue;
    while (*tail)
        tail = &(*tail)->next;
    *tail = req;
    req->next = nullptr;
    HttpSending(conn);
}

bool HttpPrepareOrigin(HttpConn* c, HttpReq* req) {
    NqMID* list = MimeHeaderNew();
    host_header(req, list);
    if (c->e2e) MimeHeaderAddAll(list, c->e2e, false);
    MimeHeaderAddAll(list, HttpProxyDeviceHeaders(req->proxy), false);
    MimeHeaderAddAll(list, req->headers, true);
    body_framing(req, list);
    removals(req, list);
    user_agent(req, list);
    return put_request(c, kMethodNames[req->method], HttpText(req->path), list);
}

void HttpSending(HttpConn* c) {
    if (c->state != CHttpClientSocketBusy || !(c->flags & kConnWritable)) return;
    for (HttpReq* req = c->queue; req && c->state == CHttpClientSocketBusy; req = req->next) {
        if (req->state == CHttpTxnSecuring) {
            req->state = CHttpTxnSending;
        } else if (req->state == CHttpTxnQueued) {
            bool ok = true;
            switch (c->usage) {
            case CHttpSockUsageDirect:
            case CHttpSockUsageDirectSecured:
            case CHttpSockUsageProxyTunnel:
                ok = HttpPrepareOrigin(c, req);
                break;
            case CHttpSockUsageProxy:
            case CHttpSockUsageProxyLxlSecured:
                ok = prepare_proxy(c, req);
                break;
            case CHttpSockUsageDirectSecuring: {
                NqMidUnref(c->hostMID);
                NqMidRef(c->hostMID = req->host);
                c->usage = CHttpSockUsageDirectSecured;
                char host[300];
                snprintf(host, sizeof host, "%s", HttpText(req->host));
                if (char* colon = strrchr(host, ':')) *colon = 0;
                if (!HttpPrepareOrigin(c, req)) return HttpFailAll(c, kHttpErrMemory, 0);
                req->state = CHttpTxnSecuring;
                c->flags &= uint8_t(~kConnWritable);
                if (!SocketStartTls(c->socket, host))
                    return HttpFailAll(c, HttpTlsStartError(c->socket), 0);
                return;
            }
            case CHttpSockUsageProxyLxlSecuring: {
                c->usage = CHttpSockUsageProxyLxlSecured;
                // The proxy's own configured name, else its address.
                char host[300];
                if (req->proxy->hostName) {
                    snprintf(host, sizeof host, "%s", HttpText(req->proxy->hostName));
                } else {
                    uint32_t a = c->address;
                    snprintf(host, sizeof host, "%u.%u.%u.%u", a >> 24, a >> 16 & 255,
                             a >> 8 & 255, a & 255);
                }
                if (!prepare_proxy(c, req)) return HttpFailAll(c, kHttpErrMemory, 0);
                req->state = CHttpTxnSecuring;
                c->flags &= uint8_t(~kConnWritable);
                if (!SocketStartTls(c->socket, host))
                    return HttpFailAll(c, HttpTlsStartError(c->socket), 0);
                return;
            }
            case CHttpSockUsageProxyTunnelling:
                NqMidUnref(c->hostMID);
                NqMidRef(c->hostMID = req->host);
                ok = prepare_connect(c, req);
                break;
            default:
                NqAssertFailed("unexpected socket usage", __FILE__, __LINE__);
                return;
            }
            if (!ok) return HttpFailAll(c, kHttpErrMemory, 0);
            req->state = CHttpTxnSending;
            RequestNotifySent(req->action);
            if (c->state != CHttpClientSocketBusy) return;
        } else if (req->state != CHttpTxnSending) {
            continue;
        }
        if (!write_record(c, req)) return;
        // A CONNECT waits for its answer before anything else goes.
        if (c->usage == CHttpSockUsageProxyTunnelling) return;
    }
}

void HttpRequestCancel(NqMID* action) {
    for (HttpConn& c : gHttpConns) {
        if (c.state != CHttpClientSocketBusy) continue;
        for (HttpReq** at = &c.queue; *at; at = &(*at)->next) {
            HttpReq* req = *at;
            if (req->action != action) continue;
            NQ_ASSERT_MSG(!req->cancelled, "!req->cancelledP");
            req->cancelled = true;
            c.persistence = 1;
            if (c.queue == req) {
                HttpFailAll(&c, kHttpErrCancelled, 0);
                return;
            }
            for (HttpReq** p = &c.queue->next; *p;) {
                HttpReq* r = *p;
                if (r->cancelled && r->state == CHttpTxnQueued) {
                    *p = r->next;
                    HttpReqRelease(r);
                } else {
                    p = &r->next;
                }
            }
            return;
        }
    }
    for (HttpReq& r : gHttpReqs) {
        if (!r.inUse || r.action != action) continue;
        if (r.state == CHttpTxnWaitingBearer) BearerCompletionRemove(HttpBearerReady, r.proxy->fBearer);
        if (r.state == CHttpTxnWaitingBearer || r.state == CHttpTxnWaitingAddress) {
            HttpReqRelease(&r);
            return;
        }
    }
    NqAssertFailed("no outstanding request", __FILE__, __LINE__);
}

void HttpCloseProxyConnections(NqNetProxyHTTPInstance* proxy) {
    HttpProxyClearSession(proxy);
    for (HttpConn& c : gHttpConns) {
        if (!is_connection(&c, proxy)) continue;
        if (c.state == CHttpClientSocketBusy) HttpFailAll(&c, kHttpErrBroken, 0);
        else HttpConnClose(&c, false);
    }
}

namespace {
int32_t close_idle_where(bool (*match)(HttpConn*, const void*), const void* what) {
    bool any = false;
    for (HttpConn& c : gHttpConns)
        if (c.state != CHttpClientSocketClosed && match(&c, what) &&
            (c.state == CHttpClientSocketBusy || (c.flags & kConnConnecting)))
            return 3;
    for (HttpConn& c : gHttpConns)
        if (c.state == CHttpClientSocketIdle && match(&c, what)) {
            close_idle(&c);
            any = true;
        }
    return any ? 2 : 0;
}
struct AddressPort {
    uint32_t address;
    uint16_t port;
};
} // namespace

int32_t HttpCloseIdleForAddress(uint32_t address, uint16_t port) {
    AddressPort ap{address, port};
    return close_idle_where(
        [](HttpConn* c, const void* w) {
            auto* ap = static_cast<const AddressPort*>(w);
            return c->address == ap->address && c->port == ap->port;
        },
        &ap);
}

int32_t HttpCloseIdleForProxy(NqNetProxyHTTPInstance* proxy) {
    return close_idle_where(
        [](HttpConn* c, const void* w) { return c->proxy == static_cast<const void*>(w); },
        proxy);
}

bool HttpTunnelExists(const char* host) {
    for (HttpConn& c : gHttpConns)
        if (c.state != CHttpClientSocketClosed && c.usage == CHttpSockUsageProxyTunnel &&
            c.hostMID && !strcasecmp(HttpText(c.hostMID), host))
            return true;
    return false;
}

void HttpAddressReady(NqNetProxyHTTPInstance* proxy) {
    for (HttpReq& r : gHttpReqs)
        if (r.inUse && r.proxy == proxy && r.state == CHttpTxnWaitingAddress) {
            r.state = CHttpTxnQueued;
            HttpConnect(&r);
        }
}

int32_t HttpProxyConnectionState(NqNetProxyHTTPInstance* proxy) {
    HttpConn* found = nullptr;
    for (HttpConn& c : gHttpConns) {
        if (c.state == CHttpClientSocketClosed) continue;
        bool mine = (proxy->fFlags & kDirect_Flag) && proxy->address.address
                        ? c.address == proxy->address.address && c.port == proxy->address.port
                        : c.proxy == proxy;
        if (!mine) continue;
        if (!found || (c.state == CHttpClientSocketBusy && found->state != CHttpClientSocketBusy))
            found = &c;
    }
    if (!found || (found->flags & kConnConnecting)) return kProxyBearerUp;
    switch (found->usage) {
    case CHttpSockUsageDirect:
    case CHttpSockUsageDirectSecured:
    case CHttpSockUsageProxy:
    case CHttpSockUsageProxyLxlSecured:
    case CHttpSockUsageProxyTunnel:
        return kProxyConnected;
    default:
        return kProxyBearerUp;
    }
}

int32_t HttpActiveRequests() {
    int32_t n = 0;
    for (HttpReq& r : gHttpReqs)
        n += r.inUse;
    return n;
}

int32_t HttpOpenConnections() {
    int32_t n = 0;
    for (HttpConn& c : gHttpConns)
        n += c.state != CHttpClientSocketClosed;
    return n;
}

const char* HttpStatusText(int32_t status) {
    struct Entry {
        int32_t code;
        const char* text;
    };
    static const Entry kTexts[] = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "Non-Authoritative Information"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {305, "Use Proxy"},
        {307, "Temporary Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Time-out"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Request Entity Too Large"},
        {414, "Request-URI Too Large"},
        {415, "Unsupported Media Type"},
        {416, "Requested range not satisfiable"},
        {417, "Expectation Failed"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Time-out"},
        {505, "HTTP Version not supported"},
        {1000, nullptr},
    };
    for (const Entry& e : kTexts) {
        if (e.code == status) return e.text;
        if (e.code == 1000) break;
    }
    NqAssertFailed("unrecognized status code!", __FILE__, __LINE__);
    return nullptr;
}
