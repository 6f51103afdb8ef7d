// Parameter maps: the shipped maps' names and keys, patterns (literal and extended), paramgroup
// ranges, rights, the validate expressions over every value kind, the system functions, and
// broken maps (too deep, refused patterns, unknown function tokens).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/param/nq_prov_parammap.h"
#include "browser/framework/prov/param/nq_prov_regex.h"
#include "tests/browser/event_fixture.h"

namespace {

// A map document built here: WBXML 1.3, public id 1, UTF-8, no string table.
struct Doc {
    std::vector<uint8_t> b{0x03, 0x01, 0x6A, 0x00};
    Doc& tag(uint8_t t, bool attrs, bool content) {
        b.push_back(uint8_t(t | (attrs ? 0x80 : 0) | (content ? 0x40 : 0)));
        return *this;
    }
    Doc& attr(uint8_t a, const char* text = nullptr) {
        b.push_back(a);
        if (text) str(text);
        return *this;
    }
    Doc& str(const char* s) {
        b.push_back(0x03);
        for (const char* p = s; *p; p++) b.push_back(uint8_t(*p));
        b.push_back(0);
        return *this;
    }
    Doc& raw(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Doc& end() {
        b.push_back(0x01);
        return *this;
    }
};

// parammap > root(base, config) > param(name, type chr) with the given children bytes.
Doc one_param(const char* base, const char* name, uint8_t typeToken,
              const std::vector<uint8_t>& children) {
    Doc d;
    d.tag(0x05, false, true);
    d.tag(0x06, true, true).attr(0x06, base).attr(0x07).end();
    d.tag(0x08, true, true).attr(0x11, name).attr(typeToken).end();
    d.b.insert(d.b.end(), children.begin(), children.end());
    d.end().end().end();
    return d;
}

class ParamMapSuite : public EventSuite {
  protected:
    void TearDown() override {
        NqProvParamMapSetDocuments(nullptr, 0);
        EventSuite::TearDown();
    }
    struct Found {
        std::string key;
        int32_t type = -1;
        uint32_t access = 0;
    };
    static bool name(const char* protocol, const char* n, Found* f) {
        NqProvParamMap* d = NqProvParamMap::OpenByName(protocol, protocol[0] == 'w' ? "1.0" : "", n);
        if (!d) return false;
        f->key = d->Key();
        f->type = d->Type();
        f->access = d->Access();
        delete d;
        return true;
    }
};

constexpr uint32_t GR = kNqProvAccessGet | kNqProvAccessReplace;
constexpr uint32_t R = kNqProvAccessReplace;
constexpr uint32_t G = kNqProvAccessGet;

TEST_F(ParamMapSuite, WapNamesResolveToTheirKeys) {
    struct Case {
        const char* name;
        const char* key;
        int32_t type;
        uint32_t access;
    } cases[] = {
        {"cid", "phone:client-id", kNqProvTypeChr, GR},
        {"pxl", "browser:pxlogical", kNqProvTypeNode, GR},
        {"pxl4", "browser:pxlogical..4", kNqProvTypeNode, GR},
        {"pxl12proxy-id", nullptr, 0, 0}, // 12 is beyond the paramgroup's 0..9
        {"pxl7proxy-id", "browser:pxlogical..7.proxy-id", kNqProvTypeChr, GR},
        {"pxl3pxp2pxaddr", "browser:pxlogical..3.pxphysical..2.pxaddr", kNqProvTypeChr, GR},
        {"pxl3pxp10pxaddr", nullptr, 0, 0},
        {"pxl10pxp2pxaddr", nullptr, 0, 0},
        {"pxl0pxa9pxauth-pw", "browser:pxlogical..0.pxauthinfo..9.pxauth-pw", kNqProvTypeChr, R},
        {"pxl1proxy-pw", "browser:pxlogical..1.proxy-pw", kNqProvTypeChr, R},
        {"pxl1basauth-pw", "browser:pxlogical..1.basauth-pw", kNqProvTypeChr, R},
        {"pxl2d3", "browser:pxlogical..2.domain..3", kNqProvTypeChr, GR},
        {"pxl2d4", nullptr, 0, 0},
        {"pxl2pxp1d0", "browser:pxlogical..2.pxphysical..1.domain..0", kNqProvTypeChr, GR},
        {"pxl5trust", "browser:pxlogical..5.trust", kNqProvTypeBool, GR},
        {"pxl5x-klvn-autosia", "browser:pxlogical..5.autosia", kNqProvTypeChr, GR},
        {"bot1provurl", "browser:bootstrap..1.provurl", kNqProvTypeChr, GR},
        {"ven.klvn.homepage", "browser:homepage", kNqProvTypeChr, GR},
        {"ven.NQ_VENDOR_MODEL.homepage", "browser:homepage", kNqProvTypeChr, GR},
        {"venXklvnXhomepage", nullptr, 0, 0}, // the points are escaped
        {"venklvnHTTP_TIMEOUT", "browser:http.timeout", kNqProvTypeChr, GR},
        {"nap2napid", "phone:napdef..2.napid", kNqProvTypeChr, GR},
        {"app1appid", "app:application..1.appid", kNqProvTypeChr, GR},
        {"pxl1p2portnbr", "browser:pxlogical..1.port..2.portnbr", kNqProvTypeChr, GR},
        {"pxl1p2s3", "browser:pxlogical..1.port..2.service..3", kNqProvTypeChr, GR},
        {"pxl1pxp2p3portnbr", "browser:pxlogical..1.pxphysical..2.port..3.portnbr", kNqProvTypeChr, GR},
        {"acc1r2pnbr3", "browser:access..1.rule..2.portnbr..3", kNqProvTypeChr, GR},
        {"acc1to-proxy0", "browser:access..1.to-proxy..0", kNqProvTypeChr, GR},
        {"acc1r2", "browser:access..1.rule..2", kNqProvTypeNode, 0},
        {"ven", "phone:vendorconfig", kNqProvTypeNode, GR | kNqProvAccessAdd | kNqProvAccessDelete},
        {"ven.veltra.settings..12", "phone:vendorconfig.veltra.settings..12", kNqProvTypeChr,
         GR | kNqProvAccessAdd | kNqProvAccessDelete},
        {"ven.veltra.settings.12", nullptr, 0, 0},
        {"app1to-proxy2", "app:application..1.to-proxy..2", kNqProvTypeChr, GR},
        {"app1aad0p3s4", "app:application..1.appaddr..0.port..3.service..4", kNqProvTypeChr, GR},
        {"app1aad0p3portnbr", "app:application..1.appaddr..0.port..3.portnbr", kNqProvTypeChr, GR},
        {"app1aau2aauthsecret", "app:application..1.appauth..2.aauthsecret", kNqProvTypeChr, R},
        {"app1rso2uri", "app:application..1.resource..2.uri", kNqProvTypeChr, GR},
        {"app1rso2aauthsecret", "app:application..1.resource..2.aauthsecret", kNqProvTypeChr, R},
        {"app1aad0", "app:application..1.appaddr..0", kNqProvTypeNode, 0},
        {"nap2bearer1", "phone:napdef..2.bearer..1", kNqProvTypeChr, GR},
        {"nap2bearer3", nullptr, 0, 0},
        {"nap2internet", "phone:napdef..2.internet", kNqProvTypeBool, GR},
        {"nap2dns-addr9", "phone:napdef..2.dns-addr..9", kNqProvTypeChr, GR},
        {"nap0nai1authsecret", "phone:napdef..0.napauthinfo..1.authsecret", kNqProvTypeChr, R},
        {"nap0nai1auth-entity2", "phone:napdef..0.napauthinfo..1.auth-entity..2", kNqProvTypeChr, GR},
        {"nap0val3validuntil", "phone:napdef..0.validity..3.validuntil", kNqProvTypeChr, GR},
        {"xpxl1proxy-id", nullptr, 0, 0},
        {"pxl1proxy-idx", nullptr, 0, 0},
        {"pxlproxy-id", nullptr, 0, 0},
        {"ci", nullptr, 0, 0},
        {"cidx", nullptr, 0, 0},
        // A physical proxy's enhance flag has no "wp" name; the vendor's klvn node none either.
        {"pxl1pxp1enhance", nullptr, 0, 0},
        {"ven.klvn", nullptr, 0, 0},
        {"ven", "phone:vendorconfig", kNqProvTypeNode, 1 | 2 | GR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Found f;
        bool ok = name("wp", c.name, &f);
        ASSERT_EQ(ok, c.key != nullptr);
        if (!ok) continue;
        EXPECT_EQ(f.key, c.key);
        EXPECT_EQ(f.type, c.type);
        EXPECT_EQ(f.access, c.access);
    }
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(ParamMapSuite, CapturesAreNumberedValues) {
    NqProvParamMap* d = NqProvParamMap::OpenByName("wp", "1.0", "pxl3pxp2pxaddr");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->Capture(1), "3");
    EXPECT_STREQ(d->Capture(2), "2");
    EXPECT_EQ(d->Capture(3), nullptr);
    delete d;
}

TEST_F(ParamMapSuite, KeysResolveToTheirRights) {
    struct Case {
        const char* key;
        bool found;
        int32_t type;
        uint32_t access;
    } cases[] = {
        {"browser:pxlogical..3.proxy-id", true, kNqProvTypeChr, GR},
        {"browser:pxlogical..9.proxy-pw", true, kNqProvTypeChr, R},
        {"browser:pxlogical..10.proxy-id", false, 0, 0}, // max "9"
        {"browser:pxlogical.3.proxy-id", false, 0, 0},   // an index needs its "..", not "."
        {"browser:pxlogical..3.pxphysical..2.pxaddr", true, kNqProvTypeChr, GR},
        {"browser:pxlogical..3", true, kNqProvTypeNode, GR},
        {"browser:pxlogical", true, kNqProvTypeNode, GR},
        {"browser", false, 0, 0}, // a root is no parameter
        {"auth:entry..12345.password", true, kNqProvTypeChr, R}, // a paramgroup without bounds
        {"auth:entry..1.username", true, kNqProvTypeChr, R},
        {"phone:model", true, kNqProvTypeChr, G},
        {"phone:oem", true, kNqProvTypeChr, G},
        {"phone:version.software", true, kNqProvTypeChr, G},
        {"phone:reset", true, kNqProvTypeChr, R},
        {"phone:uaprof..2.url", true, kNqProvTypeChr, GR},
        {"phone:uaprof..3.url", false, 0, 0},
        {"browser:bootstrap..0.name", true, kNqProvTypeChr, GR},
        {"browser:cacertificate.count", true, kNqProvTypeChr, G},
        {"browser:cacertificate..100.issuer", true, kNqProvTypeChr, G},
        {"browser:cacertificate..101.issuer", false, 0, 0},
        {"browser:cacertificate..3.operatorstate", true, kNqProvTypeChr, GR},
        {"phone:j2me.splash..2", true, kNqProvTypeBin, 0},
        {"phone:j2me.splash..3", false, 0, 0},
        {"phone:vending.url", true, kNqProvTypeChr, GR},
        {"phone:bearer.csd.linger", true, kNqProvTypeChr, GR},
        {"browser:bearer.csd.prompt", true, kNqProvTypeChr, GR},
        {"browser:wtlsconnectionprompt.operatorstate", true, kNqProvTypeChr, GR},
        {"app:provagent.autoprovision", true, kNqProvTypeChr, R},
        {"browser:pxlogical..3.pxphysical..9.enhance", true, kNqProvTypeChr, GR},
        {"phone:vendorconfig.klvn", true, kNqProvTypeNode, GR},
        {"phone:vendorconfig.klvn.anything", false, 0, 0}, // the node holds nothing
        {"browser:pxlogical..3.nothing", false, 0, 0},
        {"nothing:at.all", false, 0, 0},
        {"browser:", false, 0, 0},
        {":pxlogical", false, 0, 0},
        {"browser:pxlogical...3", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        NqProvParamMap* d = NqProvParamMap::OpenByKey(kNqProvNamespaceConfig, c.key);
        ASSERT_EQ(d != nullptr, c.found);
        if (!d) continue;
        EXPECT_STREQ(d->Key(), c.key);
        EXPECT_EQ(d->Type(), c.type);
        EXPECT_EQ(d->Access(), c.access);
        delete d;
    }
    EXPECT_EQ(NqProvParamMap::OpenByKey(kNqProvNamespaceFile, "browser:pxlogical"), nullptr);
}

TEST_F(ParamMapSuite, SecretsAreReplaceOnlyAndIdentityReadOnly) {
    const char* secrets[] = {"browser:pxlogical..0.proxy-pw", "browser:pxlogical..0.basauth-pw",
                             "browser:pxlogical..0.pxauthinfo..0.pxauth-pw",
                             "auth:entry..0.password"};
    for (const char* k : secrets) {
        SCOPED_TRACE(k);
        NqProvParamMap* d = NqProvParamMap::OpenByKey(kNqProvNamespaceConfig, k);
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->AccessAllowed(kNqProvOwnerAny, kNqProvAccessGet));
        EXPECT_TRUE(d->AccessAllowed(kNqProvOwnerAny, kNqProvAccessReplace));
        delete d;
    }
    for (const char* k : {"phone:model", "phone:oem", "phone:version.software"}) {
        SCOPED_TRACE(k);
        NqProvParamMap* d = NqProvParamMap::OpenByKey(kNqProvNamespaceConfig, k);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->AccessAllowed(kNqProvOwnerAny, kNqProvAccessGet));
        EXPECT_FALSE(d->AccessAllowed(kNqProvOwnerAny, kNqProvAccessReplace));
        delete d;
    }
}

TEST_F(ParamMapSuite, IndexRanges) {
    struct Case {
        const char* key;
        bool range;
        int32_t min, max;
    } cases[] = {
        {"browser:pxlogical..1", true, 0, 9},
        {"browser:pxlogical..1.domain..2", true, 0, 3},
        {"browser:pxlogical..1.proxy-id", false, 0, 2147483647},
        {"auth:entry..5", false, 0, 2147483647}, // no bounds, no range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        NqProvParamMap* d = NqProvParamMap::OpenByKey(kNqProvNamespaceConfig, c.key);
        ASSERT_NE(d, nullptr);
        int32_t min = -1, max = -1;
        EXPECT_EQ(d->IndexRange(&min, &max), c.range);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
        delete d;
    }
}

// The validate expressions of the shipped maps, by key and value.
TEST_F(ParamMapSuite, ShippedChecks) {
    struct Case {
        const char* key;
        std::string value;
        bool valid;
    } cases[] = {
        // length more=1 less=33: 2 to 32 bytes.
        {"browser:pxlogical..0.proxy-id", "a", false},
        {"browser:pxlogical..0.proxy-id", "ab", true},
        {"browser:pxlogical..0.proxy-id", std::string(32, 'x'), true},
        {"browser:pxlogical..0.proxy-id", std::string(33, 'x'), false},
        {"browser:pxlogical..0.proxy-pw", "", true},
        {"browser:pxlogical..0.ppgauth-type", "HTTP-BASIC", true},
        {"browser:pxlogical..0.ppgauth-type", "HTTP-DIGEST", true},
        {"browser:pxlogical..0.ppgauth-type", "HTTP-BASICX", false},
        {"browser:pxlogical..0.ppgauth-type", "HTTP-BASI", false},
        {"browser:pxlogical..0.ppgauth-type", "", false},
        {"browser:pxlogical..0.pushenabled", "1", true},
        {"browser:pxlogical..0.pushenabled", "2", false},
        {"browser:pxlogical..0.pxphysical..0.enhance", "t", true},
        {"browser:pxlogical..0.pxphysical..0.enhance", "f", true},
        {"browser:pxlogical..0.pxphysical..0.enhance", "1", false},
        {"browser:pxlogical..0.pxphysical..0.enhance", "tf", false},
        {"browser:pxlogical..0.autosia", "0", true},
        {"browser:pxlogical..0.autosia", "01", false},
        {"browser:pxlogical..0.pxphysical..0.pxaddr", "10.0.0.1", true},
        {"browser:pxlogical..0.pxphysical..0.pxaddr", "proxy.example.net", false},
        {"browser:pxlogical..0.pxphysical..0.pxaddr-fqdn", "proxy.example.net", true},
        {"auth:entry..0.path", "/a/b,/c", true},
        {"auth:entry..0.path", "a/b", false},
        {"auth:entry..0.path", "/a b", false},
        // Seconds above 0 and below 360, as numbers (not bytewise: "42" is below "360").
        {"browser:http.timeout", "42", true},
        {"browser:http.timeout", "1", true},
        {"browser:http.timeout", "359", true},
        {"browser:http.timeout", "360", false},
        {"browser:http.timeout", "0", false},
        {"browser:http.timeout", "042", false},
        {"browser:http.timeout", "x", false},
        {"browser:bearer.csd.prompt", "t", true},
        {"phone:napdef..0.bearer..0", "gsm-gprs", true},
        {"phone:napdef..0.bearer..0", "GSM-USSD", false},
        {"phone:napdef..0.napauthinfo..0.auth-entity..0", "HA", true},
        {"browser:bearer.csd.prompt", "true", false},
        {"app:provagent.autoprovision", "false", true},
        {"app:provagent.autoprovision", "no", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + std::string(" = ") + c.value);
        NqProvParamMap* d = NqProvParamMap::OpenByKey(kNqProvNamespaceConfig, c.key);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Validate(reinterpret_cast<const uint8_t*>(c.value.data()),
                              int32_t(c.value.size())),
                  c.valid);
        delete d;
    }
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(ParamMapSuite, LowerMapNumberWinsAndFindRoot) {
    // Two maps give the name "dup": the lower number's key is the answer, whatever the order.
    Doc a = one_param("browser", "first", 0x17, {});
    Doc b = one_param("browser", "second", 0x17, {});
    auto withWp = [](const char* base, const char* n) {
        Doc d;
        d.tag(0x05, false, true);
        d.tag(0x06, true, true).attr(0x06, base).attr(0x07).end();
        d.tag(0x08, true, true).attr(0x11, n).attr(0x17).end();
        d.tag(0x1A, true, true).attr(0x11, "wp").end();
        d.tag(0x1B, true, false).attr(0x24, "dup").end();
        d.end().end().end().end();
        return d;
    };
    Doc m1 = withWp("browser", "low"), m2 = withWp("browser", "high");
    NqProvMapDocument maps[] = {{1001, m1.b.data(), int32_t(m1.b.size())},
                                {1002, m2.b.data(), int32_t(m2.b.size())}};
    NqProvParamMapSetDocuments(maps, 2);
    NqProvParamMap* d = NqProvParamMap::OpenByName("wp", "1.0", "dup");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->Key(), "browser:low");
    EXPECT_EQ(d->MapNumber(), 1001);
    delete d;
    (void)a;
    (void)b;

