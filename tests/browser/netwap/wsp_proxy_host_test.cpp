// The WSP proxy records: the gateway's settings (secure by kind or port, no address without
// either service bit, the segmentation settings, the request limit), one record for one
// (bearer, L, P), ten at most, Describe, the operation table's answers, and the state items
// with their length checks (the WTLS key never in the store).
#include "tests/browser/netwap/netwap_fixture.h"

#include <cstring>

namespace {

using WspProxyTest = Netwap;

TEST_F(WspProxyTest, AddressKindOrPortDecidesSecurity) {
    struct Case {
        uint8_t kind;
        uint16_t port;
        bool secure;
    } cases[] = {{0, 9203, true}, {0, 9201, false}, {4, 9201, true}, {2, 9203, false}};
    for (const Case& c : cases) {
        WdpAddress a{};
        a.addrLen = 4;
        WdpAddrSetPort(&a, c.port);
        a.address[kWdpAddrBlockSize - 5] = c.kind;
        EXPECT_EQ(WspAddressSecure(&a), c.secure) << int(c.kind) << " " << c.port;
    }
    // From the settings: the services give the kind.
    provision(0, 0, "127.0.0.1", "9203", "CO-SEC-WSP");
    provision(1, 0, "127.0.0.1", "9201", "CO-WSP");
    NqNetProxyInstance* secure = create(0, 0);
    NqNetProxyInstance* plain = create(1, 0);
    ASSERT_TRUE(secure && plain);
    EXPECT_TRUE(agent(secure)->secure);
    EXPECT_FALSE(agent(plain)->secure);
    ASSERT_TRUE(agent(secure)->si);
    EXPECT_EQ(agent(secure)->si->kind, CSecureWapStack);
    EXPECT_TRUE(agent(plain)->si);
}

TEST_F(WspProxyTest, SettingsWithoutEitherServiceGiveNoAddress) {
    provision(0, 0, "127.0.0.1", "80", "HTTP");
    NqNetProxyInstance* p = create();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->fMethods->GetState(p), kProxyNotUsable);
    char text[256];
    p->fMethods->Describe(p, text, sizeof text);
    EXPECT_NE(strstr(text, "[no address]"), nullptr) << text;
    EXPECT_NE(strstr(text, "(browser:pxlogical..0.pxphysical..0)"), nullptr) << text;
    // A request there fails at once with code 2 (no address at all).
    NqMID* a = action("http://example.test/");
    p->fMethods->StartRequest(p, a);
    drain();
    EXPECT_EQ(failures(), "2,");
}

TEST_F(WspProxyTest, DescribeAndStateOfAnAddressedGateway) {
    provision(0, 0, "127.0.0.1", "9201", "CO-WSP");
    NqNetProxyInstance* p = create();
    ASSERT_TRUE(p);
    char text[256];
    int32_t n = p->fMethods->Describe(p, text, sizeof text);
    EXPECT_EQ(n, int32_t(strlen(text)));
    EXPECT_NE(strstr(text, "127.0.0.1"), nullptr) << text;
    EXPECT_NE(strstr(text, "over (1, 0)"), nullptr) << text;
    EXPECT_EQ(p->fMethods->GetProtocol(p), 1);
    EXPECT_EQ(p->fMethods->GetBearer(p), 1u);
    EXPECT_EQ(p->fMethods->GetSecurity(p), 0) << "no session yet";
    EXPECT_EQ(p->fMethods->GetMessageSizeLimit(p), -1);
    // Interface states of the device: 1 down, 2 activating, 3 up (a connect still needed), 4 idle.
    struct Case {
        int32_t device, state;
    } cases[] = {{1, kProxyUnavailable}, {2, kProxyActivating}, {3, kProxyBearerUp}, {4, kProxyIdle}};
    for (const Case& c : cases) {
        DevHostSetInterfaceState(c.device);
        EXPECT_EQ(p->fMethods->GetState(p), c.state) << c.device;
    }
    DevHostSetInterfaceState(3);
    for (int32_t refused : {0, 1, 3, 4, 6})
        EXPECT_FALSE(p->fMethods->SetParam(p, refused, "x")) << refused;
    char value[32];
    int32_t length = sizeof value;
    ASSERT_TRUE(p->fMethods->GetParam(p, 10, value, &length));
    EXPECT_STREQ(value, "pxl0,pxp0");
    length = 4;
    ASSERT_TRUE(p->fMethods->GetParam(p, 10, value, &length));
    EXPECT_STREQ(value, "pxl") << "cut to the buffer, always ended";
    EXPECT_EQ(length, 9) << "the full length";
}

