// What an agent does with the primitives its stack reports.
#include <cstring>

#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/engine/framework/netwap/wsp_proxy.h"
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/wapstack/wsp/wsp_session.h"
#include "browser/engine/framework/wapstack/wtp/wtp_layer.h"
#include "browser/engine/framework/wsp/nags.h"
#include "browser/engine/framework/wsp/nags_reply.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_timer.h"
#include "browser/framework/net/nq_net_push.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "ruda/arm/cpu.h"

namespace {

WspClient* session_of(const Nags* n) {
    return n->si && (n->si->kind == CNonSecureWapStack || n->si->kind == CSecureWapStack)
               ? static_cast<WspClient*>(n->si->wsp)
               : nullptr;
}

int32_t abort_code(uint16_t reason) {
    switch (reason) {
    case 7:
    case 9:
    case 230:
        return 22;
    case 160:
        return 16;
    case 161:
        return 21;
    case 225:
        return 7;
    case 240:
        return 26;
    default:
        return 1;
    }
}

int32_t matching_slot(const Nags* n, uint16_t handle) {
    for (int32_t i = 0; i < 2; i++)
        if (n->slots[i].action && n->slots[i].waiting && n->slots[i].handle == handle) return i;
    return -1;
}

// The carried buffer's window.
bool window(const WapPrimitive* p, const uint8_t** data, int32_t* length) {
    if (!p->buffer) return false;
    NqMID* h = word_ptr<NqMID>(p->buffer);
    TWNetBuf* b = WNetDeref(h);
    if (!b) return false;
    *data = WNetData(b);
    *length = b->actualDataLen;
    return true;
}

void post_reply(NqMID* message, bool group) {
    if (!message) return;
    bool posted = group ? WapSinkPostEvent120(message) : WapSinkPostWspReply(message);
    if (!posted) NqMidUnref(message);
}

// The extent of a header's value at p (at most n octets), 0 when it does not read.
int32_t value_extent(const uint8_t* p, int32_t n) {
    if (n < 1) return 0;
    if (p[0] >= 0x80) return 1;
    if (p[0] >= 32) {
        const void* nul = memchr(p, 0, size_t(n));
        return nul ? int32_t(static_cast<const uint8_t*>(nul) - p) + 1 : 0;
    }
    uint32_t length = p[0];
    int32_t k = 1;
    if (p[0] == 31) {
        int32_t used = UintvarDecode(&length, p + 1, n - 1);
        if (!used) return 0;
        k += used;
    }
    return length <= uint32_t(n - k) ? k + int32_t(length) : 0;
}

// The reply headers of a method result: the gateway's time of day (X-Wap-Tod, a 4-octet long
// integer, on the default page, or page 16's 0x10) and, once the session accepted page 16, its
// notify header (0x03: 0x80 clears the poll need, 0x81 sets it) and push sequence number. Headers
// of a page the session did not accept end the scan.
void apply_result_headers(Nags* n, const uint8_t* h, int32_t length, bool page16) {
    uint8_t page = 1;
    for (int32_t at = 0; at < length;) {
        const uint8_t* p = h + at;
        int32_t left = length - at;
        if (p[0] == 0x7F || (p[0] >= 1 && p[0] <= 31)) {
            if (p[0] == 0x7F && left < 2) return;
            page = p[0] == 0x7F ? p[1] : p[0];
            at += p[0] == 0x7F ? 2 : 1;
            if (page != 1 && !(page == 16 && page16)) return;
            continue;
        }
        int32_t name = 1, value = 0;
        if (p[0] < 0x80) {
            name = value_extent(p, left);
            if (!name) return;
        }
        value = value_extent(p + name, left - name);
        if (!value) return;
        bool tod = page == 1 ? p[0] == 0xBF : p[0] == 0x90;
        if (tod && value == 5 && p[1] == 4) {
            uint32_t t = uint32_t(p[2]) << 24 | uint32_t(p[3]) << 16 | uint32_t(p[4]) << 8 | p[5];
            WapSinkPostEvent76(reinterpret_cast<void*>(uintptr_t(t)));
            n->timeWanted = 0;
        }
        // The gateway's push sequence number (page 16's 0x02, an integer of at most 16 bits).
        if (page == 16 && p[0] == 0x82) {
            if (value == 1 && (p[1] & 0x80)) CacheSetSavedWord(p[1] & 0x7F);
            if (value >= 2 && value <= 3 && p[1] == value - 1)
                CacheSetSavedWord(value == 2 ? p[2] : uint32_t(p[2]) << 8 | p[3]);
        }
        if (page == 16 && p[0] == 0x83 && value == 1) {
            if (p[1] == 0x80) n->needs &= uint8_t(~kNeedsPoll);
            if (p[1] == 0x81) n->needs |= kNeedsPoll;
        }
        at += name + value;
    }
}

// The push sequence number of a push's headers (page 16's 0x02, a short or long integer of at
// most 16 bits); false when the headers carry none.
bool push_sequence(const uint8_t* h, int32_t length, uint16_t* number) {
    uint8_t page = 1;
    for (int32_t at = 0; at < length;) {
        const uint8_t* p = h + at;
        int32_t left = length - at;
        if (p[0] == 0x7F || (p[0] >= 1 && p[0] <= 31)) {
            if (p[0] == 0x7F && left < 2) return false;
            page = p[0] == 0x7F ? p[1] : p[0];
            at += p[0] == 0x7F ? 2 : 1;
            continue;
        }
        int32_t name = 1;
        if (p[0] < 0x80 && !(name = value_extent(p, left))) return false;
        int32_t value = value_extent(p + name, left - name);
        if (!value) return false;
        if (page == 16 && p[0] == 0x82) {
            if (value == 1 && (p[1] & 0x80)) {
                *number = p[1] & 0x7F;
                return true;
            }
            if (value >= 2 && value <= 3 && p[1] == value - 1) {
                *number = value == 2 ? p[2] : uint16_t(p[2] << 8 | p[3]);
                return true;
            }
            return false;
        }
        at += name + value;
    }
    return false;
}

// A push handed to the push dispatch (event 77): the block head (kind, push id, the proxy, which
// the block holds a reference of when there is one) and a copy of the push's bytes.
void post_push(uint8_t kind, uint16_t pushID, NqNetProxyInstance* proxy, const WdpAddress* sender,
               const uint8_t* data, int32_t length) {
    NqNetPushBlock head{};
    head.kind = kind;
    head.pushID = pushID;
    head.proxy = proxy;
    if (sender && sender->addrLen && sender->addrLen <= MAX_WDP_ADDR_LEN) head.sender = *sender;
    NqMID* copy = NqMidNew(int32_t(sizeof head) + length);
    if (!copy) return;
    auto* bytes = static_cast<uint8_t*>(NqMidLock(copy));
    memcpy(bytes, &head, sizeof head);
    if (length) memcpy(bytes + sizeof head, data, size_t(length));
    NqMidUnlock(copy);
    if (proxy) ProxyAddRef(proxy);
    if (!WapSinkPostPush(copy) && proxy) ProxyRelease(proxy);
    NqMidUnref(copy);
}

// A connectionless push to a push agent. The type-1 agent (the gateway's own push port) keeps the
// sequence: a push is taken only when its number follows the stored one (any while none is
// stored); a taken one stores its number. The type-2 agent takes every push. A taken push goes
// to the dispatch from its PDU type on, with no proxy.
void push_agent_push(Nags* n, const WapPrimitive* p) {
    const uint8_t* data = nullptr;
    int32_t length = 0;
    if (!window(p, &data, &length) || length < 2) return;
    if (n->type == kNagsPushType) {
        uint16_t number = 0;
        bool numbered = false;
        uint32_t at = p->offsets[2], size = p->offsets[3];
        if (at <= uint32_t(length) && size <= uint32_t(length) - at)
            numbered = push_sequence(data + at, int32_t(size), &number);
        if (!NagsPushSequenceAccepted(uint16_t(CacheGetSavedWord()), number)) return;
        CacheSetSavedWord(number);
        if (numbered) n->pushSeqSeen = 1;
    }
    WdpAddress from{};
    memcpy(&from, p->address, sizeof from);
    post_push(kWapPrimClPush, 0xFFFF, nullptr, &from, data + 1, length - 1);
}

void handle_result(Nags* n, const WapPrimitive* p, int32_t slot) {
    const uint8_t* data = nullptr;
    int32_t length = 0;
    NagsSlot& s = n->slots[slot];
    bool first = p->code == kWapPrimResultFirst, whole = p->code == kWapPrimResult;
    bool last = p->code == kWapPrimResultLast;
    if (!window(p, &data, &length)) {
        NagsFailSlot(n, slot, 23);
        return;
    }
    if (first || whole) {
        // Status, content type, headers and data must lie inside the received PDU.
        if (length < 3 || int32_t(p->offsets[4]) + p->offsets[5] > length ||
            int32_t(p->offsets[2]) + p->offsets[3] > length || p->offsets[4] == 0) {
            NagsFailSlot(n, slot, 23);
            return;
        }
        if (first) s.replyStarted = 1;
        if (whole) n->securityAttempts = 0;
        WspClient* wsp = session_of(n);
        apply_result_headers(n, data + p->offsets[2], p->offsets[3],
                             wsp && WspHasCodePage(wsp, 16));
    }
    if (n->doing == kNeedsConnect) {
        n->needs &= uint8_t(~(kNeedsConnect | kNeedsDeferred));
        return;
    }
    uint16_t offsets[6] = {};
    if (first || whole)
        memcpy(offsets, p->offsets, sizeof offsets);
    else
        offsets[5] = uint16_t(length);
    uint8_t type = whole ? kNagsReplyWhole : p->code;
    NqMID* message = NagsReplyNew(s.action, type, first || whole ? p->status : 0, p->value, data,
                                  length, offsets);
    if (!message) {
        NagsFailSlot(n, slot, 23);
        return;
    }
    post_reply(message, !whole);
    if (whole || last) {
        s.waiting = 0;
        NagsClearSlot(n, slot);
    }
}

// The notification poll's result (complete, or its groups). The poll timer stops (a signal kept
// meanwhile asks for the next poll); 204 ends the poll need. Another status is a notification:
// the Reply becomes a session Push PDU (its status octet dropped) for the push dispatch, and the
// need stays, so the agent polls again until the gateway answers 204. A notification in groups
// goes as the split push kinds (first, middle, last).
void poll_result(Nags* n, const WapPrimitive* p) {
    const uint8_t* data = nullptr;
    int32_t length = 0;
    bool first = p->code == kWapPrimResult || p->code == kWapPrimResultFirst;
    bool end = p->code == kWapPrimResult || p->code == kWapPrimResultLast;
    bool ok = window(p, &data, &length);
    if (first) {
        NetTimerCancel(n->pollTimer);
        n->pollTimer = 0;
        if (n->receivedSignal) {
            n->receivedSignal = 0;
            n->needs |= kNeedsPoll;
        }
        NQ_ASSERT_MSG(!n->receivedSignal, "!ReceivedSignal(nagsMID)");
        // Status 204 (0x24): nothing waits at the gateway.
        n->pollNotice = ok && length >= 3 && data[0] == 0x04 && data[1] != 0x24;
        if (ok && length >= 2 && data[1] == 0x24) n->needs &= uint8_t(~kNeedsPoll);
        if (!ok || length < 3 || data[0] != 0x04) n->needs &= uint8_t(~kNeedsPoll);
        if (n->pollNotice) {
            // Type Push, then the Reply's headers length, content type, headers and data.
            NqMID* push = NqMidNew(length - 1);
            if (push) {
                auto* b = static_cast<uint8_t*>(NqMidLock(push));
                b[0] = 0x06;
                memcpy(b + 1, data + 2, size_t(length - 2));
                post_push(end ? kWapPrimSessionPush : kWapPrimPushFirst, 0xFFFF, n->proxy,
                          &n->inUse, b, length - 1);
                NqMidUnlock(push);
                NqMidUnref(push);
            }
        }
    } else if (n->pollNotice && ok) {
        post_push(end ? kWapPrimPushLast : kWapPrimPushMiddle, 0xFFFF, n->proxy, &n->inUse, data,
                  length);
    }
    if (end) {
        n->pollWaiting = 0;
        n->pollNotice = 0;
        NagsEndTransaction(n);
    }
}

void disconnected(Nags* n, uint16_t reason) {
    if (n->proxy) ProxyStatusChanged(n->proxy, n->proxy->fMethods->GetState(n->proxy));
    if ((n->needs & kNeedsConnect) && n->doing == kNeedsConnect) {
        uint8_t before = n->connectAttempts++;
        if (before >= 3) {
            n->connectAttempts = 1;
            n->needs = 0;
            n->doing = 0;
            NagsEndDoing(n);
            NagsFailAll(n, 1);
            NagsRestartWalk(n);
            NagsSaveSession(n);
            return;
        }
    }
    n->needs |= n->doing;
    n->needs |= (n->needs & kNeedsSrvRqst) ? kNeedsConnect : kNeedsDeferred;
    for (NagsSlot& s : n->slots)
        s.waiting = 0;
    n->pollWaiting = 0; // the poll went with the session
    n->pollNotice = 0;
    NagsRestartWalk(n);
    NagsEndDoing(n);
    n->noSegmentation = reason == 4;
    NagsSaveSession(n);
    NagsPostStep(n->self);
}

} // namespace

