// The suite's HTTP request (see nq_http_request.h): the URL is taken apart, the server's (or the
// proxy's) address found, the request written over a device TCP socket and the response read
// back through the response reader, each piece handed to the notifications as it comes.
#include <cstdio>
#include <cstring>

#include "browser/engine/framework/net/http_response.h"
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/framework/net/nq_http_request.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

namespace {

constexpr int32_t kHostMax = 255;
constexpr int32_t kPiece = 4096;
constexpr int32_t kBodyPiece = 1024;
constexpr int32_t kBearer = 1;

const char* const kMethodNames[] = {"GET", "POST", "PUT", "HEAD"};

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

// What the response reader finds, handed to the request: a status below 400 as it comes, an
// error status with its headers and body at the end.
class Reader : public HttpResponseListener {
  public:
    explicit Reader(NqHTTPRequest* request) : fRequest(request), fHeaders(MimeHeaderNew()) {}
    ~Reader() override {
        MimeHeaderFree(fHeaders);
        DevFree(fErrorBody);
    }
    bool OnHeader(const char* name, const char* value) override {
        return fHeaders && MimeHeaderAdd(fHeaders, name, value);
    }
    bool OnHead(int32_t status) override {
        if (!fHeaders || fRequest->aborted()) return false;
        fStatus = status;
        if (status >= 400) return true;
        fStarted = true;
        MimeHeaderList* headers = fHeaders;
        fHeaders = nullptr;
        fRequest->ResponseStart(status, headers);
        return !fRequest->aborted();
    }
    bool OnData(const uint8_t* data, int32_t length) override {
        if (fRequest->aborted()) return false;
        if (fStarted) {
            fRequest->ResponseData(data, length);
            return !fRequest->aborted();
        }
        int32_t room = NqHTTPRequest::kErrorBodyMax - fErrorLength;
        if (length > room) length = room;
        if (length <= 0) return true;
        if (!fErrorBody)
            fErrorBody = static_cast<uint8_t*>(DevMalloc(NqHTTPRequest::kErrorBodyMax));
        if (!fErrorBody) return true; // the body is dropped, the status still reported
        memcpy(fErrorBody + fErrorLength, data, size_t(length));
        fErrorLength += length;
        return true;
    }
    // The response was read to its end.
    void Complete() {
        if (fRequest->aborted()) return;
        if (fStarted) {
            fRequest->ResponseEnd();
            return;
        }
        MimeHeaderList* headers = fHeaders;
        fHeaders = nullptr;
        fRequest->ResponseError(fStatus, headers, fErrorBody, fErrorLength);
    }
    bool started() const { return fStarted; }

  private:
    NqHTTPRequest* fRequest;
    MimeHeaderList* fHeaders;
    int32_t fStatus = 0;
    bool fStarted = false;
    uint8_t* fErrorBody = nullptr;
    int32_t fErrorLength = 0;
};

void fail(NqHTTPRequest* request, int32_t code) {
    if (!request->aborted()) request->ResponseError(code, nullptr, nullptr, 0);
}

// Writes the request and reads its response on the socket.
void exchange(NqHTTPRequest* request, NqHTTPRequest::Method method, int16_t socket,
              const Text& head) {
    if (!write_all(socket, head.data, head.length)) return fail(request, NqHTTPRequest::kErrorSend);
    if (method == NqHTTPRequest::kPost || method == NqHTTPRequest::kPut) {
        int32_t length = request->ReadBody(0, nullptr, 0);
        uint8_t piece[kBodyPiece];
        for (int32_t at = 0; at < length && !request->aborted();) {
            int32_t n = request->ReadBody(at, piece, kBodyPiece);
            if (n <= 0 || n > kBodyPiece || !write_all(socket, piece, n))
                return fail(request, NqHTTPRequest::kErrorSend);
            at += n;
        }
    }
    Reader reader(request);
    HttpResponseParser parser(&reader, method == NqHTTPRequest::kHead);
    auto* piece = static_cast<uint8_t*>(DevMalloc(kPiece));
    if (!piece) return fail(request, NqHTTPRequest::kErrorNoMemory);
    HttpResponseParser::State state = HttpResponseParser::kMore;
    bool cut = false;
    while (state == HttpResponseParser::kMore && !request->aborted()) {
        int32_t n = DevSocketRead(socket, piece, kPiece);
        if (n > 0) {
            state = parser.Feed(piece, n);
        } else {
            state = parser.Finish();
            cut = true;
        }
    }
    DevFree(piece);
    if (state == HttpResponseParser::kDone)
        reader.Complete();
    else if (state == HttpResponseParser::kError)
        fail(request, cut ? NqHTTPRequest::kErrorCut : NqHTTPRequest::kErrorBadResponse);
}

} // namespace

NqHTTPRequest::NqHTTPRequest() = default;
NqHTTPRequest::~NqHTTPRequest() = default;

void NqHTTPRequest::SetProxy(NqProxy* proxy) {
    fProxy = proxy;
}

void NqHTTPRequest::SetCacheOption(bool useCache) {
    fUseCache = useCache;
}

void NqHTTPRequest::Abort(int32_t) {
    fAborted = true;
}

bool NqHTTPRequest::Issue(Method method, const char* url, uint32_t, MimeHeaderList* headers) {
    if (fIssued || method < kGet || method > kHead) {
        MimeHeaderFree(headers);
        return false;
    }
    fIssued = true;
    Url u;
    uint32_t address = 0;
    int32_t port = 0;
    if (!parse_url(url, &u)) {
        MimeHeaderFree(headers);
        fail(this, kErrorBadURL);
        return true;
    }
    if (fProxy) {
        ProxyAddress(fProxy, &address, &port);
    } else if (!resolve(u.host, &address)) {
        MimeHeaderFree(headers);
        fail(this, kErrorNoHost);
        return true;
    } else {
        port = u.port;
    }

    Text head;
    head.add(kMethodNames[method]);
    head.add(" ");
    if (fProxy) {
        head.add(url, u.length - u.targetLength); // scheme and authority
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
    drop_own_headers(headers);
    bool listed = add_headers(&head, headers);
    MimeHeaderFree(headers);
    if (method == kPost || method == kPut) {
        int32_t length = ReadBody(0, nullptr, 0);
        snprintf(number, sizeof number, "%d", int(length > 0 ? length : 0));
        head.add("Content-Length: ");
        head.add(number);
        head.add("\r\n");
    }
    head.add("Connection: close\r\n\r\n");
    if (head.failed || !listed) {
        fail(this, kErrorNoMemory);
        return true;
    }

    int16_t socket =
        DevSocketTCPOpen(kBearer, int32_t(address >> 16), int32_t(address & 0xFFFF), port, 0);
    if (socket < 0) {
        fail(this, kErrorConnect);
        return true;
    }
    exchange(this, method, socket, head);
    DevSocketClose(socket, fAborted ? 1 : 0);
    return true;
}

void NqHTTPRequest::ResponseStart(int32_t, MimeHeaderList* headers) {
    MimeHeaderFree(headers);
}
void NqHTTPRequest::ResponseData(const void*, int32_t) {}
void NqHTTPRequest::ResponseEnd() {}
int32_t NqHTTPRequest::ResponseError(int32_t, MimeHeaderList* headers, const void*, int32_t) {
    MimeHeaderFree(headers);
    return 0;
}
int32_t NqHTTPRequest::ReadBody(int32_t, void*, int32_t) {
    return 0;
}
