// A device that reports 33 bearers: provisioning and selection take the first 32 (with the
// assertion) and never shift a bearer bit past their 32-bit sets. The program gives the device
// layer's bearer list itself (the device's own list has 3).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/engine/framework/net/proxy/group_proxy.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/engine/framework/net/proxy/proxy_prov.h"
#include "ruda/klvn/devlayer/dev_net.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "tests/browser/net/proxy_keys.h"
#include "tests/browser/request/request_fixture.h"

constexpr int32_t kManyBearers = 33;

// Bearers "B0" to "B32" with ids 1 to 33.
const DevBearerRecord* DevGetBearerList(int32_t* count) {
    static std::string names[kManyBearers];
    static DevBearerRecord list[kManyBearers];
    if (!list[0].name)
        for (int32_t i = 0; i < kManyBearers; i++) {
            names[i] = "B" + std::to_string(i);
            list[i] = {names[i].c_str(), i + 1, 0};
        }
    if (count) *count = kManyBearers;
    return list;
}

namespace {

class ProxyBearers : public RequestSuite {};

std::vector<std::string> describe(NqNetProxyInstance* p) {
    p->fMethods->GetState(p);
    char text[1024];
    p->fMethods->Describe(p, text, sizeof text);
    return proxy_describe_lines(text);
}

// The access point names bearers 0, 1 and 32: its set holds bits 0 and 1 only, and its direct
// members (and those of a logical proxy on it) run over the bearers with ids 1 and 2, never 33.
TEST_F(ProxyBearers, MoreThan32BearersAreRefusedPastThe32nd) {
    struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> keys;
        std::vector<std::string> expect;
    } cases[] = {
        {"direct",
         {},
         {"group @:", " *@(;direct) [0.0.0.0/80/80/80:sec(1)]@a.test:80 over (1, 0)",
          " @(;direct) [0.0.0.0/80/80/80:sec(1)]@a.test:80 over (2, 0)"}},
        {"logical",
         {{"browser:pxlogical..0.proxy-id", "gw"},
          {"browser:pxlogical..0.pxphysical..0.pxaddr", "192.0.2.7"},
          {"browser:pxlogical..0.pxphysical..0.to-napid..0", "inet"}},
         {"group @:", " *@(browser:pxlogical..0.pxphysical..0) 0/9201/192.0.2.7 over (1, 0)",
          " @(browser:pxlogical..0.pxphysical..0) 0/9201/192.0.2.7 over (2, 0)"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProxyModuleStop(); // each case on the keys of those before it and its own
        for (auto [k, v] : std::vector<std::pair<std::string, std::string>>{
                 {"phone:napdef..0.napid", "inet"},
                 {"phone:napdef..0.internet", "t"},
                 {"phone:napdef..0.bearer..0", "B32"},
                 {"phone:napdef..0.bearer..1", "B1"},
                 {"phone:napdef..0.bearer..2", "B0"}})
            ASSERT_TRUE(NqConfigSetString(k.c_str(), v.c_str()));
        for (const auto& [k, v] : c.keys)
            ASSERT_TRUE(NqConfigSetString(k.c_str(), v.c_str()));
        uint32_t asserts = DevAssertCount();
        ProxyModuleStart();
        ProxyRebuildMaps();
        EXPECT_GT(DevAssertCount(), asserts);
        EXPECT_STREQ(DevAssertLast().expression, "bearerCount <= 32");
        uint32_t bearers = 0;
        EXPECT_EQ(ProxyLookupNap("inet", &bearers), 0);
        EXPECT_EQ(bearers, 3u);
        NqNetProxyInstance* p = ProxyFindByUrl("http://a.test/");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(describe(p), c.expect);
        ProxyRelease(p);
    }
}

} // namespace
