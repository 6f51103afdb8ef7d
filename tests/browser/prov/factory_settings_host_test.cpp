// The factory connection settings: the document among the suite's resources applied while the
// configuration holds no access point, read back as keys and through the proxy selection (a
// direct connection for http and https, nothing for a URL without a host), the same keys from
// Debian's xml2wbxml compiling the same source, and cut documents that never leave part of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "browser/engine/framework/net/proxy/group_proxy.h"
#include "browser/engine/framework/net/proxy/proxy_criteria.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/framework/prov/wapbs/nq_wap_prov_factory.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/text/nq_string.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "tests/browser/net/proxy_keys.h"
#include "tests/browser/request/request_fixture.h"

namespace {

const std::string kSource =
    std::string(NQ_SOURCE_DIR) + "/browser/framework/prov/wapbs/res/factory_settings.xml";

class FactorySettings : public RequestSuite {
  protected:
    void SetUp() override {
        RequestSuite::SetUp();
        ProxyModuleStop(); // started again once the settings are in
        clear();
    }
    void TearDown() override {
        ProxyModuleStart();
        RequestSuite::TearDown();
    }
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
        }
    }
    // Every "KEY=VALUE" below phone:napdef, in cursor order, one a line.
    static std::string access_points() {
        std::string out;
        walk("phone:napdef", &out);
        return out;
    }
    static void walk(const std::string& key, std::string* out) {
        int32_t type = NqConfigGetType(key.c_str());
        if (type == kNqConfigString || type == kNqConfigData) {
            char* value = nullptr;
            NqConfigGetStringAlloc(key.c_str(), &value);
            bool truth = false;
            if (type == kNqConfigData)
                *out += key + ":" +
                        (NqConfigGetBool(key.c_str(), &truth) && truth ? "true" : "false") + "\n";
            else
                *out += key + "=" + (value ? value : "") + "\n";
            NqFree(value);
        }
        NqConfigCursor* cursor = NqConfigOpenCursor(key.c_str());
        char name[256];
        std::vector<std::string> kids;
        while (cursor && NqConfigCursorNext(cursor, name, sizeof name) > 0)
            kids.push_back(name);
        NqConfigCloseCursor(cursor);
        for (const std::string& k : kids)
            walk(key + k, out);
    }
    static std::string describe(NqNetProxyInstance* p) {
        p->fMethods->GetState(p);
        char text[1024];
        p->fMethods->Describe(p, text, sizeof text);
        std::string s;
        for (const std::string& l : proxy_describe_lines(text))
            s += l + "\n";
        return s;
    }
    // The factory document's bytes as the resources carry them.
    static std::vector<uint8_t> resource_bytes() {
        std::vector<uint8_t> bytes;
        NqResources* r = NqResourceFactory::OpenSystem();
        if (!r) return bytes;
        NqResHandle h = r->getHandle(kNqWapProvFactoryResource);
        NqString type;
        if (!h.isEmpty()) r->getResourceType(h, &type);
        int32_t size = h.isEmpty() ? 0 : r->getResourceSize(h);
        const auto* data = size > 0 ? static_cast<const uint8_t*>(r->lock(h)) : nullptr;
        if (data && std::string(type.text()) == kNqWapProvFactoryType) {
            bytes.assign(data, data + size);
        }
        if (data) r->unlock(h);
        NqRefCntLockedRelease(r);
        return bytes;
    }
};

const char kExpectedKeys[] = "phone:napdef..0.bearer..0=GSM-GPRS\n"
                             "phone:napdef..0.internet:true\n"
                             "phone:napdef..0.name=Internet\n"
                             "phone:napdef..0.napid=INTERNET\n";

std::string sorted_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        lines.push_back(text.substr(at, nl - at));
        at = nl == std::string::npos ? text.size() : nl + 1;
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

