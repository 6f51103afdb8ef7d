// URL entry: the completions of the URL editor over texts learnt from history URLs, the
// selection prefix, the checks and splits of entered URLs, scheme changes, and the limits and
// parameters of the requests to "editurl".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/apps/editurl/NaEditUrl.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "tests/browser/event_fixture.h"

namespace {

std::vector<std::string> texts(const NqStringBag& bag) {
    std::vector<std::string> out;
    NqStringBag::Iterator it(bag);
    int32_t offset = 0, n = 0;
    while (const char* t = it.next(&offset, &n))
        out.emplace_back(t, size_t(n));
    return out;
}

class UrlEntry : public EventSuite {};

TEST_F(UrlEntry, PredictorProposals) {
    auto* p = new NaUrlTextPredictor;
    NqStringBag hosts;
    for (const char* url : {"http://www.example.com/", "http://www.example.com/a/b.html",
                            "https://www.example.com/c", "http://news.example.org"}) {
        NqString u(url);
        NaEditUrlApp::CollectHistoryUrl(u, &p->known(), &hosts);
    }
    // Each host once, with its "/"; each URL with a path once, without its scheme.
    EXPECT_EQ(texts(p->known()),
              (std::vector<std::string>{"www.example.com/", "www.example.com/a/b.html",
                                        "www.example.com/c", "news.example.org"}));
    struct Case {
        const char* typed;
        std::vector<std::string> expected;
    } cases[] = {
        {"", {"www."}},
        {"w", {"www."}},
        {"ww", {"www."}},
        {"www.", {}},
        {"www.ex", {"www.example.com/", "www.example.com/a/b.html", "www.example.com/c"}},
        {"word.", {"word.com", "word.net", "word.org", "word.edu", "word.gov"}},
        {"news.", {"news.example.org", "news.com", "news.net", "news.org", "news.edu", "news.gov"}},
        {"a/b.", {"a/b.html", "a/b.htm", "a/b.wml", "a/b.xml"}},
        {"www.example.com/a/b.",
         {"www.example.com/a/b.html", "www.example.com/a/b.htm", "www.example.com/a/b.wml",
          "www.example.com/a/b.xml"}},
        {"x", {}},
    };
    NqStringBag out;
    for (const Case& c : cases) {
        p->Predict(c.typed, int32_t(strlen(c.typed)), &out);
        EXPECT_EQ(texts(out), c.expected) << c.typed;
    }
    struct Prefix {
        const char* text;
        const char* kept;
    } prefixes[] = {{"", ""}, {"abc", ""}, {"www.goo", "www."}, {"http://www.", "http://"}};
    for (const Prefix& c : prefixes) {
        NqString t(c.text);
        int32_t selection = 7;
        p->Complete(&t, &selection);
        EXPECT_STREQ(t.text(), c.kept) << c.text;
        EXPECT_EQ(selection, -1);
    }
    p->Release();
}

TEST_F(UrlEntry, ValidateUrl) {
    const std::string forty = "http://a.example/" + std::string(23, 'x');
    const std::string fortyOne = forty + "y";
    ASSERT_EQ(forty.size(), 40u);
    struct Case {
        const char* url;
        int32_t limit;
        bool valid;
        const char* after;
    } cases[] = {
        {"file:///a/b.html", 1024, true, "file:/a/b.html"},
        {"file://a/b.html", 1024, true, "file:/a/b.html"},
        {"file:name.html", 1024, true, "file:/name.html"},
        {"http://a.example/\xc3\xa9", 1024, false, "http://a.example/\xc3\xa9"},
        {forty.c_str(), 40, true, forty.c_str()},
        {fortyOne.c_str(), 40, false, fortyOne.c_str()}, // refused, not cut
        {"http://www.example.com/", 1024, true, "http://www.example.com/"},
    };
    for (const Case& c : cases) {
        NqString url(c.url);
        EXPECT_EQ(NaEditUrlApp::ValidateUrl(&url, c.limit), c.valid) << c.url;
        EXPECT_STREQ(url.text(), c.after) << c.url;
    }
}

TEST_F(UrlEntry, SchemesSplitAndChange) {
    struct Split {
        const char* url;
        const char* prefix;
        const char* rest;
    } splits[] = {{"http://www.a.com/", "http://", "www.a.com/"},
                  {"https://x", "https://", "x"},
                  {"www.a.com", "", "www.a.com"},
                  {"mailto:x@y", "mailto:", "x@y"},
                  {"file:///x", "file://", "/x"},
                  {"", "", ""}};
    for (const Split& c : splits) {
        NqString prefix, rest;
        NaEditUrlApp::SplitUrl(c.url, &prefix, &rest);
        EXPECT_STREQ(prefix.text(), c.prefix) << c.url;
        EXPECT_STREQ(rest.text(), c.rest) << c.url;
    }
    NqString entered;
    EXPECT_FALSE(NaEditUrlApp::GetEnteredUrl(NqString("http://"), "  ", &entered));
    ASSERT_TRUE(NaEditUrlApp::GetEnteredUrl(NqString("http://"), " www.a.com ", &entered));
    EXPECT_STREQ(entered.text(), "http://www.a.com");
    // "Custom" moves "http://" into the editor; "https://" then replaces it, keeping the rest.
    NqString prefix, rest;
    NaEditUrlApp::ChangeScheme(NqString("http://"), "www.a.com", "", &prefix, &rest);
    EXPECT_STREQ(prefix.text(), "");
    EXPECT_STREQ(rest.text(), "http://www.a.com");
    NqString prefix2, rest2;
    NaEditUrlApp::ChangeScheme(prefix, rest.text(), "https://", &prefix2, &rest2);
    EXPECT_STREQ(prefix2.text(), "https://");
    EXPECT_STREQ(rest2.text(), "www.a.com");
    NqString prefix3, rest3; // Custom on an empty editor: the scheme becomes the text
    NaEditUrlApp::ChangeScheme(NqString("http://"), "", "", &prefix3, &rest3);
    EXPECT_STREQ(prefix3.text(), "");
    EXPECT_STREQ(rest3.text(), "http://");
}

TEST_F(UrlEntry, RequestLimitsAndParameters) {
    struct Case {
        int32_t given; // 0: none
        int32_t limit;
    } cases[] = {{40000, 32767}, {0, 1024}, {300, 300}, {32767, 32767}};
    for (const Case& c : cases) {
        NqServiceEvent request(NqServiceEvent::kRequest, nullptr, 0, 0);
        NaEditUrlApp::SetMaxUrlBytes(&request, c.given);
        EXPECT_EQ(request.findInt("maxUrlBytes", nullptr), c.given != 0) << c.given;
        EXPECT_EQ(NaEditUrlApp::RequestLimit(&request), c.limit) << c.given;
        EXPECT_EQ(NaEditUrlApp::EditorLimit(c.limit, 7), c.limit - 7);
    }
    EXPECT_EQ(NaEditUrlApp::EditorLimit(4, 7), 0);
    NqServiceEvent request(NqServiceEvent::kRequest, nullptr, 0, 0);
    NaEditUrlApp::SetUrl(&request, "http://a.example/");
    NaEditUrlApp::SetTitle(&request, "Edit Url");
    NaEditUrlApp::SetUrl(nullptr, "x");
    EXPECT_STREQ(NaEditUrlApp::GetUrl(&request), "http://a.example/");
    EXPECT_STREQ(NaEditUrlApp::GetTitle(&request), "Edit Url");
    NqServiceEvent byQuery(NqServiceEvent::kRequest, nullptr, 0, 0);
    ASSERT_TRUE(byQuery.setURL("editurl:?url=http%3A%2F%2Fq.example%2F"));
    const char* fromQuery = NaEditUrlApp::GetUrl(&byQuery);
    ASSERT_NE(fromQuery, nullptr);
    EXPECT_NE(std::string(fromQuery).find("q.example"), std::string::npos) << fromQuery;
    EXPECT_EQ(NaEditUrlApp::GetUrl(nullptr), nullptr);
}

} // namespace
