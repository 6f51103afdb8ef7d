// The engine glue's services: pushed service messages on the alert list (priorities, deletes,
// the de-duplication by id and created date, expiry dates), settings through the configuration
// store, dates in the phone's format, line breaks, charset conversion and the menu's events.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/text/nq_transcoder.h"
#include "tests/browser/alert/alert_fixture.h"
#include "tests/browser/cache/cache_probe.h"

namespace {

std::string text_of(NqMID* mid) {
    if (!mid) return "<null>";
    const char* p = static_cast<const char*>(NqMidLock(mid));
    std::string s(p, size_t(NqMidGetSize(mid)));
    NqMidUnlock(mid);
    NqMidUnref(mid);
    return s;
}

// Every plain alert as "priority text key(id|created) [expiry] responses", by title order.
std::vector<std::string> alerts() {
    std::vector<std::string> out;
    NqAlertIterator it(0, kNqAlertIterPlain);
    while (NqAlertImpl* a = it.next()) {
        NqString text;
        a->getText(kNqAlertFieldText, &text);
        char key[256];
        int32_t size = int32_t(sizeof key);
        std::string k = a->getKey(key, &size) ? std::string(key, size_t(size)) : "";
        for (char& c : k)
            if (!c) c = '|';
        uint32_t expiry = 0;
        std::string s = std::to_string(a->getPriority()) + " " + text.text() + " " + k;
        if (a->getExpiry(&expiry)) s += " @" + std::to_string(expiry);
        s += " r" + std::to_string(a->responseCount());
        out.push_back(s);
        a->Release();
    }
    return out;
}

class Messages : public AlertSuite {};

TEST_F(Messages, PrioritiesComeFromTheActionCharacter) {
    const struct {
        char action;
        int priority;
    } cases[] = {{'H', 3}, {'h', 3}, {'M', 2}, {'m', 2}, {'L', 1}, {'l', 1}, {'N', 1}, {'q', 1}};
    for (const auto& c : cases) {
        NqAlertRemoveAll("BROWSER", "tovaro");
        ASSERT_EQ(TVAlertPushMessage(c.action, "text", "http://x/", "", "", ""), 0) << c.action;
        std::vector<std::string> got = alerts();
        ASSERT_EQ(got.size(), 1u) << c.action;
        EXPECT_EQ(got[0].substr(0, 1), std::to_string(c.priority)) << c.action;
    }
    NqAlertRemoveAll("BROWSER", "tovaro");
    // A message without a URL offers no "View".
    TVAlertPushMessage('M', "plain", "", "", "", "");
    EXPECT_EQ(alerts(), std::vector<std::string>{"2 plain || r2"});
}

TEST_F(Messages, AnIdWithACreatedDateReplacesOnlyOlderMessages) {
    EXPECT_EQ(TVAlertPushMessage('M', "first", "u", "7", "2005-06-01", ""), 0);
    EXPECT_EQ(TVAlertPushMessage('M', "again", "u", "7", "2005-06-01", ""), -1); // same date
    EXPECT_EQ(TVAlertPushMessage('M', "older", "u", "7", "2005-05-01", ""), -1);
    EXPECT_EQ(TVAlertPushMessage('M', "undated", "u", "7", "", ""), -1);
    EXPECT_EQ(alerts(), std::vector<std::string>{"2 first 7|2005-06-01| r3"});
    EXPECT_EQ(TVAlertPushMessage('H', "newer", "u", "7", "2005-06-02", ""), 0);
    EXPECT_EQ(alerts(), std::vector<std::string>{"3 newer 7|2005-06-02| r3"});
    // An alert of the id without a date stays beside a new one.
    EXPECT_EQ(TVAlertPushMessage('L', "plain", "u", "9", "", ""), 0);
    EXPECT_EQ(TVAlertPushMessage('L', "dated", "u", "9", "2005-01-01", ""), 0);
    EXPECT_EQ(alerts().size(), 3u);
    // Beside the undated one the dated one still counts: its date again is dropped, a later one
    // replaces it (the undated one stays).
    EXPECT_EQ(TVAlertPushMessage('L', "dated again", "u", "9", "2005-01-01", ""), -1);
    EXPECT_EQ(alerts().size(), 3u);
    EXPECT_EQ(TVAlertPushMessage('L', "dated later", "u", "9", "2005-02-01", ""), 0);
    std::vector<std::string> now = alerts();
    EXPECT_EQ(std::count(now.begin(), now.end(), "1 dated later 9|2005-02-01| r3"), 1);
    EXPECT_EQ(std::count(now.begin(), now.end(), "1 plain 9|| r3"), 1);
    EXPECT_EQ(now.size(), 3u);
    // 'X' deletes by id (every alert of it); a missing id deletes nothing.
    EXPECT_EQ(TVAlertPushMessage('X', "", "", "9", "", ""), 0);
    EXPECT_EQ(TVAlertPushMessage('X', "", "", "8", "", ""), -1);
    EXPECT_EQ(alerts(), std::vector<std::string>{"3 newer 7|2005-06-02| r3"});
}

TEST_F(Messages, ExpiryDatesAreReadAsTheirNumbers) {
    nq_tm tm{};
    ASSERT_TRUE(TVParseAlertDate("2005-07-01T12:30:00Z", &tm));
    EXPECT_EQ(tm.tm_year, 105);
    EXPECT_EQ(tm.tm_mon, 6);
    EXPECT_EQ(tm.tm_mday, 1);
    EXPECT_EQ(tm.tm_hour, 12);
    EXPECT_EQ(tm.tm_min, 30);
    EXPECT_EQ(tm.tm_sec, 0);
    ASSERT_TRUE(TVParseAlertDate("2005/7/1 12.30.15Z99", &tm)); // nothing after the Z counts
    EXPECT_EQ(tm.tm_sec, 15);
    ASSERT_TRUE(TVParseAlertDate("2006", &tm));
    EXPECT_EQ(tm.tm_year, 106);
    EXPECT_EQ(tm.tm_mon, 0);
    EXPECT_EQ(tm.tm_mday, 1);
    // Refused, the date left as it was: no number, a seventh, fields out of range.
    for (const char* bad : {"", "Z2005", "soon", "2005-07-01-12-30-00-01", "2005-13-01",
                            "2005-07-32", "2005-07-01T24:00", "1899-01-01", "99999999999-1-1"}) {
        nq_tm kept{};
        kept.tm_year = 77;
        EXPECT_FALSE(TVParseAlertDate(bad, &kept)) << bad;
        EXPECT_EQ(kept.tm_year, 77) << bad;
    }
    // 1 July 2030 12:30:00 UTC is 1909139400 (the list's clock is in 2023: a date of 2005 has
    // passed and its alert goes at once).
    TVAlertPushMessage('M', "expiring", "u", "1", "", "2030-07-01T12:30:00Z");
    EXPECT_EQ(alerts(), std::vector<std::string>{"2 expiring 1|| @1909139400 r3"});
    TVAlertPushMessage('M', "passed", "u", "3", "", "2005-07-01T12:30:00Z");
    TVAlertPushMessage('M', "bad date", "u", "2", "", "2005-07-01-12-30-00-01"); // no expiry
    EXPECT_EQ(alerts(), (std::vector<std::string>{"2 expiring 1|| @1909139400 r3", "2 bad date 2|| r3"}));
}

TEST_F(Messages, ExpiriesFarAheadKeepTheirMessage) {
    // Dates more than 68 years after the list's clock (2023) and past the 32-bit seconds counter:
    // the message is posted and holds its expiry (the farthest one held as the counter's last second).
    const struct {
        const char* expires;
        const char* alert;
    } cases[] = {
        {"2099-12-31T23:59:59Z", "2 far 1|| @4102444799 r3"},
        {"2106-02-07T06:28:15Z", "2 far 1|| @4294967295 r3"},
        {"2106-02-07T06:28:16Z", "2 far 1|| @4294967295 r3"},
        {"2200-01-01T00:00:00Z", "2 far 1|| @4294967295 r3"},
    };
    for (const auto& c : cases) {
        NqAlertRemoveAll("BROWSER", "tovaro");
        EXPECT_EQ(TVAlertPushMessage('M', "far", "u", "1", "", c.expires), 0) << c.expires;
        EXPECT_EQ(alerts(), std::vector<std::string>{c.alert}) << c.expires;
    }
}

TEST_F(Messages, AServiceLoadingMessageKeepsItsContentAndOffersIt) {
    CacheProbe cache;
    ASSERT_TRUE(cache.store("http://x/sl"));
    EXPECT_EQ(TVAlertServiceLoad('h', "http://x/sl", "load me"), 0);
    EXPECT_EQ(cache.priority("http://x/sl"), 242); // the loaded page is kept ahead of others
    EXPECT_EQ(alerts(), std::vector<std::string>{"3 load me  r3"});
    NqAlertIterator it(0, kNqAlertIterPlain);
    NqAlertImpl* a = it.next();
    ASSERT_NE(a, nullptr);
    NqString copy;
    NqAlertResponse r;
    ASSERT_TRUE(a->getResponse(0, &copy, &r));
    EXPECT_STREQ(r.action, "internal:serviceloadhttp://x/sl");
    ASSERT_TRUE(a->getResponse(1, &copy, &r));
    EXPECT_STREQ(r.action, "SLDelete:http://x/sl");
    a->Release();
    EXPECT_EQ(TVAlertRegisterType(), 0);
    EXPECT_EQ(alerts().size(), 1u); // the combined alert is not a plain one
}

class Services : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        NqConfigAdminStart();
    }
    void TearDown() override {
        NqConfigAdminStop();
        Suite::TearDown();
    }
};

