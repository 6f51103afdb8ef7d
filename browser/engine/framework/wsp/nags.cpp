// The agent table, request slots, the step and the executor, and the timers.
#include "browser/engine/framework/wsp/nags.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/engine/framework/netwap/wsp_proxy.h"
#include "browser/engine/framework/wsp/nags_reply.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/engine/framework/wapstack/wsp/wsp_session.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/net/nq_net_timer.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/dev_net.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

namespace {

// The pull agents (at most kNagsMax, one per gateway) and behind them the two push agents.
constexpr int32_t kTableSize = kNagsMax + 2;
NqMID* gAgents[kTableSize];
// The adapter the push agents listen on (its index in the adapter list), -1 before the choice.
int32_t gPushAdapter = -1;

int32_t pull_count() {
    int32_t count = 0;
    for (NqMID* h : gAgents)
        count += h && static_cast<Nags*>(NqMidGetPtr(h))->type == kNagsPull;
    return count;
}

constexpr uint8_t kUserReq = 0xEA;

WspProxy* proxy_of(const Nags* n) {
    return n->proxy ? WspProxyOf(n->proxy) : nullptr;
}

WspClient* session_of(const Nags* n) {
    return n->si && (n->si->kind == CNonSecureWapStack || n->si->kind == CSecureWapStack)
               ? static_cast<WspClient*>(n->si->wsp)
               : nullptr;
}

int32_t bearer_id(const Nags* n) {
    const WspProxy* p = proxy_of(n);
    return p ? p->fBearer & 0xFF : -1;
}

int32_t access_point(const Nags* n) {
    const WspProxy* p = proxy_of(n);
    return p ? p->fBearer >> 8 : 0;
}

// The device bearer table's index of a bearer id, or -1.
int32_t bearer_index(int32_t id) {
    int32_t count = 0;
    const DevBearerRecord* list = DevGetBearerList(&count);
    for (int32_t i = 0; list && i < count; i++)
        if (list[i].bearerId == id) return i;
    return -1;
}

bool usable_address(const Nags* n) {
    for (int32_t i = 0; i < n->addressCount; i++)
        if (n->addresses[i].addrLen) return true;
    return n->addressCount == 0 && n->waitingName;
}

// The proxy's address list: the result of the proxy's address request (0 found, 1 waiting for
// the name, 2 not resolved, 3 none).
int32_t fetch_addresses(Nags* n, bool resolve) {
    WspProxy* p = proxy_of(n);
    int32_t result = 3;
    n->addressCount =
        p ? WspProxyGetAddresses(p, resolve, n->addresses, kNagsMaxAddresses, &result) : 0;
    n->waitingName = result == 1;
    if (n->addressCount > 0) n->secure = WspAddressSecure(&n->addresses[0]);
    return result;
}

void txn_timer_fired(void* data);
void bearer_timer_fired(void* data);

void start_txn_timer(Nags* n) {
    NetTimerCancel(n->txnTimer);
    n->txnTimer = 0;
    int32_t limit = NagsRequestLimit(n);
    if (limit > 0) n->txnTimer = NetTimerStart(limit, txn_timer_fired, n->self);
}

bool bearer_prompt_false() {
    char text[4];
    int32_t length = int32_t(sizeof text);
    return NqConfigGetStringBuf("browser:bearer.csd.prompt", text, &length) && length > 0 &&
           text[0] == 'f';
}

// The extent of the WSP field value at p (at most n octets): 0 when it does not read.
int32_t value_size(const uint8_t* p, int32_t n) {
    if (n < 1) return 0;
    if (p[0] >= 0x80) return 1;
    if (p[0] >= 32) {
        const void* nul = memchr(p, 0, size_t(n));
        return nul ? int32_t(static_cast<const uint8_t*>(nul) - p) + 1 : 0;
    }
    uint32_t length = p[0];
    int32_t k = 1;
    if (p[0] == 31) {
        length = 0;
        for (k = 1; k < 6 && k < n; k++) {
            length = length << 7 | (p[k] & 0x7F);
            if (!(p[k] & 0x80)) break;
        }
        k++;
        if (k > n) return 0;
    }
    return length <= uint32_t(n - k) ? k + int32_t(length) : 0;
}

// The key exchange is done once the session stands: the request is answered at once with a
// redirect (302) to the proxy's home page, else "device:home".
void answer_key_exchange(Nags* n, int32_t i) {
    NqMID* home = n->proxy ? ProxyGetHomePage(n->proxy) : nullptr;
    const char* page = home ? static_cast<const char*>(NqMidGetPtr(home)) : nullptr;
    size_t pageLength = page ? strnlen(page, size_t(NqMidGetSize(home))) : 0;
    if (!pageLength) {
        page = "device:home";
        pageLength = strlen(page);
    }
    // text/plain, then Location with the page as a text value.
    uint8_t bytes[2 + 1024 + 1];
    if (pageLength > 1024) pageLength = 1024;
    bytes[0] = 0x83;
    bytes[1] = 0x80 | 0x1C;
    memcpy(bytes + 2, page, pageLength);
    bytes[2 + pageLength] = 0;
    const uint16_t headersLength = uint16_t(pageLength + 2);
    const uint16_t offsets[6] = {0, 1, 1, headersLength, uint16_t(1 + headersLength), 0};
    NqMID* message = NagsReplyNew(n->slots[i].action, kNagsReplyWhole, 0x32, -1, bytes,
                                  1 + headersLength, offsets);
    NqMidUnref(home);
    if (message && !WapSinkPostWspReply(message)) NqMidUnref(message);
    NagsClearSlot(n, i);
    NagsPostStep(n->self);
}

// The page-16 headers a request carries once the gateway accepted the page, while the gateway's
// time of day is wanted, the type-1 push agent has seen a numbered push or a poll is wanted: the
// push sequence number last stored (x-vd-proxy-push-seq, an integer) and, while the time is wanted,
// the time-of-day request (x-vd-proxy-tod). Their length (at most 10 octets) in out.
int32_t page16_request_headers(const Nags* n, WspClient* wsp, uint8_t out[10]) {
    const Nags* push = NagsPushAgent(kNagsPushType);
    bool seen = push && push->pushSeqSeen;
    if (!WspHasCodePage(wsp, 16) || !(n->timeWanted || seen || (n->needs & kNeedsPoll))) return 0;
    uint16_t number = uint16_t(CacheGetSavedWord());
    int32_t k = 0;
    out[k++] = 0x10; // shift to page 16
    out[k++] = 0x82;
    if (number < 0x80) {
        out[k++] = uint8_t(0x80 | number);
    } else if (number < 0x100) {
        out[k++] = 1;
        out[k++] = uint8_t(number);
    } else {
        out[k++] = 2;
        out[k++] = uint8_t(number >> 8);
        out[k++] = uint8_t(number);
    }
    if (n->timeWanted) {
        out[k++] = 0x10;
        out[k++] = 0x90;
        out[k++] = 0x80;
    }
    return k;
}

// Sends one slot's request; false when nothing went out.
bool send_slot(Nags* n, int32_t i) {
    NagsSlot& s = n->slots[i];
    if (!s.url || s.waiting) return false;
    WspClient* wsp = session_of(n);
    const char* url = static_cast<const char*>(NqMidGetPtr(s.url));
    int32_t urlLength = int32_t(strnlen(url, size_t(NqMidGetSize(s.url))));
    if (urlLength == 15 && !memcmp(url, "device:key-exch", 15)) {
        answer_key_exchange(n, i);
        return false;
    }
    if (urlLength == 11 && !memcmp(url, "device:home", 11)) {
        NagsFailSlot(n, i, 4);
        return false;
    }
    if (!NQ_CHECK_MSG(wsp && WspIsEstablished(wsp), "WspGetSessionId(netGetWSPSession(nagsMID))")) {
        NagsFailSlot(n, i, 2);
        return false;
    }
    const uint8_t* headers =
        s.headers ? static_cast<const uint8_t*>(NqMidGetPtr(s.headers)) : nullptr;
    int32_t headersLength = NqMidGetSize(s.headers);
    uint8_t page16[10];
    int32_t page16Length = page16_request_headers(n, wsp, page16);
    NqMID* grown = nullptr; // the slot's headers with the page-16 ones behind them
    if (page16Length) {
        grown = NqMidNew(headersLength + page16Length);
        if (!grown) {
            NagsFailSlot(n, i, 23);
            return false;
        }
        auto* g = static_cast<uint8_t*>(NqMidLock(grown));
        if (headersLength) memcpy(g, headers, size_t(headersLength));
        memcpy(g + headersLength, page16, size_t(page16Length));
        NqMidUnlock(grown);
        headers = static_cast<const uint8_t*>(NqMidGetPtr(grown));
        headersLength += page16Length;
    }
    uint16_t handle = 0xFFFF;
    uint16_t r;
    if (s.body) {
        static const uint8_t kOctets[] = "application/octet-stream";
        const uint8_t* type = kOctets;
        int32_t typeLength = int32_t(sizeof kOctets);
        if (headersLength > 1 && headers[0] == 0x91) {
            int32_t k = value_size(headers + 1, headersLength - 1);
            NQ_ASSERT_MSG(k > 0, "contentTypeLen");
            if (k > 0 && k <= headersLength - 1) {
                type = headers + 1;
                typeLength = k;
                headers += 1 + k;
                headersLength -= 1 + k;
            }
        }
        r = WspMethodPostReq(wsp, 0x60, url, urlLength, type, typeLength, headers, headersLength,
                             s.body, &handle);
    } else {
        RequestAction* a = static_cast<RequestAction*>(NqMidGetPtr(s.action));
        uint8_t method = a && a->request.requestType == 2 ? 0x42 : 0x40;
        r = WspMethodGetReq(wsp, method, url, urlLength, headers, headersLength, &handle);
    }
    if (grown) NqMidUnref(grown);
    if (r != kWapSuccess) {
        // A streamed Post too large for the gateway (reason 160) or whose body could not be
        // had (161) fails as those reasons do.
        NagsFailSlot(n, i,
                     r == kWspPduTooLarge  ? 23
                     : r == kWtpTooLarge   ? 16
                     : r == kWtpBodyFailed ? 21
                                           : 1);
        return false;
    }
    s.handle = handle;
    s.waiting = 1;
    return true;
}

bool send_requests(Nags* n) {
    bool sent = false;
    for (int32_t i = 0; i < 2; i++)
        if (send_slot(n, i)) {
            sent = true;
            start_txn_timer(n);
        }
    return sent;
}

// The notification poll: the extended method 0x51 without a URI, with the page-16 headers (the
// push sequence number the gateway counts from). True when it went out; the need is dropped
// when the session did not accept the method.
bool send_poll(Nags* n) {
    WspClient* wsp = session_of(n);
    if (!wsp || !WspIsEstablished(wsp) || !WspHasExtMethod(wsp, kWspGetNotify)) {
        n->needs &= uint8_t(~kNeedsPoll);
        return false;
    }
    uint8_t page16[10];
    int32_t length = page16_request_headers(n, wsp, page16);
    uint16_t handle = 0xFFFF;
    if (WspMethodGetReq(wsp, kWspGetNotify, "", 0, page16, length, &handle) != kWapSuccess) {
        n->needs &= uint8_t(~kNeedsPoll);
        return false;
    }
    n->pollHandle = handle;
    n->pollWaiting = 1;
    return true;
}

void execute(Nags* n, uint8_t d) {
    NagsEndDoing(n);
    NQ_ASSERT_MSG(n->txnTimer == 0, "TxnTimer(nagsMID) == kNullTimerId");
    NQ_ASSERT_MSG(n->doing == 0, "DoingFlag(nagsMID) == 0");
    if (n->waitingName) {
        int32_t r = fetch_addresses(n, true);
        if (r == 1) return;
        if (r == 2) {
            NagsFailAll(n, 8);
            n->needs = 0;
            return;
        }
        if (r == 3) {
            NagsFailAll(n, 2);
            n->needs = 0;
            return;
        }
    }
    if (!n->si && !n->secure) {
        NagsFailAll(n, 2);
        n->needs = 0;
        return;
    }
    NagsStartTransaction(n);
    int32_t r = -1;
    bool record = true;
    switch (d) {
    case kNeedsSecure:
        r = NagsSecureConnect(n);
        break;
    case kNeedsConnect:
    case kNeedsDeferred:
        r = NagsSessionConnect(n, !n->longForm);
        break;
    case kNeedsSrvRqst:
        r = send_requests(n) ? 0 : -1;
        break;
    case kNeedsPoll:
        // Not recorded as the doing: the poll's reply is matched by its own transaction.
        r = send_poll(n) ? 0 : -1;
        if (r != 0) NagsEndTransaction(n);
        record = false;
        break;
    default:
        NagsEndTransaction(n);
        break;
    }
    if (r == 0) {
        n->actionStart = DevGetMilliseconds();
        n->actionTime = 0;
        if (record) n->doing = d;
        n->lastDoing = 0;
        if (record && !n->txnTimer) start_txn_timer(n);
    }
}

void step(Nags* n) {
    if (n->type != kNagsPull || n->needs == kNeedsDeferred) return;
    if (!usable_address(n)) {
        n->needs = 0;
        return;
    }
    if (n->needs && !n->doing && !(n->needs & kNeedsSrvRqst) && n->slots[0].url)
        NagsClearSlot(n, 0);
    int32_t id = bearer_id(n);
    int32_t state = id < 0 ? -1 : DevGetInterfaceState(id, access_point(n));
    n->ifState = state;
    if (id < 0 || state <= 0 || state == 1) {
        NagsFailAll(n, 5);
        NetTimerCancel(n->bearerTimer);
        n->bearerTimer = 0;
        return;
    }
    if (state != 3) {
        bool started = false;
        for (int32_t i = 0; i < 2; i++)
            if (n->slots[i].action && n->slots[i].replyStarted) {
                NagsFailSlot(n, i, 7);
                started = true;
            }
        if (started) NagsEndDoing(n);
        if (n->reconnect)
            n->reconnect = 0;
        else if (!(n->needs & (kNeedsSecure | kNeedsSrvRqst)))
            return;
        if (!(!n->slots[0].promptCheck && bearer_prompt_false()) && n->slots[0].promptAllowed &&
            id == 2) {
            NagsFailAll(n, 9);
            return;
        }
        if (!n->bearerTimer)
            n->bearerTimer = NetTimerStart(NagsRequestLimit(n), bearer_timer_fired, n->self);
        NagsStartTransaction(n);
        return;
    }
    NetTimerCancel(n->bearerTimer);
    n->bearerTimer = 0;
    if (n->doing && !(n->needs & n->doing)) NagsEndDoing(n);
    if (n->needs & kNeedsDeferred) n->needs = uint8_t((n->needs & ~kNeedsDeferred) | kNeedsConnect);
    uint8_t d = 0;
    for (uint8_t bit : {kNeedsSecure, kNeedsConnect, kNeedsDeferred, kNeedsSrvRqst, kNeedsPoll})
        if (n->needs & bit) {
            d = bit;
            break;
        }
    if (d == kNeedsPoll && n->pollWaiting) return; // one poll out at a time
    if (d && (!n->doing || d < n->doing))
        execute(n, d);
    else if (d == kNeedsSrvRqst && n->doing == kNeedsSrvRqst)
        send_requests(n);
}

void txn_timer_fired(void* data) {
    Nags* n = NagsOf(static_cast<NqMID*>(data));
    if (!n) return;
    n->txnTimer = 0;
    if (!n->doing) return;
    if (n->doing == kNeedsConnect) {
        if (WspClient* wsp = session_of(n)) WspDisconnectReq(wsp);
        n->actionTime = 0;
        n->needs |= n->doing;
        n->doing = 0;
        NagsEndTransaction(n);
        if (NagsChooseAddress(n) == 0) NagsPostStep(n->self);
        return;
    }
    if (n->doing == kNeedsSecure) {
        n->needs = kNeedsDeferred;
    } else if (n->needs & kNeedsSrvRqst) {
        NagsFailAll(n, n->slots[0].connectionless  ? 1
                       : n->doing == kNeedsSrvRqst ? 26
                       : n->ifState == 3           ? 2
                                                   : 5);
    }
    NagsEndDoing(n);
    NagsClearSlot(n, 0);
    NagsPostStep(n->self);
}

void bearer_timer_fired(void* data) {
    Nags* n = NagsOf(static_cast<NqMID*>(data));
    if (!n) return;
    n->bearerTimer = 0;
    if (n->needs & kNeedsSrvRqst) NagsFailAll(n, 5);
    NagsEndTransaction(n);
    NagsClearSlot(n, 0);
}

void free_agent(NqMID* h) {
    Nags* n = static_cast<Nags*>(NqMidGetPtr(h));
    for (int32_t i = 0; i < 2; i++)
        NagsClearSlot(n, i);
    if (n->si) WapStackFree(n->si);
    n->si = nullptr;
    memset(n->resume, 0, sizeof n->resume);
    int32_t at = -1;
    for (int32_t i = 0; i < kTableSize; i++)
        if (gAgents[i] == h) at = i;
    NQ_ASSERT_MSG(at >= 0, "0");
    if (at >= 0) {
        for (int32_t i = at; i + 1 < kTableSize; i++)
            gAgents[i] = gAgents[i + 1];
        gAgents[kTableSize - 1] = nullptr;
    }
    NqMidUnref(h);
}

void cancel_timers(Nags* n) {
    for (uint32_t* t : {&n->txnTimer, &n->bearerTimer, &n->pollTimer}) {
        NetTimerCancel(*t);
        *t = 0;
    }
}

} // namespace