    NqProvParamMapSetDocuments(nullptr, 0);
    char *base = nullptr, *owner = nullptr;
    int32_t storage = -1;
    ASSERT_TRUE(NqProvParamMap::FindRoot("browser:bootstrap..1.name", &base, &owner, &storage));
    EXPECT_STREQ(base, "browser:bootstrap");
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(storage, kNqProvNamespaceConfig);
    NqProvFree(base);
    ASSERT_TRUE(NqProvParamMap::FindRoot("browser:pxlogical..1", &base, &owner, &storage));
    EXPECT_STREQ(base, "browser");
    NqProvFree(base);
    EXPECT_FALSE(NqProvParamMap::FindRoot("browserx:a", &base, &owner, &storage));
    EXPECT_FALSE(NqProvParamMap::FindRoot("browser:bootstrapx", &base, &owner, &storage) &&
                 std::string(base) == "browser:bootstrap");
    NqProvFree(base);
    EXPECT_TRUE(NqProvParamMap::FindRoot(nullptr, &base, &owner, &storage));
    EXPECT_EQ(base, nullptr);
}

TEST_F(ParamMapSuite, OwnerOfTheRootIsEnforced) {
    auto owned = [](const char* owner) {
        Doc d;
        d.tag(0x05, false, true);
        d.tag(0x06, true, true).attr(0x06, "browser").attr(0x07).attr(0x10, owner).end();
        d.tag(0x08, true, true).attr(0x11, "p").attr(0x17).end();
        d.tag(0x09, false, true).tag(0x0D, false, false).end();
        d.end().end().end();
        return d;
    };
    struct Case {
        const char* owner;
        uint16_t session;
        bool allowed;
    } cases[] = {{"*", 0xFFFF, true}, {"*", 7, true}, {"7", 7, true}, {"7", 0xFFFF, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner);
        Doc m = owned(c.owner);
        NqProvMapDocument maps[] = {{1005, m.b.data(), int32_t(m.b.size())}};
        NqProvParamMapSetDocuments(maps, 1);
        NqProvParamMap* d = NqProvParamMap::OpenByKey(kNqProvNamespaceConfig, "browser:p");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->AccessAllowed(c.session, kNqProvAccessGet), c.allowed);
        delete d;
    }
}