void NagsPrimitive(WapStackInstance*, NqMID* primitive, void* user) {
    Nags* n = NagsOf(static_cast<NqMID*>(user));
    WapPrimitive* p = primitive ? WapPrimitiveLock(primitive) : nullptr;
    if (!n || !p) {
        WapPrimitiveFree(primitive);
        return;
    }
    if (n->type != kNagsPull) {
        // A push agent hears connectionless pushes only.
        if (p->code == kWapPrimClPush) push_agent_push(n, p);
        WapPrimitiveFree(primitive);
        return;
    }
    bool reset = true;
    WspClient* wsp = session_of(n);
    switch (p->code) {
    case kWapPrimInvokeCnf:
        reset = false;
        break;
    case kWapPrimMethodAbort:
    case kWapPrimNoResponse: {
        if (n->pollWaiting && p->handle == n->pollHandle) {
            // The gateway would not answer the poll: no new poll until the next signal.
            n->pollWaiting = 0;
            n->pollNotice = 0;
            n->needs &= uint8_t(~kNeedsPoll);
            NagsEndTransaction(n);
            NagsPostStep(n->self);
            break;
        }
        int32_t slot = matching_slot(n, p->handle);
        if (slot >= 0) {
            n->slots[slot].waiting = 0;
            if (n->needs & kNeedsSrvRqst)
                NagsFailSlot(n, slot, abort_code(p->reason));
            else
                NagsClearSlot(n, slot);
            if (!n->slots[0].waiting && !n->slots[1].waiting && n->doing == kNeedsSrvRqst)
                NagsEndDoing(n);
            NagsPostStep(n->self);
        }
        break;
    }
    case kWapPrimDisconnected:
    case 9:
        disconnected(n, p->reason);
        reset = false; // the connect attempts count on
        break;
    case kWapPrimConnectReply: {
        if (n->longForm) {
            n->longForm = 0;
            n->page16Seen = 1;
            NagsRestartWalk(n);
            n->needs |= kNeedsConnect;
            n->doing = 0;
            NagsPostStep(n->self);
            break;
        }
        n->slots[0].waiting = 0;
        const uint8_t* data = nullptr;
        int32_t length = 0;
        if ((n->needs & kNeedsSrvRqst) && n->slots[0].action && window(p, &data, &length) &&
            length >= 3 && int32_t(p->offsets[4]) + p->offsets[5] <= length && p->offsets[4]) {
            post_reply(NagsReplyNew(n->slots[0].action, kNagsReplyWhole, p->status, p->value, data,
                                    length, p->offsets),
                       false);
            NagsClearSlot(n, 0);
        }
        NagsFailAll(n, 1);
        NagsEndDoing(n);
        NagsPostStep(n->self);
        n->needs = 0;
        break;
    }
    case kWapPrimConnected: {
        n->sessionId = wsp ? WspGetSessionId(wsp) : 0;
        const uint8_t* data = nullptr;
        int32_t length = 0;
        int32_t again = 0;
        if (window(p, &data, &length) && length > 1) {
            // ConnectReply: session id, capability length, headers length, capabilities, headers.
            uint32_t v = 0, caps = 0, hdrs = 0;
            int32_t at = 1, k;
            if ((k = UintvarDecode(&v, data + at, length - at)) && (at += k) &&
                (k = UintvarDecode(&caps, data + at, length - at)) && (at += k) &&
                (k = UintvarDecode(&hdrs, data + at, length - at)) && (at += k) &&
                caps <= uint32_t(length - at) && hdrs <= uint32_t(length - at) - caps)
                again = NagsApplyReplyHeaders(n, data + at + caps, int32_t(hdrs),
                                              wsp && WspHasCodePage(wsp, 16));
        }
        if (again < 0) {
            NagsRestartWalk(n);
            n->transportReady = 1;
            n->needs |= kNeedsConnect;
        } else {
            WapSinkPostEvent79();
            n->needs &= uint8_t(~(kNeedsConnect | kNeedsDeferred));
            if (n->proxy) ProxyStatusChanged(n->proxy, kProxyConnected);
            NagsSaveSession(n);
            if (n->doing != kNeedsSrvRqst) NagsEndTransaction(n);
        }
        NagsCancelTxnTimer(n);
        n->doing = 0;
        NagsPostStep(n->self);
        break;
    }
    case kWapPrimResult:
    case kWapPrimResultFirst:
    case kWapPrimResultMiddle:
    case kWapPrimResultLast: {
        if ((p->code == kWapPrimResult || p->code == kWapPrimResultLast) && wsp)
            WspMethodResultRes(wsp, p->handle);
        if (n->pollWaiting && p->handle == n->pollHandle) {
            poll_result(n, p);
            NagsPostStep(n->self);
            break;
        }
        int32_t slot = matching_slot(n, p->handle);
        if (slot < 0) {
            // Nobody waits for it: released here, delivered to no one.
            NagsPostStep(n->self);
            break;
        }
        if (p->code == kWapPrimResultFirst || p->code == kWapPrimResultMiddle)
            NagsRestartTxnTimer(n);
        handle_result(n, p, slot);
        if (!n->slots[0].waiting && !n->slots[1].waiting && n->doing == kNeedsSrvRqst)
            NagsEndDoing(n);
        NagsPostStep(n->self);
        break;
    }
    case kWapPrimRedirect: {
        const uint8_t* data = nullptr;
        int32_t length = 0;
        NagsSaveSession(n);
        if (window(p, &data, &length) && length > 1) NagsRedirect(n, data + 1, length - 1);
        break;
    }
    case 8:
    case kWapPrimSessionPush:
    case kWapPrimPushFirst:
    case kWapPrimPushMiddle:
    case kWapPrimPushLast:
        if (n->proxy) {
            const uint8_t* data = nullptr;
            int32_t length = 0;
            // A copy behind the push block goes with the event (which holds its only reference);
            // the block holds the proxy.
            if (window(p, &data, &length) && length >= 0) {
                uint16_t pushID = 0xFFFF;
                if (wsp && p->handle < CMaxPendingTxns) pushID = wsp->wtp->txns[p->handle].tid;
                post_push(uint8_t(p->code), pushID, n->proxy, &n->inUse, data, length);
            }
        }
        break;
    case 13: {
        const uint8_t* data = nullptr;
        int32_t length = 0;
        if (window(p, &data, &length)) NagsKeyRecordKept(n, data, length);
        break;
    }
    case 14:
        // The secure session stands: a requested anonymous-only exchange is done with.
        n->wtlsBehavior &= uint8_t(~kWtlsBehaviorFallback);
        n->transportReady = 1;
        n->doing = 0;
        NagsPostStep(n->self);
        break;
    case 15:
        n->wtlsBehavior |= kWtlsKeyRefresh;
        break;
    case 16:
        NagsWtlsFailure(n, p->reason);
        break;
    case 19: {
        const uint8_t* data = nullptr;
        int32_t length = 0;
        if (WspProxy* wp = WspProxyOf(n->proxy)) {
            if (window(p, &data, &length))
                WspProxySetCert(wp, data, length);
            else
                WspProxySetCert(wp, nullptr, 0);
        }
        break;
    }
    case 20:
        n->doing = 0;
        n->needs &= uint8_t(~(kNeedsConnect | kNeedsDeferred));
        if (n->proxy) ProxyStatusChanged(n->proxy, kProxyConnected);
        NagsSaveSession(n);
        NagsEndTransaction(n);
        NagsPostStep(n->self);
        break;
    case kWapPrimIdle:
        reset = false;
        break;
    case kWapPrimNextGroup:
        // A streamed Post goes on: its time limit counts from each group.
        if (n->slots[0].body) NagsRestartTxnTimer(n);
        break;
    default:
        break;
    }
    if (reset || p->code > 34) n->connectAttempts = 1;
    WapPrimitiveFree(primitive);
}
