// The collecting push listener: a push's headers and data are gathered in its transaction and
// handed over whole when the push ends.
#include <cstring>

#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_push.h"

namespace {
// Allocation that answers nil instead of throwing.
constexpr int32_t kQuietSeverity = 3;
} // namespace

NqNetPushCollectedTxn::NqNetPushCollectedTxn(uint32_t pushID, NqNetProxyInstance* proxy)
    : NqNetPushTxn(pushID, proxy) {}

NqNetPushCollectedTxn::~NqNetPushCollectedTxn() {
    clear();
}

void NqNetPushCollectedTxn::clear() {
    MimeHeaderList* headers = fHeaders;
    NqMID* data = fData;
    fHeaders = nullptr;
    fData = nullptr;
    if (headers) MimeHeaderFree(headers);
    if (data) NqMidUnref(data);
}

NqNetPushTxn* NqNetPushCollector::newTxn(uint32_t pushID, NqNetProxyInstance* proxy) {
    return new NqNetPushCollectedTxn(pushID, proxy);
}

void NqNetPushCollector::onStreamStart(NqNetPushTxn* txn, int32_t, MimeHeaderList* headers) {
    auto* t = static_cast<NqNetPushCollectedTxn*>(txn);
    if (t->fHeaders) MimeHeaderFree(t->fHeaders);
    t->fHeaders = headers;
}

void NqNetPushCollector::onStreamData(NqNetPushTxn* txn, NqMID* data) {
    auto* t = static_cast<NqNetPushCollectedTxn*>(txn);
    if (!data) return;
    if (!t->fData) {
        t->fData = data;
        return;
    }
    int32_t had = NqMidGetSize(t->fData), more = NqMidGetSize(data);
    NqMID* joined = had > INT32_MAX - more ? nullptr : NqMidAlloc(had + more, kQuietSeverity);
    void* p = joined ? NqMidLock(joined) : nullptr;
    if (!p) {
        // No room for the whole push: what came so far goes with this piece.
        if (joined) NqMidUnref(joined);
        NqMidUnref(data);
        t->clear();
        return;
    }
    NqMidRead(t->fData, 0, had, p);
    NqMidRead(data, 0, more, static_cast<char*>(p) + had);
    NqMidUnlock(joined);
    NqMidUnref(data);
    NqMidUnref(t->fData);
    t->fData = joined;
}

void NqNetPushCollector::onStreamEnd(NqNetPushTxn* txn) {
    auto* t = static_cast<NqNetPushCollectedTxn*>(txn);
    if (!t->fHeaders) {
        t->AddRef(); // ack releases the reference it is given
        t->ack(1);
        t->clear();
        return;
    }
    t->AddRef(); // kept across onPush, which may acknowledge
    NQ_TRY(frame) {
        onPush(t, t->fHeaders, t->fData);
    }
    NQ_CATCH(frame) {
        t->clear();
        if (frame.fValue == kNqErrOutOfMemory && t->fAckPending) {
            t->AddRef();
            t->ack(3);
        }
        t->Release();
        NqThrow(frame.fType, frame.fValue);
    }
    NQ_END_TRY
    t->clear();
    t->Release();
}
