// Management documents compiled by our markup compiler, run in the module's session against a
// settings store kept here: the exact XML replies, the idle-time setting's bounds and the idle
// timeout on a fake clock, session-id mismatch, "open" twice, "commit" without a session, and
// the objects a document may not reach.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/mmc/mmc.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/mmc/nq_mmc.h"
#include "tests/browser/event_fixture.h"

namespace {

std::map<std::string, std::string> g_settings;
int g_commits;
uint32_t g_now;

int32_t read(const char* key, char* out, int32_t room) {
    auto it = g_settings.find(key);
    if (it == g_settings.end()) return kMmcKnownEmpty;
    snprintf(out, size_t(room), "%s", it->second.c_str());
    return kMmcOk;
}
int32_t write(const char* key, const char* value) {
    if (value) g_settings[key] = value;
    else g_settings.erase(key);
    return kMmcOk;
}
int32_t commit() {
    g_commits++;
    return kMmcOk;
}
const MmcStore kStore = {read, write, commit};
uint32_t clock_ms() {
    return g_now;
}

class Mmc : public EventSuite {
  protected:
    void SetUp() override {
        EventSuite::SetUp();
        g_settings.clear();
        g_commits = 0;
        g_now = 5000;
        MmcSetStore(&kStore);
        MmcSetClock(clock_ms);
        MmcReset();
    }
    void TearDown() override {
        MmcReset();
        MmcSetClock(nullptr);
        MmcSetStore(nullptr);
        EventSuite::TearDown();
    }
    // The document compiled and read.
    MmcDocument* document(const std::string& xml) {
        NqMID* m = NqMidFromBytes(xml.data(), int32_t(xml.size()), 0);
        EXPECT_EQ(CompileMarkup(0, m), 0) << xml;
        static MmcDocument doc;
        bool read = MmcReadDocument(static_cast<const uint8_t*>(NqMidGetPtr(m)),
                                    NqMidGetSize(m), &doc);
        NqMidUnref(m);
        EXPECT_TRUE(read) << xml;
        return &doc;
    }
    // The document compiled and run: its reply, or "<none>".
    std::string run(const std::string& xml) {
        static char reply[8192];
        return MmcRunDocument(document(xml), reply, int32_t(sizeof reply)) ? reply : "<none>";
    }
};

const char* kHead = "<mmc status-uri=\"http://m.test/status\"";

TEST_F(Mmc, RepliesOneAttributeALine) {
    g_settings["browser:boot.url"] = "http://boot.test/";
    std::string reply = run(std::string(kHead) +
                            "><method name=\"open\" id=\"1\" reportstatus=\"true\"/>"
                            "<method name=\"read\" id=\"2\" object=\"browser:boot.url\"/>"
                            "<method name=\"write\" id=\"3\" object=\"browser:client.id\" "
                            "value=\"0102\"/>"
                            "<method name=\"read\" id=\"4\" object=\"browser:boot.spl\" size=\"5\"/>"
                            "</mmc>");
    EXPECT_EQ(reply,
              "<mmc>\n<status mmc=\"OK\" mmcID=\"1\"\n>\n"
              "<detail id=\"1\"\nname=\"open\"\nresult=\"ok\"/>\n"
              "<detail id=\"2\"\nname=\"read\"\nobject=\"browser:boot.url\"\n"
              "value=\"http://boot.test/\"\nresult=\"ok\"/>\n"
              "<detail id=\"4\"\nname=\"read\"\nobject=\"browser:boot.spl\"\nvalue=\"\"\n"
              "size=\"5\"\nresult=\"KnownEmpty\"/>\n"
              "</status>\n</mmc>");
    EXPECT_EQ(g_settings["browser:client.id"], "0102");
    EXPECT_TRUE(MmcSessionOpen());
}

TEST_F(Mmc, IdleTimeBoundsAndTheIdleTimeout) {
    std::string reply = run(std::string(kHead) +
                            "><method name=\"write\" id=\"a\" object=\"browser:psa.idletime\" "
                            "value=\"1000\"/></mmc>");
    EXPECT_NE(reply.find("<detail id=\"a\"\nname=\"write\"\nobject=\"browser:psa.idletime\"\n"
                         "result=\"BadValue\"/>"),
              std::string::npos)
        << reply;
    EXPECT_NE(reply.find("mmc=\"ERROR\""), std::string::npos);
    EXPECT_EQ(g_settings.count("browser:psa.idletime"), 0u);
    MmcReset();
    run(std::string(kHead) + "><method name=\"open\" id=\"o\" reportstatus=\"true\"/>"
                             "<method name=\"write\" id=\"b\" object=\"browser:psa.idletime\" "
                             "value=\"60\"/></mmc>");
    EXPECT_EQ(g_settings["browser:psa.idletime"], "60");
    ASSERT_TRUE(MmcSessionOpen());
    g_now += 59999;
    EXPECT_FALSE(MmcPoll());
    g_now += 1;
    EXPECT_TRUE(MmcPoll()) << "idle for 60 s";
    EXPECT_FALSE(MmcSessionOpen());
    EXPECT_EQ(g_commits, 1) << "what was written is committed when the session ends";
}

TEST_F(Mmc, AnAbortEndsTheSessionAndForgetsItsId) {
    run(std::string(kHead) + "><method name=\"open\" id=\"o\" reportstatus=\"true\"/>"
                             "<method name=\"write\" id=\"w\" object=\"browser:client.id\" "
                             "value=\"0304\"/></mmc>");
    ASSERT_TRUE(MmcSessionOpen());
    ASSERT_STREQ(MmcSessionId(), "1");
    MmcAbort();
    EXPECT_FALSE(MmcSessionOpen());
    EXPECT_STREQ(MmcSessionId(), "");
    EXPECT_EQ(g_commits, 1) << "what the session wrote is committed at its end";
    EXPECT_EQ(g_settings["browser:client.id"], "0304");
    MmcAbort(); // nothing open: nothing more committed
    EXPECT_EQ(g_commits, 1);
    // The next document opens a session of its own.
    run(std::string(kHead) + "><method name=\"open\" id=\"o\" reportstatus=\"true\"/></mmc>");
    EXPECT_TRUE(MmcSessionOpen());
}

TEST_F(Mmc, SessionRules) {
    // Open twice: the second is refused and the rest of the document aborted.
    std::string reply = run(std::string(kHead) +
                            "><method name=\"open\" id=\"1\"/><method name=\"open\" id=\"2\"/>"
                            "<method name=\"commit\" id=\"3\"/></mmc>");
    EXPECT_NE(reply.find("<detail id=\"2\"\nname=\"open\"\nresult=\"AlreadyOpen\"/>\n"
                         "<detail id=\"3\"\nname=\"commit\"\nresult=\"Abort\"/>"),
              std::string::npos)
        << reply;
    // Another session's id: the first command answers InvalidMmcID, the others Abort, and the
    // session keeps its id.
    reply = run(std::string(kHead) + " mmcID=\"77\"><method name=\"commit\" id=\"x\"/>"
                                     "<method name=\"disconnect\" id=\"y\"/></mmc>");
    EXPECT_EQ(reply, "<mmc>\n<status mmc=\"ERROR\" mmcID=\"1\"\n>\n"
                     "<detail id=\"x\"\nname=\"commit\"\nresult=\"InvalidMmcID\"/>\n"
                     "<detail id=\"y\"\nname=\"disconnect\"\nresult=\"Abort\"/>\n"
                     "</status>\n</mmc>");
    EXPECT_STREQ(MmcSessionId(), "1");
    // Commit without a session; retry without a held request.
    MmcReset();
    reply = run(std::string(kHead) + "><method name=\"commit\" id=\"c\"/></mmc>");
    EXPECT_NE(reply.find("result=\"NoSession\""), std::string::npos) << reply;
    MmcReset();
    reply = run(std::string(kHead) + "><method name=\"retry\" id=\"r\"/></mmc>");
    EXPECT_NE(reply.find("result=\"RetryInvalid\""), std::string::npos) << reply;
    // No status URI: nothing is answered.
    EXPECT_EQ(run("<mmc><method name=\"open\" id=\"1\" reportstatus=\"true\"/></mmc>"), "<none>");
}

TEST_F(Mmc, OnlyTheListedObjectsAreReached) {
    g_settings["auth:0.password"] = "hidden";
    g_settings["phone:proxy..0.bearer..0.ap..0.password"] = "secret";
    struct Case {
        const char* object;
        const char* result;
    } cases[] = {
        {"auth:0.password", "UnknownObject"},              // the credential store
        {"browser:cookies", "UnknownObject"},
        {"browser:wtls.session", "UnknownObject"},
        {"phone:proxy..0.bearer..0.ap..0.password", "WriteOnly"}, // a secret stays in
        {"phone:proxy..9.bearer..0.ap..0.username", "KnownEmpty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        MmcReset();
        std::string reply = run(std::string(kHead) + "><method name=\"read\" id=\"1\" object=\"" +
                                c.object + "\"/></mmc>");
        EXPECT_NE(reply.find(std::string("result=\"") + c.result + "\""), std::string::npos)
            << reply;
        EXPECT_EQ(reply.find("hidden"), std::string::npos);
        EXPECT_EQ(reply.find("secret"), std::string::npos);
    }
    MmcReset();
    run(std::string(kHead) + "><method name=\"write\" id=\"1\" object=\"auth:0.password\" "
                             "value=\"mine\"/></mmc>");
    EXPECT_EQ(g_settings["auth:0.password"], "hidden");
}

} // namespace

// The device port's document (markup as the Java side received it) is compiled and run by the
// module: its write reaches the settings. No document, one that is not markup, and markup that
// is no management document run nothing.
TEST_F(Mmc, ADocumentTheDevicePortIsHandedRunsInTheModule) {
    const std::string doc = "<mmc><method name=\"write\" id=\"1\" object=\"browser:client.id\" "
                            "value=\"port-9\"/></mmc>";
    EXPECT_EQ(NqMMCRunDocument(reinterpret_cast<const uint8_t*>(doc.data()), int32_t(doc.size())),
              0);
    EXPECT_EQ(g_settings["browser:client.id"], "port-9");
    EXPECT_EQ(g_commits, 1); // the session ended with the document
    EXPECT_FALSE(MmcSessionOpen());
    const std::string deck = "<wml><card id=\"c\"><p>x</p></card></wml>";
    const uint8_t wbxml[] = {0x02, 0x00, 0x00, 0x6A, 0x00, 0x45, 0x01};
    EXPECT_EQ(NqMMCRunDocument(nullptr, 4), -1);
    EXPECT_EQ(NqMMCRunDocument(wbxml, 0), -1);
    EXPECT_EQ(NqMMCRunDocument(reinterpret_cast<const uint8_t*>(deck.data()),
                               int32_t(deck.size())),
              -1);
    EXPECT_EQ(NqMMCRunDocument(wbxml, int32_t(sizeof wbxml)), -1);
    EXPECT_EQ(g_commits, 1);
}

// A document run at once: its commands until one fails, then the session ends with what was
// written committed; nothing after the failing command runs.
TEST_F(Mmc, ADocumentRunAtOnceStopsAtItsFirstFailure) {
    const struct {
        const char* name;
        std::string methods;
        bool ok;
        const char* boot; // the boot URL afterwards
        int commits;
    } cases[] = {
        {"all succeed",
         "<method name=\"write\" id=\"1\" object=\"browser:boot.url\" value=\"http://a.test/\"/>"
         "<method name=\"read\" id=\"2\" object=\"browser:boot.url\"/>",
         true, "http://a.test/", 1},
        {"a bad value stops the rest",
         "<method name=\"write\" id=\"1\" object=\"browser:psa.idletime\" value=\"1000\"/>"
         "<method name=\"write\" id=\"2\" object=\"browser:boot.url\" value=\"http://b.test/\"/>",
         false, "<none>", 1},
        {"written before the failure stays",
         "<method name=\"write\" id=\"1\" object=\"browser:boot.url\" value=\"http://c.test/\"/>"
         "<method name=\"read\" id=\"2\" object=\"browser:cacertificate\"/>"
         "<method name=\"write\" id=\"3\" object=\"browser:boot.url\" value=\"http://d.test/\"/>",
         false, "http://c.test/", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_settings.clear();
        g_commits = 0;
        MmcDocument* doc = document(std::string(kHead) + ">" + c.methods + "</mmc>");
        EXPECT_EQ(MmcRunDocumentNow(doc), c.ok);
        auto it = g_settings.find("browser:boot.url");
        EXPECT_EQ(it == g_settings.end() ? "<none>" : it->second, c.boot);
        EXPECT_EQ(g_commits, c.commits);
        EXPECT_FALSE(MmcSessionOpen());
    }
    // Another session's document runs nothing.
    run(std::string(kHead) + "><method name=\"open\" id=\"1\" reportstatus=\"true\"/></mmc>");
    ASSERT_TRUE(MmcSessionOpen());
    g_settings.clear();
    MmcDocument* other = document(std::string(kHead) +
                                  " mmcID=\"99\"><method name=\"write\" id=\"1\" "
                                  "object=\"browser:boot.url\" value=\"http://e.test/\"/></mmc>");
    EXPECT_FALSE(MmcRunDocumentNow(other));
    EXPECT_TRUE(g_settings.empty());
}
