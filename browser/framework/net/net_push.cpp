// Push listeners: the process-wide list (newest first) under one recursive mutex, dispatch by
// application id or URI, and each listener's transactions.
#include "browser/framework/net/nq_net_push.h"

#include <cstring>

#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/engine/framework/push/push.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/net_services.h"
#include "browser/framework/net/nq_network_event.h"

namespace {

constexpr char kTxnParam[] = "Txn";

NqNetPush* g_listeners;

NqMutex& push_mutex() {
    static NqMutex mutex;
    return mutex;
}

struct Locked {
    Locked() { push_mutex().lock(); }
    ~Locked() { push_mutex().unlock(); }
};

} // namespace

// --- transactions -----------------------------------------------------------------------------

NqNetPushTxn::NqNetPushTxn(uint32_t pushID, NqNetProxyInstance* proxy)
    : fPushID(pushID), fProxy(proxy) {
    if (proxy) ProxyAddRef(proxy);
}

NqNetPushTxn::~NqNetPushTxn() {
    NQ_ASSERT(!fAckPending);
    if (fProxy) ProxyRelease(fProxy);
    if (fSourceAddress) NqMidUnref(fSourceAddress);
}

void NqNetPushTxn::ack(int32_t result) {
    fAckPending = false;
    int32_t code = result == 0 ? 0 : result == 1 ? 4 : result == 2 ? 5 : 6;
    if (fProxy) fProxy->fMethods->PushReply(fProxy, fPushID, code);
    Release();
}

// --- listeners --------------------------------------------------------------------------------

NqNetPush::NqNetPush() : NqNetPush(0) {}

NqNetPush::NqNetPush(uint32_t targetSink) : fTarget(targetSink ? targetSink : getSinkID()) {
    Locked lock;
    fNextListener = g_listeners;
    g_listeners = this;
}

NqNetPush::~NqNetPush() {
    Locked lock;
    while (NqNetPushTxn* t = fTxns) {
        fTxns = t->fNext;
        t->Release();
    }
    for (NqNetPush** p = &g_listeners; *p; p = &(*p)->fNextListener)
        if (*p == this) {
            *p = fNextListener;
            break;
        }
}

bool NqNetPush::SetAppURI(const char* uri) {
    NQ_ASSERT(!fUriValid);
    if (!uri) return false;
    Locked lock;
    for (NqNetPush* l = g_listeners; l; l = l->fNextListener)
        if (l != this && l->fUriValid && strcmp(l->fUri, uri) == 0) return false;
    fUri = uri;
    fUriValid = true;
    return true;
}

bool NqNetPush::SetAppID(uint32_t id) {
    NQ_ASSERT(!fIDValid);
    Locked lock;
    for (NqNetPush* l = g_listeners; l; l = l->fNextListener)
        if (l != this && l->fIDValid && l->fID == id) return false;
    fID = id;
    fIDValid = true;
    return true;
}

NqNetPushTxn* NqNetPush::newTxn(uint32_t pushID, NqNetProxyInstance* proxy) {
    return new NqNetPushTxn(pushID, proxy);
}

void NqNetPush::onStreamStart(NqNetPushTxn*, int32_t, MimeHeaderList* headers) {
    NqAssertFailed("you must specify a sink id, or implement NqNetPush::onStreamStart", __FILE__,
                   __LINE__);
    MimeHeaderFree(headers);
}

void NqNetPush::onStreamData(NqNetPushTxn*, NqMID* data) {
    NqAssertFailed("you must specify a sink id, or implement NqNetPush::onStreamData", __FILE__,
                   __LINE__);
    if (data) NqMidUnref(data);
}

void NqNetPush::onStreamEnd(NqNetPushTxn*) {
    NqAssertFailed("you must specify a sink id, or implement NqNetPush::onStreamEnd", __FILE__,
                   __LINE__);
}

void NqNetPush::streamStart(NqNetPushTxn* txn, int32_t status, MimeHeaderList* headers) {
    auto* e = new NqNetworkEvent(NqNetworkEvent::kNetTypeStart, status, headers, fTarget, nullptr);
    e->addRefCnt(kTxnParam, txn);
    MimeHeaderFree(headers);
    NqEvent::Post(e);
}

void NqNetPush::streamData(NqNetPushTxn* txn, NqMID* data) {
    auto* e = new NqNetworkEvent(NqNetworkEvent::kNetTypeData, data, fTarget, nullptr);
    e->addRefCnt(kTxnParam, txn);
    if (data) NqMidUnref(data);
    NqEvent::Post(e);
}

void NqNetPush::streamEnd(NqNetPushTxn* txn) {
    auto* e = new NqNetworkEvent(NqNetworkEvent::kNetTypeEnd, fTarget, nullptr);
    e->addRefCnt(kTxnParam, txn);
    NqEvent::Post(e);
}

