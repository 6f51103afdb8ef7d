// Proxy selection over fuzzed provisioning: the input writes keys of the provisioning patterns
// (indexes small, or far outside the maps) with fuzzed or dictionary values into the
// configuration store, then asks for proxies with fuzzed URLs and criteria, describes them and
// fails requests over them. Nothing is read or written outside its buffer (the sanitizers),
// and once every reference is dropped and the module stopped no proxy and no group is left.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/proxy/group_proxy.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_timer.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/db/nq_db.h"
#include "tests/fuzz/nq_fuzz_suite.h"

bool NqSystemResources_GetText(int32_t, char*, int32_t) {
    return false;
}
void EngineStandinLog(const char*, ...) {}
// The request layer is not linked: a group without members hands its request back here, and
// the module's disable and enable reach no manager.
void RequestDeliverFailure(NqMID*, int32_t) {}
void ReqManProxiesDisabled() {}
void ReqManProxiesEnabled(bool) {}
// The HTTP members' reports: the requests here ask for "device:home", which an HTTP member ends
// at its start without the client.
int32_t ResponseStart(NqMID*, int32_t, NqMID*, int32_t) {
    return 0;
}
int32_t ResponseData(NqMID*, NqMID*, int32_t, int32_t) {
    return -1;
}
void ResponseFail(NqMID*, int32_t) {}
void ResponseFailRetry(NqMID*, int32_t, bool) {}
void RequestCancel(NqMID*, int32_t) {}
void RequestRelease(NqMID* action) { // no request manager here: the client's hold is a reference
    NqMidUnref(action);
}
void RequestNotifySent(NqMID*) {}
void RequestNotifyUpload(NqMID*, int32_t, int32_t) {}