// Conditions over each value kind, in maps made here.
TEST_F(ParamMapSuite, ConditionsOverValueKinds) {
    auto cond = [](uint8_t typeToken, std::vector<uint8_t> expr) {
        std::vector<uint8_t> v{0x59}; // validate with content
        v.insert(v.end(), expr.begin(), expr.end());
        v.push_back(0x01);
        return one_param("browser", "v", typeToken, v);
    };
    auto text = [](uint8_t tag, const char* s) {
        std::vector<uint8_t> e{uint8_t(tag | 0x40), 0x03};
        for (const char* p = s; *p; p++) e.push_back(uint8_t(*p));
        e.push_back(0);
        e.push_back(0x01);
        return e;
    };
    auto length = [](std::vector<std::pair<uint8_t, const char*>> attrs) {
        std::vector<uint8_t> e{0x97};
        for (auto& a : attrs) {
            e.push_back(a.first);
            e.push_back(0x03);
            for (const char* p = a.second; *p; p++) e.push_back(uint8_t(*p));
            e.push_back(0);
        }
        e.push_back(0x01);
        return e;
    };
    auto wrap = [](uint8_t tag, std::vector<std::vector<uint8_t>> kids) {
        std::vector<uint8_t> e{uint8_t(tag | 0x40)};
        for (auto& k : kids) e.insert(e.end(), k.begin(), k.end());
        e.push_back(0x01);
        return e;
    };
    auto i32 = [](int32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    struct Case {
        const char* what;
        uint8_t type;
        std::vector<uint8_t> expr;
        std::string value;
        bool valid;
    } cases[] = {
        {"escaped dot is literal", 0x17, text(0x16, "^a\\.b$"), "a.b", true},
        {"escaped dot is literal", 0x17, text(0x16, "^a\\.b$"), "axb", false},
        {"dot between two letters", 0x17, text(0x16, "^a.b$"), "axb", true},
        {"dot between two letters", 0x17, text(0x16, "^a.b$"), "axxb", false},
        {"less 5 more 2", 0x17, length({{0x21, "5"}, {0x22, "2"}}), "ab", false},
        {"less 5 more 2", 0x17, length({{0x21, "5"}, {0x22, "2"}}), "abc", true},
        {"less 5 more 2", 0x17, length({{0x21, "5"}, {0x22, "2"}}), "abcd", true},
        {"less 5 more 2", 0x17, length({{0x21, "5"}, {0x22, "2"}}), "abcde", false},
        {"less 34 at 33", 0x17, length({{0x21, "34"}}), std::string(33, 'a'), true},
        {"less 34 at 34", 0x17, length({{0x21, "34"}}), std::string(34, 'a'), false},
        {"more 0 is no test", 0x17, length({{0x22, "0"}}), "", true},
        {"equals 3", 0x17, length({{0x23, "3"}}), "abc", true},
        {"equals 3", 0x17, length({{0x23, "3"}}), "ab", false},
        {"bad length attribute", 0x17, length({{0x24, "3"}}), "abc", false},
        {"bool TRUE", 0x1A, text(0x12, "TRUE"), std::string(1, '\1'), true},
        {"bool 1", 0x1A, text(0x12, "1"), std::string(1, '\1'), true},
        {"bool false on set", 0x1A, text(0x12, "false"), std::string(1, '\1'), false},
        {"bool false", 0x1A, text(0x12, "False"), std::string(1, '\0'), true},
        {"bool less refused", 0x1A, text(0x13, "1"), std::string(1, '\0'), false},
        {"int equals", 0x16, text(0x12, "42"), i32(42), true},
        {"int less", 0x16, text(0x13, "42"), i32(-5), true},
        {"int more", 0x16, text(0x14, "42"), i32(41), false},
        {"int not a number", 0x16, text(0x12, "4x"), i32(4), false},
        {"int match refused", 0x16, text(0x16, "4"), i32(4), false},
        {"bin equals hex", 0x18, text(0x12, "0aFF"), std::string("\x0a\xff", 2), true},
        {"bin longer value", 0x18, text(0x14, "0a"), std::string("\x0a\xff", 2), true},
        {"bin bad digit", 0x18, text(0x12, "0g"), std::string("\xff", 1), true},
        {"chr less", 0x17, text(0x13, "b"), "a", true},
        {"chr prefix is less", 0x17, text(0x13, "abc"), "ab", true},
        {"chr more", 0x17, text(0x14, "abc"), "abd", true},
        {"not", 0x17, wrap(0x11, {text(0x12, "x")}), "y", true},
        {"and stops", 0x17, wrap(0x10, {text(0x12, "x"), text(0x12, "y")}), "x", false},
        {"or", 0x17, wrap(0x0F, {text(0x12, "x"), text(0x12, "y")}), "y", true},
        {"empty or", 0x17, wrap(0x0F, {}), "y", false},
        {"empty and", 0x17, wrap(0x10, {}), "y", true},
        {"bearer check", 0x17, {0x95, 0x20, 0xC6, 0x01}, "gsm-csd", true},
        {"bearer check", 0x17, {0x95, 0x20, 0xC6, 0x01}, "GSM-X", false},
        {"wdp address", 0x17, {0x95, 0x20, 0xC5, 0x01}, "84000a000001", true},
        {"wdp address", 0x17, {0x95, 0x20, 0xC5, 0x01}, "84000a0000", false},
        {"function token 0xCC", 0x17, {0x95, 0x20, 0xCC, 0x01}, "x", false},
        {"function token 0xFE", 0x17, {0x95, 0x20, 0xFE, 0x01}, "x", false},
    };
    int32_t i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " #" + std::to_string(i++));
        Doc m = cond(c.type, c.expr);
        NqProvMapDocument maps[] = {{1000, m.b.data(), int32_t(m.b.size())}};
        NqProvParamMapSetDocuments(maps, 1);
        NqProvParamMap* d = NqProvParamMap::OpenByKey(kNqProvNamespaceConfig, "browser:v");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Validate(reinterpret_cast<const uint8_t*>(c.value.data()),
                              int32_t(c.value.size())),
                  c.valid);
        delete d;
    }
}

