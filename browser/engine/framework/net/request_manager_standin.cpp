// The request manager's streamed entry points (see nq_request_manager.h): while the request
// manager runs, an action is a request object's action of the manager (request_record_road.cpp);
// without it (a program with no network road), one direct HTTP/1.1 exchange per action, a step at a time on the
// framework's queue. The URL is taken apart, the server's (or the proxy's) address found, the
// request written over a device TCP socket and the response read back through the response
// reader, each piece handed to the stream callbacks as it comes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "browser/engine/framework/net/http_response.h"
#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/engine/framework/net/nq_request_manager.h"
#include "browser/engine/framework/net/request_record_road.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_certificate.h"
#include "browser/framework/security/nq_security.h"
#include "browser/framework/security/nq_x509.h"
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
    bool secure;    // https: TLS to the server
};

bool host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
}

bool parse_url(const char* url, Url* u) {
    if (!url) return false;
    u->secure = strncasecmp(url, "https://", 8) == 0;
    if (!u->secure && strncasecmp(url, "http://", 7) != 0) return false;
    // Nothing that would break the request line.
    for (const char* c = url; *c; c++)
        if (uint8_t(*c) <= 32 || uint8_t(*c) == 127) return false;
    const char* h = url + (u->secure ? 8 : 7);
    int32_t n = 0;
    while (host_char(h[n]))
        n++;
    if (n == 0 || n > kHostMax) return false;
    memcpy(u->host, h, size_t(n));
    u->host[n] = 0;
    const char* p = h + n;
    u->port = u->secure ? 443 : 80;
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
    uint8_t answer = DevDnsGetAddressesByName(host, 0, &id, found, &count);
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


// A read that waits for what comes: the device's sockets may answer 0 while nothing has
// arrived yet (the suite's network road then waits for the readable event); this exchange reads
// in its steps and wants data or the end (-1).
int32_t read_waiting(int16_t socket, void* buffer, int32_t length) {
    int32_t n;
    while ((n = DevSocketRead(socket, buffer, length)) == 0) {
    }
    return n;
}

// TLS records over a device socket (the BIO's data is the socket's handle).
int bio_write(BIO* b, const char* data, int n) {
    int32_t w = DevSocketWrite(int16_t(reinterpret_cast<intptr_t>(BIO_get_data(b))), data, n);
    return w > 0 ? w : -1;
}
int bio_read(BIO* b, char* data, int n) {
    int32_t r = read_waiting(int16_t(reinterpret_cast<intptr_t>(BIO_get_data(b))), data, n);
    return r > 0 ? r : 0; // the end of the connection
}
long bio_ctrl(BIO*, int cmd, long, void*) {
    return cmd == BIO_CTRL_FLUSH ? 1 : 0;
}
int bio_create(BIO* b) {
    BIO_set_init(b, 1);
    return 1;
}
BIO* device_bio(int16_t socket) {
    static BIO_METHOD* method;
    if (!method) {
        method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "device socket");
        if (!method) return nullptr;
        BIO_meth_set_write(method, bio_write);
        BIO_meth_set_read(method, bio_read);
        BIO_meth_set_ctrl(method, bio_ctrl);
        BIO_meth_set_create(method, bio_create);
    }
    BIO* b = BIO_new(method);
    if (b) BIO_set_data(b, reinterpret_cast<void*>(intptr_t(socket)));
    return b;
}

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
    // An action of the request manager (while it runs), carried by a request object.
    explicit NqRequestAction(NqHTTPRequest* road)
        : fUrl(nullptr), fMethod(0), fStream{}, fHeaders(nullptr), fBody(nullptr),
          fReadBody(nullptr), fProxy(nullptr) {
        fRoad = road;
    }
    ~NqRequestAction() override {
        if (fRoad) RecordRoadRelease(fRoad);
        detach();
        closeSocket(true);
        dropChain();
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
        fRunning = true;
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
    NqHTTPRequest* fRoad = nullptr;
    NqMID* chain() const { return fChain; }
    const char* cipher() const { return fCipher; }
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

    void stopRunning() { fRunning = false; }

    void closeSocket(bool drop) {
        if (fSsl) {
            if (!drop) SSL_shutdown(fSsl);
            SSL_free(fSsl); // and its BIO
            fSsl = nullptr;
        }
        if (fSocket >= 0) DevSocketClose(fSocket, drop ? 1 : 0);
        fSocket = -1;
    }

    void dropChain() {
        if (fChain) {
            auto* p = static_cast<NqX509**>(NqMidLock(fChain));
            for (int32_t i = 0; p && p[i]; i++)
                delete p[i];
            NqMidUnlock(fChain);
            NqMidUnref(fChain);
        }
        fChain = nullptr;
        DevFree(fCipher);
        fCipher = nullptr;
    }

    // The handshake on the open socket, the server checked against the root store and the
    // host's name: 0, or the failure's status.
    int32_t handshake(const char* host) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
        if (!ctx) return NqHTTPRequest::kErrorNoMemory;
        X509_STORE* roots = NqSecurityAcquireX509Store();
        if (roots) SSL_CTX_set1_cert_store(ctx, roots);
        NqSecurityReleaseRootStore();
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
        fSsl = SSL_new(ctx);
        SSL_CTX_free(ctx); // the connection holds its own reference
        BIO* bio = fSsl ? device_bio(fSocket) : nullptr;
        if (!bio) return NqHTTPRequest::kErrorNoMemory;
        SSL_set_bio(fSsl, bio, bio);
        SSL_set_tlsext_host_name(fSsl, host);
        SSL_set1_host(fSsl, host);
        if (SSL_connect(fSsl) != 1)
            return SSL_get_verify_result(fSsl) != X509_V_OK ? NqHTTPRequest::kErrorUntrusted
                                                             : NqHTTPRequest::kErrorSecurity;
        // What the connection's certificate and security accessors show.
        dropChain();
        STACK_OF(X509)* chain = SSL_get_peer_cert_chain(fSsl);
        int n = chain ? sk_X509_num(chain) : 0;
        fChain = NqMidNew(int32_t(sizeof(NqX509*)) * (n + 1));
        if (fChain) {
            auto* p = static_cast<NqX509**>(NqMidLock(fChain));
            memset(p, 0, sizeof(NqX509*) * size_t(n + 1));
            for (int i = 0, at = 0; i < n; i++) {
                unsigned char* der = nullptr;
                int length = i2d_X509(sk_X509_value(chain, i), &der);
                NqMID* m = length > 0 ? NqMidNew(length) : nullptr;
                if (m) {
                    memcpy(NqMidLock(m), der, size_t(length));
                    NqMidUnlock(m);
                    p[at++] = new NqX509(m, NqX509::kReleaseHandle);
                }
                OPENSSL_free(der);
            }
            NqMidUnlock(fChain);
        }
        fCipher = copy_text(SSL_get_cipher_name(fSsl));
        return 0;
    }

    bool writeOut(const void* data, int32_t length) {
        if (!fSsl) return write_all(fSocket, data, length);
        return length == 0 || SSL_write(fSsl, data, length) == length;
    }
    int32_t readIn(void* buffer, int32_t length) {
        if (!fSsl) return read_waiting(fSocket, buffer, length);
        int n = SSL_read(fSsl, buffer, length);
        return n > 0 ? n : -1;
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
        int32_t n = readIn(piece, kPiece);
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

    // Asks the proxy on the open socket for a tunnel to HOST:PORT (CONNECT): true when it
    // answers 2xx. Its answer is read a byte at a time up to the blank line, so nothing of what
    // follows through the tunnel is taken; an answer over 8 KB, or one that is not 2xx, ends it
    // (a proxy's own page never stands for the secure server's).
    bool tunnel(const Url& u) {
        char line[kHostMax + 64];
        int n = snprintf(line, sizeof line, "CONNECT %s:%d HTTP/1.1\r\nHost: %s:%d\r\n\r\n", u.host,
                         int(u.port), u.host, int(u.port));
        if (n <= 0 || n >= int(sizeof line) || !write_all(fSocket, line, n)) return false;
        char head[8192];
        int32_t at = 0;
        while (at < 4 || memcmp(head + at - 4, "\r\n\r\n", 4) != 0) {
            if (at == int32_t(sizeof head) || read_waiting(fSocket, head + at, 1) != 1)
                return false;
            at++;
        }
        // "HTTP/1.x 2xx"
        return at >= 12 && memcmp(head, "HTTP/1.", 7) == 0 && head[8] == ' ' && head[9] == '2' &&
               head[10] >= '0' && head[10] <= '9' && head[11] >= '0' && head[11] <= '9';
    }

    // Connects and writes the request: 0, or the failure's status. An https URL through a
    // proxy goes through a tunnel with TLS to the server itself; an http URL goes to the proxy
    // in the absolute form.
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
        bool tunnelled = fProxy && u.secure;
        Text head;
        head.add(kMethodNames[fMethod & 3]);
        head.add(" ");
        if (fProxy && !tunnelled) {
            head.add(fUrl, u.length - u.targetLength); // scheme and authority
            if (u.targetLength == 0 || u.target[0] != '/') head.add("/");
        } else if (u.targetLength == 0 || u.target[0] != '/') {
            head.add("/");
        }
        head.add(u.target, u.targetLength);
        head.add(" HTTP/1.1\r\nHost: ");
        head.add(u.host);
        char number[24];
        if (u.port != (u.secure ? 443 : 80)) {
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
        if (tunnelled && !tunnel(u)) return NqHTTPRequest::kErrorConnect;
        if (u.secure) {
            int32_t failure = handshake(u.host);
            if (failure) return failure;
        }
        if (!writeOut(head.data, head.length)) return NqHTTPRequest::kErrorSend;
        if (body && fBody) {
            const void* p = NqMidLock(fBody);
            bool written = p && writeOut(p, length);
            NqMidUnlock(fBody);
            if (!written) return NqHTTPRequest::kErrorSend;
        } else if (body) {
            uint8_t piece[kBodyPiece];
            for (int32_t at = 0; at < length && attached();) {
                int32_t n = fReadBody(fOwner, at, piece, kBodyPiece);
                if (n <= 0 || n > kBodyPiece || !writeOut(piece, n))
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
    SSL* fSsl = nullptr;
    NqMID* fChain = nullptr; // the server's certificates (NqX509 pointers ending in nil)
    char* fCipher = nullptr;
};

NqRequestAction* RequestStart(const NqRequestRecord* record) {
    if (!record || !record->stream) return nullptr;
    if (ReqManGetAvailable()) {
        NqHTTPRequest* road = RecordRoadStart(record);
        return road ? new NqRequestAction(road) : nullptr;
    }
    auto* a = new NqRequestAction(record);
    if (!a) return nullptr;
    a->begin();
    return a;
}

void RequestCancel(NqRequestAction* action, bool cancel) {
    if (action && action->fRoad) return RecordRoadCancel(action->fRoad, cancel);
    if (action) action->cancel(cancel);
}

void RequestRelease(NqRequestAction* action) {
    if (action) action->Release();
}

void RequestRetry(NqRequestAction* action, void* owner, NqRefCnt* ownerRef) {
    if (!action) return;
    if (action->fRoad) return RecordRoadRetry(action->fRoad, owner, ownerRef);
    action->cancel(true);
    action->attach(owner, ownerRef);
    action->begin();
}

bool RequestSetCredentials(NqRequestAction* action, const char* user, const char* password) {
    if (!action || !user || !password || strchr(user, ':')) return false;
    for (const char* t : {user, password})
        for (const char* c = t; *c; c++)
            if (*c == '\r' || *c == '\n') return false;
    if (action->fRoad) return RecordRoadSetCredentials(action->fRoad, user, password);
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
    if (action && action->fRoad) return action->fRoad->GetFinalUrl();
    return action ? action->url() : nullptr;
}

NqCertificate* RequestGetServerCertificate(const NqRequestAction* action) {
    if (action && action->fRoad) return action->fRoad->GetServerCertificate();
    return action && action->chain() ? NqCertificate::Create(NqCertificate::kX509, action->chain())
                                     : nullptr;
}

NqSecInfo* RequestGetSecurityInfo(const NqRequestAction* action) {
    return action && action->cipher() ? new NqSecInfo(action->cipher()) : nullptr;
}

