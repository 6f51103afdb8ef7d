// The HTTP client's event side: connection events, reading responses (status line, headers,
// bodies framed by Content-Length, Content-Range, chunks or the end of the connection),
// delivery to the request manager, message ends in pipeline order, CONNECT tunnels, bearer
// readiness and failures.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/netinet/certstor.h"
#include "browser/engine/framework/netinet/http/http_client.h"
#include "browser/engine/framework/netinet/http/http_proxy.h"
#include "browser/engine/framework/netinet/http/http_records.h"
#include "browser/engine/framework/netinet/sockets.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/engine/framework/request/request_flow.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_timer.h"
#include "ruda/arm/cpu.h"

namespace {

enum Step : int32_t { kNeedMore, kChanged, kFailed };
constexpr int32_t kChunkLineMax = 4096, kTrailerMax = 65536;

HttpConn* conn_of(Socket* s) {
    for (HttpConn& c : gHttpConns)
        if (c.socket == s && s) return &c;
    return nullptr;
}

char* bytes(HttpConn* c) {
    return static_cast<char*>(NqMidGetPtr(c->rb.data));
}

void drop_front(HttpConn* c, int32_t at, int32_t n) {
    char* d = bytes(c);
    memmove(d + at, d + at + n, size_t(c->rb.current - at - n));
    c->rb.current -= n;
}

bool connect_success(HttpConn* c) {
    return c->usage == CHttpSockUsageProxyTunnelling && c->status >= 200 && c->status <= 299;
}

bool through_proxy(HttpConn* c) {
    return c->usage == CHttpSockUsageProxy || c->usage == CHttpSockUsageProxyLxlSecured ||
           c->usage == CHttpSockUsageProxyTunnelling;
}

// The token appears in the comma list of the value (case folded, parameters ignored).
bool lists(NqMID* value, const char* token) {
    if (!value) return false;
    const char* p = HttpText(value);
    size_t n = strlen(token);
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == ',')
            p++;
        size_t l = strcspn(p, " \t;=,");
        if (l == n && !strncasecmp(p, token, n)) return true;
        p += strcspn(p, ",");
    }
    return false;
}

NqMID* header(NqMID* list, const char* name) {
    int32_t id = MimeHeaderNameToId(name);
    return id ? MimeHeaderGet(list, id) : MimeHeaderGetRaw(list, name);
}

// A name that an origin may not send on a connection that is not a proxy's.
bool proxy_only(const char* line, size_t n) {
    return (n >= 11 && !strncasecmp(line, "x-vd-proxy-", 11)) ||
           (n == 18 && !strncasecmp(line, "Proxy-Authenticate", 18));
}

// The header lines of [text, end) into the list; on connections that are not a proxy's the
// proxy's own headers are left out.
void parse_lines(NqMID* list, const char* text, const char* end, bool filter) {
    while (text < end) {
        const char* eol = static_cast<const char*>(memchr(text, '\n', size_t(end - text)));
        const char* next = eol ? eol + 1 : end;
        size_t colon = strcspn(text, ":\n");
        bool skip = filter && text + colon < next && proxy_only(text, colon);
        // A continuation belongs to the skipped line too.
        if (skip) {
            while (next < end && (*next == ' ' || *next == '\t')) {
                const char* e = static_cast<const char*>(memchr(next, '\n', size_t(end - next)));
                next = e ? e + 1 : end;
            }
        } else {
            const char* stop = next;
            while (stop < end && (*stop == ' ' || *stop == '\t')) {
                const char* e = static_cast<const char*>(memchr(stop, '\n', size_t(end - stop)));
                stop = e ? e + 1 : end;
            }
            int32_t taken = MimeHeaderParse(list, text, int32_t(stop - text), 0, int32_t(stop - text));
            (void)taken;
            next = stop;
        }
        text = next;
    }
}

// "HTTP/x.y NNN reason": the status, 0 for a bad line.
int32_t status_line(const char* line, int32_t n, int32_t* major, int32_t* minor,
                    const char** reason) {
    if (n < 5 || strncmp(line, "HTTP/", 5)) return 0;
    int32_t i = 5, v = 0, digits = 0;
    for (; i < n && line[i] >= '0' && line[i] <= '9' && digits < 4; i++, digits++)
        v = v * 10 + (line[i] - '0');
    if (!digits || i >= n || line[i] != '.') return 0;
    *major = v;
    v = digits = 0;
    for (i++; i < n && line[i] >= '0' && line[i] <= '9' && digits < 4; i++, digits++)
        v = v * 10 + (line[i] - '0');
    if (!digits || i >= n || (line[i] != ' ' && line[i] != '\t')) return 0;
    *minor = v;
    i++;
    if (i + 3 > n) return 0;
    int32_t code = 0;
    for (int32_t k = 0; k < 3; k++) {
        char d = line[i + k];
        if (d < '0' || d > '9') return 0;
        code = code * 10 + (d - '0');
    }
    i += 3;
    if (i < n && line[i] != ' ' && line[i] != '\t') return 0;
    if (code < 100) return 0;
    *reason = i < n ? line + i + 1 : line + n;
    return code;
}

