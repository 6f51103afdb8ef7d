// Network events: construction by kind, the accessors and the validity rules.
#include "browser/framework/net/nq_network_event.h"

#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_refcnt.h"

namespace {

uint32_t g_dropped;

void add_common(NqEvent* e, uint16_t kind, uint32_t target, NqRefCnt* request) {
    e->setFast16(kind);
    e->setSinkID(target);
    if (request) e->addRefCnt(NqNetworkEvent::kReqParam, request);
}

} // namespace

NqNetworkEvent::NqNetworkEvent(uint16_t type, int32_t status, MimeHeaderList* headers,
                               uint32_t target, NqRefCnt* request)
    : NqEvent(kNetwork_NqEvent, target) {
    NQ_ASSERT(type == kNetTypeStart);
    NQ_ASSERT(status);
    add_common(this, type, target, request);
    setFast32(uint32_t(status));
    if (headers) NqMimeAddHeaderParam(this, kHeaderParam, headers);
}

NqNetworkEvent::NqNetworkEvent(uint16_t type, NqMID* data, uint32_t target, NqRefCnt* request)
    : NqEvent(kNetwork_NqEvent, target) {
    NQ_ASSERT(type == kNetTypeData);
    add_common(this, type, target, request);
    if (data) addMid(kDataParam, data);
}

NqNetworkEvent::NqNetworkEvent(uint16_t type, uint32_t target, NqRefCnt* request)
    : NqEvent(kNetwork_NqEvent, target) {
    NQ_ASSERT(type == kNetTypeEnd || type == kNetTypeInterrupt);
    add_common(this, type, target, request);
}

NqNetworkEvent::NqNetworkEvent(uint16_t type, int32_t status, MimeHeaderList* headers, NqMID* data,
                               uint32_t target, NqRefCnt* request)
    : NqEvent(kNetwork_NqEvent, target) {
    NQ_ASSERT(type == kNetTypeError);
    NQ_ASSERT(status);
    add_common(this, type, target, request);
    setFast32(uint32_t(status));
    if (headers) NqMimeAddHeaderParam(this, kHeaderParam, headers);
    if (data) addMid(kDataParam, data);
}

NqNetworkEvent::NqNetworkEvent(uint16_t type, NqRefCnt* proxy, int32_t value, uint32_t target)
    : NqEvent(kNetwork_NqEvent, target) {
    NQ_ASSERT(type == kNetTypeProxy);
    add_common(this, type, target, nullptr);
    setFast32(uint32_t(value));
    addRefCnt(kProxyParam, proxy);
}

uint16_t NqNetworkEvent::getNetType() const {
    NQ_ASSERT(this->getType() == kNetwork_NqEvent);
    NQ_ASSERT(getFast16() <= kNetTypeLast);
    return getFast16();
}

int32_t NqNetworkEvent::getStatus() const {
    NQ_ASSERT(this->getType() == kNetwork_NqEvent);
    return int32_t(getFast32());
}

MimeHeaderList* NqNetworkEvent::getHeaders() const {
    MimeHeaderList* list = nullptr;
    return NqMimeGetHeaderParam(this, kHeaderParam, &list) ? list : nullptr;
}

NqMID* NqNetworkEvent::getData() const {
    NqMID* data = findMid(kDataParam);
    NQ_ASSERT_MSG(data, "found");
    return data;
}

NqRefCnt* NqNetworkEvent::getProxy() const {
    NqRefCnt* rc = findRefCnt(kProxyParam);
    NQ_ASSERT_MSG(rc, "this->findRefCnt(kProxyParam, &rc)");
    return rc;
}

NqRefCnt* NqNetworkEvent::getRequest() const {
    NqRefCnt* rc = findRefCnt(kReqParam);
    NQ_ASSERT_MSG(rc, "this->findRefCnt(kReqParam, &rc)");
    return rc;
}

NqMID* NqNetworkEvent::getSourceAddress() const {
    return findMid(kSourceParam);
}

void NqNetworkEvent::setSourceAddress(NqMID* address) {
    if (address) addMid(kSourceParam, address);
}

bool NqNetworkEvent::IsValid(const NqEvent* e) {
    if (!e || e->getType() != kNetwork_NqEvent) return false;
    switch (e->getFast16()) {
    case kNetTypeStart:
    case kNetTypeError:
        return e->getFast32() != 0;
    case kNetTypeData:
        return e->findMid(kDataParam) != nullptr;
    case kNetTypeEnd:
        return true;
    case kNetTypeProxy:
        return e->findRefCnt(kProxyParam) != nullptr;
    case kNetTypeInterrupt:
        return e->findRefCnt(kReqParam) != nullptr;
    default:
        return false; // an unknown kind is never one of the known ones
    }
}

const NqNetworkEvent* NqNetworkEvent::Checked(const NqEvent* e) {
    if (!e || e->getType() != kNetwork_NqEvent) return nullptr;
    if (!IsValid(e)) {
        __atomic_add_fetch(&g_dropped, 1, __ATOMIC_RELAXED);
        return nullptr;
    }
    return static_cast<const NqNetworkEvent*>(e);
}

uint32_t NqNetworkEvent::DroppedCount() {
    return __atomic_load_n(&g_dropped, __ATOMIC_RELAXED);
}
