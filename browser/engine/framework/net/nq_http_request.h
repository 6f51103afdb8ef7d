// The suite's HTTP request class and what it takes, as the device port's Java requests use them:
// header lists, proxies found by name, and the release of memory handles pinned for legacy code.
#pragma once

#include <cstdint>

#include "browser/engine/framework/mime/mime_headers.h"

// Header lists are the engine's (MimeHeaderList, mime_headers.h): header ids from names, a
// repeated header joined to the one before with ", ", and the headers without an id of their own
// in the raw lines, one line each. These take a header by name and give the text form.
const char* MimeHeaderIdName(int32_t id); // nil for an id that is not a header's
// By name: the header's id when it has one, else a raw line (false for an empty name, a name
// with a colon, or a name or text with CR or LF; a second Content-Type or Content-Disposition
// is taken and dropped).
bool MimeHeaderAdd(MimeHeaderList* list, const char* name, const char* text);
// The text form ("Name: value" lines ending in CR LF) into buffer (capacity size,
// NUL-terminated): its length, or -1 when it does not fit; 0 for an empty list or nil.
int32_t MimeHeaderListText(MimeHeaderList* list, char* buffer, int32_t size);
int32_t MimeHeaderRefs(MimeHeaderList* list); // the list's references

// Proxies by name: the configuration's "net:proxy.NAME" holds "ADDRESS:PORT" (an IPv4 address).
struct NqProxy;
NqProxy* ProxyFindByName(const char* name); // nil when no proxy has the name
// The proxy's address (most significant byte first) and port; false for nil.
bool ProxyAddress(const NqProxy* proxy, uint32_t* address, int32_t* port);

// Releases the memory handles pinned for legacy code on this thread.
void NqReleasePinnedHandles();

// A request: issued once by method, aborted, and told of its response by the notifications,
// which subclasses override. The body of POST and PUT comes from ReadBody.
//
// The exchange runs on the issuing thread over the device's TCP sockets, one connection per
// request ("Connection: close"): a URL "http://HOST[:PORT][/PATH]" (HOST a name or an IPv4
// address), or through the proxy with the whole URL as the target. A final status below 400
// gives ResponseStart, the body in pieces through ResponseData, then ResponseEnd; a status of
// 400 and above gives ResponseError with the headers and the body (at most kErrorBodyMax bytes).
// A failed exchange gives ResponseError with one of the codes below and no headers.
class NqHTTPRequest {
  public:
    enum Method : int32_t { kGet, kPost, kPut, kHead };
    enum Error : int32_t {
        kErrorBadURL = 1,      // not an http URL this layer can reach
        kErrorNoHost = 2,      // the name did not resolve
        kErrorConnect = 3,     // no connection to the server or proxy
        kErrorSend = 4,        // the request could not be written
        kErrorBadResponse = 5, // what came back is not an HTTP response
        kErrorCut = 6,         // the connection ended before the response did
        kErrorNoMemory = 7,
    };
    static constexpr int32_t kErrorBodyMax = 16384;
    NqHTTPRequest();
    virtual ~NqHTTPRequest();
    void SetProxy(NqProxy* proxy);
    void SetCacheOption(bool useCache);
    // Takes the headers (nil: none); false when the request was issued before. Host,
    // Content-Length, Connection and Transfer-Encoding are the layer's own: the caller's are
    // not sent.
    bool Issue(Method method, const char* url, uint32_t options, MimeHeaderList* headers);
    // Stops the traffic: no notification follows (an exchange in progress stops at its next
    // piece).
    void Abort(int32_t flag);
    bool aborted() const { return fAborted; }
    bool useCache() const { return fUseCache; } // kept for the cache layer; nothing caches yet
    NqProxy* proxy() const { return fProxy; }
    bool issued() const { return fIssued; }

    // The notifications: the header lists are the callee's to free.
    virtual void ResponseStart(int32_t status, MimeHeaderList* headers);
    virtual void ResponseData(const void* data, int32_t length);
    virtual void ResponseEnd();
    virtual int32_t ResponseError(int32_t code, MimeHeaderList* headers, const void* body,
                                  int32_t length);
    // POST and PUT bodies: bytes from offset into buffer (at most n); without a buffer the
    // body's length.
    virtual int32_t ReadBody(int32_t offset, void* buffer, int32_t n);

    NqHTTPRequest(const NqHTTPRequest&) = delete;
    NqHTTPRequest& operator=(const NqHTTPRequest&) = delete;

  private:
    NqProxy* fProxy = nullptr;
    bool fUseCache = true;
    bool fIssued = false;
    bool fAborted = false;
};