TEST_F(WspProxyTest, SegmentationSettingsTakeOneDigitOnly) {
    struct Case {
        const char* group;
        const char* force;
        int32_t size;
        bool forced;
    } cases[] = {{"3", "true", 3, true}, {"12", "f", 0, false}, {"x", nullptr, 0, false},
                 {"9", nullptr, 9, false}};
    int32_t l = 0;
    for (const Case& c : cases) {
        provision(l, 0, "127.0.0.1", "9201", "CO-WSP");
        std::string root = "browser:pxlogical.." + std::to_string(l);
        NqConfigSetString((root + ".sargroupsize").c_str(), c.group);
        if (c.force) NqConfigSetString((root + ".forcewtpsar").c_str(), c.force);
        NqNetProxyInstance* p = create(l++, 0);
        ASSERT_TRUE(p);
        bool force = true;
        int32_t size = -1;
        WspProxySegmentation(WspProxyOf(p), &force, &size);
        EXPECT_EQ(size, c.size) << c.group;
        EXPECT_EQ(force, c.forced) << c.group;
    }
}

TEST_F(WspProxyTest, RequestLimitFromTheAccessPoint) {
    provision(0, 0, "127.0.0.1", "9201", "CO-WSP");
    NqNetProxyInstance* p = create();
    EXPECT_EQ(WspProxyRequestLimit(WspProxyOf(p)), 45000);
    NqConfigSetInt("phone:napdef..0.maxrequesttime", 7);
    EXPECT_EQ(WspProxyRequestLimit(WspProxyOf(p)), 7000);
}

TEST_F(WspProxyTest, OneRecordForOneGatewayAndTenAtMost) {
    for (int32_t l = 0; l < 11; l++)
        provision(l, 0, "127.0.0.1", "9201", "CO-WSP");
    NqNetProxyInstance* first = create(0, 0);
    NqNetProxyInstance* again = create(0, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, again);
    EXPECT_EQ(ProxyGetRefCount(first), 2);
    NqNetProxyInstance* otherBearer = create(0, 0, 2);
    ASSERT_TRUE(otherBearer);
    EXPECT_NE(otherBearer, first);
    for (int32_t l = 1; l < 9; l++)
        ASSERT_TRUE(create(l, 0)) << l;
    EXPECT_EQ(NagsCount(), 10);
    EXPECT_EQ(create(9, 0), nullptr) << "an eleventh gateway while ten are referenced";
}

TEST_F(WspProxyTest, CanAcceptWhileSlotsAreFree) {
    provision(0, 0, "127.0.0.1", "9201", "CO-WSP");
    NqNetProxyInstance* p = create();
    NqMID* get1 = action("http://a.test/1");
    NqMID* get2 = action("http://a.test/2");
    NqMID* post = action("http://a.test/3", "x=1");
    EXPECT_TRUE(p->fMethods->CanAccept(p, get1));
    p->fMethods->StartRequest(p, post);
    EXPECT_FALSE(p->fMethods->CanAccept(p, get1)) << "the busy slot carries a body";
    p->fMethods->CancelRequest(p, post);
    p->fMethods->StartRequest(p, get1);
    EXPECT_TRUE(p->fMethods->CanAccept(p, get2));
    EXPECT_FALSE(p->fMethods->CanAccept(p, post)) << "a POST needs both slots free";
    p->fMethods->StartRequest(p, get2);
    EXPECT_FALSE(p->fMethods->CanAccept(p, action("http://a.test/4"))) << "both slots busy";
    EXPECT_EQ(p->fMethods->NapConflict(p, 1, 0), 3);
    drain();
}

