// The WSP proxy's operation table: states from the device interface and the agent, the
// parameters from the settings and the boot record, and the requests handed to the agent.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "browser/engine/framework/net/proxy/proxy_prov.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/netwap/wsp_proxy.h"
#include "browser/engine/framework/netwap/wsp_proxy_ops.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/engine/framework/wapstack/wsp/wsp_session.h"
#include "browser/engine/framework/wsp/nags.h"
#include "browser/engine/framework/wsphttp/wsp_convert.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/net/nq_net_timer.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

namespace {

WspProxy* wp(NqNetProxyInstance* p) {
    NQ_ASSERT_MSG(WspProxyValid(p), "wspProxyValid(wproxy)");
    return reinterpret_cast<WspProxy*>(p);
}

Nags* agent_of(WspProxy* p) {
    return p->agent ? NagsOf(p->agent) : nullptr;
}

WspClient* session_of(Nags* n) {
    return n && n->si && (n->si->kind == CNonSecureWapStack || n->si->kind == CSecureWapStack)
               ? static_cast<WspClient*>(n->si->wsp)
               : nullptr;
}

int32_t op_state(NqNetProxyInstance* proxy) {
    WspProxy* p = wp(proxy);
    if (!p->agent || (!p->hasAddress && !p->host)) return kProxyNotUsable;
    if (!ProxyNapIsValid(p->fBearer >> 8)) return kProxyUnavailable;
    switch (DevGetInterfaceState(p->fBearer & 0xFF, p->fBearer >> 8)) {
    case 1:
        return kProxyUnavailable;
    case 2:
        return kProxyActivating;
    case 3:
        return NagsNeedsConnect(p->agent) ? kProxyBearerUp : kProxyConnected;
    case 4:
        return kProxyIdle;
    default:
        NqAssertFailed("0 && \"invalid bearer nap state returned by dev\"", __FILE__, __LINE__);
        return kProxyUnavailable;
    }
    return kProxyUnavailable;
}

uint32_t op_bearer(NqNetProxyInstance* proxy) {
    return wp(proxy)->fBearer;
}

int32_t op_security(NqNetProxyInstance* proxy) {
    Nags* n = agent_of(wp(proxy));
    WspClient* wsp = session_of(n);
    if (!wsp || !WspIsEstablished(wsp)) return 0;
    return n->secure ? 1 : 2;
}

int32_t op_route(NqNetProxyInstance*, const char*) {
    return 2;
}

int32_t op_message_limit(NqNetProxyInstance* proxy) {
    WspClient* wsp = session_of(agent_of(wp(proxy)));
    return wsp && WspIsEstablished(wsp) ? int32_t(wsp->serverSdu) : -1;
}

int32_t op_pdu_limit(NqNetProxyInstance* proxy) {
    WspClient* wsp = session_of(agent_of(wp(proxy)));
    return wsp && WspIsEstablished(wsp) ? int32_t(wsp->clientSdu) : -1;
}

int32_t op_logical(NqNetProxyInstance* proxy) {
    return wp(proxy)->logical;
}

int32_t op_describe(NqNetProxyInstance* proxy, char* text, int32_t size) {
    WspProxy* p = wp(proxy);
    if (!text || size <= 0) return 0;
    char address[128];
    if (p->hasAddress) WdpAddrToText(&p->configured, address, int32_t(sizeof address));
    else snprintf(address, sizeof address, "[no address]");
    int32_t n = snprintf(text, size_t(size), "%p(%s) %s%s%s over (%u, %u)",
                         static_cast<void*>(p), static_cast<const char*>(NqMidGetPtr(p->name)),
                         address, p->host ? "@" : "", p->host ? p->hostText : "",
                         unsigned(p->fBearer & 0xFF), unsigned(p->fBearer >> 8));
    return n < 0 ? 0 : n < size ? n : size - 1;
}

int32_t op_protocol(NqNetProxyInstance*) {
    return 1;
}

const char* logical_name(int32_t index) {
    switch (index) {
    case 0:
        return "startpage";
    case 3:
        return "basauth-id";
    case 4:
        return "basauth-pw";
    case 6:
        return "proxy-id";
    default:
        return nullptr;
    }
}

// The value of a parameter this kind answers itself as a new handle; *handled false for the
// common reader's ones.
NqMID* own_param(WspProxy* p, int32_t index, bool* handled, bool buffered) {
    *handled = true;
    NqMID* value = nullptr;
    if (const char* name = logical_name(index)) {
        ProxyGetLogicalParamMID(p->logical, name, &value);
        return value;
    }
    switch (index) {
    case 1: {
        NqMID* page = WspProxyBootText(p, 128);
        if (!page) return nullptr;
        return UrlNormalizeMID(page);
    }
    case 8:
        return WspProxyBootText(p, 129);
    case 7: {
        NqMID* trust = WspProxyBootText(p, 131);
        bool on = trust && NqMidGetSize(trust) > 0 &&
                  static_cast<const char*>(NqMidGetPtr(trust))[0] == '1';
        NqMidUnref(trust);
        return NqMidFromCString(on ? "t" : "f", 0);
    }
    case 2:
        if (buffered) return NqMidFromCString("t", 0);
        *handled = false;
        return nullptr;
    case 10: {
        if (ProxyGetParamMID(&p->header, 10, &value)) return value;
        char text[32];
        int32_t n = snprintf(text, sizeof text, "pxl%d,pxp%d", int(p->logical), int(p->physical));
        return NqMidFromChars(text, n, 0);
    }
    case 11: {
        if (!p->hasAddress) return nullptr;
        char text[128];
        WdpAddrToText(&p->configured, text, int32_t(sizeof text));
        return NqMidFromCString(text, 0);
    }
    default:
        *handled = false;
        return nullptr;
    }
}

bool op_get_param(NqNetProxyInstance* proxy, int32_t index, void* buffer, int32_t* length) {
    WspProxy* p = wp(proxy);
    if (!length) return false;
    bool handled = false;
    NqMID* value = own_param(p, index, &handled, true);
    if (!handled) return ProxyGetParam(proxy, index, buffer, length);
    if (!value) return false;
    const char* text = static_cast<const char*>(NqMidGetPtr(value));
    int32_t n = int32_t(strnlen(text, size_t(NqMidGetSize(value))));
    if (buffer && *length > 0) {
        int32_t copy = n < *length - 1 ? n : *length - 1;
        memcpy(buffer, text, size_t(copy));
        static_cast<char*>(buffer)[copy] = 0;
    }
    *length = n;
    NqMidUnref(value);
    return true;
}

bool op_set_param(NqNetProxyInstance* proxy, int32_t index, const char* text) {
    if (index == 0 || index == 1 || index == 3 || index == 4 || index == 6) return false;
    return ProxySetParam(proxy, index, text);
}

bool op_get_param_mid(NqNetProxyInstance* proxy, int32_t index, NqMID** value) {
    WspProxy* p = wp(proxy);
    if (!value) return false;
    bool handled = false;
    *value = own_param(p, index, &handled, false);
    if (!handled) return ProxyGetParamMID(proxy, index, value);
    return *value != nullptr;
}

void op_auth(NqNetProxyInstance* proxy, NqMID** auth, NqMID** user, NqMID** password) {
    WspProxy* p = wp(proxy);
    if (auth) *auth = p->challenge;
    NqMID* u = nullptr;
    NqMID* w = nullptr;
    ProxyReadAuthInfo(p->logical, 1, &u, &w);
    if (user) *user = u;
    else NqMidUnref(u);
    if (password) *password = w;
    else NqMidUnref(w);
}

bool op_challenge(NqNetProxyInstance* proxy, NqMID* value) {
    WspProxy* p = wp(proxy);
    NqMidUnref(p->credentials[0]);
    NqMidUnref(p->credentials[1]);
    p->credentials[0] = p->credentials[1] = nullptr;
    NqMidUnref(p->challenge);
    p->challenge = nullptr;
    if (!value) return true;
    NqMidRef(value);
    p->challenge = value;
    return true;
}

void op_credentials(NqNetProxyInstance*, NqMID*, NqMID*) {}

void op_activate(NqNetProxyInstance* proxy) {
    WspProxy* p = wp(proxy);
    if (p->agent) NagsActivate(p->agent, true);
}

void op_disconnect(NqNetProxyInstance* proxy);

void op_reload(NqNetProxyInstance* proxy) {
    WspProxy* p = wp(proxy);
    op_disconnect(proxy);
    if (p->agent) NetWapTeardown(proxy, false, true);
    p->agent = nullptr;
    if (p->queryState == 1) DnsQueryCancel(&p->query);
    p->queryState = 0;
    NqMidUnref(p->host);
    p->host = nullptr;
    p->flags &= uint8_t(~0x04);
    WspProxyWriteAddresses(p, true, nullptr, 0);
    // The settings again: address, host name.
    NqNetProxyInstance header = p->header;
    ProxyServices services{};
    WdpAddress address{};
    NqMID* host = nullptr;
    p->hasAddress = 0;
    if (ProxyReadPhysical(p->logical, p->physical, &services, &address, &host)) {
        p->port = services.wsp;
        p->kind = services.flags & kSvcSecureWsp ? kWdpKindSecure
                  : services.flags & kSvcWsp     ? kWdpKindPlain
                                                 : 0;
        if (address.addrLen > 0 && p->kind) {
            p->configured = address;
            WdpAddrSetPort(&p->configured, p->port);
            p->configured.address[kWdpAddrBlockSize - 5] = p->kind;
            p->hasAddress = 1;
        } else if (address.addrLen == 0 && host && NqMidGetSize(host) > 1 &&
                   NqMidGetSize(host) <= kProxyHostMax) {
            p->host = host;
            host = nullptr;
            memcpy(p->hostText, NqMidGetPtr(p->host), size_t(NqMidGetSize(p->host)));
            p->hostText[kProxyHostMax - 1] = 0;
        }
    }
    NqMidUnref(host);
    p->header = header;
    p->agent = NagsCreate(kNagsPull, proxy);
}

void cancel_push_request(WspProxy* p) {
    WspProxyCancelPushRequest(p);
}

} // namespace

