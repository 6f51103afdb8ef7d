// The request manager's streamed entry points until the request manager runs here (see
// nq_request_manager.h): one direct HTTP/1.1 exchange per action, a step at a time on the
// framework's queue. The URL is taken apart, the server's (or the proxy's) address found, the
// request written over a device TCP socket and the response read back through the response
// reader, each piece handed to the stream callbacks as it comes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "browser/engine/framework/net/http_response.h"
#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/engine/framework/net/nq_request_manager.h"
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

namespace {

constexpr int32_t kHostMax = 255;
constexpr int32_t kPiece = 4096;
constexpr int32_t kBodyPiece = 1024;
constexpr int32_t kBearer = 1;

// A URL "http://HOST[:PORT][PATH]" taken apart; the target is the path (with its query) up to
// any fragment, "/" when empty.
struct Url {
    char host[kHostMax + 1];
    int32_t port;
    const char* target; // in the URL
    int32_t targetLength;
    int32_t length; // of the URL without its fragment
};

bool host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
}

bool parse_url(const char* url, Url* u) {
    if (!url || strncasecmp(url, "http://", 7) != 0) return false;
    // Nothing that would break the request line.
    for (const char* c = url; *c; c++)
        if (uint8_t(*c) <= 32 || uint8_t(*c) == 127) return false;
    const char* h = url + 7;
    int32_t n = 0;
    while (host_char(h[n]))
        n++;
    if (n == 0 || n > kHostMax) return false;
    memcpy(u->host, h, size_t(n));
    u->host[n] = 0;
    const char* p = h + n;
    u->port = 80;
    if (*p == ':') {
        int32_t port = 0, digits = 0;
        for (p++; *p >= '0' && *p <= '9' && digits < 6; p++, digits++)
            port = port * 10 + (*p - '0');
        if (digits == 0 || port < 1 || port > 65535) return false;
        u->port = port;
    }
    if (*p && *p != '/' && *p != '?' && *p != '#') return false;
    const char* fragment = strchr(p, '#');
    u->target = p;
    u->targetLength = int32_t(fragment ? fragment - p : int32_t(strlen(p)));
    u->length = int32_t(u->target - url) + u->targetLength;
    return true;
}

// Text that grows on the device heap; a failed growth leaves it failed.
struct Text {
    char* data = nullptr;
    int32_t length = 0;
    int32_t capacity = 0;
    bool failed = false;
    ~Text() { DevFree(data); }
    void add(const char* text, int32_t n) {
        if (failed) return;
        // A request's text stays far below 1 GB; anything else is a fault of the caller's.
        if (n < 0 || n >= (1 << 30) - length) {
            failed = true;
            return;
        }
        if (length + n + 1 > capacity) {
            int32_t grown = capacity ? capacity * 2 : 512;
            while (grown < length + n + 1)
                grown *= 2;
            char* more = static_cast<char*>(DevMalloc(uint32_t(grown)));
            if (!more) {
                failed = true;
                return;
            }
            if (length) memcpy(more, data, size_t(length));
            DevFree(data);
            data = more;
            capacity = grown;
        }
        memcpy(data + length, text, size_t(n));
        length += n;
        data[length] = 0;
    }
    void add(const char* text) { add(text, int32_t(strlen(text))); }
};

bool resolve(const char* host, uint32_t* address) {
    if (InetAddrParse(host, address)) return true;
    uint32_t found[8];
    uint8_t count = 8;
    int32_t id = 0;
    uint8_t answer = DevDnsResolveHostname(host, 0, &id, found, &count);
    if (answer == 3 && count > 0) {
        *address = found[0];
        return true;
    }
    // An answer that would come later cannot be waited for here.
    if (answer == 2) DevDnsCancelResolve(id);
    return false;
}

bool write_all(int16_t socket, const void* data, int32_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (length > 0) {
        int32_t n = DevSocketWrite(socket, p, length);
        if (n <= 0) return false;
        p += n;
        length -= n;
    }
    return true;
}

// The layer's own headers: the caller's are dropped.
const char* const kOwnHeaders[] = {"Host", "Content-Length", "Connection", "Transfer-Encoding"};
void drop_own_headers(MimeHeaderList* headers) {
    for (const char* name : kOwnHeaders)
        MimeHeaderRemove(headers, MimeHeaderNameToId(name));
}