// Decimal digits only, no sign, no overflow: false otherwise.
bool decimal(const char* t, int64_t* out) {
    while (*t == ' ' || *t == '\t')
        t++;
    int64_t v = 0;
    int digits = 0;
    for (; *t >= '0' && *t <= '9'; t++, digits++) {
        v = v * 10 + (*t - '0');
        if (v > 0x7FFFFFFFFFFFLL) return false;
    }
    while (*t == ' ' || *t == '\t')
        t++;
    *out = v;
    return digits > 0 && *t == 0;
}

void set_text(NqMID* list, const char* name, const char* value) {
    int32_t id = MimeHeaderNameToId(name);
    if (id) {
        MimeHeaderSetString(list, id, value);
        return;
    }
    NqMID* n = NqMidFromCString(name, 4);
    NqMID* v = NqMidFromCString(value, 4);
    MimeHeaderAddRaw(list, n, v);
    NqMidUnref(n);
    NqMidUnref(v);
}

void remove_named(NqMID* list, const char* name) {
    int32_t id = MimeHeaderNameToId(name);
    if (id) MimeHeaderRemove(list, id);
    else MimeHeaderRemoveRaw(list, name);
}

// Content-Range "bytes first-last/total": 1 with the length, 0 unknown length, -1 malformed.
int32_t content_range(const char* t, int64_t* length) {
    if (strncmp(t, "bytes", 5)) return -1;
    t += 5;
    while (*t == ' ')
        t++;
    int64_t first = -1, last = -1, total = -1;
    auto number = [&](int64_t* v) {
        if (*t == '*') {
            t++;
            return true;
        }
        if (*t < '0' || *t > '9') return false;
        int64_t n = 0;
        for (; *t >= '0' && *t <= '9'; t++) {
            n = n * 10 + (*t - '0');
            if (n > 0x7FFFFFFFFFFFLL) return false;
        }
        *v = n;
        return true;
    };
    if (!number(&first) || *t++ != '-' || !number(&last) || *t++ != '/' || !number(&total))
        return -1;
    if (first >= 0 && last >= 0 && last < first) return -1;
    if (total >= 0 && last >= 0 && total <= last) return -1;
    if (first < 0 || last < 0) return 0;
    *length = last - first + 1;
    return 1;
}

void proxy_session_update(HttpConn* c, HttpReq* head) {
    NqNetProxyHTTPInstance* p = c->proxy;
    if (NqMID* tod = header(c->headers, "X-Wap-Tod")) NqMidUnref(tod); // the cache's clock: later
    if (head->plain) return;
    if (NqMID* id = header(c->headers, "x-vd-tpd-session-id")) {
        NqMID* list = MimeHeaderNew();
        set_text(list, "x-vd-tpd-session-id", HttpText(id));
        NqMidUnref(id);
        MimeHeaderFree(p->session);
        p->session = list;
        HttpProxySetEnhancement(p, kYes_ProxyEnhancement);
    } else if (c->status != 407 && HttpProxyEnhancementState(p) == kUnknown_ProxyEnhancement) {
        HttpProxySetEnhancement(p, kNo_ProxyEnhancement);
    }
}