TEST_F(WspProxyTest, AddressTextsOfTheWrongFormAreRefused) {
    WdpAddress a{};
    a.addrLen = 4;
    a.bearerType = 0;
    WdpAddrSetPort(&a, 9201);
    const uint8_t ip[4] = {10, 1, 2, 3};
    memcpy(a.address, ip, 4);
    char text[80];
    ASSERT_TRUE(WspAddressToText(&a, text, sizeof text));
    EXPECT_STREQ(text, "c4040023f10a010203");
    WdpAddress back{};
    ASSERT_TRUE(WspAddressFromText(text, &back));
    EXPECT_TRUE(WdpAddrEqual(&a, &back));
    const std::string tooLong = "da1a0023f1" + std::string(52, '0');
    for (const char* bad : {"", "c4", "c4040023f10a0102", "c4040023f10a01020304", "c5040023f10a010203",
                            "84040023f10a010203", "c4040023f10a01020z", tooLong.c_str()}) {
        EXPECT_FALSE(WspAddressFromText(bad, &back)) << bad;
    }
    // Learned addresses written and read back; texts that do not decode are left out.
    provision(0, 0, "127.0.0.1", "9201", "CO-WSP");
    NqNetProxyInstance* p = create();
    WspProxyWriteAddresses(WspProxyOf(p), true, &a, 1);
    NqConfigSetString("state:pxlogical..0.pxphysical..0.address..1.wdp", "c4ff");
    WdpAddress list[8];
    ASSERT_EQ(WspProxyReadAddresses("state:pxlogical..0.pxphysical..0", list, 8), 1);
    EXPECT_TRUE(WdpAddrEqual(&list[0], &a));
}

TEST_F(WspProxyTest, StateItemsOfTheWrongSizeReadAsAbsent) {
    provision(0, 0, "127.0.0.1", "9201", "CO-WSP");
    NqNetProxyInstance* p = create();
    WspProxy* wp = WspProxyOf(p);
    uint8_t session[kWspStateSessionSize];
    std::string item(kWspStateSessionSize - 1, '\x01');
    NqConfigSetBinary("state:pxlogical..0.pxphysical..0.session", item.data(), int32_t(item.size()));
    EXPECT_FALSE(WspProxyReadSession(wp, session));
    item.resize(kWspStateSessionSize + 1);
    NqConfigSetBinary("state:pxlogical..0.pxphysical..0.session", item.data(), int32_t(item.size()));
    EXPECT_FALSE(WspProxyReadSession(wp, session));
    // Key records: 34 + n bytes for an id of up to 8; never written to the store.
    uint8_t key[kWspKeyMaxSize + 1] = {7};
    for (int32_t length : {0, 33, kWspKeyMaxSize + 1})
        EXPECT_FALSE(WspProxySetKey(wp, key, length)) << length;
    ASSERT_TRUE(WspProxySetKey(wp, key, 34 + 5));
    uint8_t out[64];
    EXPECT_EQ(WspProxyGetKey(wp, out, sizeof out), 39);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(NqConfigGetType("state:pxlogical..0.key"), 4) << "the master secret stays in RAM";
    WspProxyDropKey(wp);
    EXPECT_EQ(WspProxyGetKey(wp, out, sizeof out), 0);
    // A boot record cut short gives no text; a whole one its entries.
    const uint8_t cut[] = {128, 'h', 't'};
    WspProxyWriteBoot(wp, cut, sizeof cut);
    EXPECT_EQ(WspProxyBootText(wp, 128), nullptr);
    const uint8_t boot[] = {129, 'o', 'p', 0, 131, '1', 0, 0};
    WspProxyWriteBoot(wp, boot, sizeof boot);
    NqMID* domain = WspProxyBootText(wp, 129);
    ASSERT_TRUE(domain);
    EXPECT_STREQ(static_cast<const char*>(NqMidGetPtr(domain)), "op");
    NqMidUnref(domain);
    char trust[4];
    int32_t length = sizeof trust;
    ASSERT_TRUE(p->fMethods->GetParam(p, 7, trust, &length));
    EXPECT_STREQ(trust, "t");
}

} // namespace