TEST_F(ParamMapSuite, BrokenMapsAreRefused) {
    // Seventeen levels: root and sixteen params.
    Doc deep;
    deep.tag(0x05, false, true);
    deep.tag(0x06, true, true).attr(0x06, "browser").attr(0x07).end();
    std::string key = "browser:";
    for (int32_t i = 0; i < 16; i++) {
        deep.tag(0x08, true, true).attr(0x11, "a").attr(0x15).end();
        key += i ? ".a" : "a";
    }
    for (int32_t i = 0; i < 18; i++) deep.end();
    // A root without storage; a param at the top; a pattern over the guard; a convert token
    // beyond the table.
    Doc noStorage;
    noStorage.tag(0x05, false, true).tag(0x06, true, true).attr(0x06, "browser").end();
    noStorage.tag(0x08, true, false).attr(0x11, "a").attr(0x17).end().end().end();
    Doc topParam;
    topParam.tag(0x05, false, true).tag(0x08, true, false).attr(0x11, "a").attr(0x17).end().end();
    std::string huge = "a(b{100}){100}";
    Doc badPattern;
    badPattern.tag(0x05, false, true);
    badPattern.tag(0x06, true, true).attr(0x06, "browser").attr(0x07).end();
    badPattern.tag(0x08, true, true).attr(0x11, "a").attr(0x17).end();
    badPattern.tag(0x1A, true, true).attr(0x11, "wp").end();
    badPattern.tag(0x1B, true, false).attr(0x24, huge.c_str()).end();
    badPattern.end().end().end().end();
    Doc badConvert = one_param("browser", "a", 0x17, {0x9E, 0x26, 0xCC, 0x01});

    struct Case {
        const char* what;
        Doc* doc;
        const char* key; // by key, else by the wp name "abbbb"
    } cases[] = {
        {"seventeen levels", &deep, key.c_str()},
        {"root without storage", &noStorage, "browser:a"},
        {"param outside a root", &topParam, "browser:a"},
        {"pattern over the guard", &badPattern, nullptr},
        {"convert token 0xCC", &badConvert, "browser:a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NqProvMapDocument maps[] = {{1000, c.doc->b.data(), int32_t(c.doc->b.size())}};
        NqProvParamMapSetDocuments(maps, 1);
        NqProvParamMap* d = c.key ? NqProvParamMap::OpenByKey(kNqProvNamespaceConfig, c.key)
                                  : NqProvParamMap::OpenByName("wp", "", "abbbb");
        EXPECT_EQ(d, nullptr);
        delete d;
        EXPECT_GE(new_asserts(), 1u);
        // Every prefix of the document is refused without reading past it.
        for (size_t n = 0; n < c.doc->b.size(); n++) {
            std::vector<uint8_t> cut(c.doc->b.begin(), c.doc->b.begin() + long(n));
            NqProvMapDocument m[] = {{1000, cut.data(), int32_t(cut.size())}};
            NqProvParamMapSetDocuments(m, 1);
            delete NqProvParamMap::OpenByKey(kNqProvNamespaceConfig, "browser:a");
        }
        new_asserts();
    }
    // Fifteen levels below the root are fine.
    Doc ok;
    ok.tag(0x05, false, true);
    ok.tag(0x06, true, true).attr(0x06, "browser").attr(0x07).end();
    std::string okKey = "browser:";
    for (int32_t i = 0; i < 15; i++) {
        ok.tag(0x08, true, true).attr(0x11, "a").attr(0x15).end();
        okKey += i ? ".a" : "a";
    }
    for (int32_t i = 0; i < 17; i++) ok.end();
    NqProvMapDocument maps[] = {{1000, ok.b.data(), int32_t(ok.b.size())}};
    NqProvParamMapSetDocuments(maps, 1);
    NqProvParamMap* d = NqProvParamMap::OpenByKey(kNqProvNamespaceConfig, okKey.c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Key(), okKey);
    delete d;
}

TEST_F(ParamMapSuite, RegexGuardAndLiterals) {
    struct Case {
        const char* pattern;
        bool admitted;
    } guard[] = {
        {"[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}", true},
        {"a{1024}", true},
        {"a{1025}", false},
        {"(a{32}){33}", false},
        {"a{2,}", false},
        {"(a)\\1", false},
        {"a{x}", false},
        {"a{3", false},
    };
    for (const Case& c : guard) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(NqProvRegexAdmitted(c.pattern), c.admitted);
    }
    EXPECT_FALSE(NqProvRegexAdmitted(std::string(256, 'a').c_str()));
    EXPECT_TRUE(NqProvRegexAdmitted(std::string(255, 'a').c_str()));

    char out[64];
    EXPECT_EQ(NqProvRegexLiteral("cid", out, 64), -1);
    EXPECT_STREQ(out, "cid");
    EXPECT_EQ(NqProvRegexLiteral("a\\.b", out, 64), -1);
    EXPECT_STREQ(out, "a.b");
    EXPECT_EQ(NqProvRegexLiteral("pxl([0-9]+)", out, 64), 3);
    EXPECT_STREQ(out, "pxl");
    EXPECT_EQ(NqProvRegexLiteral("ab\\", out, 64), -1); // a final backslash stands for itself
    EXPECT_STREQ(out, "ab\\");

    NqProvRegexSpan spans[2];
    EXPECT_EQ(NqProvRegexMatch("pxl([0-9]+)proxy-id", "pxl12proxy-id", 13, true, spans, 2), 1);
    EXPECT_EQ(spans[0].start, 3);
    EXPECT_EQ(spans[0].end, 5);
    EXPECT_EQ(spans[1].start, -1);
    EXPECT_EQ(NqProvRegexMatch("pxl([0-9]+)proxy-id", "xpxl1proxy-id", 13, true, spans, 2), 0);
    EXPECT_EQ(NqProvRegexMatch("pxl([0-9]+)proxy-id", "xpxl1proxy-id", 13, false, nullptr, 0), 1);
    EXPECT_EQ(NqProvRegexMatch("(", "x", 1, false, nullptr, 0), -1);
}

