// The push application's dispatch on the alert list: indications posted (or dropped when
// expired, malformed or of another shape), relative hrefs, the settings of service loading,
// multiparts with nested parts, trusted content, and the service-loading queue's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/engine/framework/push/push.h"
#include "browser/engine/framework/push/push_sia.h"
#include "browser/framework/net/nq_net_timer.h"
#include "browser/engine/framework/push/push_sl_queue.h"
#include "browser/engine/framework/push/push_sl_run.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/framework/net/nq_net_push.h"
#include "browser/framework/prov/config/nq_config.h"
#include "tests/browser/alert/alert_fixture.h"
#include "tests/browser/push/push_support.h"

namespace {

std::vector<std::string>& seen() {
    static std::vector<std::string> lines;
    return lines;
}
void observe(const char* line) {
    seen().push_back(line);
}
bool saw(const std::string& prefix) {
    for (const std::string& l : seen())
        if (l.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

uint32_t clock_2026() {
    return 1798000000; // 2026-12-22
}

// The plain browser alerts' texts.
std::vector<std::string> messages() {
    std::vector<std::string> out;
    NqAlertIterator it(0, kNqAlertIterPlain);
    while (NqAlertImpl* a = it.next()) {
        NqString text;
        a->getText(kNqAlertFieldText, &text);
        out.push_back(text.text());
        a->Release();
    }
    return out;
}

class PushDispatch : public AlertSuite {
  protected:
    void SetUp() override {
        AlertSuite::SetUp();
        NqConfigAdminStart();
        PushSetObserver(observe);
        PushSetClock(clock_2026);
        PushModuleStart();
        seen().clear();
    }
    void TearDown() override {
        PushModuleStop();
        PushSetClock(nullptr);
        PushSetObserver(nullptr);
        NqConfigAdminStop();
        AlertSuite::TearDown();
    }
    // Dispatches content of the type with extra header lines ("Name: value\r\n" each).
    int32_t push(const char* type, const std::string& content, const std::string& extra = "") {
        MimeHeaderList* h = MimeHeaderNew();
        std::string lines = (type ? std::string("Content-Type: ") + type + "\r\n" : "") + extra +
                            "\r\n";
        MimeHeaderParse(h, lines.data(), int32_t(lines.size()), 0, 0);
        return PushAppDispatchWml(h, mid_of(content), nullptr);
    }
    void set(const char* key, const char* value) {
        NqMID* v = NqMidFromBytes(value, int32_t(strlen(value)) + 1, 0);
        TVConfigSetValue("phone:", v, "%s", key);
        NqMidUnref(v);
    }
};

std::string si_text(const std::string& attrs, const std::string& text) {
    return std::string(kSiHead) + "<si><indication " + attrs + ">" + text + "</indication></si>";
}

TEST_F(PushDispatch, IndicationsArePostedUnlessExpiredOrMalformed) {
    struct Case {
        const char* attrs;
        const char* text;
        int32_t answer;
        const char* line; // an observed line that must come
    } cases[] = {
        {"href=\"http://a.test/x\" action=\"signal-high\" si-expires=\"2005-06-30T00:00:00Z\"",
         "old news", 6, "push dropped: indication expired"},
        {"href=\"http://a.test/x\" action=\"signal-high\"", "fresh news", 0,
         "si action=H href=http://a.test/x"},
        {"href=\"http://a.test/y\" si-expires=\"2030-01-01T00:00:00Z\"", "still good", 0,
         "si action=M href=http://a.test/y"},
        {"href=\"rel/page\"", "no base", 0, "si action=M href= "},
        {"action=\"shout\"", "bad action", 6, "push dropped: indication refused"},
        {"action=\"signal-none\"", "silent", 6, "push dropped: indication refused"},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attrs);
        seen().clear();
        EXPECT_EQ(push("text/vnd.wap.si", si_text(c.attrs, c.text)), c.answer);
        EXPECT_TRUE(saw(c.line));
        if (c.answer == 0) expected.push_back(c.text);
    }
    std::vector<std::string> got = messages();
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    // A relative href with a base header is resolved against it.
    seen().clear();
    EXPECT_EQ(push("text/vnd.wap.si", si_text("href=\"page2\"", "based"),
                   "Content-Location: http://b.test/dir/page1\r\n"),
              0);
    EXPECT_TRUE(saw("si action=M href=http://b.test/dir/page2"));
    // No Content-Type: not consumed.
    EXPECT_EQ(push(nullptr, "x"), 6);
}

TEST_F(PushDispatch, CompiledIndicationsFromTheReferenceCompiler) {
    if (!have_xml2wbxml()) GTEST_SKIP() << "xml2wbxml missing: ./handset setup installs it";
    std::string w = xml2wbxml(si_text("href=\"http://www.gni.ch\" si-id=\"1@gni.ch\" "
                                      "created=\"2004-05-06T07:08:09Z\"",
                                      "You have 4 new emails"));
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(push("application/vnd.wap.sic", w), 0);
    EXPECT_TRUE(saw("si action=M href=http://www.gni.ch id=1@gni.ch created=2004-05-06T07:08:09Z"));
    EXPECT_EQ(messages(), std::vector<std::string>{"You have 4 new emails"});
}

TEST_F(PushDispatch, ServiceLoadingSettings) {
    std::string sl = std::string(kSlHead) + "<sl href=\"http://c.test/page\"/>";
    set("slmode", "off");
    EXPECT_EQ(push("text/vnd.wap.sl", sl), 6);
    EXPECT_TRUE(saw("push dropped: service loading is off"));
    EXPECT_TRUE(messages().empty());
    // Converted, it is an indication of action L whose message is the URL.
    set("slmode", "convert");
    EXPECT_EQ(push("text/vnd.wap.sl", sl), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"http://c.test/page"});
    // Otherwise it waits in the queue (no request manager runs here).
    set("slmode", "on");
    seen().clear();
    EXPECT_EQ(push("text/vnd.wap.sl", sl), 0);
    ASSERT_EQ(SlQueueState()->count, 1);
    EXPECT_STREQ(SlQueueState()->entries[0].url, "http://c.test/page");
    EXPECT_EQ(SlQueueState()->entries[0].action, 'L');
    // An unknown action is refused.
    EXPECT_EQ(push("text/vnd.wap.sl", std::string(kSlHead) +
                                          "<sl href=\"http://c.test/p\" action=\"fly\"/>"),
              6);
    EXPECT_EQ(SlQueueState()->count, 1);
}

// The push service's start and stop are the service-loading queue's: what waits goes with the
// stop.
TEST_F(PushDispatch, ThePushServiceStartsAndStopsTheServiceLoadingQueue) {
    set("slmode", "on");
    PushModuleStop();
    NqNetPush::ServiceStart();
    SlQueueSuspend();
    std::string sl = std::string(kSlHead) + "<sl href=\"http://c.test/page\"/>";
    EXPECT_EQ(push("text/vnd.wap.sl", sl), 0);
    ASSERT_EQ(SlQueueState()->count, 1);
    NqNetPush::ServiceStop();
    EXPECT_EQ(SlQueueState()->count, 0);
    PushModuleStart(); // as the fixture's stop expects
}

TEST_F(PushDispatch, MultipartPartsInheritAndNestedMultipartsGo) {
    std::string body =
        "--b1\r\nContent-Type: text/vnd.wap.si\r\n\r\n" +
        si_text("href=\"part\"", "from a part") +
        "\r\n--b1\r\nContent-Type: multipart/mixed; boundary=b2\r\n\r\n"
        "--b2\r\nContent-Type: text/vnd.wap.si\r\n\r\n" +
        si_text("href=\"http://n.test/\"", "nested") +
        "\r\n--b2--\r\n"
        "\r\n--b1--\r\n";
    EXPECT_EQ(push("multipart/mixed; boundary=b1", body,
                   "X-Wap-Content-URI: http://m.test/base/\r\n"),
              0);
    // The part's relative href resolves against the base it inherited.
    EXPECT_TRUE(saw("si action=M href=http://m.test/base/part"));
    EXPECT_EQ(messages(), std::vector<std::string>{"from a part"});
    EXPECT_TRUE(saw("part 2 dropped"));
}

TEST_F(PushDispatch, TrustedContentNeedsAKnownSource) {
    struct Case {
        const char* headers;
    } cases[] = {
        {"X-Wap-Content-URI: http://t.test/\r\n"},
        {"X-Wap-Content-URI: http://t.test/\r\nX-Wap-Push-Info: trusted\r\n"},
        {"X-Wap-Content-URI: http://t.test/\r\nPush-Flag: 2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headers);
        seen().clear();
        // No sender address: whatever the push claims, it is not trusted, and the content it
        // brought is given back (only the test's own reference is left).
        MimeHeaderList* h = MimeHeaderNew();
        std::string lines = std::string("Content-Type: text/plain\r\n") + c.headers + "\r\n";
        MimeHeaderParse(h, lines.data(), int32_t(lines.size()), 0, 0);
        NqMID* content = mid_of("hello");
        NqMidRef(content);
        EXPECT_EQ(PushAppDispatchWml(h, content, nullptr), 6);
        EXPECT_TRUE(saw("content url=http://t.test/ untrusted"));
        EXPECT_EQ(NqMidGetRefs(content), 1);
        NqMidUnref(content);
    }
}

// The alerts of category "SIA" (subtype "sia").
int32_t sia_alerts() {
    int32_t n = 0;
    NqAlertIterator it(0, kNqAlertIterPlain);
    while (NqAlertImpl* a = it.next()) {
        n += a->textEquals(kNqAlertFieldType, "SIA") && a->textEquals(kNqAlertFieldSource, "sia");
        a->Release();
    }
    return n;
}

// The session-initiation prompt for a proxy that asks for the user's consent: one alert of
// category "SIA" keyed by the proxy's criteria block, with the proxy's id and address in its
// texts; asking again changes nothing; the session coming up removes it; the "sia" service's
// "delete" answer lets the proxy go, its "activate" answer starts "push:start"; an answer for a
// proxy whose prompt is not shown starts nothing.
TEST_F(PushDispatch, TheSessionInitiationPromptAndItsService) {
    NetTimerInit();
    ProxyModuleStart();
    NqConfigSetString("phone:napdef..0.napid", "inet");
    NqConfigSetString("phone:napdef..0.bearer..0", "GSM-GPRS");
    NqConfigSetString("browser:pxlogical..0.proxy-id", "gw0");
    NqConfigSetString("browser:pxlogical..0.pxphysical..0.pxaddr", "10.0.0.2");
    NqConfigSetString("browser:pxlogical..0.pxphysical..0.to-napid..0", "inet");
    NqConfigSetString("browser:pxlogical..0.pxphysical..0.port..0.portnbr", "9200");
    NqConfigSetString("browser:pxlogical..0.pxphysical..0.port..0.service..0", "CO-WSP");
    WdpAddress from{};
    from.addrLen = 4;
    from.bearerType = 11;
    from.port[0] = 9200 >> 8;
    from.port[1] = 9200 & 0xFF;
    const uint8_t address[4] = {10, 0, 0, 2};
    memcpy(from.address, address, 4);
    NqNetProxyInstance* proxy = ProxyFindByPushSource(1, &from);
    ASSERT_TRUE(proxy);
    SiaPromptStart();
    EXPECT_TRUE(NqService::IsRegistered("sia"));
    SiaAskUser(proxy);
    EXPECT_EQ(SiaPromptHeld(), 1);
    ASSERT_EQ(sia_alerts(), 1);
    uint32_t id = 0;
    {
        NqAlertIterator it(0, kNqAlertIterPlain);
        while (NqAlertImpl* a = it.next()) {
            NqString title, text, details;
            a->getText(kNqAlertFieldTitle, &title);
            a->getText(kNqAlertFieldText, &text);
            a->getText(kNqAlertFieldDetails, &details);
            EXPECT_STREQ(title.text(), "Push Data Waiting");
            EXPECT_STREQ(text.text(), "You have push data waiting on pxl0,pxp0");
            EXPECT_STREQ(details.text(),
                         "The push gateway is proxy gw0 at address 0/9200/10.0.0.2");
            id = a->getLUID();
            a->Release();
        }
    }
    ASSERT_NE(id, 0u);
    SiaAskUser(proxy); // held already: nothing new
    EXPECT_EQ(SiaPromptHeld(), 1);
    // The session up: the alert goes, the proxy is let go.
    ProxyStatusChanged(proxy, kProxyConnected);
    drain();
    EXPECT_EQ(SiaPromptHeld(), 0);
    EXPECT_EQ(sia_alerts(), 0);
    // Asked again, then ignored: the "delete" answer lets the proxy go.
    SiaAskUser(proxy);
    EXPECT_EQ(SiaPromptHeld(), 1);
    EXPECT_EQ(sia_alerts(), 1);
    NqAlertIterator again(0, kNqAlertIterPlain);
    NqAlertImpl* a = again.next();
    ASSERT_TRUE(a);
    uint32_t second = a->getLUID();
    a->Release();
    EXPECT_TRUE(NqAlertRespond(second, 1)); // "Ignore"
    drain();
    EXPECT_EQ(SiaPromptHeld(), 0);
    EXPECT_TRUE(saw("sia service: delete"));
    // Asked again and fetched: the "activate" answer starts the session, automatically.
    seen().clear();
    SiaAskUser(proxy);
    NqAlertIterator third(0, kNqAlertIterPlain);
    a = third.next();
    ASSERT_TRUE(a);
    uint32_t fetch = a->getLUID();
    a->Release();
    EXPECT_TRUE(NqAlertRespond(fetch, 0)); // "Fetch"
    drain();
    EXPECT_TRUE(saw("sia service: activate"));
    EXPECT_TRUE(saw("sia: push:start (automatic)"));
    EXPECT_EQ(SiaPromptHeld(), 0) << "answered";
    // The same answer again, with no prompt shown (as a page's "sia:" link would ask): refused.
    NqMID* key = nullptr;
    ASSERT_TRUE(ProxyGetParamMID(proxy, 9, &key));
    std::string url = "sia:activate?criteria=";
    for (int32_t i = 0; i < NqMidGetSize(key); i++) {
        char hex[3];
        snprintf(hex, sizeof hex, "%02X", static_cast<const uint8_t*>(NqMidGetPtr(key))[i]);
        url += hex;
    }
    NqMidUnref(key);
    seen().clear();
    NqService::RequestURL(url.c_str());
    drain();
    EXPECT_TRUE(saw("sia service: no prompt for the proxy"));
    EXPECT_FALSE(saw("sia: push:start"));
    // A forged answer naming no proxy's criteria starts nothing.
    seen().clear();
    NqService::RequestURL("sia:activate?criteria=zz");
    drain();
    EXPECT_FALSE(saw("sia: push:start"));
    SiaPromptStop();
    EXPECT_FALSE(NqService::IsRegistered("sia"));
    ProxyRelease(proxy);
    ProxyModuleStop();
    NetTimerStop();
}

TEST(SlQueue, OrderAndOneEntryPerUrl) {
    static SlQueue q;
    SlQueueClear(&q);
    auto put = [](const char* url, char action, bool automatic, bool again = false) {
        SlEntry e{};
        strcpy(e.url, url);
        e.action = action;
        e.automatic = automatic;
        return SlQueueInsert(&q, e, again);
    };
    auto order = [] {
        std::string s;
        for (int32_t i = 0; i < q.count; i++)
            s += std::string(q.entries[i].automatic ? "*" : "") + q.entries[i].action + ":" +
                 q.entries[i].url + " ";
        return s;
    };
    EXPECT_EQ(put("http://h.test", 'H', false), kSlInserted);
    EXPECT_EQ(put("http://l.test/", 'L', false), kSlInserted); // behind the high one
    EXPECT_EQ(put("http://c.test/", 'C', false), kSlInserted);
    EXPECT_EQ(put("http://a.test/", 'C', true), kSlInserted); // automatic first
    EXPECT_EQ(put("http://l2.test/", 'L', false), kSlInserted);
    EXPECT_EQ(order(), "*C:http://a.test/ H:http://h.test/ L:http://l.test/ L:http://l2.test/ "
                       "C:http://c.test/ ");
    // The same URL (normalised) in front: dropped; behind: the old one goes.
    EXPECT_EQ(put("HTTP://H.test/", 'L', false), kSlDuplicate);
    EXPECT_EQ(put("http://c.test/", 'H', false), kSlInserted);
    EXPECT_EQ(order(), "*C:http://a.test/ H:http://h.test/ H:http://c.test/ L:http://l.test/ "
                       "L:http://l2.test/ ");
    // A re-inserted entry goes in front of its equals.
    EXPECT_EQ(put("http://r.test/", 'L', false, true), kSlInserted);
    EXPECT_EQ(order(), "*C:http://a.test/ H:http://h.test/ H:http://c.test/ L:http://r.test/ "
                       "L:http://l.test/ L:http://l2.test/ ");
    // Ten wait at most: the eleventh is refused and the first stays.
    for (int32_t i = 0; q.count < kSlQueueMax; i++)
        put(("http://f" + std::to_string(i) + ".test/").c_str(), 'C', false);
    EXPECT_EQ(put("http://late.test/", 'H', true), kSlFull);
    EXPECT_STREQ(q.entries[0].url, "http://a.test/");
    SlEntry first{};
    ASSERT_TRUE(SlQueueTake(&q, &first));
    EXPECT_STREQ(first.url, "http://a.test/");
    EXPECT_EQ(q.count, kSlQueueMax - 1);
}

} // namespace
