// The network event: one per report of the network layer, its kind's payload checked before
// an interceptor reads it.
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/glue/tv_net.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

constexpr char kHeader[] = "header";
constexpr char kData[] = "httpData";
constexpr char kUri[] = "httpUri";
constexpr char kTotal[] = "httpTotal";
constexpr char kCode[] = "httpCode";
constexpr char kWork[] = "httpWork";

// A header list parameter: its copies and its end go through the list's own references.
void* header_proc(void* ptr, int32_t copy, int32_t) {
    NqMID* list = static_cast<NqMID*>(ptr);
    if (!list) return nullptr;
    if (copy) {
        MimeHeaderAddRef(list);
        return list;
    }
    MimeHeaderFree(list);
    return nullptr;
}

bool kind_is(const TVNetEvent* e, uint16_t a, uint16_t b = 0xFFFF, uint16_t c = 0xFFFF) {
    uint16_t k = e->getNetType();
    return NQ_CHECK_MSG(k == a || k == b || k == c, "getNetType");
}

} // namespace

TVNetEvent::TVNetEvent(uint16_t kind, uint32_t target) : NqEvent(kNetwork_NqEvent, target) {
    setFast16(kind);
}

void TVNetEvent::setHeader(NqMID* headers) {
    if (headers) addPtrWithProc(kHeader, header_proc(headers, 1, 0), header_proc, true);
}

int32_t TVNetEvent::getStatus() const {
    if (!kind_is(this, kNetTypeStart, kNetTypeEnd, kNetTypeBlock)) return 0;
    return int32_t(getFast32());
}

NqMID* TVNetEvent::getHeader() const {
    if (!kind_is(this, kNetTypeStart, kNetTypeBlock)) return nullptr;
    void* p = nullptr;
    NqMetaPtrProc proc = nullptr;
    if (!findPtr(kHeader, &p, &proc) || proc != header_proc) return nullptr;
    return static_cast<NqMID*>(p);
}

NqMID* TVNetEvent::getData() const {
    return kind_is(this, kNetTypeData) ? findMid(kData) : nullptr;
}

NqMID* TVNetEvent::getUri() const {
    return kind_is(this, kNetTypeRedirected) ? findMid(kUri) : nullptr;
}

int32_t TVNetEvent::getTransferStatus() const {
    return kind_is(this, kNetTypeDownloaded, kNetTypeUploaded) ? int32_t(getFast32()) : 0;
}

int32_t TVNetEvent::getTotal() const {
    int32_t total = 0;
    if (kind_is(this, kNetTypeDownloaded, kNetTypeUploaded)) findInt(kTotal, &total);
    return total;
}

bool TVNetEvent::getCompleted() const {
    return kind_is(this, kNetTypeCompleted) && getFast32() != 0;
}

int32_t TVNetEvent::getCompletedCode() const {
    int32_t code = 0;
    if (kind_is(this, kNetTypeCompleted)) findInt(kCode, &code);
    return code;
}

NqMID* TVNetEvent::getWork() const {
    return kind_is(this, kNetTypeDownloaded) ? findMid(kWork) : nullptr;
}

bool TVNetEventIsValid(const NqEvent* event) {
    if (!event || event->getType() != kNetwork_NqEvent) return false;
    int32_t v = 0;
    switch (event->getFast16()) {
    case kNetTypeStart:
    case kNetTypeBlock: return event->getFast32() != 0;
    case kNetTypeData: return event->findMid(kData) != nullptr;
    case kNetTypeRedirected: return event->findMid(kUri) != nullptr;
    case kNetTypeDownloaded:
    case kNetTypeUploaded: return event->findInt(kTotal, &v);
    case kNetTypeEnd:
    case kNetTypeStarted:
    case kNetTypeResolved:
    case kNetTypeSent:
    case kNetTypeLocal:
    case kNetTypeIntercepted:
    case kNetTypeCompleted:
    case kNetTypeDelayed: return true;
    default: return false;
    }
}

TVNetEvent* TVNetEventCast(NqEvent* event) {
    // Network events are only ever made as TVNetEvent (the glue's trampolines and tests).
    return TVNetEventIsValid(event) ? static_cast<TVNetEvent*>(event) : nullptr;
}

void TVNetEvent::setData(NqMID* data) {
    if (data) addMid(kData, data);
}
void TVNetEvent::setUri(NqMID* uri) {
    if (uri) addMid(kUri, uri);
}
void TVNetEvent::setTotal(int32_t total) {
    addInt(kTotal, total);
}
void TVNetEvent::setCompletedCode(int32_t code) {
    addInt(kCode, code);
}
void TVNetEvent::setWork(NqMID* work) {
    if (work) addMid(kWork, work);
}