TEST_F(ParamMapSuite, SystemFunctions) {
    struct Case {
        int32_t func;
        std::string in;
        int32_t result;
        std::string out;
    } cases[] = {
        {kNqProvFuncConvertPxAddr, "10.1.2.255", 2, "84000a0102ff"},
        {kNqProvFuncConvertPxAddr, "0.0.0.0", 1, ""},
        {kNqProvFuncConvertPxAddr, "10.1.2", 1, ""},
        {kNqProvFuncConvertPxAddr, "10.1.2.256", 1, ""},
        {kNqProvFuncConvertPxAddr, "proxy.example", 1, ""},
        {kNqProvFuncConvertPxAddr, "100.100.100.1000", 1, ""},
        {kNqProvFuncConvertRead, "anything", 2, ""},
        {kNqProvFuncBase64Read, "ab", 2, "YWI="},
        {kNqProvFuncBase64Read, "abc", 2, "YWJj"},
        {kNqProvFuncBase64Read, "", 2, ""},
        {kNqProvFuncBase64Write, std::string("YWI=\0", 5), 2, "ab"},
        {kNqProvFuncBase64Write, "YQ==", 2, "a"},
        {kNqProvFuncBase64Write, "YWJj", 2, "abc"},
        {kNqProvFuncBase64Write, "YW*j", 1, ""},
        {kNqProvFuncBase64Write, "YWJ", 1, ""},
        {kNqProvFuncBase64Write, "Y===", 1, ""},
        {kNqProvFuncBase64Write, "YQ=A", 1, ""},
        {kNqProvFuncBase64Write, "YQ==YQ==", 1, ""},
        {kNqProvFuncConvertValidUntil, "123456789", 1, ""},
        {kNqProvFuncConvertValidUntil, "12a", 1, ""},
        {kNqProvFuncCheckBearerSupported, "GSM-SMS", 1, ""},
        {kNqProvFuncCheckBearerSupported, "GSM-SMSX", 0, ""},
        {7, "x", 0, ""},
        {-1, "x", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.func) + " " + c.in);
        uint8_t* out = nullptr;
        int32_t n = -1;
        EXPECT_EQ(NqProvRunSystemFunc(c.func, reinterpret_cast<const uint8_t*>(c.in.data()),
                                      int32_t(c.in.size()), &out, &n),
                  c.result);
        if (c.result == 2) {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(n)), c.out);
        }
        NqProvFree(out);
    }
    uint8_t* out = nullptr;
    int32_t n = 0;
    ASSERT_EQ(NqProvRunSystemFunc(kNqProvFuncConvertValidUntil,
                                  reinterpret_cast<const uint8_t*>("60"), 2, &out, &n),
              2);
    long v = strtol(reinterpret_cast<char*>(out), nullptr, 10);
    EXPECT_GE(v, 60);
    EXPECT_LT(v, 60 + 86400);
    NqProvFree(out);
}

} // namespace