// The response header: kNeedMore, kChanged (the state moved on) or kFailed (all failed).
int32_t process_header(HttpConn* c, HttpReq* head) {
    int32_t major = 0, minor = 0;
    for (;;) {
        int32_t held = c->rb.current;
        if (held < 5) return kNeedMore;
        char* d = bytes(c);
        int32_t at = -1;
        for (int32_t i = 0; i + 5 <= held; i++)
            if (!memcmp(d + i, "HTTP/", 5)) {
                at = i;
                break;
            }
        if (at < 0) {
            drop_front(c, 0, held - 4);
            return kNeedMore;
        }
        int32_t end = -1;
        for (int32_t i = at; i < held; i++) {
            if (d[i] != '\n') continue;
            if (i + 1 < held && d[i + 1] == '\n') {
                end = i + 2;
                break;
            }
            if (i + 2 < held && d[i + 1] == '\r' && d[i + 2] == '\n') {
                end = i + 3;
                break;
            }
        }
        if (end < 0) {
            if (!(at <= 32 && at <= (held - 5) / 4)) drop_front(c, 0, at);
            return kNeedMore;
        }
        const char* line = d + at;
        const char* eol = static_cast<const char*>(memchr(line, '\n', size_t(end - at)));
        int32_t n = int32_t(eol - line);
        if (n > 0 && line[n - 1] == '\r') n--;
        const char* reason = nullptr;
        int32_t status = status_line(line, n, &major, &minor, &reason);
        if (!status) {
            HttpFailAll(c, kHttpErrMalformed, 0);
            return kFailed;
        }
        NqMID* list = MimeHeaderNew();
        parse_lines(list, eol + 1, d + end, !through_proxy(c));
        char reasonText[512];
        snprintf(reasonText, sizeof reasonText, "%.*s", int(line + n - reason), reason);
        drop_front(c, 0, end);
        if (status < 200) {
            MimeHeaderFree(list);
            continue;
        }
        set_text(list, "X-Status-Reason", reasonText);
        MimeHeaderFree(c->headers);
        c->headers = list;
        c->status = status;
        break;
    }
    bool success = connect_success(c);
    NqMID* connection = header(c->headers, "Connection");
    if (!success && (major == 0 || (major == 1 && minor == 0)) &&
        !lists(connection, "Keep-Alive") && !lists(connection, "close")) {
        // The list joins the token to what the server sent (setting the joined text again
        // listed the server's tokens twice over).
        set_text(c->headers, "Connection", "close");
        NqMidUnref(connection);
        connection = header(c->headers, "Connection");
    }
    c->closeAfter = lists(connection, "close");
    NqMidUnref(connection);
    if (!success && c->persistence != 1) {
        if (c->closeAfter) c->persistence = 1;
        else if (c->persistence == 0) c->persistence = 2;
    }
    HttpRecvBuf& rb = c->rb;
    int32_t maxPdu = HttpProxyMaxPdu(c->proxy);
    if (success || head->method == CHttpMethodHead || c->status == 204 || c->status == 205 ||
        c->status == 304) {
        rb.state = CHttpProcessDone;
        c->remaining = 0;
    } else if (NqMID* te = header(c->headers, "Transfer-Encoding")) {
        bool identity = lists(te, "identity");
        NqMidUnref(te);
        if (!identity) {
            rb.state = CHttpProcessChunkBody;
            c->remaining = -1;
        }
    }
    if (rb.state == CHttpProcessHeader) {
        if (NqMID* cl = header(c->headers, "Content-Length")) {
            int64_t length = 0;
            bool ok = decimal(HttpText(cl), &length);
            NqMidUnref(cl);
            if (!ok) {
                HttpFailAll(c, kHttpErrMalformed, 0);
                return kFailed;
            }
            if (length > maxPdu) {
                HttpFailAll(c, kHttpErrTooLarge, 0);
                return kFailed;
            }
            c->remaining = int32_t(length);
            rb.state = length ? CHttpProcessMessageBody : CHttpProcessDone;
        } else if (NqMID* cr = header(c->headers, "Content-Range")) {
            int64_t length = 0;
            int32_t r = content_range(HttpText(cr), &length);
            NqMidUnref(cr);
            if (r < 0) {
                HttpFailAll(c, kHttpErrMalformed, 0);
                return kFailed;
            }
            if (r > 0) {
                if (length > maxPdu) {
                    HttpFailAll(c, kHttpErrTooLarge, 0);
                    return kFailed;
                }
                char t[24];
                snprintf(t, sizeof t, "%lld", static_cast<long long>(length));
                set_text(c->headers, "Content-Length", t);
                c->remaining = int32_t(length);
                rb.state = CHttpProcessMessageBody;
            } else {
                c->remaining = -1;
                rb.state = CHttpProcessMessageBody;
            }
        } else {
            c->remaining = -1;
            rb.state = CHttpProcessMessageBody;
        }
    }
    if (through_proxy(c)) {
        proxy_session_update(c, head);
    } else {
        remove_named(c->headers, "Proxy-Authenticate");
        remove_named(c->headers, "x-vd-proxy-trust");
        if (c->status == 498 || c->status == 499) c->status = 400;
    }
    if (success) return kChanged;
    HttpAttachChain(head->action, c->chain, SocketCipher(c->socket));
    if (!ResponseStart(head->action, c->status, c->headers, c->remaining)) {
        HttpFailAll(c, kHttpErrCancelled, 0);
        return kFailed;
    }
    return kChanged;
}