Nags* NagsOf(NqMID* agent) {
    if (!agent) return nullptr;
    for (NqMID* h : gAgents)
        if (h == agent) return static_cast<Nags*>(NqMidGetPtr(h));
    return nullptr;
}

int32_t NagsCount() {
    return pull_count();
}

NqMID* NagsFindByProxy(NqNetProxyInstance* proxy) {
    if (!proxy) return nullptr;
    for (NqMID* h : gAgents)
        if (h && static_cast<Nags*>(NqMidGetPtr(h))->proxy == proxy) return h;
    return nullptr;
}

Nags* NagsPushAgent(int32_t type) {
    for (NqMID* h : gAgents)
        if (h && static_cast<Nags*>(NqMidGetPtr(h))->type == type)
            return static_cast<Nags*>(NqMidGetPtr(h));
    return nullptr;
}

int32_t NagsRequestLimit(const Nags* n) {
    const WspProxy* p = proxy_of(n);
    return p ? WspProxyRequestLimit(p) : kWspDefaultRequestLimit;
}

bool NagsBearerIsIp(const Nags* n) {
    int32_t ix = bearer_index(bearer_id(n));
    int32_t count = 0;
    const DevBearerRecord* list = DevGetBearerList(&count);
    return ix >= 0 && list && !DevBearerIsSms(list[ix].bearerId);
}

