// Proxy selection over provisioning data written into the configuration store: the table of
// key files with their Describe lines, the services and maps read back, fail-over across a
// group's members, domain patterns, and bad or partial provisioning.
#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/net/nq_proxy_members.h"
#include "tests/browser/net/recording_proxy.h"
#include "browser/engine/framework/net/proxy/group_proxy.h"
#include "browser/engine/framework/net/proxy/proxy_criteria.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/engine/framework/net/proxy/proxy_prov.h"
#include "browser/engine/framework/netinet/http/http_proxy.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/klvn/devlayer/devlayer_host_wdp.h"
#include "tests/browser/net/proxy_keys.h"
#include "tests/browser/request/request_fixture.h"

namespace {

const std::string kKeyDir = std::string(NQ_TEST_DIR) + "/net/provisioning/";

class ProxySelect : public RequestSuite {
  protected:
    void SetUp() override {
        RequestSuite::SetUp();
        DevHostAdvanceClock(5000); // failure times are never 0
    }
    void TearDown() override {
        DevHostSetInterfaceState(-1);
        RequestSuite::TearDown();
    }
    // Every key of the namespaces the provisioning uses.
    static void clear() {
        for (const char* ns : {"browser", "phone", "app"}) {
            std::vector<std::string> names;
            NqConfigCursor* cursor = NqConfigOpenCursor((std::string(ns) + ":").c_str());
            char name[256];
            while (cursor && NqConfigCursorNext(cursor, name, sizeof name) > 0)
                names.push_back(name);
            NqConfigCloseCursor(cursor);
            for (const std::string& n : names)
                NqConfigDelete((ns + n).c_str());
            ASSERT_EQ(NqConfigCountChildren((std::string(ns) + ":").c_str()) > 0, false) << ns;
        }
    }
    static void set(const std::vector<std::pair<std::string, std::string>>& keys) {
        for (const auto& [k, v] : keys)
            ASSERT_TRUE(NqConfigSetString(k.c_str(), v.c_str())) << k;
    }
    static NqNetProxyInstance* find(const ProxyKeyCase& c) {
        const char* app = c.app.empty() ? nullptr : c.app.c_str();
        const char* provider = c.provider.empty() ? nullptr : c.provider.c_str();
        if (c.port >= 0)
            return app ? ProxyFind(kApp_ProxyCriteria, app, provider, kUrl_ProxyCriteria,
                                   c.url.c_str(), kPort_ProxyCriteria, c.port, kEnd_ProxyCriteria)
                       : ProxyFind(kUrl_ProxyCriteria, c.url.c_str(), kPort_ProxyCriteria,
                                   c.port, kEnd_ProxyCriteria);
        return app ? ProxyFind(kApp_ProxyCriteria, app, provider, kUrl_ProxyCriteria,
                               c.url.c_str(), kEnd_ProxyCriteria)
                   : ProxyFindByUrl(c.url.c_str());
    }
    // The proxy's state (a group makes its choice of member), then its Describe lines.
    static std::vector<std::string> describe(NqNetProxyInstance* p) {
        p->fMethods->GetState(p);
        char text[1024];
        p->fMethods->Describe(p, text, sizeof text);
        return proxy_describe_lines(text);
    }
    static std::string joined(const std::vector<std::string>& lines) {
        std::string s;
        for (const auto& l : lines)
            s += l + "\n";
        return s;
    }
};

std::vector<std::string> key_files() {
    std::vector<std::string> names;
    if (DIR* d = opendir(kKeyDir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 5 && n.compare(n.size() - 5, 5, ".keys") == 0) names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every key file: each case's proxy describes itself as the file says; the same criteria
// again give the same proxy; nothing asserts; every proxy goes at the stop.
TEST_F(ProxySelect, KeyFilesDescribeTheirSelection) {
    std::vector<std::string> files = key_files();
    ASSERT_GE(files.size(), 9u);
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        ProxyKeyFile file;
        ASSERT_TRUE(proxy_key_file(kKeyDir + name, &file));
        ASSERT_FALSE(file.cases.empty());
        ProxyModuleStop();
        clear();
        set(file.keys);
        ProxyModuleStart();
        uint32_t asserts = DevAssertCount();
        for (const ProxyKeyCase& c : file.cases) {
            SCOPED_TRACE(c.url);
            NqNetProxyInstance* p = find(c);
            if (c.expect.empty()) {
                EXPECT_EQ(p, nullptr);
                ProxyRelease(p);
                continue;
            }
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(joined(describe(p)), joined(c.expect));
            NqNetProxyInstance* again = find(c);
            EXPECT_EQ(again, p);
            ProxyRelease(again);
            ProxyRelease(p);
        }
        EXPECT_EQ(DevAssertCount(), asserts) << DevAssertLast().expression;
    }
}

// No configuration: a shell group of kind 2 without members, the same for the same URL, another
// for another URL; its state is 3 (2 while proxies are disabled).
TEST_F(ProxySelect, ShellGroupsWithoutConfiguration) {
    NqNetProxyInstance* a = ProxyFindByUrl("http://a.test/");
    NqNetProxyInstance* b = ProxyFindByUrl("http://a.test/");
    NqNetProxyInstance* c = ProxyFindByUrl("http://c.test/");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a->fKind, 2u);
    EXPECT_TRUE(GroupProxyIsGroup(a));
    EXPECT_EQ(GroupProxyMemberCount(a), 0);
    EXPECT_EQ(a->fMethods->GetState(a), kProxyActivating);
    ProxyDisableAll();
    EXPECT_EQ(a->fMethods->GetState(a), kProxyIdle);
    ProxyEnableAll(false);
    // The configuration shows up: the shell groups fill themselves from their criteria.
    set({{"phone:napdef..0.napid", "inet"}, {"phone:napdef..0.internet", "t"},
         {"phone:napdef..0.bearer..0", "GSM-GPRS"}});
    NqNetProxyInstance* d = ProxyFindByUrl("http://a.test/");
    EXPECT_EQ(d, a);
    EXPECT_EQ(a->fKind, 1u);
    EXPECT_EQ(joined(describe(a)), "group @:\n *@(;direct) [0.0.0.0/80/80/80:sec(1)]@a.test:80 over (1, 0)\n");
    EXPECT_EQ(joined(describe(c)), "group @:\n *@(;direct) [0.0.0.0/80/80/80:sec(1)]@c.test:80 over (1, 0)\n");
    for (NqNetProxyInstance* p : {a, b, c, d})
        ProxyRelease(p);
}

// Services read back from port entries, table of cases.
TEST_F(ProxySelect, ServicesFromPortEntries) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> ports; // below ...pxphysical..0
        uint16_t http, https, connect, wsp;
        uint8_t flags;
    } cases[] = {
        {{}, 80, 443, 80, 9201, kSvcHttp | kSvcWsp},
        {{{"port..0.portnbr", "8080"}}, 8080, 0, 0, 0, kSvcHttp | kSvcPorts},
        {{{"port..0.portnbr", "443"}}, 0, 443, 0, 0, kSvcHttp | kSvcPorts},
        {{{"port..0.portnbr", "5000"}, {"port..0.service..0", "9203"}}, 0, 0, 0, 5000,
         kSvcSecureWsp | kSvcPorts},
        {{{"port..0.portnbr", "9203"}, {"port..0.service..0", "co-sec-wsp"},
          {"port..0.service..1", "CO-WSP"}},
         0, 0, 0, 9203, kSvcSecureWsp | kSvcPorts},
        {{{"port..0.portnbr", "7000"}}, 0, 0, 0, 7000, kSvcWsp | kSvcPorts},
        {{{"port..0.portnbr", "8008"}, {"port..0.service..0", "http"},
          {"port..0.service..1", "HTTP-CONNECT"}},
         8008, 0, 8008, 0, kSvcHttp | kSvcPorts},
        // Not numbers, or above 65535: no port, so the defaults.
        {{{"port..0.portnbr", "65536"}}, 80, 443, 80, 9201, kSvcHttp | kSvcWsp},
        {{{"port..0.portnbr", "80x"}}, 80, 443, 80, 9201, kSvcHttp | kSvcWsp},
    };
    for (const Case& c : cases) {
        clear();
        set({{"browser:pxlogical..0.proxy-id", "gw"},
             {"browser:pxlogical..0.pxphysical..0.pxaddr", "10.1.2.3"}});
        for (const auto& [k, v] : c.ports)
            set({{"browser:pxlogical..0.pxphysical..0." + k, v}});
        ProxyServices s;
        WdpAddress addr;
        SCOPED_TRACE(c.ports.empty() ? "none" : c.ports[0].second);
        ASSERT_TRUE(ProxyReadPhysical(0, 0, &s, &addr, nullptr));
        EXPECT_EQ(s.http, c.http);
        EXPECT_EQ(s.https, c.https);
        EXPECT_EQ(s.connect, c.connect);
        EXPECT_EQ(s.wsp, c.wsp);
        EXPECT_EQ(s.flags, c.flags);
        EXPECT_EQ(addr.addrLen, 4);
        EXPECT_EQ(addr.address[0], 10);
        EXPECT_EQ(addr.address[3], 3);
    }
}