// Chunked bodies, decoded in place: the decoded bytes at the front, raw ones after them.
int32_t process_chunks(HttpConn* c) {
    HttpRecvBuf& rb = c->rb;
    for (;;) {
        char* d = bytes(c);
        int32_t avail = rb.current - rb.processed;
        char* raw = d + rb.processed;
        if (rb.inChunk) {
            int32_t take = avail < rb.chunkLeft ? avail : rb.chunkLeft;
            rb.processed += take;
            rb.chunkLeft -= take;
            if (rb.chunkLeft > 0) return kNeedMore;
            rb.inChunk = false;
            rb.pendingCR = true; // the chunk's line end
            continue;
        }
        if (rb.pendingCR) {
            if (avail == 0) return kNeedMore;
            if (raw[0] == '\n') {
                drop_front(c, rb.processed, 1);
            } else if (raw[0] == '\r') {
                if (avail < 2) return kNeedMore;
                if (raw[1] != '\n') {
                    HttpFailAll(c, kHttpErrMalformed, 0);
                    return kFailed;
                }
                drop_front(c, rb.processed, 2);
            } else {
                HttpFailAll(c, kHttpErrMalformed, 0);
                return kFailed;
            }
            rb.pendingCR = false;
            continue;
        }
        const char* lf = static_cast<const char*>(memchr(raw, '\n', size_t(avail)));
        if (!lf) {
            if (avail > kChunkLineMax) {
                HttpFailAll(c, kHttpErrMalformed, 0);
                return kFailed;
            }
            return kNeedMore;
        }
        int64_t size = 0;
        int32_t digits = 0;
        const char* p = raw;
        for (; p < lf; p++, digits++) {
            int v = *p >= '0' && *p <= '9'   ? *p - '0'
                    : *p >= 'a' && *p <= 'f' ? *p - 'a' + 10
                    : *p >= 'A' && *p <= 'F' ? *p - 'A' + 10
                                             : -1;
            if (v < 0) break;
            size = size * 16 + v;
            if (size > 0x7FFFFFFF) {
                HttpFailAll(c, kHttpErrMalformed, 0);
                return kFailed;
            }
        }
        bool ok = digits > 0 && (p == lf || *p == ' ' || *p == '\t' || *p == ';' || *p == '\r');
        if (ok && p < lf && *p == '\r' && p + 1 != lf) ok = false;
        if (!ok) {
            HttpFailAll(c, kHttpErrMalformed, 0);
            return kFailed;
        }
        drop_front(c, rb.processed, int32_t(lf + 1 - raw));
        if (size > 0) {
            rb.inChunk = true;
            rb.chunkLeft = int32_t(size);
            continue;
        }
        rb.state = CHttpProcessChunkTrailer;
        return kChanged;
    }
}

int32_t process_trailer(HttpConn* c) {
    HttpRecvBuf& rb = c->rb;
    char* raw = bytes(c) + rb.processed;
    int32_t avail = rb.current - rb.processed;
    int32_t end = -1;
    if (avail >= 1 && raw[0] == '\n') end = 1;
    else if (avail >= 2 && raw[0] == '\r' && raw[1] == '\n') end = 2;
    for (int32_t i = 0; end < 0 && i < avail; i++) {
        if (raw[i] != '\n') continue;
        if (i + 1 < avail && raw[i + 1] == '\n') end = i + 2;
        else if (i + 2 < avail && raw[i + 1] == '\r' && raw[i + 2] == '\n') end = i + 3;
    }
    if (end < 0) {
        if (avail > kTrailerMax) {
            HttpFailAll(c, kHttpErrMalformed, 0);
            return kFailed;
        }
        return kNeedMore;
    }
    if (end > 2) parse_lines(c->headers, raw, raw + end, !through_proxy(c));
    drop_front(c, rb.processed, end);
    rb.state = CHttpProcessDone;
    return kChanged;
}