uint8_t NagsWdpBearerType(const Nags* n) {
    int32_t ix = bearer_index(bearer_id(n));
    int32_t count = 0;
    const DevBearerRecord* list = DevGetBearerList(&count);
    return ix >= 0 && list ? list[ix].wdpBearerType : uint8_t(128);
}

void NetWapStart() {
    for (NqMID*& h : gAgents)
        h = nullptr;
    gPushAdapter = -1;
    if (!WdpStackStarted()) WdpStackStart();
    NagsCreate(kNagsPushType, nullptr);
    NagsCreate(kNagsWapPushType, nullptr);
}

void NetWapStop() {
    while (gAgents[0]) {
        Nags* n = static_cast<Nags*>(NqMidGetPtr(gAgents[0]));
        cancel_timers(n);
        NagsEndDoing(n);
        if (WspProxy* p = proxy_of(n)) p->agent = nullptr;
        free_agent(gAgents[0]);
    }
    if (WdpStackStarted()) WdpStackStop();
}

namespace {

// A push agent: a push-only stack on the push adapter, the first adapter that is not the
// dial-up bearer's and has a push port of its own (SMS: 4445). Type 1 listens on that port, type
// 2 on the WAP push port 2948 of the same adapter. None when no adapter qualifies.
// A new agent record of the type: its own handle, one connect attempt, the time of day wanted.
NqMID* new_agent(int32_t type) {
    NqMID* h = NqMidAlloc(int32_t(sizeof(Nags)), 2);
    if (!h) return nullptr;
    Nags* n = static_cast<Nags*>(NqMidGetPtr(h));
    memset(n, 0, sizeof *n);
    n->self = h;
    n->type = type;
    n->connectAttempts = 1;
    n->timeWanted = 1;
    return h;
}

NqMID* create_push_agent(int32_t type) {
    if (!WdpStackStarted() || NagsPushAgent(type)) return nullptr;
    int32_t count = 0, bearers = 0;
    WdpAdapterInstance* all = WdpAdapterList(&count);
    const DevBearerRecord* list = DevGetBearerList(&bearers);
    if (gPushAdapter < 0) {
        for (int32_t i = 0; i < count && gPushAdapter < 0; i++) {
            int32_t b = all[i].bearerIndex;
            if (!list || b >= bearers || list[b].bearerId == 2) continue;
            if (WdpAdapterPushPort(i)) gPushAdapter = i;
        }
    }
    if (gPushAdapter < 0 || gPushAdapter >= count) return nullptr;
    WdpAdapterInstance* wdp = &all[gPushAdapter];
    uint16_t port = type == kNagsPushType ? WdpAdapterPushPort(gPushAdapter) : kWdpPushPort;
    NqMID* h = new_agent(type);
    if (!h) return nullptr;
    Nags* n = static_cast<Nags*>(NqMidGetPtr(h));
    n->bearerIndex = wdp->bearerIndex;
    n->si = WapStackCreate(wdp, port, nullptr, 0xFFFF, CPushOnlyStack);
    if (!n->si) {
        NqMidUnref(h);
        return nullptr;
    }
    WapStackSetOwner(n->si, NagsPrimitive, h);
    for (NqMID*& slot : gAgents)
        if (!slot) {
            slot = h;
            break;
        }
    return h;
}

} // namespace