namespace {

// root(browser) > param a (node) > paramgroup g 0..9 (chr) with protocol wp > map pattern
// "a([0-9]+)" holding the given value rules.
Doc ruled_map(const std::vector<std::vector<uint8_t>>& rules) {
    Doc d;
    d.tag(0x05, false, true);
    d.tag(0x06, true, true).attr(0x06, "browser").attr(0x07).end();
    d.tag(0x08, true, true).attr(0x11, "a").attr(0x15).end();
    d.tag(0x07, true, true).attr(0x11, "g").attr(0x13, "0").attr(0x14, "9").attr(0x17).end();
    d.tag(0x1A, true, true).attr(0x11, "wp").end();
    d.tag(0x1B, true, !rules.empty()).attr(0x24, "a([0-9]+)").end();
    for (auto& r : rules) d.b.insert(d.b.end(), r.begin(), r.end());
    if (!rules.empty()) d.end();
    d.end().end().end().end().end();
    return d;
}

// A value rule for paramgroup g of field 1 with the given children.
std::vector<uint8_t> rule(const std::vector<uint8_t>& children) {
    std::vector<uint8_t> r{uint8_t(0x1C | 0x80 | (children.empty() ? 0 : 0x40)), 0x11, 0x03, 'g', 0,
                           0x2D, 0x01};
    r.insert(r.end(), children.begin(), children.end());
    if (!children.empty()) r.push_back(0x01);
    return r;
}

std::vector<uint8_t> text_el(uint8_t tag, const char* s) {
    std::vector<uint8_t> e{uint8_t(tag | 0x40), 0x03};
    for (const char* p = s; *p; p++) e.push_back(uint8_t(*p));
    e.push_back(0);
    e.push_back(0x01);
    return e;
}

TEST_F(ParamMapSuite, ValueRulesGiveTheIndex) {
    std::vector<uint8_t> decrement{0x21};
    std::vector<uint8_t> literal7 = text_el(0x1D, "7");
    std::vector<uint8_t> when5{0x59};
    auto eq5 = text_el(0x12, "5");
    when5.insert(when5.end(), eq5.begin(), eq5.end());
    when5.push_back(0x01);
    std::vector<uint8_t> when5then2 = when5;
    auto lit2 = text_el(0x1D, "2");
    when5then2.insert(when5then2.end(), lit2.begin(), lit2.end());
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> rules;
        const char* name;
        const char* key; // nil: no match
    } cases[] = {
        {"no rule: the capture", {}, "a4", "browser:a..4"},
        {"no rule: out of range", {}, "a10", nullptr},
        {"decrement", {rule(decrement)}, "a1", "browser:a..0"},
        {"decrement into range", {rule(decrement)}, "a10", "browser:a..9"},
        {"decrement below range", {rule(decrement)}, "a0", nullptr},
        {"literal", {rule(literal7)}, "a3", "browser:a..7"},
        {"condition holds", {rule(when5then2), rule({})}, "a5", "browser:a..2"},
        {"condition fails: next rule", {rule(when5then2), rule({})}, "a6", "browser:a..6"},
        {"condition fails: no rule left", {rule(when5then2)}, "a6", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Doc m = ruled_map(c.rules);
        NqProvMapDocument maps[] = {{1000, m.b.data(), int32_t(m.b.size())}};
        NqProvParamMapSetDocuments(maps, 1);
        NqProvParamMap* d = NqProvParamMap::OpenByName("wp", "1.0", c.name);
        ASSERT_EQ(d != nullptr, c.key != nullptr);
        if (d) {
            EXPECT_STREQ(d->Key(), c.key);
        }
        delete d;
    }
    EXPECT_EQ(new_asserts(), 0u);
    // A rule without a field, or of a field that did not match, is reported.
    std::vector<uint8_t> noField{0x9C, 0x11, 0x03, 'g', 0, 0x01};
    std::vector<uint8_t> field2{0x9C, 0x11, 0x03, 'g', 0, 0x2E, 0x01};
    for (auto& r : {noField, field2}) {
        Doc m = ruled_map({r});
        NqProvMapDocument maps[] = {{1000, m.b.data(), int32_t(m.b.size())}};
        NqProvParamMapSetDocuments(maps, 1);
        EXPECT_EQ(NqProvParamMap::OpenByName("wp", "1.0", "a1"), nullptr);
        EXPECT_EQ(new_asserts(), 1u);
    }
}

} // namespace