// The processed bytes to the request manager: false when the request ended (refused).
bool deliver(HttpConn* c, HttpReq* head, int32_t flags) {
    HttpRecvBuf& rb = c->rb;
    if (rb.processed == 0 && !(flags & 0x80)) return true;
    int32_t behind = rb.current - rb.processed;
    NqMID* overflow = nullptr;
    if (behind > 0) {
        overflow = NqMidAlloc(behind, 2);
        if (!overflow) {
            HttpFailAll(c, kHttpErrMemory, 0);
            return false;
        }
        memcpy(NqMidGetPtr(overflow), bytes(c) + rb.processed, size_t(behind));
    }
    NqMID* block = rb.data;
    int32_t count = rb.processed;
    NqMidResizeEx(block, count > 0 ? count : 1, 2);
    NqMidRef(block);
    NqMID* action = head->action;
    NqMidRef(action);
    int32_t taken = ResponseData(action, block, count, flags);
    NqMidUnref(block);
    RequestRelease(action); // the hold
    if (taken < 0) {
        NqMidUnref(overflow);
        if (!(flags & 0x80)) HttpFailAll(c, kHttpErrCancelled, 0);
        return false;
    }
    if (taken == 0) { // kept for the next offer, with the bytes read behind it
        if (overflow) {
            bool grown = NqMidResizeEx(block, count + behind, 2);
            if (grown) memcpy(bytes(c) + count, NqMidGetPtr(overflow), size_t(behind));
            NqMidUnref(overflow);
            if (!grown) {
                HttpFailAll(c, kHttpErrMemory, 0);
                return false;
            }
        }
        return true;
    }
    if (c->remaining > 0) c->remaining -= count;
    NqMidUnref(rb.data);
    rb.data = overflow ? overflow : NqMidAlloc(kHttpUnit, 2);
    if (!rb.data) {
        if (!(flags & 0x80)) HttpFailAll(c, kHttpErrMemory, 0);
        return false;
    }
    rb.current = behind;
    rb.processed = 0;
    return true;
}

// The head's message is over: its record goes, the next response follows in the stream.
void message_end(HttpConn* c, bool close, int32_t error) {
    HttpReq* head = c->queue;
    c->queue = head->next;
    HttpRecvBuf& rb = c->rb;
    // The end's delivery: the last body bytes.
    NqMID* last = nullptr;
    int32_t count = rb.processed;
    if (rb.data && count > 0) {
        last = NqMidNew(count);
        memcpy(NqMidGetPtr(last), bytes(c), size_t(count));
    }
    NqMID* overflow = nullptr;
    int32_t behind = rb.data ? rb.current - rb.processed : 0;
    if (!close && behind > 0) {
        overflow = NqMidAlloc(behind, 2);
        if (overflow) memcpy(NqMidGetPtr(overflow), bytes(c) + rb.processed, size_t(behind));
    }
    HttpRecvClear(&rb);
    rb.overflow = overflow;
    MimeHeaderFree(c->headers);
    c->headers = nullptr;
    c->status = 0;
    c->remaining = 0;
    NqMID* action = head->action;
    NqMidRef(action);
    HttpReqRelease(head);
    if (close) {
        if (c->queue) HttpFailAll(c, kHttpErrBroken, 0);
        else {
            c->state = CHttpClientSocketIdle; // closed at once below
            HttpConnClose(c, false);
        }
    } else if (!c->queue) {
        HttpTimerStop(c);
        c->state = CHttpClientSocketIdle;
    } else if (c->queue->cancelled) {
        HttpFailAll(c, kHttpErrCancelled, 0);
    }
    if (!last) last = NqMidNew(1);
    ResponseData(action, last, count, 0x80 | (error & 0x7F));
    NqMidUnref(last);
    RequestRelease(action); // the hold
}

void too_large(HttpConn* c) {
    HttpReq* head = c->queue;
    if (c->rb.state == CHttpProcessHeader) {
        HttpFailAll(c, kHttpErrTooLarge, 0);
        return;
    }
    c->rb.processed = c->rb.current;
    NqMID* action = head->action;
    NqMidRef(action);
    c->queue = head->next;
    NqMID* block = NqMidNew(c->rb.processed > 0 ? c->rb.processed : 1);
    memcpy(NqMidGetPtr(block), bytes(c), size_t(c->rb.processed));
    int32_t count = c->rb.processed;
    HttpReqRelease(head);
    if (c->queue) {
        HttpFailAll(c, kHttpErrBroken, 0);
    } else {
        HttpRecvClear(&c->rb);
        c->state = CHttpClientSocketIdle;
        HttpConnClose(c, true);
    }
    ResponseData(action, block, count, 0x80 | kHttpErrTooLarge);
    NqMidUnref(block);
    RequestRelease(action); // the hold
}