TEST_F(Services, SettingsAreKeyedByPrefixAndFormatAndKeepTheirKind) {
    NqMID* text = GlueMemNewFromBytes("abc", 4);
    EXPECT_EQ(TVConfigSetValue("browser:", text, "item.%d", 3), 0);
    GlueMemRelease(text);
    EXPECT_EQ(NqConfigGetType("browser:item.3"), kNqConfigString);
    EXPECT_EQ(text_of(TVConfigGetValue("browser:", "item.%d", 3)), std::string("abc\0", 4));
    NqMID* data = GlueMemNewFromBytes("a\0b", 3); // a NUL inside: data
    EXPECT_EQ(TVConfigSetValue("browser:", data, "%s", "blob"), 0);
    GlueMemRelease(data);
    EXPECT_EQ(NqConfigGetType("browser:blob"), kNqConfigData);
    EXPECT_EQ(text_of(TVConfigGetValue("browser:", "blob")), std::string("a\0b", 3));
    ASSERT_TRUE(NqConfigSetInt("browser:count", -42));
    EXPECT_EQ(text_of(TVConfigGetValue(nullptr, "browser:count")), std::string("-42\0", 4));
    EXPECT_EQ(text_of(TVConfigMakeKey("ui:", "scroll.%s", "dist")), "ui:scroll.dist");
    EXPECT_EQ(TVConfigSetValue("browser:", nullptr, "blob"), 0); // no value deletes
    EXPECT_EQ(TVConfigGetValue("browser:", "blob"), nullptr);
    EXPECT_EQ(TVConfigDeleteValue("browser:", "item"), 0); // and everything below
    EXPECT_EQ(TVConfigGetValue("browser:", "item.3"), nullptr);
    EXPECT_EQ(TVConfigGetValue("browser:", "%s", std::string(2000, 'k').c_str()), nullptr);
}