// The maps: "INTERNET" is the highest access point with the internet flag, napids and proxy ids
// match without case, validity against the current network, bootstrap lists.
TEST_F(ProxySelect, MapsReadBack) {
    set({{"phone:network.current", "262.01"},
         {"phone:napdef..0.napid", "First"},
         {"phone:napdef..0.internet", "t"},
         {"phone:napdef..0.bearer..0", "GSM-GPRS"},
         {"phone:napdef..1.napid", "second"},
         {"phone:napdef..1.internet", "t"},
         {"phone:napdef..1.bearer..0", "GSM-CSD"},
         {"phone:napdef..1.bearer..1", "GSM-GPRS"},
         {"phone:napdef..1.bearer..2", "gsm-gprs"}, // names compare exactly
         {"phone:napdef..1.validity..0.country", "262"},
         {"phone:napdef..1.validity..0.network", "02,01"},
         {"phone:napdef..2.napid", "third"},
         {"phone:napdef..2.internet", "f"},
         {"phone:napdef..2.validity..0.country", "310"},
         {"phone:napdef..2.validity..0.network", "410"},
         {"browser:pxlogical..0.proxy-id", "Gw"},
         {"browser:pxlogical..3.proxy-id", "other"},
         {"browser:bootstrap..0.country", "310"},
         {"browser:bootstrap..0.network..0", "410"},
         {"browser:bootstrap..0.proxy-id..0", "gw"},
         {"browser:bootstrap..1.proxy-id..0", "other"}, // neither country nor provurl: the end
         {"browser:bootstrap..2.provurl", "http://prov.test/"},
         {"browser:bootstrap..2.proxy-id..0", "gw"}});
    ProxyRebuildMaps();
    uint32_t bearers = 0;
    EXPECT_EQ(ProxyLookupNap("INTERNET", &bearers), 1);
    EXPECT_EQ(bearers, 3u);
    EXPECT_EQ(ProxyLookupNap("first", &bearers), 0);
    EXPECT_EQ(bearers, 1u);
    EXPECT_EQ(ProxyLookupNap("THIRD", nullptr), 2);
    EXPECT_EQ(ProxyLookupNap("internet", nullptr), -1);
    EXPECT_EQ(ProxyLookupNap("fourth", nullptr), -1);
    EXPECT_EQ(ProxyLookupId("gw"), 0);
    EXPECT_EQ(ProxyLookupId("OTHER"), 3);
    EXPECT_EQ(ProxyLookupId("none"), -1);
    EXPECT_TRUE(ProxyNapIsValid(0));  // no validity entries
    EXPECT_TRUE(ProxyNapIsValid(1));  // this network
    EXPECT_FALSE(ProxyNapIsValid(2)); // another country
    EXPECT_FALSE(ProxyNapIsValid(3));
    EXPECT_FALSE(ProxyNapIsValid(500));
    EXPECT_FALSE(ProxyNapIsValid(-1));
    // The entry without country or provurl ends the scan: no list, so every proxy is in it.
    EXPECT_TRUE(ProxyInBootstrap(0));
    EXPECT_TRUE(ProxyInBootstrap(3));
    NqConfigDelete("browser:bootstrap..1");
    ProxyRebuildMaps();
    EXPECT_TRUE(ProxyInBootstrap(0)); // the provurl entry
    EXPECT_FALSE(ProxyInBootstrap(3));
    // Another network: the first entry now, and the access points' validity follows.
    set({{"phone:network.current", "310.410"}});
    ProxyUpdateBootstrap(false);
    EXPECT_TRUE(ProxyInBootstrap(0));
    EXPECT_FALSE(ProxyNapIsValid(1));
    EXPECT_TRUE(ProxyNapIsValid(2));
}