bool add_headers(Text* head, MimeHeaderList* headers) {
    if (!headers) return true;
    for (int32_t size = 1024; size <= 65536; size *= 2) {
        char* text = static_cast<char*>(DevMalloc(uint32_t(size)));
        if (!text) return false;
        int32_t n = MimeHeaderListText(headers, text, size);
        if (n >= 0) head->add(text, n);
        DevFree(text);
        if (n >= 0) return true;
    }
    return false;
}


const char* const kMethodNames[] = {"GET", "POST", "HEAD", "PUT"};

// Basic credentials: "user:password" in Base64.
void add_basic(Text* head, const char* user, const char* password) {
    static const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    Text plain;
    plain.add(user);
    plain.add(":");
    plain.add(password);
    if (plain.failed) {
        head->failed = true;
        return;
    }
    head->add("Authorization: Basic ");
    const uint8_t* p = reinterpret_cast<const uint8_t*>(plain.data ? plain.data : "");
    for (int32_t i = 0; i < plain.length; i += 3) {
        uint32_t v = uint32_t(p[i]) << 16;
        if (i + 1 < plain.length) v |= uint32_t(p[i + 1]) << 8;
        if (i + 2 < plain.length) v |= p[i + 2];
        char four[4] = {kB64[v >> 18 & 63], kB64[v >> 12 & 63],
                        i + 1 < plain.length ? kB64[v >> 6 & 63] : '=',
                        i + 2 < plain.length ? kB64[v & 63] : '='};
        head->add(four, 4);
    }
    head->add("\r\n");
    memset(plain.data, 0, size_t(plain.capacity)); // the password does not stay in the heap
}

char* copy_text(const char* text) {
    if (!text) return nullptr;
    size_t n = strlen(text);
    auto* c = static_cast<char*>(DevMalloc(uint32_t(n + 1)));
    if (c) memcpy(c, text, n + 1);
    return c;
}

int32_t g_running;

} // namespace

struct NqRequestAction : public NqEventSink, private HttpResponseListener {
    enum Phase : int32_t { kSend, kRead, kFinished };

    explicit NqRequestAction(const NqRequestRecord* r)
        : fUrl(copy_text(r->url)), fMethod(r->method), fStream(*r->stream),
          fHeaders(r->headers ? MimeHeaderCopy(r->headers) : nullptr), fBody(r->body),
          fReadBody(r->readBody), fProxy(r->proxy) {
        if (fBody) NqMidRef(fBody);
        if (fStream.blockSize <= 0) fStream.blockSize = 1024;
        attach(r->owner, r->ownerRef);
    }
    ~NqRequestAction() override {
        detach();
        closeSocket(true);
        delete fParser;
        MimeHeaderFree(fHeaders);
        MimeHeaderFree(fResponseHeaders);
        if (fBody) NqMidUnref(fBody);
        DevFree(fUrl);
        if (fCredentials) memset(fCredentials, 0, strlen(fCredentials));
        DevFree(fCredentials);
    }

    void attach(void* owner, NqRefCnt* ownerRef) {
        fOwner = owner;
        fOwnerRef = ownerRef;
        if (ownerRef) ownerRef->AddRef();
    }
    void detach() {
        fOwner = nullptr;
        if (NqRefCnt* o = fOwnerRef) {
            fOwnerRef = nullptr;
            o->Release();
        }
    }
    bool attached() const { return fOwnerRef != nullptr || fOwner != nullptr; }

    // Sends the request from the start.
    void begin() {
        closeSocket(true);
        delete fParser;
        fParser = nullptr;
        MimeHeaderFree(fResponseHeaders);
        fResponseHeaders = nullptr;
        fStarted = false;
        fPhase = kSend;
        if (!fRunning) {
            fRunning = true;
            g_running++;
        }
        next();
    }

    void cancel(bool drop) {
        detach();
        closeSocket(drop);
        stopRunning();
    }

    bool HandleEvent(NqEvent* event) override {
        if (event->getType() != kTimer_NqEvent || event->getFast32() != kStepCode)
            return NqEventSink::HandleEvent(event);
        fQueued = false;
        AddRef(); // the callbacks may release the action
        step();
        if (fRunning && fPhase != kFinished) next();
        Release();
        return true;
    }