TEST_F(Services, DatesFollowThePhonesFormat) {
    const uint32_t when = 1120221000; // 1 July 2005 12:30:00 UTC
    EXPECT_EQ(text_of(TVFormatDate(when)), std::string("07/01/05\0", 9));
    const struct {
        const char* format;
        std::string want;
    } cases[] = {
        {"%Y", std::string("2005\0", 5)}, // twice 2 plus 1: exactly room for it
        {"x", std::string("x\0", 2)},     // one letter: at least 6 bytes
        {"%d.%m.%Y %H:%M", std::string("01.07.2005 12:30\0", 17)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(NqConfigSetString("phone:date.format", c.format));
        EXPECT_EQ(text_of(TVFormatDate(when)), c.want) << c.format;
    }
}

TEST_F(Services, LineBreaksAndTheWrapSetting) {
    const struct {
        const char* text;
        int32_t wrap;
        int32_t want;
    } cases[] = {
        {"hello world", 1, 5},  // the space after "hello" (offset 5): the break lies after it
        {"abc", 1, -1},         // none
        {"ab\ncd", 1, 2},       // mandatory: the line end itself
        {"hello world", 0, 0},  // character wrap
        {"", 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TVTextFindBreak(c.text, int32_t(strlen(c.text)), c.wrap), c.want) << c.text;
    EXPECT_EQ(TVReadTextWrapSetting(), 1);
    ASSERT_TRUE(NqConfigSetString("browser:text.wrap", "character"));
    EXPECT_EQ(TVReadTextWrapSetting(), 0);
    char out[8];
    int32_t length = 0;
    EXPECT_EQ(TVUtf8ToNative("h\xC3\xA9llo!!", 8, out, 6, &length), 5);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(std::string(out), "h\xC3\xA9ll");
}

TEST_F(Services, TranscodersReportSizesWithTheNulFromUtf8) {
    NqTextTranscoder* from = TVTranscoderCreate(kIANA_ISO_8859_1, 0);
    ASSERT_NE(from, nullptr);
    const char* utf8 = "caf\xC3\xA9";
    int32_t need = TVTranscodeFromUtf8(from, kIANA_ISO_8859_1, utf8, 5, nullptr);
    EXPECT_EQ(need, 5); // four octets and the NUL
    std::string out(size_t(need), 'Q');
    EXPECT_EQ(TVTranscodeFromUtf8(from, kIANA_ISO_8859_1, utf8, 5, out.data()), 5);
    EXPECT_EQ(out, std::string("caf\xE9\0", 5));
    EXPECT_EQ(TVTranscodeFromUtf8(from, kIANA_UTF_8, utf8, 5, nullptr), -1); // another MIBenum
    TVTranscoderFree(from);
    NqTextTranscoder* to = TVTranscoderCreate(kIANA_ISO_8859_1, 1);
    char back[16] = {};
    EXPECT_EQ(TVTranscodeToUtf8(to, kIANA_ISO_8859_1, "caf\xE9", 4, back), 5);
    EXPECT_EQ(std::string(back, 5), utf8);
    TVTranscoderFree(to);
}

} // namespace
