// A WSP proxy's agent with open requests, fed fuzzed gateway PDUs through the WTP layer's
// upward operations (results whole or in groups, aborts, invokes) and fuzzed redirects, connect
// reply headers and secure-layer alerts: nothing crashes or reads past its bytes, and after the
// proxy is gone every network buffer, primitive, agent and stack is back to zero.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/proxy/proxy_prov.h"
#include "browser/engine/framework/netwap/wsp_proxy.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/wapstack/wap_buf_cache.h"
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/engine/framework/wapstack/wsp/wsp_session.h"
#include "browser/engine/framework/wsp/nags.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_config.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/net/nq_net_timer.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/db/nq_db.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/devlayer_host_wdp.h"
#include "tests/fuzz/nq_fuzz_suite.h"
#include "tests/support/host_kernel.h"

bool NqSystemResources_GetText(int32_t, char*, int32_t) {
    return false;
}

void EngineStandinLog(const char*, ...) {}

// The engine's resource texts that a compiled deck's "^NNNN" references read (none here).
const char* TVGetResource(int32_t) {
    return "";
}

namespace {

void start() {
    static bool started;
    if (started) return;
    started = true;
    nq_fuzz::start_config_store(nq_fuzz::kSystemEvents);
    NetTimerInit();
    WapBufferCacheCreate(44, 170);
    WapSinkStart();
    ReqManStart();
    DevHostSetInterfaceState(3);
    const char* p = "browser:pxlogical..0.pxphysical..0";
    NqConfigSetString("browser:pxlogical..0.proxy-id", "gw");
    NqConfigSetString((std::string(p) + ".pxaddr").c_str(), "127.0.0.1");
    NqConfigSetString((std::string(p) + ".port..0.portnbr").c_str(), "9201");
    NqConfigSetString((std::string(p) + ".port..0.service..0").c_str(), "CO-WSP");
}

void drain() {
    for (int32_t i = 0; i < 1000 && NqEvent_DispatchOne(); i++) {
    }
}

NqMID* action(const char* url, bool post) {
    NqMID* a = RequestActionNew();
    auto* r = static_cast<RequestAction*>(NqMidGetPtr(a));
    r->request.urlMID = ptr_word(NqMidFromCString(url, 0));
    if (post) {
        r->request.requestType = kRequestPost;
        r->request.bodyMID = ptr_word(NqMidFromCString("a=1", 0));
    }
    return a;
}

void free_action(NqMID* a) {
    auto* r = static_cast<RequestAction*>(NqMidGetPtr(a));
    NqMidUnref(word_ptr<NqMID>(r->request.urlMID));
    NqMidUnref(word_ptr<NqMID>(r->request.bodyMID));
    r->request = RequestParams{};
    NqMidUnref(a);
}

WspClient* session(NqNetProxyInstance* proxy) {
    WspProxy* p = WspProxyOf(proxy);
    Nags* n = p ? NagsOf(p->agent) : nullptr;
    return n && n->si ? static_cast<WspClient*>(n->si->wsp) : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    ProxyModuleStart();
    NetWapStart();
    ProxyUpdateBootstrap(true);
    NqNetProxyInstance* proxy = WspProxyCreate(0, 0, 1, 0, nullptr);
    nq_fuzz::check(proxy != nullptr);
    NqMID* actions[4] = {action("http://f.test/a", false), action("http://f.test/b", true),
                         action("http://f.test/c", false), action("device:home", false)};
    int32_t started = 0;
    proxy->fMethods->StartRequest(proxy, actions[started++]);
    drain();
    for (size_t at = 0; at + 3 <= size;) {
        uint8_t op = data[at] % 11, arg = data[at + 1];
        size_t length = data[at + 2];
        at += 3;
        if (length > size - at) length = size - at;
        const uint8_t* bytes = data + at;
        at += length;
        WspClient* w = session(proxy);
        Nags* n = NagsOf(WspProxyOf(proxy)->agent);
        uint16_t handle = uint16_t(arg % CMaxPendingTxns);
        if (w && (arg & 0x80) && n && n->slots[arg & 1].waiting) handle = n->slots[arg & 1].handle;
        if (w && w->state == kWspConnecting && (arg & 0x40)) handle = w->connectHandle;
        switch (op) {
        case 0:
        case 1:
        case 2:
            if (w)
                kWspWtpOps.resultInd(w, handle, WNetFromBytes(0, bytes, int32_t(length)), arg & 3,
                                     int32_t(length));
            break;
        case 3:
            if (w) kWspWtpOps.abortInd(w, handle, bytes && length ? bytes[0] : arg);
            break;
        case 4:
            if (w)
                kWspWtpOps.invokeInd(w, 0xFFFF, arg % 3 ? 1 : 0,
                                     WNetFromBytes(0, bytes, int32_t(length)), arg & 3,
                                     int32_t(length));
            break;
        case 5:
            if (n) NagsRedirect(n, bytes, int32_t(length));
            break;
        case 6:
            if (n) NagsApplyReplyHeaders(n, bytes, int32_t(length), arg & 1);
            break;
        case 7:
            if (n) NagsWtlsFailure(n, arg);
            break;
        case 8:
            if (started < 4) proxy->fMethods->StartRequest(proxy, actions[started++]);
            break;
        case 9:
            // A connectionless push to a push agent's port (its sequence number read from the
            // push's headers).
            if (Nags* push = NagsPushAgent(arg & 1 ? kNagsPushType : kNagsWapPushType)) {
                WdpAddress from{};
                from.addrLen = 1;
                WdpAdapterDeliver(WdpAdapterFind(push->bearerIndex), push->si->localPort, &from,
                                  WNetFromBytes(0, bytes, int32_t(length)), 9200);
            }
            break;
        default:
            DevHostSetInterfaceState(arg % 5);
            NetWapInterfaceChanged();
            DevHostSetInterfaceState(3);
            break;
        }
        drain();
    }
    ProxyRelease(proxy);
    ProxyModuleStop();
    NetWapStop();
    drain();
    for (NqMID* a : actions)
        free_action(a);
    NqNetConfigRelease();
    nq_fuzz::check(NagsCount() == 0);
    nq_fuzz::check(WapStackCount() == 0);
    nq_fuzz::check(WapPrimitiveLiveCount() == 0);
    nq_fuzz::check(WNetLiveCount() == 0);
    return 0;
}