namespace {

const char* const kPatterns[] = {
    "browser:pxlogical..%d.proxy-id",
    "browser:pxlogical..%d.trust",
    "browser:pxlogical..%d.pushenabled",
    "browser:pxlogical..%d.port..%d.portnbr",
    "browser:pxlogical..%d.port..%d.service..%d",
    "browser:pxlogical..%d.domain..%d",
    "browser:pxlogical..%d.pxphysical..%d.pxaddrtype",
    "browser:pxlogical..%d.pxphysical..%d.pxaddr",
    "browser:pxlogical..%d.pxphysical..%d.pxaddr-fqdn",
    "browser:pxlogical..%d.pxphysical..%d.to-napid..%d",
    "browser:pxlogical..%d.pxphysical..%d.port..%d.portnbr",
    "browser:pxlogical..%d.pxphysical..%d.port..%d.service..%d",
    "phone:napdef..%d.napid",
    "phone:napdef..%d.bearer..%d",
    "phone:napdef..%d.internet",
    "phone:napdef..%d.validity..%d.country",
    "phone:napdef..%d.validity..%d.network",
    "phone:napdef..%d.validity..%d.validuntil",
    "phone:network.current",
    "browser:bootstrap..%d.country",
    "browser:bootstrap..%d.network..%d",
    "browser:bootstrap..%d.provurl",
    "browser:bootstrap..%d.proxy-id..%d",
    "app:application..%d.appid",
    "app:application..%d.provider-id",
    "app:application..%d.to-proxy..%d",
    "app:application..%d.to-napid..%d",
    "browser:access..%d.rule..%d.appid..%d",
    "browser:access..%d.rule..%d.portnbr..%d",
    "browser:access..%d.rule..%d.domain..%d",
    "browser:access..%d.to-proxy..%d",
    "browser:access..%d.to-napid..%d",
    "browser:provider-id",
};
const char* const kWords[] = {
    "inet", "INTERNET", "GSM-GPRS", "GSM-CSD", "GSM-SMS", "t", "f", "80", "8080", "443", "9201",
    "9203", "CO-WSP", "CO-SEC-WSP", "HTTP", "OTA-HTTP-PO", ".a.test", "a.test", "http://a.test/p",
    "10.0.0.1", "262.01", "262", "01,02", "p0", "p1", "w2", "WDP", "0400AABB0A000001",
    "4000000000", "http://prov.test/",
};
const char* const kHosts[] = {"a.test", "www.a.test", "b.a.test", "x.test", ""};

struct Input {
    const uint8_t* p;
    size_t left;
    uint8_t byte() {
        if (!left) return 0;
        left--;
        return *p++;
    }
    std::string text(size_t most) {
        size_t n = byte() % (most + 1);
        std::string s;
        while (n-- && left) {
            char c = char(byte());
            s += c ? c : '.';
        }
        return s;
    }
};

int32_t index_of(uint8_t b) {
    return b & 0x80 ? int32_t(b) * 997 : b % 6;
}

void clear_store() {
    for (const char* ns : {"browser", "phone", "app"}) {
        std::vector<std::string> names;
        NqConfigCursor* cursor = NqConfigOpenCursor((std::string(ns) + ":").c_str());
        char name[256];
        while (cursor && NqConfigCursorNext(cursor, name, sizeof name) > 0)
            names.push_back(name);
        NqConfigCloseCursor(cursor);
        for (const std::string& n : names)
            NqConfigDelete((ns + n).c_str());
    }
}

void start() {
    static bool started;
    if (started) return;
    started = true;
    nq_fuzz::start_config_store(nq_fuzz::kSystemEvents);
    NetTimerInit();
}

bool count_proxy(NqNetProxyInstance*, void* data) {
    ++*static_cast<int*>(data);
    return true;
}
bool count_group(NqNetProxyInstance*, void* data) {
    ++*static_cast<int*>(data);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    clear_store();
    Input in{data, size};
    // The provisioning.
    int writes = in.byte() % 40;
    for (int i = 0; i < writes && in.left; i++) {
        const char* pattern = kPatterns[in.byte() % (sizeof kPatterns / sizeof kPatterns[0])];
        char key[512];
        int32_t a = index_of(in.byte()), b = index_of(in.byte()), c = index_of(in.byte());
        snprintf(key, sizeof key, pattern, a, b, c);
        uint8_t how = in.byte();
        std::string value = how & 1 ? kWords[(how >> 1) % (sizeof kWords / sizeof kWords[0])]
                                    : in.text(how & 2 ? 250 : 40);
        if (!value.empty()) NqConfigSetString(key, value.c_str());
    }
    ProxyModuleStart();
    std::vector<NqNetProxyInstance*> held;
    int finds = in.byte() % 12;
    for (int i = 0; i < finds && in.left; i++) {
        uint8_t how = in.byte();
        std::string url;
        if (how & 1) {
            url = std::string(how & 2 ? "https://" : "http://") +
                  kHosts[in.byte() % (sizeof kHosts / sizeof kHosts[0])];
            if (how & 4) url += ":" + std::to_string(in.byte() * (how & 8 ? 4099 : 37));
            url += "/" + in.text(8);
        } else {
            url = in.text(60);
        }
        NqNetProxyInstance* p;
        switch ((how >> 4) % 6) {
        case 0: p = ProxyFindByUrl(url.c_str()); break;
        case 1:
            p = ProxyFind(kApp_ProxyCriteria, "w2", how & 8 ? "prov" : "", kUrl_ProxyCriteria,
                          url.c_str(), kEnd_ProxyCriteria);
            break;
        case 2:
            p = ProxyFind(kUrl_ProxyCriteria, url.c_str(), kPort_ProxyCriteria, int(in.byte()) * 50,
                          kEnd_ProxyCriteria);
            break;
        case 3:
            p = ProxyFind(kDirect_ProxyCriteria, kTrusted_ProxyCriteria, kId_ProxyCriteria, "p1",
                          kEnd_ProxyCriteria);
            break;
        case 4: {
            WdpAddress from{};
            from.addrLen = 4;
            from.bearerType = in.byte() % 12;
            from.port[1] = in.byte();
            uint8_t ip[4] = {10, 0, 0, 1};
            memcpy(from.address, ip, 4);
            p = ProxyFindByPushSource(1 + in.byte() % 3, &from);
            break;
        }
        default: {
            // A block of fuzzed bytes, or an earlier proxy's own.
            NqMID* block = nullptr;
            if (!held.empty() && (how & 8))
                held.back()->fMethods->GetParamMID(held.back(), 9, &block);
            if (!block) {
                std::string bytes = in.text(40);
                block = NqMidFromBytes(bytes.data(), int32_t(bytes.size()), 4);
            }
            p = ProxyFind(kBlock_ProxyCriteria, block, kEnd_ProxyCriteria);
            NqMidUnref(block);
        }
        }
        if (!p) continue;
        held.push_back(p);
        p->fMethods->GetState(p);
        char text[600];
        p->fMethods->Describe(p, text, int32_t(1 + in.byte() % sizeof text));
        if (GroupProxyIsGroup(p) && GroupProxyMemberCount(p)) {
            NqMID* action = NqMidNew(sizeof(RequestAction));
            memset(NqMidGetPtr(action), 0, sizeof(RequestAction));
            NqMID* url = NqMidFromCString("device:home", 4);
            static_cast<RequestAction*>(NqMidGetPtr(action))->request.urlMID = ptr_word(url);
            for (int k = 0; k < 3; k++) {
                p->fMethods->StartRequest(p, action);
                int32_t code = in.byte() & 1 ? 407 : 5;
                p->fMethods->RequestFailed(p, action, code);
                p->fMethods->EndRequest(p, action);
            }
            NqMidUnref(url);
            NqMidUnref(action);
        }
    }
    if (in.byte() & 1) ProxyRefreshAll();
    for (NqNetProxyInstance* p : held)
        ProxyRelease(p);
    ProxyModuleStop();
    int proxies = 0, groups = 0;
    ProxyForEach(count_proxy, &proxies);
    GroupProxyForEach(count_group, &groups);
    nq_fuzz::check(proxies == 0 && groups == 0);
    return 0;
}