NqMID* NagsCreate(int32_t type, NqNetProxyInstance* proxy) {
    NQ_ASSERT_MSG(type >= 1 && type <= 4, "type >= 1 && type <= 4");
    if (type == kNagsPushType || type == kNagsWapPushType) return create_push_agent(type);
    if (pull_count() >= kNagsMax || type != kNagsPull) return nullptr;
    WspProxy* p = WspProxyOf(proxy);
    if (!p) return nullptr;
    NqMID* h = new_agent(type);
    if (!h) return nullptr;
    Nags* n = static_cast<Nags*>(NqMidGetPtr(h));
    n->needs = kNeedsDeferred;
    n->proxy = proxy;
    for (NqMID*& slot : gAgents)
        if (!slot) {
            slot = h;
            break;
        }
    fetch_addresses(n, false);
    for (int32_t i = 0; i < p->learnedCount && i < kNagsMaxAddresses; i++)
        n->provisioned[n->provisionedCount++] = p->learned[i];
    char key[48], text[4];
    snprintf(key, sizeof key, "phone:proxy..%d.x-vd-1", int(p->logical));
    int32_t length = int32_t(sizeof text);
    bool x = NqConfigGetStringBuf(key, text, &length) && text[0] == '1' && text[1] == 0;
    n->longForm = n->provisionedCount > 0 || x;
    n->bearerIndex = bearer_index(p->fBearer & 0xFF);
    WdpAdapterInstance* wdp = WdpStackStarted() ? WdpAdapterFind(n->bearerIndex) : nullptr;
    if (wdp) {
        n->si = WapStackCreate(wdp, WdpAdapterSessionPort(n->bearerIndex), nullptr, 0xFFFF,
                               n->secure ? CSecureWapStack : CNonSecureWapStack);
        NQ_ASSERT_MSG(n->si, "pullStack");
        if (n->si) WapStackSetOwner(n->si, NagsPrimitive, h);
    }
    NagsRestartWalk(n);
    NagsRestoreSession(n);
    return h;
}