    const char* url() const { return fUrl; }
    char* fCredentials = nullptr;

  private:
    static constexpr uint32_t kStepCode = 0x52514D31;

    // The next step: posted while the event module runs, else run here until the end.
    void next() {
        if (NqEvent_Started()) {
            if (fQueued) return;
            fQueued = true;
            auto* e = new NqEvent(kTimer_NqEvent, getSinkID());
            e->setFast32(kStepCode);
            NqEvent::Post(e);
            return;
        }
        AddRef();
        while (fRunning && fPhase != kFinished)
            step();
        Release();
    }

    void stopRunning() {
        if (fRunning) {
            fRunning = false;
            g_running--;
        }
    }

    void closeSocket(bool drop) {
        if (fSocket >= 0) DevSocketClose(fSocket, drop ? 1 : 0);
        fSocket = -1;
    }

    void step() {
        if (!attached()) {
            fPhase = kFinished;
            stopRunning();
            return;
        }
        if (fPhase == kSend) {
            int32_t failure = send();
            if (failure) return finish(failure);
            fPhase = kRead;
            return;
        }
        if (fPhase != kRead) return;
        uint8_t piece[kPiece];
        int32_t n = DevSocketRead(fSocket, piece, kPiece);
        HttpResponseParser::State state =
            n > 0 ? fParser->Feed(piece, n) : fParser->Finish();
        if (!attached()) return finish(0);
        if (state == HttpResponseParser::kMore) return;
        if (state == HttpResponseParser::kDone)
            return finish(fStatus);
        finish(n > 0 ? NqHTTPRequest::kErrorBadResponse : NqHTTPRequest::kErrorCut);
    }

    void finish(int32_t status) {
        fPhase = kFinished;
        closeSocket(!attached());
        stopRunning();
        if (attached() && fStream.end) fStream.end(fOwner, status);
    }

    // Connects and writes the request: 0, or the failure's status.
    int32_t send() {
        Url u;
        uint32_t address = 0;
        int32_t port = 0;
        if (!parse_url(fUrl, &u)) return NqHTTPRequest::kErrorBadURL;
        if (fProxy) {
            ProxyAddress(fProxy, &address, &port);
        } else if (!resolve(u.host, &address)) {
            return NqHTTPRequest::kErrorNoHost;
        } else {
            port = u.port;
        }
        Text head;
        head.add(kMethodNames[fMethod & 3]);
        head.add(" ");
        if (fProxy) {
            head.add(fUrl, u.length - u.targetLength); // scheme and authority
            if (u.targetLength == 0 || u.target[0] != '/') head.add("/");
        } else if (u.targetLength == 0 || u.target[0] != '/') {
            head.add("/");
        }
        head.add(u.target, u.targetLength);
        head.add(" HTTP/1.1\r\nHost: ");
        head.add(u.host);
        char number[24];
        if (u.port != 80) {
            snprintf(number, sizeof number, ":%d", int(u.port));
            head.add(number);
        }
        head.add("\r\n");
        if (fHeaders) drop_own_headers(fHeaders);
        if (fCredentials) MimeHeaderRemove(fHeaders, MimeHeaderNameToId("Authorization"));
        bool listed = add_headers(&head, fHeaders);
        if (fCredentials) {
            const char* colon = strchr(fCredentials, ':');
            Text user;
            user.add(fCredentials, int32_t(colon - fCredentials));
            add_basic(&head, user.data ? user.data : "", colon + 1);
        }
        bool body = fMethod == NqHTTPRequest::kPost || fMethod == NqHTTPRequest::kPut;
        int32_t length = 0;
        if (body) {
            length = fBody ? NqMidGetSize(fBody) : fReadBody ? fReadBody(fOwner, 0, nullptr, 0) : 0;
            if (length < 0) length = 0;
            snprintf(number, sizeof number, "%d", int(length));
            head.add("Content-Length: ");
            head.add(number);
            head.add("\r\n");
        }
        head.add("Connection: close\r\n\r\n");
        if (head.failed || !listed) return NqHTTPRequest::kErrorNoMemory;

        fSocket = DevSocketTCPOpen(kBearer, int32_t(address >> 16), int32_t(address & 0xFFFF),
                                   port, 0);
        if (fSocket < 0) return NqHTTPRequest::kErrorConnect;
        if (!write_all(fSocket, head.data, head.length)) return NqHTTPRequest::kErrorSend;
        if (body && fBody) {
            const void* p = NqMidLock(fBody);
            bool written = p && write_all(fSocket, p, length);
            NqMidUnlock(fBody);
            if (!written) return NqHTTPRequest::kErrorSend;
        } else if (body) {
            uint8_t piece[kBodyPiece];
            for (int32_t at = 0; at < length && attached();) {
                int32_t n = fReadBody(fOwner, at, piece, kBodyPiece);
                if (n <= 0 || n > kBodyPiece || !write_all(fSocket, piece, n))
                    return NqHTTPRequest::kErrorSend;
                at += n;
            }
        }
        fResponseHeaders = MimeHeaderNew();
        fParser = new HttpResponseParser(this, fMethod == NqHTTPRequest::kHead);
        if (!fResponseHeaders || !fParser) return NqHTTPRequest::kErrorNoMemory;
        return 0;
    }