// One adaptive read into the receive buffer: the bytes read, -12 or -22.
int32_t adaptive_read(HttpConn* c) {
    HttpRecvBuf& rb = c->rb;
    int64_t maxPdu = HttpProxyMaxPdu(c->proxy);
    int32_t units = rb.readSize & 15;
    if (units < 1 || units > 4) units = 1;
    int32_t want = units * kHttpUnit;
    int32_t capacity = NqMidGetSize(rb.data);
    if (capacity - rb.current < want) {
        if ((rb.current == capacity && capacity >= maxPdu) || capacity > maxPdu) return -22;
        for (;;) {
            int64_t grown = int64_t(rb.current) + want;
            if (grown > maxPdu) grown = maxPdu;
            if (grown <= capacity || NqMidResizeEx(rb.data, int32_t(grown), 2)) break;
            if (units > 1 && rb.current + kHttpUnit <= maxPdu) {
                units--;
                want = units * kHttpUnit;
                continue;
            }
            rb.readSize = 1;
            return -12;
        }
        capacity = NqMidGetSize(rb.data);
    }
    int32_t ask = capacity - rb.current;
    int32_t n = SocketRead(c->socket, rb.data, rb.current, ask);
    if (n < 0) n = 0;
    if (ask == want) {
        int32_t shorts = rb.readSize >> 4;
        if (n == want) {
            units = units < 4 ? units + 1 : 4;
            shorts = 0;
        } else if (n > (units - 1) * kHttpUnit) {
            shorts = 0;
        } else if (shorts == 0) {
            shorts = 1;
        } else {
            shorts = 0;
            units = units > 1 ? units - 1 : 1;
        }
        rb.readSize = uint8_t(shorts << 4 | units);
    }
    rb.current += n;
    return n;
}

void tunnel_setup(HttpConn* c, HttpReq* head) {
    if (NqMID* e2e = header(c->headers, "x-vd-tpd-e2e-headers")) {
        remove_named(c->headers, "x-vd-tpd-e2e-headers");
        NqMID* list = MimeHeaderNew();
        const char* p = HttpText(e2e);
        while (*p) {
            while (*p == ' ' || *p == ',' || *p == '\t')
                p++;
            if (*p != '"' || !((p[1] >= 'a' && p[1] <= 'z') || (p[1] >= 'A' && p[1] <= 'Z') ||
                               (p[1] >= '0' && p[1] <= '9')))
                break;
            char line[1024];
            int32_t n = 0;
            const char* q = p + 1;
            bool closed = false;
            for (; *q; q++) {
                if (*q == '\\' && (q[1] == '"' || q[1] == '\\')) {
                    q++;
                } else if (*q == '"') {
                    closed = true;
                    q++;
                    break;
                }
                if (n < int32_t(sizeof line) - 3) line[n++] = *q;
            }
            if (!closed) break;
            memcpy(line + n, "\r\n", 3);
            MimeHeaderParse(list, line, n + 2, 0, n + 2);
            p = q;
        }
        NqMidUnref(e2e);
        MimeHeaderFree(c->e2e);
        c->e2e = list;
    }
    HttpRecvClear(&c->rb);
    HttpSendClear(&c->sb);
    MimeHeaderFree(c->headers);
    c->headers = nullptr;
    c->status = 0;
    c->usage = CHttpSockUsageProxyTunnel;
    head->reused = false;
    if (!HttpPrepareOrigin(c, head)) return HttpFailAll(c, kHttpErrMemory, 0);
    head->state = CHttpTxnSecuring;
    HttpTimerRestart(c);
    char host[300];
    snprintf(host, sizeof host, "%s", HttpText(c->hostMID));
    if (char* colon = strrchr(host, ':')) *colon = 0;
    c->flags &= uint8_t(~kConnWritable);
    if (!SocketStartTls(c->socket, host)) HttpFailAll(c, HttpTlsStartError(c->socket), 0);
}

