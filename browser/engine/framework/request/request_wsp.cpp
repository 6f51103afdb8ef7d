// The WSP side of the data path: the replies, reply groups and failures that the WSP agents
// post as network events (72, 120, 81) become the running action's response, through the same
// response operations as an HTTP exchange.
#include "browser/engine/framework/request/request_wsp.h"

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/engine/framework/request/request_queues.h"
#include "browser/engine/framework/wsp/nags_reply.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kOutOfMemory = 12;

NqMID* running_action(const NagsReplyHead* head) {
    NqMID* action = head ? word_ptr<NqMID>(head->action) : nullptr;
    return action && RequestIsRunning(action) ? action : nullptr;
}

NqNetProxyInstance* proxy_of(NqMID* action) {
    ActionLock a(action);
    return word_ptr<NqNetProxyInstance>(a->proxy);
}

void cancel_at_proxy(NqMID* action) {
    NqNetProxyInstance* proxy = proxy_of(action);
    if (proxy && proxy->fMethods && proxy->fMethods->CancelRequest)
        proxy->fMethods->CancelRequest(proxy, action);
}

// The group's data joined to what an earlier group left over: the block to hand on (the
// caller's), or null when memory fails.
NqMID* join_pending(NqMID* action, const uint8_t* data, int32_t length) {
    NqMID* pending;
    {
        ActionLock a(action);
        RequestWork* w = a.work();
        pending = w ? word_ptr<NqMID>(w->pendingSegment) : nullptr;
        if (w) w->pendingSegment = 0;
    }
    if (!pending) return NqMidFromBytes(data, length, 3);
    int32_t at = NqMidGetSize(pending);
    if (!NqMidResizeEx(pending, at + length, 3)) {
        NqMidUnref(pending);
        return nullptr;
    }
    NqMidWrite(pending, at, data, length);
    return pending;
}

// Hands a group's data to the response; what it leaves while it asks for more waits for the
// next group. The data block is the caller's.
void hand_group(NqMID* action, NqMID* data, bool last) {
    NqNetProxyInstance* proxy = proxy_of(action);
    NqMidRef(action); // the running queue's reference goes when the response ends
    if (proxy) ProxyAddRef(proxy);
    int32_t taken = ResponseData(action, data, NqMidGetSize(data), last ? 0x80 : 0);
    bool kept = false;
    if (taken == 0 && !last && RequestIsRunning(action)) {
        ActionLock a(action);
        if (RequestWork* w = a.work()) {
            w->pendingSegment = ptr_word(data);
            kept = true;
        }
    }
    if (!kept) NqMidUnref(data);
    if (taken < 0 && !last && proxy && proxy->fMethods->CancelRequest)
        proxy->fMethods->CancelRequest(proxy, action);
    if (proxy) ProxyRelease(proxy);
    RequestRelease(action); // the hold
}

} // namespace

void RequestWspReply(NqMID* message) {
    NqMID* action = running_action(NagsReplyRead(message, nullptr));
    int32_t status, length;
    NqMID *headers = nullptr, *body = nullptr;
    bool decoded = action && RequestWspDecodeReply(message, &status, &headers, &body, &length);
    NqMidUnref(message);
    if (!action) return;
    if (!decoded) {
        ResponseFail(action, kOutOfMemory);
        return;
    }
    int32_t size = NqMidGetSize(body);
    NqMidRef(action);
    if (ResponseStart(action, status, headers, size)) ResponseData(action, body, size, 0x80);
    RequestRelease(action); // the hold
    MimeHeaderFree(headers);
    NqMidUnref(body);
}

void RequestWspSegment(NqMID* message) {
    const uint8_t* bytes = nullptr;
    const NagsReplyHead* head = NagsReplyRead(message, &bytes);
    NqMID* action = running_action(head);
    if (!action) {
        NqMidUnref(message);
        return;
    }
    uint8_t type = head->type;
    if (type == kNagsReplyFirst) {
        int32_t status, length;
        NqMID *headers, *body;
        bool decoded = RequestWspDecodeReply(message, &status, &headers, &body, &length);
        NqMidUnref(message);
        if (!decoded) {
            cancel_at_proxy(action);
            ResponseFail(action, kOutOfMemory);
            return;
        }
        {
            ActionLock a(action);
            RequestWork* w = a.work();
            NQ_ASSERT_MSG(w && w->status == 0, "work->status == 0");
            if (w) w->status = status;
        }
        NqMidRef(action);
        if (!ResponseStart(action, status, headers, length)) {
            cancel_at_proxy(action);
            NqMidUnref(body);
        } else if (NqMidGetSize(body) > 0) {
            hand_group(action, body, false);
        } else {
            NqMidUnref(body);
        }
        MimeHeaderFree(headers);
        RequestRelease(action); // the hold
        return;
    }
    if (type != kNagsReplyMiddle && type != kNagsReplyLast) {
        NQ_ASSERT_MSG(false, "msgType == CAppMidSegRcvd || msgType == CAppSegEnd");
        NqMidUnref(message);
        return;
    }
    NqMID* data = join_pending(action, bytes + head->data, head->dataLength);
    NqMidUnref(message);
    if (!data) {
        cancel_at_proxy(action);
        ResponseFail(action, kOutOfMemory);
        return;
    }
    hand_group(action, data, type == kNagsReplyLast);
}

void RequestWspFailure(NqMID* action, uint16_t code) {
    if (action && RequestIsRunning(action)) ResponseFail(action, code);
}