    // The response reader's side.
    bool OnHeader(const char* name, const char* value) override {
        return fResponseHeaders && MimeHeaderAdd(fResponseHeaders, name, value);
    }
    bool OnHead(int32_t status) override {
        fStatus = status;
        fStarted = true;
        if (attached() && fStream.start) fStream.start(fOwner, status, fResponseHeaders);
        MimeHeaderFree(fResponseHeaders);
        fResponseHeaders = nullptr;
        return attached();
    }
    bool OnData(const uint8_t* data, int32_t length) override {
        while (length > 0 && attached()) {
            int32_t n = length < fStream.blockSize ? length : fStream.blockSize;
            NqMID* m = NqMidNew(n);
            if (!m) return false;
            memcpy(NqMidLock(m), data, size_t(n));
            NqMidUnlock(m);
            if (fStream.data) fStream.data(fOwner, m);
            NqMidUnref(m);
            data += n;
            length -= n;
        }
        return attached();
    }

    char* fUrl;
    int32_t fMethod;
    NqRequestStream fStream;
    MimeHeaderList* fHeaders;
    NqMID* fBody;
    int32_t (*fReadBody)(void*, int32_t, void*, int32_t);
    NqProxy* fProxy;
    void* fOwner = nullptr;
    NqRefCnt* fOwnerRef = nullptr;
    int32_t fPhase = kSend;
    int16_t fSocket = -1;
    HttpResponseParser* fParser = nullptr;
    MimeHeaderList* fResponseHeaders = nullptr;
    int32_t fStatus = 0;
    bool fStarted = false;
    bool fRunning = false;
    bool fQueued = false;
};

NqRequestAction* RequestStart(const NqRequestRecord* record) {
    if (!record || !record->stream) return nullptr;
    auto* a = new NqRequestAction(record);
    if (!a) return nullptr;
    a->begin();
    return a;
}

void RequestCancel(NqRequestAction* action, bool cancel) {
    if (action) action->cancel(cancel);
}

void RequestRelease(NqRequestAction* action) {
    if (action) action->Release();
}

void RequestRetry(NqRequestAction* action, void* owner, NqRefCnt* ownerRef) {
    if (!action) return;
    action->cancel(true);
    action->attach(owner, ownerRef);
    action->begin();
}

bool RequestSetCredentials(NqRequestAction* action, const char* user, const char* password) {
    if (!action || !user || !password || strchr(user, ':')) return false;
    for (const char* t : {user, password})
        for (const char* c = t; *c; c++)
            if (*c == '\r' || *c == '\n') return false;
    size_t n = strlen(user), m = strlen(password);
    auto* c = static_cast<char*>(DevMalloc(uint32_t(n + m + 2)));
    if (!c) return false;
    memcpy(c, user, n);
    c[n] = ':';
    memcpy(c + n + 1, password, m + 1);
    if (action->fCredentials) memset(action->fCredentials, 0, strlen(action->fCredentials));
    DevFree(action->fCredentials);
    action->fCredentials = c;
    return true;
}

const char* RequestGetFinalUrl(const NqRequestAction* action) {
    return action ? action->url() : nullptr;
}

bool RequestAnyRunning() {
    return g_running > 0;
}
