// Client provisioning documents applied through a "wp" session and read back from the
// configuration: the index each characteristic takes, the cross-parm rules, the limits of the
// maps, the name normalisation and the documents refused before anything is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/framework/prov/param/nq_prov_param.h"
#include "browser/framework/prov/param/nq_prov_session.h"
#include "browser/framework/prov/wapbs/nq_wap_prov_doc.h"
#include "tests/browser/config/config_fixture.h"
#include "tests/browser/prov/prov_doc_builder.h"

namespace {

class WapDocSuite : public ConfigSuite {
  protected:
    // Applies the document's characteristics in the bootstrap's order and commits: the first
    // result that is not done, else done.
    int32_t apply(const std::vector<uint8_t>& bytes, bool commit = true) {
        NqWapProvDoc doc;
        EXPECT_EQ(doc.Open(bytes.data(), int32_t(bytes.size())), NqWapProvDoc::kOpened);
        NqProvSessionImpl* s = new NqProvSessionImpl("wp", "1.0", true);
        EXPECT_TRUE(s->Launch());
        int32_t r = NqWapProvDoc::kDone;
        for (const char* type : {"VENDORCONFIG", "PXLOGICAL", "NAPDEF", "BOOTSTRAP",
                                 "CLIENTIDENTITY", "APPLICATION", "ACCESS"}) {
            r = doc.Apply(s, type);
            if (r != NqWapProvDoc::kDone) break;
        }
        written = doc.Written();
        if (r == NqWapProvDoc::kDone && commit) {
            EXPECT_TRUE(s->Commit()) << "status " << s->Status();
        }
        delete s; // closes: what was not committed is rolled back
        return r;
    }
    static std::string get(const std::string& key) {
        char* s = nullptr;
        if (!NqConfigGetStringAlloc(key.c_str(), &s)) return "<none>";
        std::string v = s;
        NqFree(s);
        return v;
    }
    static std::string pxl(int i, const char* field) {
        return get("browser:pxlogical.." + std::to_string(i) + "." + field);
    }
    // A logical proxy with its physical proxy.
    static void proxy(ProvDoc& d, const char* id, const char* name = nullptr) {
        d.open("PXLOGICAL").parm("PROXY-ID", id);
        if (name) d.parm("NAME", name);
        d.open("PXPHYSICAL").parm("PHYSICAL-PROXY-ID", "P1").parm("PXADDR", "10.0.0.1").close();
        d.close();
    }
    void proxy_kept() {
        ProvDoc d;
        proxy(d, "kept");
        ASSERT_EQ(apply(d.done()), NqWapProvDoc::kDone);
        ASSERT_EQ(pxl(0, "proxy-id"), "kept");
    }
    int32_t written = 0;
};

} // namespace

TEST_F(WapDocSuite, NormalisedNames) {
    struct C {
        const char* in;
        const char* out;
    } cases[] = {
        {"browser:PXLOGICAL", "pxl"},       {"pxl0PXPHYSICAL", "pxl0pxp"},
        {"pxl0pxp1PORT", "pxl0pxp1p"},      {"pxl10p0SERVICE", "pxl10p0s"},
        {"phone:NAPDEF", "nap"},            {"nap2VALIDITY", "nap2val"},
        {"nap2NAPAUTHINFO", "nap2nai"},     {"app:APPLICATION", "app"},
        {"app0APPADDR", "app0aad"},         {"app0RESOURCE", "app0rso"},
        {"browser:ACCESS", "acc"},          {"acc1RULE0PORTNBR", "acc1r0pNBR"},
        {"browser:BOOTSTRAP", "bot"},       {"phone:VENDORCONFIG", "ven"},
        {"pxl0DOMAIN", "pxl0d"},            {"other:THING", "other:THING"},
    };
    for (const C& c : cases) {
        char out[64];
        ASSERT_TRUE(NqWapProvDoc::Normalise(c.in, out, int32_t(sizeof out))) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
    }
    char tiny[4];
    EXPECT_FALSE(NqWapProvDoc::Normalise("browser:PXLOGICAL0PXPHYSICAL", tiny, 4));
}