void NagsPostStep(NqMID* agent) {
    Nags* n = NagsOf(agent);
    if (!n) return;
    if (n->connectAttempts >= 4) n->connectAttempts = 1;
    if (usable_address(n)) WapSinkPostNagsStep(agent);
}

void NagsRunStep(NqMID* agent) {
    if (Nags* n = NagsOf(agent)) step(n);
}

int32_t NagsPutRequest(NqMID* agent, NqMID* action, NqMID* url, NqMID* headers, NqMID* body,
                       bool promptCheck, bool promptAllowed) {
    Nags* n = NagsOf(agent);
    const char* text = url ? static_cast<const char*>(NqMidGetPtr(url)) : "";
    int32_t slot = !n ? -1 : !n->slots[0].url ? 0 : !n->slots[1].url ? 1 : -1;
    bool keyExchange = n && !strncmp(text, "device:key-exch", 16);
    // A key exchange asks for a secure connect first; a gateway that is not secure fails it (and
    // the requests it holds) with 31.
    bool refused = keyExchange && NagsSecureConnectStart(n) < 0;
    if (slot < 0 || refused) {
        // Both taken (the proxy refuses that first), or a key exchange without the secure layer.
        NqMidUnref(url);
        NqMidUnref(headers);
        NqMidUnref(body);
        WapSinkPostWspError(ptr_word(action), uint16_t(refused ? 31 : 1));
        return -1;
    }
    if (!usable_address(n)) {
        // No address at all for the gateway.
        NqMidUnref(url);
        NqMidUnref(headers);
        NqMidUnref(body);
        WapSinkPostWspError(ptr_word(action), 2);
        return -1;
    }
    NagsSlot& s = n->slots[slot];
    s = NagsSlot{};
    RequestRetain(action);
    s.action = action;
    s.url = url;
    s.headers = headers;
    s.body = body;
    s.promptCheck = promptCheck;
    s.promptAllowed = promptAllowed;
    s.handle = 0xFFFF;
    n->needs |= kNeedsSrvRqst;
    WspClient* wsp = session_of(n);
    if (!wsp || !WspIsEstablished(wsp) || (n->needs & kNeedsDeferred))
        n->needs = uint8_t((n->needs & ~kNeedsDeferred) | kNeedsConnect);
    NagsPostStep(agent);
    return 0;
}

