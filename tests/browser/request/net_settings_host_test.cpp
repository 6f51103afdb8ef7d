// Network settings on the configuration store: the user-agent name and trailer with their
// defaults, the trusted-domain test, client ids and CA certificate states; the User-Agent value
// the request layer assembles from them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "browser/engine/framework/net/nq_net_settings.h"
#include "browser/framework/net/nq_net_config.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"
#include "tests/browser/request/request_fixture.h"

namespace {

std::vector<uint8_t> g_client_id;

std::string text(NqMID* mid) {
    std::string s = mid ? static_cast<const char*>(NqMidGetPtr(mid)) : "(null)";
    NqMidUnref(mid);
    return s;
}

class NetSettings : public RequestSuite {
  protected:
    void SetUp() override {
        RequestSuite::SetUp();
        NqNetConfigRelease(); // the handset gives no user-agent texts
        g_client_id.clear();
    }
};

TEST_F(NetSettings, UserAgentNameAndTrailerFallBackToTheirDefaults) {
    EXPECT_EQ(text(NetGetUserAgentName(0)), "VU.Vovazav/7.0.2.3.g.1.110 (GUI)");
    NetSettingsInstallDefaults(); // the trailer's default is a setting
    char stored[16];
    int32_t length = sizeof stored;
    ASSERT_TRUE(NqConfigGetStringBuf("browser:user-agent-trailer", stored, &length));
    EXPECT_STREQ(stored, "MMP/2.0");
    struct {
        const char* name;    // null: absent
        const char* trailer; // null: absent
        const char* agent;
    } cases[] = {
        {nullptr, nullptr, "TestOS VU.Vovazav/7.0.2.3.g.1.110 (GUI) MMP/2.0"},
        {"", "", "TestOS VU.Vovazav/7.0.2.3.g.1.110 (GUI) MMP/2.0"},
        {"Mine/1", "T/2", "TestOS Mine/1 T/2"},
        {"Mine/1", nullptr, "TestOS Mine/1 MMP/2.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.agent);
        NqConfigDelete("browser:user-agent-name");
        NqConfigDelete("browser:user-agent-trailer");
        if (c.name) NqConfigSetString("browser:user-agent-name", c.name);
        if (c.trailer) NqConfigSetString("browser:user-agent-trailer", c.trailer);
        EXPECT_EQ(text(RequestUserAgent(nullptr)), c.agent);
    }
    // An over-long trailer is not taken.
    std::string longer(kNetUserAgentPartMax + 1, 'x');
    NqConfigSetString("browser:user-agent-trailer", longer.c_str());
    EXPECT_EQ(text(NetConfigGetAttr(kTypeNetConfigUserAgentTrailer)), "MMP/2.0");
    // A configured user agent is used as it is, unless the list names a part.
    NqConfigSetString("browser:user-agent", "Whole/1.0");
    EXPECT_EQ(text(RequestUserAgent(nullptr)), "Whole/1.0");
    NqMID* list = MimeHeaderNew();
    MimeHeaderSetString(list, 54, "Named/3");
    EXPECT_EQ(text(RequestUserAgent(list)), "TestOS Named/3 MMP/2.0");
    EXPECT_FALSE(MimeHeaderSetP(list, 54)); // the pseudo-header is gone
    MimeHeaderFree(list);
}

TEST_F(NetSettings, TrustedDomainsMatchWholeLabelsWithoutCase) {
    struct {
        const char* trusted;
        const char* url;
        bool expected;
    } cases[] = {
        {":.b", "http://a.b/", true},
        {":.b", "wss://A.B/x", true},
        {":.b", "http://ab/", false},
        {":.b", "http://b.c/", false},
        {":.b", "http://b/", false},
        {"http:a.b", "http://a.b/", true},
        {"http:a.b", "HTTP://A.b:8080/", true},
        {"http:a.b", "http://x.a.b/", false},
        {"http:a.b", "https://a.b/", false},
        {"http:a.b", "http://user@a.b/", false},
        {"http:a.b", "http://a.b:65536/", false},
        {"http:a.b", "http://a.b:65535/", true},
        {"http:a.b", "vdlink:download", true},
        {"", "http://a.b/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.trusted) + " " + c.url);
        NqConfigDelete("browser:domain.trusted");
        if (*c.trusted) NqConfigSetString("browser:domain.trusted", c.trusted);
        NqMID* url = NqMidFromCString(c.url, 4);
        EXPECT_EQ(NetIsTrustedUrl(url, nullptr), c.expected);
        NqMidUnref(url);
    }
    EXPECT_FALSE(NetIsTrustedUrl(nullptr, nullptr));
}

// The default proxy's test answers as the test against a proxy does; without a trusted
// domain nothing is trusted.
TEST_F(NetSettings, TrustedDomainsOfTheDefaultProxy) {
    NqConfigDelete("browser:domain.trusted");
    EXPECT_FALSE(NetIsTrustedDomainDefault("http:a.b"));
    NqConfigSetString("browser:domain.trusted", "http:.b");
    const struct {
        const char* domain;
        bool expected;
    } cases[] = {{"http:a.b", true}, {"HTTP:X.A.B", true}, {"http:ab", false},
                 {"https:a.b", false}, {"http:b.c", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.domain);
        EXPECT_EQ(NetIsTrustedDomainDefault(c.domain), c.expected);
        EXPECT_EQ(NetIsTrustedDomain(c.domain, nullptr), c.expected);
    }
    EXPECT_FALSE(NetIsTrustedDomainDefault(nullptr));
    NqConfigDelete("browser:domain.trusted");
}

// A title-bar capability agrees with the title setting.
TEST_F(NetSettings, TheTitlebarCapabilityFollowsTheTitleSetting) {
    const struct {
        const char* setting; // null: absent
        const char* value;   // null: no such header
        const char* sent;    // null: none
    } cases[] = {
        {"1", "1", "0"},     {"1", "2;x", "0"}, {"1", "0", "0"},   {"0", "0", "1"},
        {"0", "0;q", "1"},   {"0", "1", "1"},   {"0", "7", "7"},   {nullptr, "0", "1"},
        {nullptr, "5", "5"}, {"1", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting ? c.setting : "-") + " " + (c.value ? c.value : "-"));
        NqConfigDelete("browser:disable.title");
        if (c.setting) NqConfigSetString("browser:disable.title", c.setting);
        NqMID* list = MimeHeaderNew();
        if (c.value) MimeHeaderSetString(list, 75, c.value);
        RequestAgreeTitlebar(list);
        NqMID* sent = MimeHeaderGet(list, 75);
        EXPECT_EQ(sent ? text(sent) : std::string("(none)"), c.sent ? c.sent : "(none)");
        MimeHeaderFree(list);
    }
    NqConfigDelete("browser:disable.title");
}

TEST_F(NetSettings, ClientIdsByTypeFromTheDeviceOrTheSetting) {
    struct {
        std::vector<uint8_t> id;
        const char* expected; // null: none
    } cases[] = {
        {{2, 9, 9, 9, 1, 2, 3, 7, 7}, "4123"},
        {{3, 0, 0, 0, 4, 5, 0, 0}, "245"},
        {{4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4}, "6123456789012"},
        {{4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3}, nullptr}, // type 4 needs 15 bytes
        {{5, 0, 0, 0, 8, 0, 0}, "58"},
        {{2, 0, 0, 0, 1, 10, 0, 0}, nullptr}, // a data byte above 9
        {{7, 0, 0, 0, 1, 0, 0}, nullptr},
        {{1, 0, 0, 0, 1, 0, 0}, nullptr},
        {{}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected ? c.expected : "none");
        g_client_id = c.id;
        NqMID* value = nullptr;
        bool got = NetGetClientId(&value);
        EXPECT_EQ(got, c.expected != nullptr);
        if (got) {
            EXPECT_EQ(text(value), c.expected);
        }
    }
    NqConfigSetString("phone:client-id", "777");
    NqMID* value = nullptr;
    ASSERT_TRUE(NetGetClientId(&value));
    EXPECT_EQ(text(value), "777");
}

TEST_F(NetSettings, CaCertificatesAreEnabledUnlessSwitchedOff) {
    EXPECT_TRUE(NetProvCertUsable(3));
    NetProvSetCertState(3, true, false);
    EXPECT_FALSE(NetProvCertEnabled(3, true));
    EXPECT_TRUE(NetProvCertEnabled(3, false));
    EXPECT_FALSE(NetProvCertUsable(3));
    NetProvSetCertState(3, true, true);
    EXPECT_TRUE(NetProvCertUsable(3));
    NqConfigSetString("browser:cacertificate..4.operatorstate", "Off"); // only "off" switches
    EXPECT_TRUE(NetProvCertUsable(4));
    NqConfigSetString("browser:cacertificate..4.operatorstate", "off");
    EXPECT_FALSE(NetProvCertUsable(4));
    uint32_t asserts = DevAssertCount();
    NetProvSetCertState(100, true, false);
    EXPECT_EQ(DevAssertCount(), asserts + 1);
}

TEST_F(NetSettings, StoredWtlsRootsFollowTheBuiltInOnesUpToSixteen) {
    const int32_t base = NetBuiltInWtlsRootCount();
    EXPECT_EQ(NetCountWtlsRootCerts(), base);
    const uint8_t bytes[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // The first stored ones in a row count; one after a gap does not.
    ASSERT_TRUE(NqConfigSetBinary("phone:wtls.rootcert..0", bytes[0], 3));
    ASSERT_TRUE(NqConfigSetBinary("phone:wtls.rootcert..1", bytes[1], 2));
    ASSERT_TRUE(NqConfigSetBinary("phone:wtls.rootcert..3", bytes[2], 3));
    EXPECT_EQ(NetCountWtlsRootCerts(), base + 2);
    NetWtlsRootCert cert;
    ASSERT_TRUE(NetGetWtlsRootCert(base + 1, &cert));
    EXPECT_EQ(cert.kind, 0);
    EXPECT_EQ(std::vector<uint8_t>(cert.data, cert.data + cert.size), (std::vector<uint8_t>{4, 5}));
    EXPECT_EQ(cert.keyId, nullptr);
    NetFreeWtlsRootCert(&cert);
    EXPECT_EQ(cert.owned, nullptr);
    EXPECT_FALSE(NetGetWtlsRootCert(base + 2, &cert));
    for (int32_t i = 2; i < 20; i++) {
        char key[40];
        snprintf(key, sizeof key, "phone:wtls.rootcert..%d", int(i));
        NqConfigSetBinary(key, bytes[0], 3);
    }
    EXPECT_EQ(NetCountWtlsRootCerts(), kNetMostWtlsRoots);
}

} // namespace

// The device's client id and operating-system name.
int32_t DevGetClientId(uint8_t* buffer, int32_t capacity, int32_t* length) {
    *length = int32_t(g_client_id.size());
    if (buffer) {
        int32_t n = std::min(capacity, *length);
        memcpy(buffer, g_client_id.data(), size_t(n));
        *length = n;
    }
    return 0;
}

const char* DevGetOSName() {
    return "TestOS";
}