// The buffer's state machine over the bytes held.
int32_t process(HttpConn* c, HttpReq* head) {
    for (;;) {
        HttpRecvBuf& rb = c->rb;
        int32_t r = kNeedMore;
        switch (rb.state) {
        case CHttpProcessHeader:
            r = process_header(c, head);
            break;
        case CHttpProcessMessageBody:
            rb.processed = c->remaining < 0 || rb.current < c->remaining ? rb.current : c->remaining;
            if (c->remaining >= 0 && rb.processed == c->remaining) {
                rb.state = CHttpProcessDone;
                r = kChanged;
            }
            break;
        case CHttpProcessChunkBody:
            r = process_chunks(c);
            break;
        case CHttpProcessChunkTrailer:
            r = process_trailer(c);
            break;
        case CHttpProcessDone:
            if (connect_success(c)) {
                tunnel_setup(c, head);
                return kFailed; // nothing more to read for now
            }
            head->state = CHttpTxnDone;
            message_end(c, c->closeAfter, 0);
            return kChanged;
        default:
            NqAssertFailed("unexpected socket state", __FILE__, __LINE__);
            return kFailed;
        }
        if (r == kFailed) return kFailed;
        if (rb.state != CHttpProcessHeader && rb.state != CHttpProcessDone && !connect_success(c) &&
            rb.processed > 0) {
            if (!deliver(c, head, 0)) return kFailed;
            if (c->queue != head) return kFailed;
        }
        if (r == kNeedMore) return kNeedMore;
    }
}

void receiving(HttpConn* c) {
    while (c->state == CHttpClientSocketBusy && c->queue) {
        HttpReq* head = c->queue;
        if (head->state == CHttpTxnSent) {
            HttpRecvBuf& rb = c->rb;
            NqMID* data = rb.overflow;
            rb.overflow = nullptr;
            int32_t held = data ? NqMidGetSize(data) : 0;
            if (!data) data = NqMidAlloc(kHttpUnit, 2);
            if (!data) return HttpFailAll(c, kHttpErrMemory, 0);
            NqMidUnref(rb.data);
            rb.data = data;
            rb.current = held;
            rb.processed = 0;
            rb.state = CHttpProcessHeader;
            rb.inChunk = rb.pendingCR = false;
            head->state = CHttpTxnReceiving;
        }
        if (head->state != CHttpTxnReceiving) return;
        int32_t r = process(c, head);
        if (r == kFailed) return;
        if (r == kChanged) continue;
        if (!(c->flags & kConnReadPending)) return;
        // The consumer holds the reading: the bytes wait in the connection (the pending mark
        // stays) until it lets go (HttpReadingResumed).
        if (!(c->flags & kConnDraining) && RequestReadingHeld(head->action)) return;
        int32_t n = adaptive_read(c);
        if (n == -12) return HttpFailAll(c, kHttpErrMemory, 0);
        if (n == -22) return too_large(c);
        if (n == 0) {
            c->flags &= uint8_t(~kConnReadPending);
            return;
        }
        HttpTimerRestart(c);
    }
}


void wake_reading(void* data) {
    auto* c = static_cast<HttpConn*>(data);
    c->wake = 0;
    if (c->state != CHttpClientSocketBusy || !c->queue) return;
    HttpTimerRestart(c); // the server was not the one waiting
    receiving(c);
}

void closed(HttpConn* c) {
    int32_t reason = SocketFailureReason(c->socket);
    if (c->state == CHttpClientSocketIdle || !c->queue) {
        c->state = CHttpClientSocketIdle;
        HttpConnClose(c, false);
        return;
    }
    HttpReq* head = c->queue;
    if (reason == 3 || (reason >= 5 && reason <= 11)) {
        HttpAttachChain(head->action, c->chain, SocketCipher(c->socket));
        HttpFailAll(c, HttpTlsError(reason), 0);
        return;
    }
    int32_t error = reason == 0 || reason == 4 ? kHttpErrBroken : kHttpErrBearer;
    if (head->state == CHttpTxnReceiving && reason == 0) {
        // Bytes still held are read first, whatever the consumer's hold.
        c->flags |= kConnReadPending | kConnDraining;
        receiving(c);
        c->flags &= uint8_t(~kConnDraining);
        if (c->queue != head || c->state != CHttpClientSocketBusy) return;
        if ((c->rb.state == CHttpProcessMessageBody && c->remaining < 0) ||
            c->rb.state == CHttpProcessChunkTrailer) {
            c->rb.processed = c->rb.state == CHttpProcessMessageBody ? c->rb.current : c->rb.processed;
            message_end(c, true, 0);
            return;
        }
    }
    if (head->state >= CHttpTxnQueued && head->state <= CHttpTxnReceiving)
        HttpFailAll(c, error, reason);
}

} // namespace

int32_t HttpTlsStartError(Socket* socket) {
    int32_t reason = SocketFailureReason(socket);
    return HttpTlsError(reason ? reason : kSocketFailTls);
}