void NagsCancelRequest(NqMID* agent, NqMID* action) {
    Nags* n = NagsOf(agent);
    if (!n || !action) return;
    for (int32_t i = 0; i < 2; i++)
        if (n->slots[i].action == action) {
            if (n->slots[i].waiting)
                if (WspClient* wsp = session_of(n))
                    WspMethodAbortReq(wsp, n->slots[i].handle, kUserReq);
            NagsClearSlot(n, i);
        }
    if (!n->slots[0].url && !n->slots[1].url) {
        n->needs &= uint8_t(~kNeedsSrvRqst);
        if (n->doing == kNeedsSrvRqst) NagsEndDoing(n);
    }
}

int32_t NagsBusySlots(NqMID* agent, bool* withBody) {
    Nags* n = NagsOf(agent);
    int32_t busy = 0;
    if (withBody) *withBody = false;
    for (int32_t i = 0; n && i < 2; i++)
        if (n->slots[i].url) {
            busy++;
            if (withBody && n->slots[i].body) *withBody = true;
        }
    return busy;
}

bool NagsNeedsConnect(NqMID* agent) {
    Nags* n = NagsOf(agent);
    return n && (n->needs & (kNeedsConnect | kNeedsDeferred));
}

void NagsActivate(NqMID* agent, bool reconnect) {
    Nags* n = NagsOf(agent);
    if (!n) return;
    n->needs = uint8_t((n->needs | kNeedsConnect) & ~kNeedsDeferred);
    if (reconnect) n->reconnect = 1;
    NagsPostStep(agent);
}

