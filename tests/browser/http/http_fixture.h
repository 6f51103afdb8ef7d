// The HTTP road on the host for tests: the framework's events, the configuration, the root
// store, the network layer with the sockets, the proxy selection over one internet access point
// (direct connections), the HTTP client and the request manager, over the host's evented
// sockets; requests submitted as actions and run on the suite's loop.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/proxy/group_proxy.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/engine/framework/netinet/certstor.h"
#include "browser/engine/framework/netinet/http/http_client.h"
#include "browser/engine/framework/netinet/http/http_proxy.h"
#include "browser/engine/framework/netinet/netinet_host_loop.h"
#include "browser/engine/framework/netinet/sockets.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/request_calls_later.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/security/nq_security.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/devlayer_host_tcp.h"
#include "ruda/klvn/devlayer/devlayer_host_wdp.h"
#include "tests/browser/suite_fixture.h"

struct Outcome {
    int32_t status = 0;
    int32_t ends = 0; // end calls: exactly one per action
    std::string headers;
    std::string body;
    std::vector<std::string> certs;
};

inline std::map<NqMID*, Outcome>& outcomes() {
    static std::map<NqMID*, Outcome> m;
    return m;
}

namespace http_fixture {
inline int32_t on_headers(NqMID* action, int32_t status, NqMID* headers) {
    Outcome& o = outcomes()[action];
    o.status = status;
    if (headers) {
        NqMID* text = MimeHeaderToText(headers);
        o.headers = static_cast<const char*>(NqMidGetPtr(text));
        NqMidUnref(text);
    }
    auto* a = static_cast<RequestAction*>(NqMidLock(action));
    for (NqMID* r = word_ptr<NqMID>(a->document.certificatesMID); r;) {
        auto* info = static_cast<CertInfo*>(NqMidGetPtr(r));
        o.certs.push_back(CertInfoText(info, 5));
        r = info->next;
    }
    NqMidUnlock(action);
    return 1;
}
inline int32_t on_data(NqMID* action, NqMID* data) {
    outcomes()[action].body.append(static_cast<const char*>(NqMidGetPtr(data)),
                                   size_t(NqMidGetSize(data)));
    return 1;
}
inline void on_end(NqMID* action, int32_t status) {
    Outcome& o = outcomes()[action];
    o.ends++;
    if (status < 100) o.status = status;
}
inline const RequestStreamTable kStream = {on_headers, on_data, on_end, 4096};

// A body of unknown size: 10000 bytes of 'u'.
inline int32_t unknown_body(NqMID*, void* to, int32_t offset, int32_t most) {
    if (!to) return -1;
    int32_t n = 10000 - offset < most ? 10000 - offset : most;
    memset(to, 'u', size_t(n));
    return n;
}
} // namespace http_fixture

class HttpRoad : public Suite {
  protected:
    static std::string dir() {
        const char* d = getenv("HTTP_PEER_DIR");
        return d ? d : "";
    }
    void SetUp() override {
        if (dir().empty()) GTEST_SKIP() << "runs in the peers' namespace (HTTP_PEER_DIR)";
        Suite::SetUp();
        outcomes().clear();
        NqSetCurrAppCtx(0);
        NqEvent_Start();
        NqSysEvents_Start();
        NqConfigAdminStart();
        std::ifstream f(dir() + "/ca.der", std::ios::binary);
        std::string der((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(der.empty());
        NqConfigSetBinary("phone:tls.x509.rootcert..0", der.data(), int32_t(der.size()));
        NqConfigSetString("net:dns.www.address", "127.0.0.1");
        // One access point to the internet: the selection answers direct connections.
        NqConfigSetString("phone:napdef..0.napid", "INTERNET");
        NqConfigSetString("phone:napdef..0.internet", "t");
        NqConfigSetString("phone:napdef..0.bearer..0", "GSM-GPRS");
        NqSecurity_Start();
        DevHostSocketsEvented(true);
        DevHostSetInterfaceState(3); // the host's network is up
        started_ = true;
        start_net();
    }
    void start_net() {
        NetStart();
        ProxyModuleStart();
    }
    void stop_net() {
        for (NqNetProxyInstance* p : proxies_)
            ProxyRelease(p);
        proxies_.clear();
        NetStop();
        ProxyModuleStop();
    }
    void TearDown() override {
        if (!started_) return;
        for (NqMID* a : actions_)
            RequestRelease(a);
        actions_.clear();
        stop_net();
        NqSecurity_Stop();
        NqConfigAdminStop();
        NqSysEvents_Stop();
        NqEvent_FlushSystemQueue();
        NqEvent_Stop();
        DevHostSocketsEvented(false);
        DevHostSetInterfaceState(-1);
        outcomes().clear();
        Suite::TearDown();
    }

    // The HTTP instance the selection gives for the URL (a group's current member), held until
    // the net stops.
    NqNetProxyHTTPInstance* selected(const std::string& url) {
        NqNetProxyInstance* p = ProxyFindByUrl(url.c_str());
        if (!p) return nullptr;
        proxies_.push_back(p);
        NqNetProxyInstance* m = GroupProxyIsGroup(p) ? GroupProxyCurrent(p, nullptr) : p;
        return m && HttpProxyIsValid(m) ? HttpProxyOf(m) : nullptr;
    }

    // Submits the request; the request manager asks the selection for its proxy.
    NqMID* submit(const std::string& url, uint8_t type = kRequestGet, HttpBodySource source = nullptr) {
        RequestAction record{};
        record.request.urlMID = ptr_word(NqMidFromCString(url.c_str(), 4));
        record.request.headerMID = ptr_word(MimeHeaderNew());
        record.request.requestType = type;
        record.request.bodySource = source ? ptr_word(reinterpret_cast<void*>(source)) : 0;
        record.controlFlags = kReqForeground;
        record.stream = ptr_word(&http_fixture::kStream);
        record.feedback = ptr_word(&gRequestEmptyFeedback);
        NqMID* action = RequestStart(&record);
        actions_.push_back(action);
        outcomes()[action];
        return action;
    }

    static bool all_ended(void*) {
        for (auto& [a, o] : outcomes())
            if (o.ends == 0) return false;
        return true;
    }
    void run() { EXPECT_TRUE(NetinetHostRun(all_ended, nullptr)); }

    Outcome fetch(const std::string& url, uint8_t type = kRequestGet, HttpBodySource source = nullptr) {
        NqMID* a = submit(url, type, source);
        run();
        return outcomes()[a];
    }

    std::string peer_log() {
        std::ifstream f(dir() + "/peer.log");
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }

    bool started_ = false;
    std::vector<NqMID*> actions_;
    std::vector<NqNetProxyInstance*> proxies_;
};
