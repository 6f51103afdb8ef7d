// Network events (type 13): how HTTP requests, push listeners and proxy objects report a stream
// to their owner. The 16-bit payload is the kind, the 32-bit payload the status or a value; the
// rest travels as parameters: "header" (a header list), "httpData" (a memory handle), "r" (the
// request object), "p" (a proxy object), "sa" (the source address, a memory handle).
#pragma once

#include <cstdint>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/framework/event/nq_event.h"


class NqNetworkEvent : public NqEvent {
  public:
    enum NetType : uint16_t {
        kNetTypeStart = 0,
        kNetTypeData = 1,
        kNetTypeEnd = 2,
        kNetTypeError = 3,
        kNetTypeProxy = 4,
        kNetTypeInterrupt = 5,
        kNetTypeLast = kNetTypeInterrupt,
    };
    static constexpr const char* kHeaderParam = "header";
    static constexpr const char* kDataParam = "httpData";
    static constexpr const char* kReqParam = "r";
    static constexpr const char* kProxyParam = "p";
    static constexpr const char* kSourceParam = "sa";

    // Start: the status must not be 0 (reported, and the event is then not valid). The event
    // takes its own references to the headers, the data and the objects.
    NqNetworkEvent(uint16_t type, int32_t status, MimeHeaderList* headers, uint32_t target,
                   NqRefCnt* request);
    // Data.
    NqNetworkEvent(uint16_t type, NqMID* data, uint32_t target, NqRefCnt* request);
    // End or interrupt.
    NqNetworkEvent(uint16_t type, uint32_t target, NqRefCnt* request);
    // Error.
    NqNetworkEvent(uint16_t type, int32_t status, MimeHeaderList* headers, NqMID* data,
                   uint32_t target, NqRefCnt* request);
    // Proxy.
    NqNetworkEvent(uint16_t type, NqRefCnt* proxy, int32_t value, uint32_t target);

    uint16_t getNetType() const;
    int32_t getStatus() const;
    MimeHeaderList* getHeaders() const; // no new reference
    NqMID* getData() const;
    NqRefCnt* getProxy() const;
    NqRefCnt* getRequest() const;
    NqMID* getSourceAddress() const;
    void setSourceAddress(NqMID* address);

    // A network event whose kind is known (0-5) and that has what its kind needs.
    static bool IsValid(const NqEvent* event);
    // The network event inside an event when it is valid; an invalid one is counted and nil is
    // answered, so no handler takes it for one of the known kinds.
    static const NqNetworkEvent* Checked(const NqEvent* event);
    static uint32_t DroppedCount();
};

// Header lists as event parameters: the parameter holds one reference per event copy.
void NqMimeAddHeaderParam(NqEvent* event, const char* name, MimeHeaderList* headers);
// The list without a new reference; false when absent.
bool NqMimeGetHeaderParam(const NqEvent* event, const char* name, MimeHeaderList** headers);
