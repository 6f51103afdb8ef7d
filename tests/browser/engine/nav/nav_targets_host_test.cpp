// Targets of a go: query joining, the length of an unescaped target, directory keys and the
// credentials they share, the Referer, internal URLs, error pages, "tel:" and pushed alerts.
#include <string>
#include <utility>
#include <vector>

#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/request/url.h"
#include "browser/framework/prov/config/nq_config.h"
#include "tests/browser/engine/engine_fixture.h"

namespace {

TEST(NavTargets, QueryJoinsAfterQuestionAmpersandOrNothing) {
    const struct {
        const char* url;
        const char* query;
        const char* joined;
    } rows[] = {
        {"http://h/p", "a=1", "http://h/p?a=1"},
        {"http://h/p?x=2", "a=1", "http://h/p?x=2&a=1"},
        {"http://h/p?x", "a=1", "http://h/p?xa=1"},
        {"http://h/p?", "a=1", "http://h/p?a=1"},
        {"http://h/p?x&y=", "q", "http://h/p?x&y=&q"},
    };
    for (const auto& r : rows) {
        char out[64];
        ASSERT_TRUE(NavJoinQuery(out, sizeof out, r.url, r.query)) << r.url;
        EXPECT_STREQ(out, r.joined) << r.url;
    }
    char small[8];
    EXPECT_FALSE(NavJoinQuery(small, sizeof small, "http://h/", "a"));
}

TEST(NavTargets, LongOrNulTargetIsRefusedNotCut) {
    char out[kNavTargetMax + 1];
    std::string fits = "http://h/" + std::string(kNavTargetMax - 9, 'a');
    ASSERT_EQ(NavUnescapeTarget(fits.c_str(), out), 0);
    EXPECT_EQ(std::string(out), fits);
    EXPECT_EQ(NavUnescapeTarget((fits + "b").c_str(), out), kNavMalformedUrl);
    // Escapes count once unescaped: 1024 characters written as 3072.
    std::string escaped = "http://h/";
    for (int i = 0; i < kNavTargetMax - 9; i++)
        escaped += "%41";
    ASSERT_EQ(NavUnescapeTarget(escaped.c_str(), out), 0);
    EXPECT_EQ(std::string(out), "http://h/" + std::string(kNavTargetMax - 9, 'A'));
    EXPECT_EQ(NavUnescapeTarget((escaped + "%41").c_str(), out), kNavMalformedUrl);
    EXPECT_EQ(NavUnescapeTarget("http://h/a%00.evil/x", out), kNavMalformedUrl);
    ASSERT_EQ(NavUnescapeTarget("http://h/%zz%4", out), 0);
    EXPECT_STREQ(out, "http://h/%zz%4");
}

TEST(NavTargets, DirectoryKeyDecidesWhetherCredentialsGoAlong) {
    const struct {
        const char* url;
        const char* key;
    } keys[] = {
        {"http://h/a/b.wml", "http://h/a/"},
        {"http://h/a/b", "http://h/a/b"},
        {"http://h/a/b?x", "http://h/a/"},
        {"http://h", "http://h"},
        {"http://h/", "http://h/"},
        {"mailto:x@y.z", "mailto:x@y.z"},
        {"http://h/a/b.c#f", "http://h/a/"},
    };
    for (const auto& k : keys) {
        char out[64];
        ASSERT_TRUE(BrowserDirectoryKey(k.url, out, sizeof out)) << k.url;
        EXPECT_STREQ(out, k.key) << k.url;
    }
    const struct {
        const char* current;
        const char* target;
        bool share;
    } rows[] = {
        {"http://h/a/1.wml", "http://h/a/2.wml", true},
        {"http://h/a/1.wml", "http://h/a/1.wml", false}, // the same URL: nothing to copy
        {"http://h/a/1.wml", "http://h/b/2.wml", false},
        {"http://h/a/1.wml", "http://g/a/2.wml", false},
        {"proxys://h/a/1.wml", "https://h/a/2.wml", true},
        {"http://h/a/1.wml", "https://h/a/2.wml", false},
        {"file:/a/1.wml", "file:/a/2.wml", false},
        {"http://h/a/1.wml", "http://h/a/sub/2.wml", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(BrowserShareCredentials(r.current, r.target), r.share) << r.current << " " << r.target;
}

class NavReferer : public EngineSuite {
  protected:
    void SetUp() override {
        EngineSuite::SetUp();
        NqConfigAdminStart();
    }
    void TearDown() override {
        NqConfigAdminStop();
        EngineSuite::TearDown();
    }
};

TEST_F(NavReferer, SecurePagesNeverReferToPlainTargets) {
    const struct {
        const char* current;
        const char* target;
        const char* referer; // null: none
    } rows[] = {
        {"http://h/a", "http://g/b", "http://h/a"},
        {"http://h/a", "https://g/b", "http://h/a"},
        {"https://h/a", "http://g/b", nullptr},
        {"https://h/a", "https://g/b", "https://h/a"},
        {"proxys://h/a", "http://g/b", nullptr},
        {"proxys://h/a", "https://g/b", "https://h/a"},
        {"file:/x.wml", "http://g/b", nullptr},
        {"internal:loop", "http://g/b", nullptr},
    };
    for (const auto& r : rows) {
        char out[64];
        bool given = BrowserRefererFor(r.current, r.target, out, sizeof out);
        EXPECT_EQ(given, r.referer != nullptr) << r.current << " -> " << r.target;
        if (given && r.referer) {
            EXPECT_STREQ(out, r.referer);
        }
    }
    ASSERT_TRUE(NqConfigSetString("browser:http.referer", "0"));
    char out[64];
    EXPECT_FALSE(BrowserRefererFor("http://h/a", "http://g/b", out, sizeof out));
}

TEST(NavInternal, TableOrderPrefixesAndInternalTest) {
    const struct {
        const char* url;
        int32_t entry;     // the table entry that takes it
        int32_t internal;  // BrowserUrlIsInternal
        bool fetched;      // never answered by the engine
    } rows[] = {
        {"tel:123", 0, 1, false},
        {"wtai://wp/mc;123", 1, 1, false},
        {"wtai://wp/ap;1;x", 3, 1, false},
        {"device:retry", 4, 1, false},
        {"device:retry-now", 4, 1, false},
        {"device:mt", 6, 1, false},
        {"device:mtx", 21, 1, false}, // only exactly "device:mt"
        {"internal:loop", 10, 1, false},
        {"internal:help", 12, 1, false},
        {"INTERNAL:HELP", 21, 1, false}, // the table compares with case
        {"internal:WMLS:dialog-alert-input", 17, 1, false},
        {"internal:historyNav/reset?url=device:home", 19, 1, false},
        {"device:search.url", 21, 0, false},
        {"device:search.url2", 21, 1, false},
        {"mailto:a@b", 21, 1, false},
        {"http://h/", 21, 0, true},
        {"Proxys://h/", 21, 0, true},
        {"auth:realm", 21, 0, true},
        {"snap:1?http://h/", 21, 0, true},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(NavInternalFind(r.url), r.entry) << r.url;
        EXPECT_EQ(BrowserUrlIsInternal(r.url), r.internal) << r.url;
        EXPECT_EQ(NavUrlIsFetched(r.url), r.fetched) << r.url;
    }
    // Entries that replace the page without a fetch, and those that do not.
    EXPECT_EQ(kNavInternalTable[4].flags, 0);
    EXPECT_EQ(kNavInternalTable[5].flags, 0);
    EXPECT_EQ(kNavInternalTable[11].flags, 0);
    EXPECT_EQ(kNavInternalTable[10].flags, kNavInternalReplaces);
    EXPECT_TRUE(BrowserUrlIsDownload("vdlink:download?x"));
    EXPECT_TRUE(BrowserUrlIsContentId("part1"));
    EXPECT_FALSE(BrowserUrlIsContentId("http://h/"));
}

TEST(NavInternal, ErrorPagesByCodeAndClientVersion) {
    const struct {
        int32_t code;
        const char* url;
    } rows[] = {
        {5123, "internal:syserr-text"}, {7731, "internal:syserr-text"},
        {7734, "internal:syserr-text"}, {7712, "internal:error-noresp#prompt"},
        {8963, "internal:encryption#error-cip"}, {8964, "internal:encryption#required-cip"},
        {404, "internal:error-noresp#std"}, {7735, "internal:error-noresp#std"},
    };
    for (const auto& r : rows)
        EXPECT_STREQ(NavErrorUrl(r.code), r.url) << r.code;
    EXPECT_STREQ(BrowserClientVersion(0), "7.0.2.3.g.1.110");
    EXPECT_STREQ(BrowserClientVersion(1), "7.0.2.3.g.1.110 WEAK");
    EXPECT_STREQ(BrowserClientVersion(0), "7.0.2.3.g.1.110");
}

TEST(NavInternal, TelParametersInEitherOrder) {
    const struct {
        const char* url;
        bool call;
        const char* number;
        const char* postDial;
        const char* subaddress;
    } rows[] = {
        {"tel:+49-30-1234", true, "+49-30-1234", "", ""},
        {"tel:+1%20(555)%20123;isub=12-3;postd=pp45", true, "+1(555)123", "pp45", "12-3"},
        {"tel:+1(555)123;postd=pp45;isub=12-3", true, "+1(555)123", "pp45", "12-3"},
        {"tel:123;isub=12a;postd=w9", true, "123", "w9", ""},   // a lettered subaddress goes
        {"tel:123;postd=9x", true, "123", "", ""},              // so does a bad post-dial text
        {"tel:123;isub=1;isub=2", true, "123", "", "1"},        // each parameter once
        {"tel:123;foo=bar;postd=1", true, "123", "1", ""},
        {"tel:xyz", false, "", "", ""},
        {"tel:", false, "", "", ""},
        {"http://h/", false, "", "", ""},
    };
    for (const auto& r : rows) {
        NavTelCall c;
        EXPECT_EQ(NavParseTel(r.url, &c), r.call) << r.url;
        if (!r.call) continue;
        EXPECT_STREQ(c.number, r.number) << r.url;
        EXPECT_STREQ(c.postDial, r.postDial) << r.url;
        EXPECT_STREQ(c.subaddress, r.subaddress) << r.url;
    }
    NavTelCall c;
    EXPECT_FALSE(NavParseTel(("tel:" + std::string(100, '1')).c_str(), &c)); // never cut
}

TEST(NavInternal, PushedAlertHrefMustStayOnThePushersHost) {
    const struct {
        const char* href;
        const char* base;
        bool allowed;
    } rows[] = {
        {"http://push.example.org/a", "http://push.example.org/", true},
        {"http://news.push.example.org/a", "http://push.example.org/x", true},
        {"http://PUSH.example.org:8080/a", "http://push.example.org/", true},
        {"http://evilpush.example.org/a", "http://push.example.org/", false},
        {"http://other.net/a", "http://push.example.org/", false},
        {"http://push.example.org@other.net/", "http://push.example.org/", false},
        {"/relative", "http://push.example.org/", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(BrowserAlertHrefAllowed(r.href, r.base), r.allowed) << r.href;
}

// Resolution of a task's target against the base of RFC 3986 section 5.4, normal and abnormal
// examples. Five answers are the engine's URL layer's own: parameters as RFC 1808 takes them
// (";x" keeps the last segment, dot segments after a ';' stay) and no root '/' added to a bare
// host (the task layer adds it afterwards).
class NavResolve : public EngineSuite {};

TEST_F(NavResolve, TargetsFollowTheRfcExamples) {
    NqMID* base = text_mid("http://a/b/c/d;p?q");
    const struct {
        const char* ref;
        const char* target;
        const char* own; // the URL layer's answer where it differs
    } rows[] = {
        {"g:h", "g:h"}, {"g", "http://a/b/c/g"}, {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"}, {"/g", "http://a/g"}, {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"}, {"g?y", "http://a/b/c/g?y"}, {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"}, {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x", "http://a/b/c/d;x"},
        {"g;x", "http://a/b/c/g;x"}, {"g;x?y#s", "http://a/b/c/g;x?y#s"}, {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"}, {"./", "http://a/b/c/"}, {"..", "http://a/b/"},
        {"../", "http://a/b/"}, {"../g", "http://a/b/g"}, {"../..", "http://a/", "http://a"},
        {"../../", "http://a/", "http://a"}, {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"}, {"../../../../g", "http://a/g"}, {"/./g", "http://a/g"},
        {"/../g", "http://a/g"}, {"g.", "http://a/b/c/g."}, {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."}, {"..g", "http://a/b/c/..g"}, {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"}, {"g/./h", "http://a/b/c/g/h"}, {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y", "http://a/b/c/g;x=1/./y"},
        {"g;x=1/../y", "http://a/b/c/y", "http://a/b/c/g;x=1/../y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"}, {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"}, {"g#s/../x", "http://a/b/c/g#s/../x"},
    };
    for (const auto& r : rows) {
        NqMID* ref = text_mid(r.ref);
        NqMID* got = BrowserResolveUrl(base, ref);
        EXPECT_EQ(mid_text(got), r.own ? r.own : r.target) << "reference " << r.ref;
        if (got) GlueMemRelease(got);
        GlueMemRelease(ref);
    }
    GlueMemRelease(base);
}

// Links of a page read from a saved page resolve against the plain URL inside and stay in the
// saved page; an internal page resolves a saved page's URL into that saved page; a plain page
// leaves a saved page's URL for its plain URL. A missing argument is reported, not followed.
TEST_F(NavResolve, SavedPagesKeepTheirLinksInside) {
    const struct {
        const char* base;
        const char* ref;
        const char* target;
    } rows[] = {
        {"snap://12/?http://a/b/c", "d", "snap://12/?http://a/b/d"},
        {"snap://12/?http://a/b/c", "/x?y", "snap://12/?http://a/x?y"},
        {"snap://12/?http://a/b/c", "https://o/p", "snap://12/?https://o/p"},
        {"snap://12/?http://a/b/c", "snap://7/?http://o/p", "snap://12/?http://o/p"},
        // A target that cannot be munged (not http, https or proxys) is followed plainly.
        {"snap://12/?http://a/b/c", "tel:123", "tel:123"},
        {"http://a/b/c", "snap://7/?http://o/p", "http://o/p"},
        {"internal:main-menu", "snap://7/?http://o/p", "snap://7/?http://o/p"},
        {"http://a/b/c", "d", "http://a/b/d"},
    };
    for (const auto& r : rows) {
        NqMID* base = text_mid(r.base);
        NqMID* ref = text_mid(r.ref);
        NqMID* got = BrowserResolveUrl(base, ref);
        EXPECT_EQ(mid_text(got), r.target) << r.base << " + " << r.ref;
        if (got) GlueMemRelease(got);
        GlueMemRelease(ref);
        GlueMemRelease(base);
    }
    EXPECT_EQ(new_asserts(), 0u);
    NqMID* ref = text_mid("d");
    NqMID* got = BrowserResolveUrl(nullptr, ref);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_EQ(mid_text(got), "d");
    if (got) GlueMemRelease(got);
    EXPECT_EQ(BrowserResolveUrl(ref, nullptr), ref);
    EXPECT_EQ(new_asserts(), 1u);
    GlueMemRelease(ref);
    GlueMemRelease(ref);
}

} // namespace

namespace {

// An alert document written token by token: the alert element with its attributes.
std::string alert_doc(const std::vector<std::pair<char, std::string>>& attrs, char tag = 0x05) {
    std::string d("\x03\x01\x6A\x00", 4);
    d += char(tag | 0x80);
    for (const auto& a : attrs) {
        d += a.first;
        d += '\x03';
        d += a.second;
        d += '\0';
    }
    d += '\x01';
    return d;
}

class NavAlerts : public EngineSuite {};

TEST_F(NavAlerts, AlertMessagesStayOnThePushersHost) {
    const char kLabel = 0x05, kCount = 0x06, kUrgency = 0x07, kHref = 0x08;
    const char* base = "http://push.example.org/feed/";
    const struct {
        std::string doc;
        bool pushed;
        char urgency;
        const char* count;
        const char* label;
        const char* url;
    } rows[] = {
        {alert_doc({{kLabel, "News"}, {kCount, "12"}, {kUrgency, "HIGH"}, {kHref, "item.wml"}}), true,
         'H', "12", "News", "http://push.example.org/feed/item.wml"},
        {alert_doc({{kLabel, "News"}, {kUrgency, "urgent"}, {kHref, "http://m.push.example.org/x"}}),
         true, 'M', "", "News", "http://m.push.example.org/x"},
        {alert_doc({{kLabel, ""}, {kCount, "1x"}, {kUrgency, "LOW"}, {kHref, "/a"}}), true, 'X', "",
         "", "http://push.example.org/a"},
        {alert_doc({{kLabel, "N"}, {kCount, "123456789"}, {kUrgency, "NONE"}, {kHref, "/a"}}), true,
         'N', "", "N", "http://push.example.org/a"},
        {alert_doc({{kLabel, "Win"}, {kHref, "http://evil.example.net/x"}}), false, 0, "", "", ""},
        {alert_doc({{kLabel, "Win"}, {kHref, "http://evilpush.example.org/x"}}), false, 0, "", "", ""},
        {alert_doc({{kLabel, "Win"}, {kHref, "//other.example.net/x"}}), false, 0, "", "", ""},
        {alert_doc({{kHref, "/a"}}), false, 0, "", "", ""},         // no label
        {alert_doc({{kLabel, "N"}}), false, 0, "", "", ""},         // no href
        {alert_doc({{kLabel, "N"}, {kHref, "/a"}}, 0x06), false, 0, "", "", ""}, // not an alert
        {alert_doc({{kLabel, "N"}, {kHref, "/" + std::string(1100, 'a')}}), false, 0, "", "", ""},
        {std::string("\x03\x01"), false, 0, "", "", ""},
    };
    for (const auto& r : rows) {
        NavAlert a;
        bool pushed = BrowserParseAlertMessage(reinterpret_cast<const uint8_t*>(r.doc.data()),
                                               int32_t(r.doc.size()), base, &a);
        EXPECT_EQ(pushed, r.pushed) << r.label << " " << r.url;
        if (!pushed || !r.pushed) continue;
        EXPECT_EQ(a.urgency, r.urgency) << r.url;
        EXPECT_STREQ(a.count, r.count) << r.url;
        EXPECT_STREQ(a.label, r.label) << r.url;
        EXPECT_STREQ(a.url, r.url);
    }
}

} // namespace
