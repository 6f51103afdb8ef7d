// Session initiation (push_sia.h).
#include "browser/engine/framework/push/push_sia.h"

#include <strings.h>

#include <cstring>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/engine/framework/push/push.h"
#include "browser/engine/framework/push/push_docs.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kParamAutoSia = 5;
constexpr int32_t kStatusAskUser = 9;

int32_t on_headers(NqMID* action, int32_t status, NqMID* headers) {
    // The proxy asks for the user's consent: the prompt is raised for it.
    if (status == kStatusAskUser && action) {
        PushObserve("sia: the proxy asks for the user's consent");
        auto* a = static_cast<RequestAction*>(NqMidLock(action));
        NqNetProxyInstance* proxy = a ? word_ptr<NqNetProxyInstance>(a->proxy) : nullptr;
        NqMidUnlock(action);
        SiaAskUser(proxy);
    }
    MimeHeaderFree(headers);
    return 0;
}

int32_t on_data(NqMID*, NqMID* data) {
    if (data) NqMidUnref(data);
    return 0;
}

void on_end(NqMID* action, int32_t) {
    RequestRelease(action);
}

const RequestStreamTable kSessionStream = {on_headers, on_data, on_end, 0};

bool auto_sia(NqNetProxyInstance* proxy) {
    char text[8] = "";
    int32_t length = int32_t(sizeof text) - 1;
    if (!ProxyGetParam(proxy, kParamAutoSia, text, &length)) return false;
    return text[0] == '1';
}

int32_t state_of(NqNetProxyInstance* proxy) {
    return proxy->fMethods && proxy->fMethods->GetState ? proxy->fMethods->GetState(proxy)
                                                        : kProxyNotUsable;
}

// Starts sessions with the proxies of the list (push source kind); the number started.
int32_t start_all(const WdpAddress* list, int32_t count, int32_t kind, const uint8_t* flags) {
    int32_t started = 0;
    for (int32_t i = 0; i < count; i++) {
        if (flags && flags[i] > 1) continue;
        NqNetProxyInstance* proxy = ProxyFindByPushSource(kind, &list[i]);
        if (!proxy) {
            PushObserve("sia contact %d: no proxy", i);
            continue;
        }
        if (state_of(proxy) == kProxyConnected) {
            PushObserve("sia contact %d: connected already", i);
            ProxyRelease(proxy);
            continue;
        }
        if (PushSessionStart(proxy, -1)) started++;
    }
    return started;
}

} // namespace

bool PushSessionStart(NqNetProxyInstance* proxy, int32_t automatic) {
    if (!proxy) return false;
    if (automatic < 0) automatic = auto_sia(proxy) ? 1 : 0;
    NqMID* url = NqMidFromBytes("push:start", 10, 0);
    if (!url) {
        ProxyRelease(proxy);
        return false;
    }
    RequestAction a{};
    a.proxy = uint32_t(uintptr_t(proxy)); // the action takes a reference of its own
    a.request.urlMID = uint32_t(uintptr_t(url));
    a.request.requestType = kRequestPushReg;
    a.controlFlags = automatic ? 0x40 : 0;
    a.stream = uint32_t(uintptr_t(&kSessionStream));
    a.feedback = uint32_t(uintptr_t(&gRequestEmptyFeedback));
    PushObserve("sia: push:start%s", automatic ? " (automatic)" : "");
    NqMID* action = RequestStart(&a); // takes over the URL
    if (!action) NqMidUnref(url);
    ProxyRelease(proxy);
    return action != nullptr;
}

int32_t SiaProcess(MimeHeaderList* headers, NqMID* content, NqNetProxyInstance*) {
    char* type = nullptr;
    MimeHeaderGetString(headers, kHeaderContentType, &type);
    bool sia = type && strncasecmp(type, "application/vnd.wap.sia", 23) == 0 &&
               (type[23] == 0 || type[23] == ';' || type[23] == ' ');
    MimeHeaderFreeString(type);
    if (!sia) {
        PushObserve("sia refused: not application/vnd.wap.sia");
        return 6;
    }
    static SiaDoc doc;
    int32_t length = content ? NqMidGetSize(content) : 0;
    const uint8_t* data = content ? static_cast<const uint8_t*>(NqMidGetPtr(content)) : nullptr;
    if (!SiaRead(data, length, &doc)) {
        PushObserve("sia refused: malformed");
        return 6;
    }
    PushObserve("sia version=%u contacts=%d http=%d", doc.version, doc.contactCount, doc.httpCount);
    if (RequestCountPushRegistrations() != 0) {
        PushObserve("sia refused: a push registration runs");
        return 6;
    }
    if (start_all(doc.contacts, doc.contactCount, 1, nullptr) > 0) return 0;
    return start_all(doc.http, doc.httpCount, 2, doc.httpFlags) > 0 ? 0 : 6;
}

int32_t PushAppDispatchSia(MimeHeaderList* headers, NqMID* content, NqNetProxyInstance* proxy) {
    return SiaProcess(headers, content, proxy);
}