bool NqNetPush::HandleEvent(NqEvent* event) {
    if (event->getType() != kNetwork_NqEvent) return NqEventSink::HandleEvent(event);
    const NqNetworkEvent* n = NqNetworkEvent::Checked(event);
    auto* txn = static_cast<NqNetPushTxn*>(event->findRefCnt(kTxnParam));
    if (!n || !txn) return true; // dropped (and counted when invalid)
    switch (n->getNetType()) {
    case NqNetworkEvent::kNetTypeStart: {
        MimeHeaderList* headers = n->getHeaders();
        MimeHeaderAddRef(headers);
        onStreamStart(txn, n->getStatus(), headers);
        break;
    }
    case NqNetworkEvent::kNetTypeData: {
        NqMID* data = n->getData();
        NqMidRef(data);
        onStreamData(txn, data);
        break;
    }
    case NqNetworkEvent::kNetTypeEnd:
        onStreamEnd(txn);
        break;
    default:
        break;
    }
    return true;
}

void NqNetPush::addTxn(NqNetPushTxn* txn) {
    txn->AddRef();
    txn->fNext = fTxns;
    fTxns = txn;
}

void NqNetPush::removeTxn(NqNetPushTxn* txn) {
    for (NqNetPushTxn** p = &fTxns; *p; p = &(*p)->fNext)
        if (*p == txn) {
            *p = txn->fNext;
            txn->fNext = nullptr;
            txn->Release();
            return;
        }
}

NqNetPushTxn* NqNetPush::findTxn(uint32_t pushID, NqNetProxyInstance* proxy) {
    for (NqNetPushTxn* t = fTxns; t; t = t->fNext)
        if (t->fPushID == pushID && t->fProxy == proxy) return t;
    return nullptr;
}

// Data and end of a transaction in the list; the caller holds a reference to it.
int32_t NqNetPush::run(NqNetPushTxn* txn, MimeHeaderList* headers, NqMID* data, bool final) {
    if (headers) streamStart(txn, 200, headers);
    streamData(txn, data);
    if (final) {
        streamEnd(txn);
        removeTxn(txn);
    }
    return txn->fAckPending ? kAckPending : kDelivered;
}

bool NqNetPush::ParseAppID(const char* text, uint32_t* id) {
    if (!text || !*text) return false;
    uint64_t value = 0;
    const char* p = text;
    int32_t base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
        if (!*p) return false;
    }
    for (; *p; p++) {
        int32_t digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else
            return false;
        value = value * uint64_t(base) + uint64_t(digit);
        if (value > 0xFFFFFFFFu) return false;
    }
    *id = uint32_t(value);
    return true;
}

int32_t NqNetPush::Dispatch(NqNetProxyInstance* proxy, uint32_t pushID, MimeHeaderList* headers,
                            NqMID* data, bool final, NqMID* sourceAddress) {
    int32_t result;
    {
        Locked lock;
        if (headers) {
            char* appId = nullptr;
            MimeHeaderGetString(headers, kHeaderXWapApplicationId, &appId);
            const char* text = appId;
            uint32_t id = kDefaultAppID;
            bool numeric = true;
            if (text)
                numeric = ParseAppID(text, &id);
            else
                text = kDefaultAppURI;
            NqNetPush* listener = nullptr;
            for (NqNetPush* l = g_listeners; l && !listener; l = l->fNextListener)
                if ((numeric && l->fIDValid && l->fID == id) ||
                    (l->fUriValid && strcmp(l->fUri, text) == 0))
                    listener = l;
            MimeHeaderFreeString(appId);
            NqNetPushTxn* txn = listener ? listener->newTxn(pushID, proxy) : nullptr;
            if (!listener) {
                result = kNoListener;
            } else if (!txn) {
                result = kNoNewTransaction;
            } else {
                if (sourceAddress) NqMidRef(sourceAddress);
                txn->fSourceAddress = sourceAddress;
                listener->addTxn(txn);
                txn->Release(); // the list holds it now
                txn->AddRef();  // held while it runs
                result = listener->run(txn, headers, data, final);
                txn->Release();
                headers = nullptr;
                data = nullptr;
            }
        } else {
            result = kNoTransaction;
            for (NqNetPush* l = g_listeners; l; l = l->fNextListener)
                if (NqNetPushTxn* txn = l->findTxn(pushID, proxy)) {
                    txn->AddRef();
                    result = l->run(txn, nullptr, data, final);
                    txn->Release();
                    data = nullptr;
                    break;
                }
        }
    }
    if (result >= kNoListener) {
        MimeHeaderFree(headers);
        if (data) NqMidUnref(data);
    }
    if (sourceAddress) NqMidUnref(sourceAddress);
    return result;
}

void NqNetPush::ServiceStart() {
    {
        Locked lock;
        g_listeners = nullptr;
    }
    PushModuleStart(); // the service-loading queue, empty and not suspended
}

// The queue goes, and a service-loading fetch under way is cancelled.
void NqNetPush::ServiceStop() {
    PushModuleStop();
}

int32_t NqNetPush::ListenerCount() {
    Locked lock;
    int32_t n = 0;
    for (NqNetPush* l = g_listeners; l; l = l->fNextListener)
        n++;
    return n;
}