void NagsClearSlot(Nags* n, int32_t i) {
    NagsSlot& s = n->slots[i];
    NqMidUnref(s.url);
    NqMidUnref(s.headers);
    NqMidUnref(s.body);
    if (s.action) RequestRelease(s.action);
    s = NagsSlot{};
    s.handle = 0xFFFF;
    if (!n->slots[0].url && !n->slots[1].url) n->needs &= uint8_t(~kNeedsSrvRqst);
}

void NagsFailSlot(Nags* n, int32_t i, int32_t code) {
    NagsSlot& s = n->slots[i];
    if (!s.action) return;
    if (s.waiting)
        if (WspClient* wsp = session_of(n)) WspMethodAbortReq(wsp, s.handle, kUserReq);
    WapSinkPostWspError(ptr_word(s.action), uint16_t(code));
    NagsClearSlot(n, i);
}

void NagsFailAll(Nags* n, int32_t code) {
    for (int32_t i = 0; i < 2; i++)
        NagsFailSlot(n, i, code);
}

void NagsEndDoing(Nags* n) {
    NetTimerCancel(n->txnTimer);
    n->txnTimer = 0;
    if (n->doing && !n->actionTime) n->actionTime = DevGetMilliseconds() - n->actionStart;
    n->lastDoing = n->doing;
    n->doing = 0;
    for (NagsSlot& s : n->slots)
        if (s.waiting) {
            if (WspClient* wsp = session_of(n)) WspMethodAbortReq(wsp, s.handle, kUserReq);
            s.waiting = 0;
        }
    NagsEndTransaction(n);
}

void NagsRestartTxnTimer(Nags* n) {
    start_txn_timer(n);
}

void NagsCancelTxnTimer(Nags* n) {
    NetTimerCancel(n->txnTimer);
    n->txnTimer = 0;
}

void NagsStartTransaction(Nags* n) {
    if (n->bearerHeld || !n->si) return;
    WapStackStartTransaction(n->si);
    n->bearerHeld = 1;
}

void NagsEndTransaction(Nags* n) {
    if (!n->bearerHeld) return;
    if (n->si) WapStackEndTransaction(n->si);
    n->bearerHeld = 0;
}

void NetWapTeardown(NqNetProxyInstance* proxy, bool disconnect, bool remove) {
    NqMID* h = NagsFindByProxy(proxy);
    Nags* n = NagsOf(h);
    if (!n) return;
    cancel_timers(n);
    for (int32_t i = 0; i < 2; i++)
        if (n->slots[i].waiting) {
            n->slots[i].waiting = 0;
            WapSinkPostWspError(ptr_word(n->slots[i].action), 1);
            NagsClearSlot(n, i);
        }
    n->pollWaiting = 0;
    n->pollNotice = 0;
    NagsEndDoing(n);
    if (WspClient* wsp = session_of(n)) {
        // A session the gateway lets resume is suspended (and saved so), unless asked to end.
        if (!disconnect && WspCanResume(wsp))
            WspSuspendReq(wsp);
        else if (WspIsEstablished(wsp))
            WspDisconnectReq(wsp);
    }
    NagsSaveSession(n);
    if (!remove) {
        n->needs |= kNeedsDeferred;
        return;
    }
    free_agent(h);
}