// Fail-over: a 407 on the only active request moves to the member that failed longest ago and
// asks for a retry; once the choice comes back to the first-tried member it stops. The members
// are recording proxies, which log the requests they are given.
TEST_F(ProxySelect, FailOverAcrossThreeMembersAndBack) {
    NqNetProxyInstance* g = GroupProxyAlloc();
    ASSERT_NE(g, nullptr);
    for (int n = 0; n < 3; n++)
        GroupProxyAddMember(g, recording_proxy_new(n), 10);
    ASSERT_EQ(GroupProxyDedupe(g), g);
    ASSERT_TRUE(GroupProxyIsGroup(g));
    ASSERT_EQ(GroupProxyMemberCount(g), 3);
    NqMID* action = NqMidNew(sizeof(RequestAction));
    memset(NqMidGetPtr(action), 0, sizeof(RequestAction));
    const NqNetProxyMethods* m = g->fMethods;
    std::vector<int32_t> answers, current;
    for (int round = 0; round < 4; round++) {
        m->StartRequest(g, action);
        DevHostAdvanceClock(10);
        answers.push_back(m->RequestFailed(g, action, 407));
        m->EndRequest(g, action);
        for (int i = 0; i < 3; i++)
            if (GroupProxyGetCurrent(g) == GroupProxyMember(g, i)) current.push_back(i);
        if (answers.back() == 0) break;
    }
    EXPECT_EQ(answers, (std::vector<int32_t>{1, 1, 0}));
    EXPECT_EQ(current, (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(static_cast<RequestAction*>(NqMidGetPtr(action))->failoverMark, 0);
    for (int i = 0; i < 3; i++)
        EXPECT_STREQ(recording_proxy_log(GroupProxyMember(g, i)), "start;failed 407;end;") << i;
    // A code that is no network failure never moves.
    m->StartRequest(g, action);
    EXPECT_EQ(m->RequestFailed(g, action, 404), 0);
    m->EndRequest(g, action);
    EXPECT_EQ(GroupProxyGetCurrent(g), GroupProxyMember(g, 0));
    // A connected current member stays current while another reports a better state.
    recording_proxy_set_state(GroupProxyMember(g, 0), kProxyConnected);
    recording_proxy_set_state(GroupProxyMember(g, 2), kProxyConnected);
    EXPECT_EQ(GroupProxyCurrent(g, nullptr), GroupProxyMember(g, 0));
    // A state change of the current member reaches the group's listeners.
    static int32_t heard;
    auto listen = [](NqNetProxyInstance*, int32_t state, void*) { heard = state; };
    ProxyAddStatusCallback(g, listen, nullptr);
    heard = -1;
    recording_proxy_set_state(GroupProxyMember(g, 0), kProxyBearerUp);
    EXPECT_EQ(heard, kProxyBearerUp);
    EXPECT_TRUE(ProxyRemoveStatusCallback(g, listen, nullptr));
    NqMidUnref(action);
    ProxyRelease(g);
}

// Configuration that gives no candidate for the URL (its only access point is on a bearer the
// device lacks): a group without members, and a request started on it fails with code 2 and
// reaches no member.
namespace {
int32_t g_no_member_status;
void no_member_end(NqMID*, int32_t status) {
    g_no_member_status = status;
}
int32_t no_member_headers(NqMID*, int32_t, NqMID*) {
    return 1;
}
} // namespace

TEST_F(ProxySelect, ConfiguredGroupWithoutMembersFailsItsRequestWithCode2) {
    set({{"phone:napdef..0.napid", "inet"},
         {"phone:napdef..0.internet", "t"},
         {"phone:napdef..0.bearer..0", "GSM-NONE"}});
    NqNetProxyInstance* g = ProxyFindByUrl("http://a.test/");
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(GroupProxyIsGroup(g));
    EXPECT_EQ(g->fKind, 1u); // made from configuration, not a shell waiting for it
    EXPECT_EQ(GroupProxyMemberCount(g), 0);
    static RequestStreamTable stream{no_member_headers, nullptr, no_member_end, 0};
    g_no_member_status = -1;
    RequestAction r = record("http://a.test/", 'n', g, true);
    r.stream = ptr_word(&stream);
    NqMID* a = RequestStart(&r);
    ASSERT_NE(a, nullptr);
    drain();
    EXPECT_EQ(g_no_member_status, kReqNoConfig);
    EXPECT_EQ(RequestGetStatus(a), kReqNoConfig);
    EXPECT_EQ(GroupProxyGetCurrent(g), nullptr);
    RequestRelease(a);
    drain();
    ProxyRelease(g);
}

// Ranking: a sixth member below all five is released at once; above, it pushes out the fifth.
TEST_F(ProxySelect, GroupKeepsTheFiveBest) {
    set({{"phone:napdef..0.napid", "inet"}, {"phone:napdef..0.bearer..0", "GSM-GPRS"}});
    NqNetProxyInstance* members[7];
    for (int i = 0; i < 7; i++) {
        std::string host = "h" + std::to_string(i);
        members[i] = HttpProxyForHost(host.c_str(), int32_t(host.size()), "80", 2, 0, 1);
        ASSERT_NE(members[i], nullptr);
        ProxyAddRef(members[i]); // one for the test
    }
    NqNetProxyInstance* g = GroupProxyAlloc();
    ASSERT_NE(g, nullptr);
    const uint16_t priorities[7] = {50, 40, 60, 30, 20, 10, 45};
    for (int i = 0; i < 7; i++)
        GroupProxyAddMember(g, members[i], priorities[i]);
    std::vector<NqNetProxyInstance*> want = {members[2], members[0], members[6], members[1],
                                             members[3]};
    ASSERT_EQ(GroupProxyMemberCount(g), 5);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(GroupProxyMember(g, i), want[i]) << i;
    EXPECT_EQ(ProxyGetRefCount(members[5]), 1); // released at once: only the test's
    EXPECT_EQ(ProxyGetRefCount(members[4]), 1); // pushed out
    NqNetProxyInstance* r = GroupProxyDedupe(g);
    EXPECT_EQ(r, g);
    char text[512];
    g->fMethods->Describe(g, text, sizeof text);
    EXPECT_EQ(joined(proxy_describe_lines(text)),
              "group @:\n *@(;direct) [0.0.0.0/80/80/80:sec(1)]@h2:80 over (1, 0)\n"
              " @(;direct) [0.0.0.0/80/80/80:sec(1)]@h0:80 over (1, 0)\n"
              " @(;direct) [0.0.0.0/80/80/80:sec(1)]@h6:80 over (1, 0)\n"
              " @(;direct) [0.0.0.0/80/80/80:sec(1)]@h1:80 over (1, 0)\n"
              " @(;direct) [0.0.0.0/80/80/80:sec(1)]@h3:80 over (1, 0)\n");
    // Cut to a small buffer: NUL-terminated inside it.
    int32_t n = g->fMethods->Describe(g, text, 12);
    EXPECT_EQ(n, 11);
    EXPECT_EQ(strlen(text), 11u);
    ProxyRelease(g);
    for (NqNetProxyInstance* p : members)
        ProxyRelease(p);
}

// Domain patterns on label boundaries without ASCII case, and paths on '/' boundaries.
TEST_F(ProxySelect, DomainPatterns) {
    struct Case {
        const char* pattern;
        const char* url;
        bool match;
        bool hostParent, pathParent;
    } cases[] = {
        {"example.test", "http://example.test/", true, false, false},
        {"example.test", "http://badexample.test/", false, false, false},
        {"example.test", "http://www.example.test/", false, false, false},
        {".example.test", "http://www.example.test/a", true, false, false},
        {".example.test", "http://badexample.test/", false, false, false},
        {".EXAMPLE.test", "http://WWW.example.TEST/", true, false, false},
        {".example.test", "http://example.test/", false, true, false},
        {"example.test/docs", "http://example.test/docs/a", true, false, false},
        {"example.test/docs", "http://example.test/docsx", false, false, false},
        {"example.test/docs/a", "http://example.test/docs", false, false, true},
        {"http://example.test:8080/docs", "http://example.test/docs?q=1", true, false, false},
        {"example.test", "device:home", false, false, false},
    };
    for (const Case& c : cases) {
        ProxyUrlParts url;
        ProxyParseUrl(c.url, &url);
        ProxyDomainState st{};
        EXPECT_EQ(ProxyDomainMatch(c.pattern, &url, &st), c.match) << c.pattern << " " << c.url;
        EXPECT_EQ(st.hostParent, c.hostParent) << c.pattern << " " << c.url;
        EXPECT_EQ(st.pathParent, c.pathParent) << c.pattern << " " << c.url;
    }
    ProxyUrlParts home;
    ProxyParseUrl("device:home", &home);
    EXPECT_TRUE(home.home);
}

// Bad and partial provisioning: over-long values and keys are refused with their assertion and
// never copied past their buffers; indexes outside the maps are refused; malformed criteria
// blocks select nothing.
TEST_F(ProxySelect, BadProvisioningIsRefused) {
    const std::string longText(200, 'a');
    set({{"phone:napdef..0.napid", "inet"},
         {"phone:napdef..0.bearer..0", "GSM-GPRS"},
         {"phone:napdef..70.napid", "far"},
         {"phone:napdef..1.napid", longText},
         {"browser:pxlogical..0.proxy-id", "gw"},
         {"browser:pxlogical..0.pxphysical..0.pxaddr", "10.0.0." + std::string(70, '1')},
         {"browser:pxlogical..0.pxphysical..0.to-napid..0", "inet"},
         {"browser:pxlogical..0.pxphysical..1.pxaddr", std::string(64, '1')}, // 64: read, no address
         {"browser:pxlogical..0.pxphysical..2.pxaddrtype", "WDP"},
         {"browser:pxlogical..0.pxphysical..2.pxaddr", "0400" "1F90" "0A000001"},
         {"browser:pxlogical..0.pxphysical..2.to-napid..0", "inet"},
         {"browser:pxlogical..0.pxphysical..3.pxaddrtype", "WDP"},
         {"browser:pxlogical..0.pxphysical..3.pxaddr", "1900" "1F90" "0A000001"},
         {"browser:pxlogical..0.pxphysical..5.pxaddr", std::string(65, '1')},
         {"browser:pxlogical..0.domain..0", longText},
         {"browser:pxlogical..0.port..0.portnbr", longText}});
    struct Step {
        int32_t m;
        bool ok;
        const char* assertion; // null: none expected
    } steps[] = {
        {0, false, "pvaluesize <= sizeof(pvalue)"},
        {1, false, nullptr},
        {2, true, nullptr},
        {3, false, nullptr}, // a length byte past the bytes given
        {4, false, nullptr}, // no physical proxy
        {5, false, "strlen(pxaddr) <= 64"},
    };
    for (const Step& s : steps) {
        uint32_t before = DevAssertCount();
        ProxyServices sv;
        WdpAddress addr;
        memset(&addr, 0x55, sizeof addr);
        EXPECT_EQ(ProxyReadPhysical(0, s.m, &sv, &addr, nullptr), s.ok) << s.m;
        if (!s.ok) {
            EXPECT_EQ(addr.addrLen, 0) << s.m;
        }
        if (s.assertion) {
            EXPECT_GT(DevAssertCount(), before) << s.m;
            EXPECT_STREQ(DevAssertLast().expression, s.assertion) << s.m;
        }
    }
    uint32_t before = DevAssertCount();
    ProxyRebuildMaps();
    EXPECT_EQ(DevAssertCount() - before, 2u); // index 70 and the long napid
    EXPECT_EQ(ProxyLookupNap("far", nullptr), -1);
    EXPECT_EQ(ProxyLookupNap(longText.c_str(), nullptr), -1);
    EXPECT_EQ(ProxyLookupNap("inet", nullptr), 0);
    uint32_t bearers = 7;
    EXPECT_FALSE(ProxyNapBearers(70, &bearers));
    EXPECT_EQ(bearers, 0u);
    // URL ports of more than 5 digits or above 65535 select nothing; an unknown criterion too.
    EXPECT_EQ(ProxyFindByUrl("http://a.test:1234567/"), nullptr);
    EXPECT_EQ(ProxyFindByUrl("http://a.test:123456789/"), nullptr); // asserts, selects nothing
    EXPECT_EQ(ProxyFindByUrl("http://a.test:99999/"), nullptr);
    EXPECT_EQ(ProxyFind(11, kEnd_ProxyCriteria), nullptr);
    // Malformed criteria blocks.
    const std::vector<std::vector<uint8_t>> blocks = {
        {},
        {0x00, 0x80},
        {0x00, 0x80, 1, 'h', 't'},            // a URL without its NUL
        {0x00, 0x80, 4, 1, 30, 0, 0, 0, 9},   // a WDP length past the limit
        {0x00, 0x80, 6, 1, 9, 0},             // an element after the end
        {0x00, 0x80, 3, 'a', 0, 1, 'b', 0, 9}, // out of order
    };
    for (const auto& b : blocks) {
        NqMID* block = NqMidFromBytes(b.data(), int32_t(b.size()), 4);
        EXPECT_EQ(ProxyFind(kBlock_ProxyCriteria, block, kEnd_ProxyCriteria), nullptr)
            << b.size();
        NqMidUnref(block);
    }
    // The over-long domain is skipped: the proxy still serves the URL as one without
    // matching domains.
    NqNetProxyInstance* p = ProxyFindByUrl("http://a.test/");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(joined(describe(p)), "@(browser:pxlogical..0.pxphysical..2) 0/9201/10.0.0.1 over (1, 0)\n");
    ProxyRelease(p);
}

// A block encoded from criteria decodes to the same criteria and selects the same proxy.
TEST_F(ProxySelect, CriteriaBlockRoundTrip) {
    set({{"phone:napdef..0.napid", "inet"}, {"phone:napdef..0.bearer..0", "GSM-GPRS"}});
    ProxyCriteria c{};
    c.appId = "w2";
    c.provider = "prov";
    c.url = "http://a.test/x";
    c.hasPort = true;
    c.port = 8080;
    c.trusted = true;
    NqMID* block = ProxyEncodeCriteria(&c, 0x8042, "http://a.test/");
    ProxyCriteria d;
    uint16_t flags = 0;
    const char* tail = nullptr;
    ASSERT_TRUE(ProxyDecodeCriteria(block, &d, &flags, &tail));
    EXPECT_EQ(flags, 0x8042);
    EXPECT_STREQ(d.appId, "w2");
    EXPECT_STREQ(d.provider, "prov");
    EXPECT_STREQ(d.url, "http://a.test/x");
    EXPECT_STREQ(tail, "http://a.test/");
    EXPECT_TRUE(d.hasPort && d.port == 8080 && d.trusted && !d.direct);
    NqMidUnref(d.held);
    NqNetProxyInstance* a = ProxyFind(kApp_ProxyCriteria, "w2", "prov", kUrl_ProxyCriteria,
                                      "http://a.test/x", kPort_ProxyCriteria, 8080,
                                      kTrusted_ProxyCriteria, kEnd_ProxyCriteria);
    NqNetProxyInstance* b = ProxyFind(kBlock_ProxyCriteria, block, kEnd_ProxyCriteria);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    ProxyRelease(a);
    ProxyRelease(b);
    NqMidUnref(block);
}

} // namespace

namespace {

// A push sender selects the physical proxy with its address and service; the default proxy is
// application "w2" with browser:provider-id, kept until a refresh.
TEST_F(ProxySelect, PushSenderAndDefaultProxy) {
    set({{"phone:napdef..0.napid", "inet"}, {"phone:napdef..0.bearer..0", "GSM-GPRS"},
         {"browser:provider-id", "op"},
         {"app:application..0.appid", "w2"},
         {"app:application..0.provider-id", "other"},
         {"app:application..0.to-proxy..0", "p0"},
         {"app:application..1.appid", "w2"},
         {"app:application..1.provider-id", "op"},
         {"app:application..1.to-proxy..0", "p1"}});
    for (int n = 0; n < 2; n++) {
        std::string p = "browser:pxlogical.." + std::to_string(n);
        set({{p + ".proxy-id", "p" + std::to_string(n)},
             {p + ".pxphysical..0.pxaddr", "10.0.0." + std::to_string(n + 1)},
             {p + ".pxphysical..0.to-napid..0", "inet"},
             {p + ".pxphysical..0.port..0.portnbr", "9200"},
             {p + ".pxphysical..0.port..0.service..0", "CO-WSP"}});
    }
    WdpAddress from{};
    from.addrLen = 4;
    from.bearerType = 11; // GPRS carries IP addresses
    from.port[0] = 9200 >> 8;
    from.port[1] = 9200 & 0xFF;
    const uint8_t second[4] = {10, 0, 0, 2};
    memcpy(from.address, second, 4);
    NqNetProxyInstance* push = ProxyFindByPushSource(1, &from);
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(joined(describe(push)), "@(browser:pxlogical..1.pxphysical..0) 0/9200/10.0.0.2 over (1, 0)\n");
    from.address[3] = 9; // nobody's address
    NqNetProxyInstance* none = ProxyFindByPushSource(1, &from);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(GroupProxyMemberCount(none), 0);
    NqNetProxyInstance* def = ProxyGetDefault();
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(joined(describe(def)), "@(browser:pxlogical..1.pxphysical..0) 0/9200/10.0.0.2 over (1, 0)\n");
    NqNetProxyInstance* again = ProxyGetDefault();
    EXPECT_EQ(again, def);
    // Without a provider: the smallest binding that names one.
    NqNetProxyInstance* byName = ProxyFindByName("w2", nullptr);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(joined(describe(byName)), "@(browser:pxlogical..0.pxphysical..0) 0/9200/10.0.0.1 over (1, 0)\n");
    // The engine's fetches: the same choice for a URL, the provider's binding while
    // browser:provider-id names one, the smallest binding without it.
    NqMID* url = NqMidNew(int32_t(sizeof "http://a.example/"));
    memcpy(NqMidGetPtr(url), "http://a.example/", sizeof "http://a.example/");
    NqNetProxyInstance* fetch = BrowserSelectProxy(nullptr, url);
    ASSERT_NE(fetch, nullptr);
    EXPECT_EQ(joined(describe(fetch)), "@(browser:pxlogical..1.pxphysical..0) 0/9200/10.0.0.2 over (1, 0)\n");
    ASSERT_TRUE(NqConfigDelete("browser:provider-id"));
    NqNetProxyInstance* plain = BrowserSelectProxy(nullptr, url);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(joined(describe(plain)), "@(browser:pxlogical..0.pxphysical..0) 0/9200/10.0.0.1 over (1, 0)\n");
    NqMidUnref(url);
    for (NqNetProxyInstance* p : {push, none, def, again, byName, fetch, plain})
        ProxyRelease(p);
}

} // namespace

// The HTTP members of provisioned proxies: the same instance for the same logical and physical
// proxy (also once it learned its enhancement state), the address and ports the services give,
// push-only instances apart, a host name without an address, none without either; parameter
// 12 from the logical proxy's proxy-id; a reload reads a changed address.
TEST_F(ProxySelect, HttpMembersFromProvisioning) {
    set({{"phone:napdef..0.napid", "inet"}, {"phone:napdef..0.bearer..0", "GSM-GPRS"},
         {"browser:pxlogical..2.proxy-id", "px2"},
         {"browser:pxlogical..2.pxphysical..1.pxaddr", "10.0.0.9"},
         {"browser:pxlogical..2.pxphysical..1.port..0.portnbr", "8080"},
         {"browser:pxlogical..2.pxphysical..1.port..0.service..0", "HTTP"},
         {"browser:pxlogical..3.pxphysical..0.pxaddr-fqdn", "proxy.test"},
         {"browser:pxlogical..4.proxy-id", "none"}});
    NqNetProxyInstance* a = HttpProxyForIndexes(2, 1, 0, 1, nullptr);
    ASSERT_NE(a, nullptr);
    NqNetProxyHTTPInstance* h = HttpProxyOf(a);
    EXPECT_EQ(h->address.address, 0x0A000009u);
    EXPECT_EQ(h->address.port, 8080);
    EXPECT_EQ(h->address.port2, 8080);
    EXPECT_EQ(h->address.port3, 0);
    EXPECT_EQ(a->fMethods->GetLogicalIndex(a), 2);
    HttpProxySetEnhancement(h, kYes_ProxyEnhancement);
    NqNetProxyInstance* again = HttpProxyForIndexes(2, 1, 0, 1, nullptr);
    EXPECT_EQ(again, a);
    ProxyRelease(again);
    NqMID* user = nullptr;
    ASSERT_TRUE(a->fMethods->GetParamMID(a, 12, &user));
    EXPECT_STREQ(static_cast<const char*>(NqMidGetPtr(user)), "px2");
    NqMidUnref(user);

    ProxyServices push{};
    push.flags = kSvcPushTo;
    push.otaTo = 4035;
    push.otaTlsTo = 4036;
    NqNetProxyInstance* p = HttpProxyForIndexes(2, 1, 0, 1, &push);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, a);
    EXPECT_TRUE(HttpProxyOf(p)->fFlags & kPushOnly_Flag);
    EXPECT_EQ(HttpProxyOf(p)->address.port, 4035);
    EXPECT_EQ(HttpProxyOf(p)->address.port3, 4036);
    EXPECT_EQ(HttpProxyOf(p)->address.secure, 1);

    NqNetProxyInstance* named = HttpProxyForIndexes(3, 0, 0, 1, nullptr);
    ASSERT_NE(named, nullptr);
    char text[256];
    named->fMethods->Describe(named, text, sizeof text);
    EXPECT_EQ(joined(proxy_describe_lines(text)),
              "@(browser:pxlogical..3.pxphysical..0) [0.0.0.0/80/80/443:sec(1)]@proxy.test:80 over (1, 0)\n");
    EXPECT_EQ(HttpProxyForIndexes(4, 0, 0, 1, nullptr), nullptr);

    set({{"browser:pxlogical..2.pxphysical..1.pxaddr", "10.0.0.10"}});
    a->fMethods->Reload(a);
    EXPECT_EQ(h->address.address, 0x0A00000Au);
    ProxyRelease(named);
    ProxyRelease(p);
    ProxyRelease(a);
}
