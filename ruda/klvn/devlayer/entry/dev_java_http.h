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
    // A copy of the body (false without memory); ReadBody serves it.
    bool SetBody(const uint8_t* data, int32_t length);
    // "GET", "POST", "PUT" and "HEAD" issue with options 2048 and take the headers; any other
    // method issues nothing (the headers are freed). The exchange runs before this returns, and
    // its notifications may release the request: false when they did (it is gone).
    bool Issue(const char* url, const char* method, MimeHeaderList* headers);
    // Deletes the request, or, during its exchange, once the exchange has ended.
    void Release();

    void ResponseStart(int32_t status, MimeHeaderList* headers) override;
    void ResponseData(const void* data, int32_t length) override;
    void ResponseEnd() override;
    int32_t ResponseError(int32_t code, MimeHeaderList* headers, const void* body,
                          int32_t length) override;
    int32_t ReadBody(int32_t offset, void* buffer, int32_t n) override;

  private:
    NqJavaHTTPRequest() = default;
    uint32_t fId = 0;
    uint32_t* fObject = nullptr; // the Java object's global reference
    uint8_t* fBody = nullptr;
    int32_t fBodyLength = 0;
    bool fInExchange = false;
    bool fReleased = false;
};
