// The one go in flight of a context over a request-manager double whose actions count their
// references: a go replaces the pending one, a late reply is dropped, the stamp wraps, the reply
// routes and the POST body dropped on a redirect to GET.
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/request/request_action.h"
#include "tests/browser/engine/engine_fixture.h"

namespace {

class NavGo : public EngineSuite {};

TEST_F(NavGo, ANewGoHandsBackTheOlderAndALateReplyIsDropped) {
    NqMID* ctx = text_mid("context a");
    NqMID* first = RequestActionNew();
    NqMID* second = RequestActionNew();
    int32_t base = NqMidGetRefs(first);
    EXPECT_EQ(NavGoBegin(ctx, first), nullptr);
    EXPECT_EQ(NqMidGetRefs(first), base + 1);
    EXPECT_TRUE(NavGoIsPending(ctx, first));
    NqMID* older = NavGoBegin(ctx, second);
    EXPECT_EQ(older, first); // the caller aborts it
    RequestRelease(older);
    EXPECT_FALSE(NavGoIsPending(ctx, first));
    // The first reply comes late: dropped, the second go stays pending.
    EXPECT_FALSE(NavGoFinish(ctx, first));
    EXPECT_TRUE(NavGoIsPending(ctx, second));
    EXPECT_TRUE(NavGoFinish(ctx, second));
    EXPECT_FALSE(NavGoIsPending(ctx, second));
    EXPECT_EQ(NqMidGetRefs(second), base);
    // A reply for another context's go changes nothing here.
    NqMID* other = text_mid("context b");
    NavGoBegin(other, first);
    EXPECT_FALSE(NavGoFinish(ctx, first));
    EXPECT_TRUE(NavGoIsPending(other, first));
    NavGoClear(other);
    EXPECT_EQ(NqMidGetRefs(first), base);
    RequestRelease(first);
    RequestRelease(second);
    GlueMemRelease(ctx);
    GlueMemRelease(other);
}

TEST_F(NavGo, StampAdvancesAndWraps) {
    NqMID* ctx = text_mid("context");
    const uint32_t starts[] = {0u, 0x21524110u, 0xFFFFFFFFu, 0x80000000u};
    for (uint32_t s : starts) {
        nav_go_set_stamp(ctx, s);
        NavGoMarkStamp(ctx);
        EXPECT_TRUE(NavGoStampUnchanged(ctx));
        NqMID* action = RequestActionNew();
        NavGoBegin(ctx, action);
        EXPECT_EQ(NavGoStamp(ctx), uint32_t(s + 0xDEADBEEFu)) << s;
        EXPECT_FALSE(NavGoStampUnchanged(ctx));
        NavGoClear(ctx);
        RequestRelease(action);
    }
    nav_go_set_stamp(ctx, 0x21524111u); // the step's complement: the next go wraps to 0
    NqMID* action = RequestActionNew();
    NavGoBegin(ctx, action);
    EXPECT_EQ(NavGoStamp(ctx), 0u);
    NavGoClear(ctx);
    RequestRelease(action);
    GlueMemRelease(ctx);
}

TEST(NavReply, RoutesByStatusAndContentType) {
    const struct {
        int32_t status, index;
        NavReplyRoute route;
    } rows[] = {
        {200, 10, kNavReplyDocument}, {200, 11, kNavReplyScript}, {200, 3, kNavReplyMmc},
        {200, 5, kNavReplyCacheOp},   {200, 6, kNavReplyFinish},  {204, 10, kNavReplyKeepPage},
        {205, 0, kNavReplyKeepPage},  {22, 10, kNavReplyPartial}, {200, 0, kNavReplyUnsupported},
        {200, 1, kNavReplyUnsupported}, {200, 12, kNavReplyUnsupported}, {200, 4, kNavReplyUnsupported},
    };
    for (const auto& r : rows)
        EXPECT_EQ(NavRouteReply(r.status, r.index), r.route) << r.status << " " << r.index;
    const struct {
        const char* url;
        bool retry;
    } retries[] = {{"device:retry", true}, {"device:retry?x", true}, {"device:retr", false},
                   {"DEVICE:RETRY", false}, {"http://h/device:retry", false}};
    for (const auto& r : retries)
        EXPECT_EQ(NavGoIsRetry(r.url), r.retry) << r.url;
}

class NavRedirect : public EngineSuite {};

TEST_F(NavRedirect, PostToGetDropsBodyTypeAndLength) {
    NqMID* headers = MimeHeaderNew();
    ASSERT_TRUE(MimeHeaderSetString(headers, kHeaderContentType, "application/x-www-form-urlencoded"));
    ASSERT_TRUE(MimeHeaderSetString(headers, MimeHeaderNameToId("Content-Length"), "3"));
    ASSERT_TRUE(MimeHeaderSetString(headers, MimeHeaderNameToId("Accept"), "*/*"));
    NqMID* body = text_mid("a=1");
    NavDropPostBody(headers, &body);
    EXPECT_EQ(body, nullptr);
    NqMID* v = MimeHeaderGet(headers, kHeaderContentType);
    EXPECT_EQ(v, nullptr);
    v = MimeHeaderGet(headers, MimeHeaderNameToId("Content-Length"));
    EXPECT_EQ(v, nullptr);
    v = MimeHeaderGet(headers, MimeHeaderNameToId("Accept"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(mid_text(v), "*/*");
    NqMidUnref(v);
    MimeHeaderFree(headers);
}

} // namespace
