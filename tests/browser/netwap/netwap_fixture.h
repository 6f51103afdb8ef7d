// WSP proxies and their agents on the framework core: the network timer on the test's clock,
// the WAP sink and the request manager's WSP handlers, the WAP stack on the device's host
// datagram channels (in the test's own network namespace), the interface up. Gateway PDUs are
// handed to a session through the WTP layer's upward operations; what the agents post to the
// request manager (events 72, 120 and 81 through the WAP sink) is kept before the sink runs
// it. Buffers, primitives, agents and stacks must be back to zero.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/proxy/proxy_prov.h"
#include "browser/engine/framework/netwap/wsp_proxy.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/wapstack/wap_buf_cache.h"
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/engine/framework/wapstack/wsp/wsp_session.h"
#include "browser/engine/framework/wsp/nags.h"
#include "browser/engine/framework/wsp/nags_reply.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/net_sink_post.h"
#include "browser/framework/net/nq_net_config.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/net/nq_net_timer.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/devlayer_host_wdp.h"
#include "tests/browser/net/net_layer_fixture.h"

struct Handed {
    int32_t code; // 72, 120, 81
    NqMID* action;
    int32_t type, status, failure;
    std::string data;
};

inline std::vector<Handed> g_handed;

inline void keep_handed(int32_t code, NqMID* message, NqMID* action, uint16_t failure) {
    Handed h{code, action, 0, 0, failure, {}};
    const uint8_t* bytes = nullptr;
    if (const NagsReplyHead* head = message ? NagsReplyRead(message, &bytes) : nullptr) {
        h.action = word_ptr<NqMID>(head->action);
        h.type = head->type;
        h.status = head->status;
        h.data.assign(reinterpret_cast<const char*>(bytes + head->data), head->dataLength);
    }
    g_handed.push_back(h);
}

// The WAP sink with a look at the agents' events first.
class TappedWapSink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* event) override {
        if (event && event->getType() == kCustom_NqEvent) {
            int32_t code = event->getFast16();
            NqMID* data = event->findMid("data");
            if (code == 72 || code == 120) {
                keep_handed(code, data, nullptr, 0);
            } else if (code == 81 && data) {
                uint32_t action = 0;
                uint16_t failure = 0;
                NqMidRead(data, 0, 4, &action);
                NqMidRead(data, 4, 2, &failure);
                keep_handed(81, nullptr, word_ptr<NqMID>(action), failure);
            }
        }
        return WapSinkHandleEvent(event) || NqEventSink::HandleEvent(event);
    }
};

