// The suite's HTTP request class and what it takes, as the device port's Java requests use them:
// header lists, proxies found by name, and the release of memory handles pinned for legacy code.
#pragma once

#include <cstdint>

// Header lists: header ids from names, string headers (a repeated header is joined to the one
// before with ", "), the list in its text form ("Name: value" lines ending in CR LF).
struct MimeHeaderList;
MimeHeaderList* MimeHeaderListNew();          // nil without memory
int32_t MimeHeaderNameToId(const char* name); // -1 for a name that is not a header
bool MimeHeaderSetString(MimeHeaderList* list, int32_t id, const char* text);
// The text form into buffer (capacity size, NUL-terminated): its length, or -1 when it does not
// fit; 0 for an empty list.
int32_t MimeHeaderListText(const MimeHeaderList* list, char* buffer, int32_t size);
void MimeHeaderFree(MimeHeaderList* list);

struct NqProxy;
NqProxy* ProxyFindByName(const char* name); // nil when no proxy has the name

// Releases the memory handles pinned for legacy code on this thread.
void NqReleasePinnedHandles();

// A request: issued once by method, aborted, and told of its response by the notifications,
// which subclasses override. The body of POST and PUT comes from ReadBody.
class NqHTTPRequest {
  public:
    enum Method : int32_t { kGet, kPost, kPut, kHead };
    NqHTTPRequest();
    virtual ~NqHTTPRequest();
    void SetProxy(NqProxy* proxy);
    void SetCacheOption(bool useCache);
    // Takes the headers (nil: none); false when the request was issued before.
    bool Issue(Method method, const char* url, uint32_t options, MimeHeaderList* headers);
    void Abort(int32_t flag);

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
};

// What the stand-in of the HTTP layer keeps, for tests: the live requests (newest last), and of
// each what was set and issued.
struct NqHTTPStandinRecord {
    NqHTTPRequest* request;
    bool issued;
    int32_t method;
    char url[128];
    uint32_t options;
    char headers[256]; // the text form
    bool useCache;
    NqProxy* proxy;
    int32_t aborts; // Abort calls
    int32_t lastAbortFlag;
    uint8_t body[64]; // read through ReadBody when issued
    int32_t bodyLength;
};
// The record of a live request, nil for none.
NqHTTPStandinRecord* nq_http_standin_record(const NqHTTPRequest* request);
int32_t nq_http_standin_live();
int32_t nq_http_standin_pinned_releases();