void WspProxyCancelPushRequest(WspProxy* p) {
    if (!p || !p->pushRequest) return;
    NetTimerCancel(p->pushTimer);
    p->pushTimer = 0;
    NqMID* action = p->pushRequest;
    p->pushRequest = nullptr;
    p->flags &= uint8_t(~0x01);
    RequestCancelEx(action, 1, 1);
    RequestRelease(action);
}

namespace {

void op_disconnect(NqNetProxyInstance* proxy) {
    WspProxy* p = wp(proxy);
    Nags* n = agent_of(p);
    if (WspClient* wsp = session_of(n)) WspDisconnectReq(wsp);
    if (n) {
        n->needs |= kNeedsDeferred;
        NagsPostStep(p->agent);
    }
    WspProxyWriteAddresses(p, true, nullptr, 0);
    NqMidUnref(p->boot);
    p->boot = nullptr;
    cancel_push_request(p);
    WspProxyDropSession(p);
    char key[kProxyKeySize + 16];
    snprintf(key, sizeof key, "%s.boot", static_cast<const char*>(NqMidGetPtr(p->stateRoot)));
    NqConfigDelete(key);
}

int32_t op_failed(NqNetProxyInstance*, NqMID*, int32_t) {
    return 0;
}

RequestAction* action_record(NqMID* action) {
    return action ? static_cast<RequestAction*>(NqMidGetPtr(action)) : nullptr;
}

bool op_accept(NqNetProxyInstance* proxy, NqMID* action) {
    WspProxy* p = wp(proxy);
    RequestAction* a = action_record(action);
    if (!a) return false;
    if (a->request.requestType == kRequestPushReg) return p->pushRequest == nullptr;
    if (!p->agent) return true; // the start fails it with code 2
    bool withBody = false;
    int32_t busy = NagsBusySlots(p->agent, &withBody);
    if (busy == 0) return true;
    if (busy == 2) return false;
    if (a->request.requestType == kRequestPost) return false;
    return !withBody;
}

void end_with(NqMID* action, int32_t code) {
    WapSinkPostWspError(ptr_word(action), uint16_t(code));
}

void push_timer_fired(void* data) {
    auto* p = static_cast<WspProxy*>(data);
    p->pushTimer = 0;
    if (!p->pushRequest) return;
    NqMID* action = p->pushRequest;
    p->pushRequest = nullptr;
    p->flags &= uint8_t(~0x01);
    end_with(action, 1);
    RequestRelease(action);
}

// A key exchange asking for anonymous suites only: "device:key-exch" whose header text is
// "type=anon" (in a header list: its one header, "type" with the value "anon").
bool anonymous_key_exchange(NqMID* url, NqMID* headers) {
    if (!url || !headers) return false;
    const char* u = static_cast<const char*>(NqMidGetPtr(url));
    if (strnlen(u, size_t(NqMidGetSize(url))) != 15 || memcmp(u, "device:key-exch", 15))
        return false;
    MimeHeaderIter* it = MimeHeaderIterNew(headers);
    if (!it) return false;
    NqMID* value = nullptr;
    int32_t id = MimeHeaderIterNext(it, &value), entries = id ? 1 : 0;
    NqMID* more = nullptr;
    if (id && MimeHeaderIterNext(it, &more)) entries++;
    NqMidUnref(more);
    MimeHeaderIterFree(it);
    bool anon = false;
    if (entries == 1 && value && (id == kHeaderType || id == kHeaderRaw)) {
        // The list keeps "type" by its id (the value alone), any other name as a raw line.
        const char* t = static_cast<const char*>(NqMidGetPtr(value));
        size_t n = strnlen(t, size_t(NqMidGetSize(value)));
        while (n && (t[n - 1] == '\r' || t[n - 1] == '\n'))
            n--;
        anon = id == kHeaderType ? n == 4 && !strncasecmp(t, "anon", 4)
                                 : n == 9 && !strncasecmp(t, "type=anon", 9);
    }
    NqMidUnref(value);
    return anon;
}

void start(WspProxy* p, NqMID* action) {
    RequestAction* a = action_record(action);
    if (!a) return;
    NQ_ASSERT_MSG(!(a->controlFlags & kReqBearerP) || a->bearerId == (p->fBearer & 0xFF),
                  "!action->control.bearerP || action->control.bearerId == (wproxy->fBearer & 0xff)");
    if (ProxyModuleDisabled() && !(a->controlOptions & kReqRunWhileDisabled)) {
        end_with(action, 3);
        return;
    }
    if (a->request.requestType == kRequestPushReg) {
        RequestRetain(action);
        p->pushRequest = action;
        bool connect = p->agent && NagsNeedsConnect(p->agent);
        if (connect && ((a->controlFlags & kReqUserAsked) || op_state(&p->header) == kProxyBearerUp)) {
            NagsActivate(p->agent, a->controlFlags & kReqUserAsked);
        } else if (connect) {
            p->pushRequest = nullptr;
            end_with(action, 9);
            RequestRelease(action);
            return;
        }
        p->pushTimer = NetTimerStart(WspProxyRequestLimit(p), push_timer_fired, p);
        return;
    }
    bool promptCheck = !(a->controlFlags & kReqForeground);
    bool promptAllowed = false;
    if (!(a->controlFlags & kReqUserAsked)) {
        char text[4];
        int32_t length = int32_t(sizeof text);
        if (!NqConfigGetStringBuf("browser:bearer.csd.prompt", text, &length) || length <= 1) {
            NqConfigSetString("browser:bearer.csd.prompt", "t");
            text[0] = 't';
        }
        promptAllowed = text[0] == 't';
    }
    if (p->agent && NagsNeedsConnect(p->agent)) {
        int32_t state = op_state(&p->header);
        if (state == kProxyUnavailable || state == kProxyActivating) {
            if (a->controlFlags & kReqFailWhenDown) {
                end_with(action, 5);
                return;
            }
            if (a->controlFlags & kReqUserAsked) NagsActivate(p->agent, true);
        }
    }
    NqMID* url = word_ptr<NqMID>(a->request.urlMID);
    if (p->agent && anonymous_key_exchange(url, word_ptr<NqMID>(a->request.headerMID)))
        NagsAskAnonymousKeyExchange(p->agent);
    NqMID* headers = WspEncodeHeaders(word_ptr<NqMID>(a->request.headerMID));
    NqMID* body = word_ptr<NqMID>(a->request.bodyMID);
    if (body) NqMidRef(body);
    if (!body && (a->request.requestType == kRequestPost || a->request.requestType == kRequestPut))
        body = NqMidNew(0);
    if (!p->agent || !url) {
        NqMidUnref(headers);
        NqMidUnref(body);
        end_with(action, 2);
        return;
    }
    NqMidRef(url);
    NagsPutRequest(p->agent, action, url, headers, body, promptCheck, promptAllowed);
}

void op_start(NqNetProxyInstance* proxy, NqMID* action) {
    WspProxy* p = wp(proxy);
    p->outstanding++;
    NQ_TRY(frame) {
        start(p, action);
    }
    NQ_CATCH(frame) {
        end_with(action, 12);
    }
    NQ_END_TRY
}

void op_cancel(NqNetProxyInstance* proxy, NqMID* action) {
    WspProxy* p = wp(proxy);
    RequestAction* a = action_record(action);
    if (a && a->request.requestType == kRequestPushReg) return;
    if (p->agent) NagsCancelRequest(p->agent, action);
}

bool op_usable(NqNetProxyInstance*, NqMID*, uint32_t) {
    return true;
}

void op_end(NqNetProxyInstance* proxy, NqMID* action) {
    WspProxy* p = wp(proxy);
    if (p->outstanding) p->outstanding--;
    if (action && action == p->pushRequest) {
        p->pushRequest = nullptr;
        p->flags &= uint8_t(~0x01);
        NetTimerCancel(p->pushTimer);
        p->pushTimer = 0;
        RequestRelease(action);
    }
    if (!p->outstanding && p->queryState == 1) {
        DnsQueryCancel(&p->query);
        p->queryState = 0;
    }
    if (p->queryState == 2) p->queryState = 0;
}

void op_destroy(NqNetProxyInstance* proxy) {
    WspProxy* p = wp(proxy);
    cancel_push_request(p);
    WspProxyFreeRecord(p);
    NqNetProxyInstance header = p->header;
    memset(p, 0, sizeof *p);
    p->header = header;
    ProxyFreeBase(&p->header);
}

void op_push_reply(NqNetProxyInstance* proxy, uint32_t transaction, int32_t verdict) {
    Nags* n = agent_of(wp(proxy));
    WspClient* wsp = session_of(n);
    if (!wsp || !WtpFindTxn(wsp->wtp, uint16_t(transaction))) return;
    if (verdict == 0) {
        WspPushRes(wsp, uint16_t(WtpFindTxn(wsp->wtp, uint16_t(transaction))->index));
        return;
    }
    uint8_t reason = verdict == 2 ? 0xEC : verdict == 4 ? 0xED : verdict == 5 ? 0xEE : 0xEB;
    WtpAbortReq(wsp->wtp, WtpFindTxn(wsp->wtp, uint16_t(transaction))->index, reason);
}

int32_t op_conflict(NqNetProxyInstance* proxy, int32_t, int32_t) {
    return wp(proxy)->outstanding ? 3 : 0;
}

} // namespace

const NqNetProxyMethods kWspProxyMethods = {
    op_state,      op_bearer,    op_security,    op_route,       op_message_limit,
    op_pdu_limit,  op_logical,   op_describe,    op_protocol,    op_get_param,
    op_set_param,  op_get_param_mid, op_auth,    op_challenge,   op_credentials,
    op_activate,   op_reload,    op_disconnect,  op_failed,      op_accept,
    op_start,      op_cancel,    op_usable,      op_end,         op_destroy,
    op_push_reply, op_conflict,
};
