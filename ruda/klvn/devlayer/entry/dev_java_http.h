// Requests of Java programs through the suite's HTTP layer: a suite request that keeps its Java
// object (by a global reference) and forwards the response notifications to it. The Java object
// holds the request's id (a slot with a generation above it), never its address.
#pragma once

#include <cstdint>

#include "browser/engine/framework/net/nq_http_request.h"

struct ObjHandle;

class NqJavaHTTPRequest : public NqHTTPRequest {
  public:
    // Nil when no slot is free or the object cannot be held.
    static NqJavaHTTPRequest* Create(ObjHandle* object);
    // The live request of an id, nil for any other id.
    static NqJavaHTTPRequest* FromId(uint32_t id);
    ~NqJavaHTTPRequest() override;
    uint32_t id() const { return fId; }
    // A copy of the body (false without memory); readBody serves it.
    bool SetBody(const uint8_t* data, int32_t length);
    // "GET", "POST", "PUT" and "HEAD" start with block size 2048 (the headers stay the
    // caller's); any other method starts nothing. When the natives brought the event module up
    // themselves (no framework loop runs), the queue is dispatched here until the exchange and
    // its notifications are over. False when the request was cancelled meanwhile (it is gone).
    bool Issue(const char* url, const char* method, MimeHeaderList* headers);
    // Stops the request and lets its slot go: no notification follows.
    void Cancel();
    // The Java side's abort: the request stops, no notification follows; the slot stays.
    void Stop();
    bool aborted() const { return fAborted; }
    bool issued() const { return fIssued; }
    // The Java side's cache flag, kept for the cache layer.
    void SetCacheOption(bool useCache) { fUseCache = useCache; }
    bool useCache() const { return fUseCache; }

    void onStart(int32_t status, MimeHeaderList* headers) override;
    void onData(NqMID* data) override;
    void onEnd() override;
    void onError(int32_t status, MimeHeaderList* headers, NqMID* data) override;
    int32_t readBody(int32_t offset, void* buffer, int32_t n) override;

  private:
    NqJavaHTTPRequest() = default;
    uint32_t fId = 0;
    uint32_t* fObject = nullptr; // the Java object's global reference
    uint8_t* fBody = nullptr;
    int32_t fBodyLength = 0;
    bool fAborted = false;
    bool fIssued = false;
    bool fUseCache = true;
};

// The natives bring the event module up when no framework loop has (their requests then
// dispatch the queue themselves).
void NqJavaHTTPEnsureEvents();