TEST_F(WapDocSuite, DocumentsRefusedBeforeAnyWrite) {
    NqWapProvDoc doc;
    std::vector<uint8_t> v10 = ProvDoc("1.0").done(), none = ProvDoc(nullptr).done(),
                         v11 = ProvDoc("1.1").done(), v2 = ProvDoc("2.0").done(),
                         other = ProvDoc(nullptr, "wap-provisioningdocument").done(),
                         junk = {0x03, 0x0B, 0x6A, 0x05, 0x01};
    EXPECT_EQ(doc.Open(v10.data(), int32_t(v10.size())), NqWapProvDoc::kOpened);
    EXPECT_EQ(doc.Open(none.data(), int32_t(none.size())), NqWapProvDoc::kOpened);
    EXPECT_EQ(doc.Open(v11.data(), int32_t(v11.size())), NqWapProvDoc::kBadVersion);
    EXPECT_EQ(doc.Open(v2.data(), int32_t(v2.size())), NqWapProvDoc::kBadVersion);
    EXPECT_EQ(doc.Open(other.data(), int32_t(other.size())), NqWapProvDoc::kNotProvisioning);
    EXPECT_EQ(doc.Open(junk.data(), int32_t(junk.size())), NqWapProvDoc::kNotWBXML);
    EXPECT_EQ(doc.Open(nullptr, 0), NqWapProvDoc::kNotWBXML);
    // Nesting deeper than the reader keeps.
    ProvDoc deep;
    for (int i = 0; i < 20; i++) deep.open("PXLOGICAL");
    for (int i = 0; i < 20; i++) deep.close();
    std::vector<uint8_t> d = deep.done();
    EXPECT_EQ(doc.Open(d.data(), int32_t(d.size())), NqWapProvDoc::kTooLarge);
}

TEST_F(WapDocSuite, LogicalProxiesByProxyId) {
    ProvDoc d;
    proxy(d, "proxy-a", "First");
    proxy(d, "proxy-b", "Second");
    proxy(d, "proxy-a", "Renamed"); // the same PROXY-ID: the first entry, its NAME kept
    d.open("PXLOGICAL").parm("PROXY-ID", "lonely").parm("NAME", "No physical").close();
    d.open("PXLOGICAL").parm("PROXY-ID", "trusted").parm("TRUST");
    d.open("PXPHYSICAL").parm("PHYSICAL-PROXY-ID", "P").parm("PXADDR", "10.0.0.9").close().close();
    ASSERT_EQ(apply(d.done()), NqWapProvDoc::kDone);
    EXPECT_EQ(pxl(0, "proxy-id"), "proxy-a");
    EXPECT_EQ(pxl(0, "name"), "First");
    EXPECT_EQ(pxl(0, "pxphysical..0.pxaddr"), "10.0.0.1");
    EXPECT_EQ(pxl(1, "proxy-id"), "proxy-b");
    EXPECT_EQ(pxl(1, "name"), "Second");
    // A logical proxy without a physical one writes nothing, so the next takes index 2.
    EXPECT_EQ(pxl(2, "proxy-id"), "trusted");
    // A value its map refuses (a physical proxy id of one character) is left out, the rest stays.
    EXPECT_EQ(pxl(2, "pxphysical..0.physical-proxy-id"), "<none>");
    EXPECT_EQ(pxl(2, "pxphysical..0.pxaddr"), "10.0.0.9");
    bool trust = false;
    EXPECT_TRUE(NqConfigGetBool("browser:pxlogical..2.trust", &trust));
    EXPECT_TRUE(trust);
    EXPECT_EQ(pxl(3, "proxy-id"), "<none>");
    EXPECT_GT(written, 0);
}

TEST_F(WapDocSuite, TenLogicalProxiesFitAndTheEleventhHasNoRoom) {
    ProvDoc ten, eleven;
    for (int i = 0; i < 10; i++) {
        std::string id = "proxy-" + std::to_string(i);
        proxy(ten, id.c_str());
        proxy(eleven, id.c_str());
    }
    proxy(eleven, "proxy-10");
    ASSERT_EQ(apply(ten.done()), NqWapProvDoc::kDone);
    EXPECT_EQ(pxl(9, "proxy-id"), "proxy-9");
    NqConfigDelete("browser:pxlogical");
    EXPECT_EQ(pxl(0, "proxy-id"), "<none>");
    EXPECT_EQ(apply(eleven.done()), NqWapProvDoc::kNoRoom);
    EXPECT_EQ(pxl(0, "proxy-id"), "<none>"); // rolled back: nothing of the run stays
}