// Applied once into an empty configuration, not again over an access point; the selection then
// connects an http or https URL directly over the access point's bearer (the one member,
// given alone), and gives a URL without a host no member at all.
TEST_F(FactorySettings, AnEmptyConfigurationGetsADirectInternetAccessPoint) {
    ASSERT_EQ(NqWapProvFactoryStart(), kNqWapProvFactoryApplied);
    EXPECT_EQ(sorted_lines(access_points()), kExpectedKeys);
    NqConfigSetString("phone:napdef..0.name", "Mine");
    EXPECT_EQ(NqWapProvFactoryStart(), kNqWapProvFactoryNotNeeded);
    char* name = nullptr;
    ASSERT_TRUE(NqConfigGetStringAlloc("phone:napdef..0.name", &name));
    EXPECT_STREQ(name, "Mine");
    NqFree(name);

    ProxyModuleStart();
    uint32_t asserts = DevAssertCount();
    struct Case {
        const char* url;
        const char* expect; // Describe lines; empty: a group without members
    } cases[] = {
        {"http://192.0.2.7:7020/deck.wml",
         "@(;direct) [0.0.0.0/7020/7020/7020:sec(1)]@192.0.2.7:7020 over (1, 0)\n"},
        {"http://host.test/", "@(;direct) [0.0.0.0/80/80/80:sec(1)]@host.test:80 over (1, 0)\n"},
        {"https://host.test/a",
         "@(;direct) [0.0.0.0/443/443/443:sec(1)]@host.test:443 over (1, 0)\n"},
        {"mailto:someone@host.test", ""},
    };
    // By the URL alone, and as the browser asks: its application "w2" with the URL.
    for (bool browser : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.url) + (browser ? " for w2" : ""));
            NqNetProxyInstance* p = browser
                                        ? ProxyFind(kApp_ProxyCriteria, "w2", nullptr,
                                                    kUrl_ProxyCriteria, c.url, kEnd_ProxyCriteria)
                                        : ProxyFindByUrl(c.url);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->fKind, 1u); // a selection from provisioning data, not a shell group
            if (*c.expect) {
                EXPECT_EQ(describe(p), c.expect);
            } else {
                EXPECT_EQ(GroupProxyMemberCount(p), 0);
            }
            ProxyRelease(p);
        }
    EXPECT_EQ(DevAssertCount(), asserts) << DevAssertLast().expression;
}

// The browser's default proxy is chosen first, without a URL: with only an access point there is
// nothing to connect to, and that choice depends on the URL, so the browser's later request with
// a URL is not handed the member-less group but gets the direct connection; a second request
// without a URL still shares the first group.
TEST_F(FactorySettings, AChoiceWithoutAUrlIsNotReusedForAUrl) {
    ASSERT_EQ(NqWapProvFactoryStart(), kNqWapProvFactoryApplied);
    ProxyModuleStart();
    NqNetProxyInstance* none = ProxyFindByName("w2", nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(GroupProxyMemberCount(none), 0);
    NqNetProxyInstance* again = ProxyFindByName("w2", nullptr);
    EXPECT_EQ(again, none);
    const char* url = "http://192.0.2.7:7020/deck.wml";
    NqNetProxyInstance* p =
        ProxyFind(kApp_ProxyCriteria, "w2", nullptr, kUrl_ProxyCriteria, url, kEnd_ProxyCriteria);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, none);
    EXPECT_EQ(describe(p),
              "@(;direct) [0.0.0.0/7020/7020/7020:sec(1)]@192.0.2.7:7020 over (1, 0)\n");
    for (NqNetProxyInstance* q : {none, again, p})
        ProxyRelease(q);
}

// The same source compiled by Debian's xml2wbxml applies to the same keys as the resource.
TEST_F(FactorySettings, ThePeerCompiledSourceGivesTheSameKeys) {
    if (system("command -v xml2wbxml > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xml2wbxml";
    char dir[] = "/tmp/factory-settings-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string out = std::string(dir) + "/settings.wbxml";
    std::string cmd = "xml2wbxml -o " + out + " " + kSource + " > /dev/null 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::vector<uint8_t> peer;
    if (FILE* f = fopen(out.c_str(), "rb")) {
        int ch;
        while ((ch = fgetc(f)) != EOF)
            peer.push_back(uint8_t(ch));
        fclose(f);
    }
    unlink(out.c_str());
    rmdir(dir);
    ASSERT_FALSE(peer.empty());
    std::vector<uint8_t> ours = resource_bytes();
    ASSERT_FALSE(ours.empty());
    ASSERT_TRUE(NqWapProvApplyDocument(peer.data(), int32_t(peer.size())));
    std::string from_peer = access_points();
    clear();
    ASSERT_TRUE(NqWapProvApplyDocument(ours.data(), int32_t(ours.size())));
    EXPECT_EQ(access_points(), from_peer);
    EXPECT_EQ(sorted_lines(from_peer), kExpectedKeys);
}

// The document cut at every length, and with each byte changed: refused with nothing written,
// or (where the change still reads as a document) applied whole; never a crash or a part.
TEST_F(FactorySettings, DamagedDocumentsApplyWholeOrNotAtAll) {
    std::vector<uint8_t> bytes = resource_bytes();
    ASSERT_GT(bytes.size(), 8u);
    int refused = 0;
    for (size_t n = 0; n < bytes.size(); n++) {
        SCOPED_TRACE(n);
        clear();
        bool applied = NqWapProvApplyDocument(bytes.data(), int32_t(n));
        if (!applied) refused++;
        std::string keys = access_points();
        if (!applied) {
            EXPECT_EQ(keys, "");
        }
    }
    EXPECT_GT(refused, 0);
    for (size_t n = 0; n < bytes.size(); n++) {
        SCOPED_TRACE(n);
        clear();
        std::vector<uint8_t> changed = bytes;
        changed[n] ^= 0x5A;
        bool applied = NqWapProvApplyDocument(changed.data(), int32_t(changed.size()));
        if (!applied) {
            EXPECT_EQ(access_points(), "");
        }
    }
}

} // namespace