int32_t HttpTlsError(int32_t reason) {
    switch (reason) {
    case 3: return 28;
    case 5: return 37;
    case 6: return 34;
    case 7: return 33;
    case 8: return 38;
    case 9: return 35;
    case 10: return 36;
    default: return 32;
    }
}

void HttpAttachChain(NqMID* action, NqMID* chain, uint16_t cipher) {
    if (!action || (!chain && !cipher)) return;
    auto* a = static_cast<RequestAction*>(NqMidLock(action));
    if (chain && !a->document.certificatesMID) {
        NqMidRef(chain);
        a->document.certificatesMID = ptr_word(chain);
    }
    if (!a->document.cipher) a->document.cipher = cipher;
    NqMidUnlock(action);
}

void HttpClientEvent(Socket* socket, int32_t code, NqMID* chain, X509* server) {
    HttpConn* c = conn_of(socket);
    if (!c) return;
    c->chain = chain;
    c->server = server;
    switch (code) {
    case kSocketEventReadable:
        c->flags |= kConnReadPending;
        receiving(c);
        return;
    case kSocketEventWritable: {
        c->flags |= kConnWritable;
        if ((c->flags & kConnConnecting) &&
            (c->usage == CHttpSockUsageDirect || c->usage == CHttpSockUsageDirectSecured ||
             c->usage == CHttpSockUsageProxy || c->usage == CHttpSockUsageProxyLxlSecured ||
             c->usage == CHttpSockUsageProxyTunnel)) {
            c->flags &= uint8_t(~kConnConnecting);
            HttpProxyStatusChanged(c->proxy, kProxyConnected);
        }
        HttpSending(c);
        if (c->state != CHttpClientSocketBusy) return;
        HttpTimerRestart(c);
        if (c->queue && c->queue->state >= CHttpTxnSent && (c->flags & kConnReadPending))
            receiving(c);
        return;
    }
    case kSocketEventClosed:
        closed(c);
        return;
    default:
        NqAssertFailed("not my event", __FILE__, __LINE__);
    }
}

void HttpReadingResumed(NqMID* action) {
    for (HttpConn& c : gHttpConns)
        if (c.state == CHttpClientSocketBusy && c.queue && c.queue->action == action && !c.wake)
            c.wake = NetTimerStart(0, wake_reading, &c);
}

void HttpBearerReady(int32_t key, uint32_t value) {
    for (HttpConn& c : gHttpConns)
        if (c.state != CHttpClientSocketClosed && c.proxy &&
            (key == -1 || c.proxy->fBearer == key) && !BearerLocalAddress(c.proxy->fBearer))
            closed(&c);
    for (HttpReq& r : gHttpReqs) {
        if (!r.inUse || r.state != CHttpTxnWaitingBearer) continue;
        if (key != -1 && r.proxy->fBearer != key) continue;
        if (value == 0 && BearerLocalAddress(r.proxy->fBearer)) {
            r.state = CHttpTxnQueued;
            HttpConnect(&r);
            continue;
        }
        int32_t code = kHttpErrBearer;
        if (value & 0xFFFF) code = int32_t((value & 0xFFFF) << 16 | 0x8000 | kHttpErrBearer);
        NqMID* action = r.action;
        NqMidRef(action);
        HttpReqRelease(&r);
        ResponseFail(action, code);
        RequestRelease(action); // the hold
    }
}

void HttpFailAll(HttpConn* c, int32_t code, int32_t reason) {
    if (code != kHttpErrTimeout) HttpTimerStop(c);
    HttpReq* queue = c->queue;
    c->queue = nullptr;
    c->state = CHttpClientSocketIdle;
    HttpConnClose(c, true);
    if (reason >= 12) code = (reason - 12) << 16 | 0x8000 | code;
    bool first = true;
    while (HttpReq* r = queue) {
        queue = r->next;
        NqMID* action = r->action;
        NqMidRef(action);
        bool cancelled = r->cancelled, reused = r->reused;
        uint8_t state = r->state, method = r->method;
        HttpReqRelease(r);
        if (first) {
            if (!cancelled && code != kHttpErrCancelled) {
                bool retry = reused && code == kHttpErrBroken &&
                             (state <= CHttpTxnSending || method != CHttpMethodPost);
                if (retry) ResponseFailRetry(action, kHttpErrBroken, false);
                else ResponseFail(action, code);
            }
        } else if (!cancelled) {
            ResponseFailRetry(action, code, false);
        }
        first = false;
        RequestRelease(action); // the hold
    }
}