class Netwap : public NetSuite {
  protected:
    void SetUp() override {
        NetSuite::SetUp();
        if (system("ip link set lo up 2>/dev/null") != 0) GTEST_SKIP() << "no loopback of our own";
        up_ = true;
        g_handed.clear();
        NetTimerInit();
        WapBufferCacheCreate(44, 170);
        WapSinkStart();
        if (NqEventSink* plain = NetSinkExchange(&gWapSink, new TappedWapSink, kWdpSms_Receiver))
            plain->Release();
        ReqManStart();
        DevHostWdpReset();
        NetWapStart();
        ProxyModuleStart();
        DevHostSetInterfaceState(3);
    }
    void TearDown() override {
        if (!up_) return NetSuite::TearDown();
        for (NqNetProxyInstance* p : proxies_)
            ProxyRelease(p);
        proxies_.clear();
        ProxyModuleStop();
        NetWapStop();
        drain();
        for (NqMID* a : actions_)
            free_action(a);
        actions_.clear();
        NqNetConfigRelease(); // its texts belong to this test's store
        ReqManStop();
        WapSinkStop();
        WapBufCacheStop(WapBufCacheInstance());
        NetTimerStop();
        DevHostSetInterfaceState(-1);
        DevHostWdpReset();
        g_handed.clear();
        EXPECT_EQ(NagsCount(), 0);
        EXPECT_EQ(WapStackCount(), 0);
        EXPECT_EQ(WNetLiveCount(), 0) << "buffers lost";
        EXPECT_EQ(WapPrimitiveLiveCount(), 0) << "primitives lost";
        NetSuite::TearDown();
    }
    // Physical proxy P of logical L at ADDRESS:PORT with the service (CO-WSP, CO-SEC-WSP, ...).
    static void provision(int32_t l, int32_t p, const char* address, const char* port,
                          const char* service) {
        std::string root = "browser:pxlogical.." + std::to_string(l) + ".pxphysical.." + std::to_string(p);
        NqConfigSetString(("browser:pxlogical.." + std::to_string(l) + ".proxy-id").c_str(), "gw");
        NqConfigSetString((root + ".pxaddr").c_str(), address);
        NqConfigSetString((root + ".port..0.portnbr").c_str(), port);
        NqConfigSetString((root + ".port..0.service..0").c_str(), service);
        NqConfigSetString((root + ".to-napid..0").c_str(), "INTERNET");
        NqConfigSetString("phone:napdef..0.napid", "INTERNET");
        NqConfigSetString("phone:napdef..0.bearer..0", "GSM-GPRS");
        NqConfigSetString("phone:napdef..0.bearer..1", "GSM-CSD");
    }
    NqNetProxyInstance* create(int32_t l = 0, int32_t p = 0, int32_t bearer = 1) {
        ProxyUpdateBootstrap(true); // the access-point map of the settings
        NqNetProxyInstance* proxy = WspProxyCreate(l, p, bearer, 0, nullptr);
        if (proxy) proxies_.push_back(proxy);
        return proxy;
    }
    // A GET (or a POST of body) of the URL; freed at the end.
    NqMID* action(const char* url, const char* body = nullptr, uint8_t controlFlags = 0) {
        NqMID* a = RequestActionNew();
        auto* r = static_cast<RequestAction*>(NqMidGetPtr(a));
        r->request.urlMID = ptr_word(NqMidFromCString(url, 0));
        r->controlFlags = controlFlags;
        if (body) {
            r->request.requestType = kRequestPost;
            r->request.bodyMID = ptr_word(NqMidFromCString(body, 0));
        }
        actions_.push_back(a);
        return a;
    }
    static void free_action(NqMID* a) {
        auto* r = static_cast<RequestAction*>(NqMidGetPtr(a));
        NqMidUnref(word_ptr<NqMID>(r->request.urlMID));
        NqMidUnref(word_ptr<NqMID>(r->request.bodyMID));
        r->request = RequestParams{};
        NqMidUnref(a);
    }
    static Nags* agent(NqNetProxyInstance* proxy) { return NagsOf(WspProxyOf(proxy)->agent); }
    static WspClient* wsp(NqNetProxyInstance* proxy) {
        Nags* n = agent(proxy);
        return n && n->si ? static_cast<WspClient*>(n->si->wsp) : nullptr;
    }
    // A PDU from the gateway as the result of the session's transaction.
    static void result(WspClient* w, uint16_t handle, const std::string& pdu, int32_t position = 0) {
        kWspWtpOps.resultInd(w, handle, WNetFromBytes(0, pdu.data(), int32_t(pdu.size())), position,
                             int32_t(pdu.size()));
    }
    // The gateway's ConnectReply (session 0x21, no capabilities, the headers given).
    static void connect_reply(NqNetProxyInstance* proxy, const std::string& headers = "") {
        WspClient* w = wsp(proxy);
        ASSERT_TRUE(w);
        ASSERT_EQ(w->state, kWspConnecting);
        std::string pdu = std::string("\x02\x21\x00", 3) + char(headers.size()) + headers;
        result(w, w->connectHandle, pdu);
    }
    // A Reply: status, content type WMLC, no headers, the data.
    static std::string reply_pdu(uint8_t status, const std::string& data) {
        return std::string{char(0x04), char(status), char(0x01), char(0x94)} + data;
    }
    std::string failures() {
        std::string s;
        for (const Handed& h : g_handed)
            if (h.code == 81) s += std::to_string(h.failure) + ",";
        return s;
    }
    bool up_ = false;
    std::vector<NqMID*> actions_;
    std::vector<NqNetProxyInstance*> proxies_;
};