namespace {

void poll_request(Nags* n);

// The poll timer: one poll a minute at most; a poll asked for meanwhile runs when it ends.
void poll_timer_fired(void* data) {
    Nags* n = NagsOf(static_cast<NqMID*>(data));
    if (!n) return;
    n->pollTimer = 0;
    if (n->receivedSignal) {
        n->receivedSignal = 0;
        poll_request(n);
    }
}

void poll_request(Nags* n) {
    if (n->pollTimer) {
        n->receivedSignal = 1;
        return;
    }
    n->pollTimer = NetTimerStart(60000, poll_timer_fired, n->self);
    n->needs |= kNeedsPoll;
    NagsPostStep(n->self);
}

bool poll_proxy(NqNetProxyInstance* proxy, void*) {
    WspProxy* p = WspProxyOf(proxy);
    Nags* n = p ? NagsOf(p->agent) : nullptr;
    if (n && n->type == kNagsPull) {
        // An agent without a session connects first, so the gateway has one to notify on.
        if (!n->sessionId) n->needs |= kNeedsConnect;
        poll_request(n);
    }
    return true;
}

} // namespace

void NetWapPollNotify() {
    // The default proxy exists (and with it its agent) before the agents are asked.
    if (NqNetProxyInstance* d = ProxyGetDefault()) ProxyRelease(d);
    WspProxyForEach(poll_proxy, nullptr); // the WSP proxies are the ones with agents
}

void NetWapMarkReconnect() {
    for (NqMID* h : gAgents)
        if (h) static_cast<Nags*>(NqMidGetPtr(h))->needs |= kNeedsDeferred;
}

void NetWapInterfaceChanged() {
    for (NqMID* h : gAgents) {
        if (!h) continue;
        Nags* n = static_cast<Nags*>(NqMidGetPtr(h));
        int32_t before = n->ifState;
        int32_t id = bearer_id(n);
        n->ifState = id < 0 ? -1 : DevGetInterfaceState(id, access_point(n));
        if (before == n->ifState || !n->proxy) continue;
        int32_t report = n->ifState == 1                                 ? kProxyUnavailable
                         : n->ifState == 2                               ? kProxyActivating
                         : n->ifState == 4                               ? kProxyIdle
                         : (n->needs & (kNeedsConnect | kNeedsDeferred)) ? kProxyBearerUp
                                                                         : kProxyConnected;
        if (n->ifState == 3) {
            n->transportReady = !n->secure;
            NagsRestartWalk(n);
            n->needs |= kNeedsDeferred;
        }
        ProxyStatusChanged(n->proxy, report);
        step(n);
    }
}

void NetWapBearerStatus(uint32_t payload) {
    int32_t accessPoint = int32_t(payload >> 24);
    int32_t status = int32_t(payload & 0xFFFF);
    for (NqMID* h : gAgents) {
        Nags* n = h ? static_cast<Nags*>(NqMidGetPtr(h)) : nullptr;
        if (!n || n->type != kNagsPull || access_point(n) != accessPoint) continue;
        NagsFailAll(n, status);
        NetTimerCancel(n->bearerTimer);
        n->bearerTimer = 0;
    }
}

void NetWapNapDown(int32_t bearer, int32_t accessPoint) {
    // The proxies first: a teardown changes the agents it walks.
    NqNetProxyInstance* down[kNagsMax];
    int32_t count = 0;
    for (NqMID* h : gAgents) {
        Nags* n = h ? static_cast<Nags*>(NqMidGetPtr(h)) : nullptr;
        if (n && n->type == kNagsPull && n->proxy && bearer_id(n) == bearer &&
            (accessPoint < 0 || access_point(n) == accessPoint))
            down[count++] = n->proxy;
    }
    for (int32_t i = 0; i < count; i++) {
        if (WspProxy* p = WspProxyOf(down[i])) WspProxyCancelPushRequest(p);
        NetWapTeardown(down[i], false, false);
    }
}

void NetWapBearerDown(int32_t bearer) {
    NetWapNapDown(bearer, -1);
}

void NetWapLocaleChanged() {
    for (NqMID* h : gAgents) {
        Nags* n = h ? static_cast<Nags*>(NqMidGetPtr(h)) : nullptr;
        WspClient* wsp = n && n->type == kNagsPull ? session_of(n) : nullptr;
        if (wsp && WspIsEstablished(wsp)) n->needs |= kNeedsDeferred;
    }
}

void NetWapAbortAgent(NqMID* agent) {
    Nags* n = NagsOf(agent);
    NqNetProxyInstance* proxy = n ? n->proxy : nullptr;
    if (!proxy) return;
    NetWapTeardown(proxy, true, true);
    // The proxy keeps no handle of the freed agent: what it is given next fails with 2.
    if (WspProxy* p = WspProxyOf(proxy)) p->agent = nullptr;
}