TEST_F(WapDocSuite, AccessPointValidityNeedsItsCountry) {
    ProvDoc d;
    d.open("NAPDEF").parm("NAPID", "INTERNET").parm("NAME", "Web");
    d.open("VALIDITY").parm("NETWORK", "01").close();
    d.close();
    d.open("NAPDEF").parm("NAPID", "MMS");
    d.open("VALIDITY").parm("COUNTRY", "244").parm("NETWORK", "05").close();
    d.open("VALIDITY").parm("COUNTRY", "244").parm("NETWORK", "06").close(); // same country
    d.close();
    ASSERT_EQ(apply(d.done()), NqWapProvDoc::kDone);
    EXPECT_EQ(get("phone:napdef..0.napid"), "INTERNET");
    EXPECT_EQ(get("phone:napdef..0.validity..0.network"), "<none>");
    EXPECT_EQ(get("phone:napdef..1.napid"), "MMS");
    EXPECT_EQ(get("phone:napdef..1.validity..0.country"), "244");
    EXPECT_EQ(get("phone:napdef..1.validity..0.network"), "05");
    // A country already written in this access point is refused; its network is taken, a
    // country having been recorded.
    EXPECT_EQ(get("phone:napdef..1.validity..1.country"), "<none>");
    EXPECT_EQ(get("phone:napdef..1.validity..1.network"), "06");
}

TEST_F(WapDocSuite, BootstrapKeepsItsFirstProvisioningUrl) {
    ProvDoc d;
    d.open("BOOTSTRAP").parm("PROVURL", "http://prov.example/a").parm("COUNTRY", "244")
        .parm("NAME", "Operator").close();
    ASSERT_EQ(apply(d.done()), NqWapProvDoc::kDone);
    EXPECT_EQ(get("browser:bootstrap..0.provurl"), "http://prov.example/a");
    EXPECT_EQ(get("browser:bootstrap..0.country"), "<none>");
    EXPECT_EQ(get("browser:bootstrap..0.name"), "Operator");
    // A second document with another URL reuses the entry and leaves its URL.
    ProvDoc again;
    again.open("BOOTSTRAP").parm("PROVURL", "http://prov.example/b").close();
    ASSERT_EQ(apply(again.done()), NqWapProvDoc::kDone);
    EXPECT_EQ(get("browser:bootstrap..0.provurl"), "http://prov.example/a");
    EXPECT_EQ(get("browser:bootstrap..1.provurl"), "<none>");
}

TEST_F(WapDocSuite, BootstrapByCountryAndItsNetworks) {
    auto country = [](std::vector<const char*> networks) {
        ProvDoc d;
        d.open("BOOTSTRAP").parm("COUNTRY", "244");
        for (const char* n : networks) d.parm("NETWORK", n);
        d.close();
        return d.done();
    };
    auto net = [](int i) { return get("browser:bootstrap..0.network.." + std::to_string(i)); };
    ASSERT_EQ(apply(country({"A", "B"})), NqWapProvDoc::kDone);
    EXPECT_EQ(get("browser:bootstrap..0.country"), "244");
    EXPECT_EQ(net(0) + net(1), "AB");
    // Every stored network among the document's: the same entry, the new network added.
    ASSERT_EQ(apply(country({"A", "B", "C"})), NqWapProvDoc::kDone);
    EXPECT_EQ(net(2), "C");
    EXPECT_EQ(get("browser:bootstrap..1.country"), "<none>");
    // A stored network the document does not list: the characteristic is skipped.
    ASSERT_EQ(apply(country({"A"})), NqWapProvDoc::kDone);
    EXPECT_EQ(net(3), "<none>");
    EXPECT_EQ(get("browser:bootstrap..1.country"), "<none>");
    // With a PROVURL the COUNTRY and NETWORK of the same entry are refused.
    ProvDoc url;
    url.open("BOOTSTRAP").parm("PROVURL", "http://p.example/").parm("COUNTRY", "262")
        .parm("NETWORK", "X").close();
    ASSERT_EQ(apply(url.done()), NqWapProvDoc::kDone);
    EXPECT_EQ(get("browser:bootstrap..1.provurl"), "http://p.example/");
    EXPECT_EQ(get("browser:bootstrap..1.country"), "<none>");
    EXPECT_EQ(get("browser:bootstrap..1.network..0"), "<none>");
}

TEST_F(WapDocSuite, VendorSettingsNeedTheirNameFirstAndAutodelItsRights) {
    proxy_kept();
    ProvDoc noName;
    noName.open("VENDORCONFIG").parm("autodel", "true").parm("NAME", "veltra").close();
    proxy(noName, "new-proxy");
    EXPECT_EQ(apply(noName.done()), NqWapProvDoc::kFailed);
    // "autodel" needs the delete right on every entry: the shipped maps grant none, so the
    // document fails whole and the stored proxy stays.
    ProvDoc autodel;
    autodel.open("VENDORCONFIG").parm("NAME", "veltra").parm("autodel", "true").close();
    proxy(autodel, "new-proxy");
    EXPECT_EQ(apply(autodel.done()), NqWapProvDoc::kFailed);
    EXPECT_EQ(pxl(0, "proxy-id"), "kept");
    EXPECT_EQ(pxl(1, "proxy-id"), "<none>");
}
