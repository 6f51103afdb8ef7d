// The header lists of the suite's HTTP requests: ids by name, repeated headers, raw lines and
// the text form. The requests themselves run on the request manager against a scripted peer
// (tests/browser/http/http_request_road_host_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/framework/memory/nq_mid.h"
#include "tests/browser/suite_fixture.h"

namespace {

std::string value_of(MimeHeaderList* h, const char* name) {
    char* v = nullptr;
    if (!MimeHeaderGetString(h, MimeHeaderNameToId(name), &v)) return "<none>";
    std::string s = v;
    MimeHeaderFreeString(v);
    return s;
}

// Header lists: ids by name without case, repeated headers joined, headers without an id kept
// by name as raw lines (one line each), line breaks refused, removal, and a text form that does
// not fit.
class HttpHeaders : public Suite {};

TEST_F(HttpHeaders, ListsKeepWhatWasSet) {
    MimeHeaderList* h = MimeHeaderNew();
    ASSERT_TRUE(h);
    EXPECT_EQ(MimeHeaderNameToId("x-unknown"), 0);
    EXPECT_EQ(MimeHeaderNameToId("content-type"), MimeHeaderNameToId("Content-Type"));
    EXPECT_STREQ(MimeHeaderIdName(MimeHeaderNameToId("CONTENT-TYPE")), "Content-Type");
    EXPECT_TRUE(MimeHeaderSetString(h, MimeHeaderNameToId("Accept"), "a"));
    EXPECT_TRUE(MimeHeaderAdd(h, "X-Own", "1"));
    EXPECT_TRUE(MimeHeaderAdd(h, "accept", "b"));
    EXPECT_TRUE(MimeHeaderAdd(h, "x-own", "2"));
    EXPECT_FALSE(MimeHeaderSetString(h, -1, "v"));
    EXPECT_FALSE(MimeHeaderAdd(h, "Bad\r\nName", "v"));
    EXPECT_FALSE(MimeHeaderAdd(h, "Bad:Name", "v"));
    EXPECT_FALSE(MimeHeaderAdd(h, "", "v"));
    EXPECT_FALSE(MimeHeaderAdd(h, "Referer", "a\nb"));
    EXPECT_TRUE(MimeHeaderAdd(h, "Referer", "r"));
    EXPECT_EQ(value_of(h, "Accept"), "a, b");
    EXPECT_EQ(value_of(h, "Cookie"), "<none>");
    NqMID* own = MimeHeaderGetRaw(h, "x-OWN");
    ASSERT_TRUE(own);
    EXPECT_STREQ(static_cast<const char*>(NqMidGetPtr(own)), "1");
    NqMidUnref(own);
    char text[64];
    EXPECT_EQ(MimeHeaderListText(h, text, 47), 46); // just room for the NUL
    EXPECT_STREQ(text, "Accept: a, b\r\nX-Own: 1\r\nx-own: 2\r\nReferer: r\r\n");
    EXPECT_EQ(MimeHeaderListText(h, text, 46), -1);
    EXPECT_STREQ(text, "");
    MimeHeaderRemove(h, MimeHeaderNameToId("Referer"));
    MimeHeaderRemove(h, MimeHeaderNameToId("Accept"));
    EXPECT_TRUE(MimeHeaderAdd(h, "Cookie", "c"));
    EXPECT_EQ(MimeHeaderListText(h, text, sizeof text), 31);
    EXPECT_STREQ(text, "X-Own: 1\r\nx-own: 2\r\nCookie: c\r\n");
    MimeHeaderFree(h);
    MimeHeaderFree(static_cast<MimeHeaderList*>(nullptr));
    // A response's second Content-Type is taken and dropped (the first wins), so reading its
    // headers goes on.
    h = MimeHeaderNew();
    EXPECT_TRUE(MimeHeaderAdd(h, "Content-Type", "text/plain; charset=utf-8"));
    EXPECT_TRUE(MimeHeaderAdd(h, "content-type", "text/html"));
    EXPECT_EQ(value_of(h, "Content-Type"), "text/plain");
    EXPECT_EQ(MimeHeaderListText(h, text, sizeof text), 41);
    EXPECT_STREQ(text, "Content-Type: text/plain; charset=utf-8\r\n");
    MimeHeaderFree(h);
}

} // namespace