namespace {

// Remote management names are the keys themselves: every value key of the shipped maps
// resolves through "mmc" to the key it names, with the same rights as by key.
TEST_F(ParamMapSuite, MmcNamesAreTheirKeys) {
    const char* keys[] = {
        "browser:pxlogical..3.proxy-id", "browser:pxlogical..9.proxy-pw",
        "browser:pxlogical..3.pxphysical..2.pxaddr", "browser:pxlogical..1.domain..3",
        "browser:pxlogical..0.pxauthinfo..4.pxauth-pw", "browser:bootstrap..2.provurl",
        "phone:client-id", "phone:napdef..4.napauthinfo..1.authsecret",
        "phone:napdef..1.bearer..2", "app:application..3.appaddr..1.port..0.service..9",
        "auth:entry..77.password", "auth:enabled", "browser:homepage", "browser:client.id",
        "browser:cacertificate..100.subject", "phone:j2me.splash..1", "phone:model",
        "phone:version.software", "phone:bearer.csd.linger", "app:provagent.autoprovision",
        "browser:http.timeout",
    };
    for (const char* k : keys) {
        SCOPED_TRACE(k);
        NqProvParamMap* byName = NqProvParamMap::OpenByName("mmc", "", k);
        NqProvParamMap* byKey = NqProvParamMap::OpenByKey(kNqProvNamespaceConfig, k);
        ASSERT_NE(byName, nullptr);
        ASSERT_NE(byKey, nullptr);
        EXPECT_STREQ(byName->Key(), k);
        EXPECT_TRUE(byName->Equal(byKey));
        EXPECT_EQ(byName->Access(), byKey->Access());
        delete byName;
        delete byKey;
    }
    // Out of range, a node, or not quite a key.
    for (const char* k : {"browser:pxlogical..10.proxy-id", "browser:pxlogical..3",
                          "browser:pxlogicalx..3.proxy-id", "browser:pxlogical..3.proxy-idx",
                          "browser:pxlogical.3.proxy-id", "phone:uaprof..3.url"}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(NqProvParamMap::OpenByName("mmc", "", k), nullptr);
    }
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
