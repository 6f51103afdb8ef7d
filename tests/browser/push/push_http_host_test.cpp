// The push connection's sessions on a fake clock: the first timer of 3 minutes, 60 s after each
// X-Wap-Push-Info, 10 s after "last" (answering 235 meanwhile), and the sessions list.
#include <gtest/gtest.h>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/push/push_http.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/framework/net/nq_net_config.h"
#include "browser/framework/prov/config/nq_config.h"
#include "tests/browser/event_fixture.h"

namespace {

uint32_t g_now;
uint32_t fake_clock() {
    return g_now;
}

class PushHttp : public EventSuite {
  protected:
    void SetUp() override {
        EventSuite::SetUp();
        NqConfigAdminStart();
        g_now = 1000;
        PushHttpSetClock(fake_clock);
        PushHttpReset();
    }
    void TearDown() override {
        PushHttpCloseAll();
        PushHttpSetClock(nullptr);
        NqConfigAdminStop();
        EventSuite::TearDown();
    }
    // The request's status and its X-Wap-Push-Status ("" for none).
    std::pair<int32_t, std::string> ask(PushHttpSession* s, const char* method,
                                        const char* info = nullptr) {
        MimeHeaderList* h = MimeHeaderNew();
        if (info) {
            std::string line = std::string("X-Wap-Push-Info: ") + info + "\r\n\r\n";
            MimeHeaderParse(h, line.data(), int32_t(line.size()), 0, 0);
        }
        MimeHeaderList* response = nullptr;
        int32_t status = PushHttpRequest(s, nullptr, method, "*", h, nullptr, &response);
        NqMID* v = MimeHeaderGetRaw(response, "X-Wap-Push-Status");
        std::string push = v ? static_cast<const char*>(NqMidGetPtr(v)) : "";
        if (v) NqMidUnref(v);
        MimeHeaderFree(response);
        MimeHeaderFree(h);
        return {status, push};
    }
};

std::string user_agent() {
    NqMID* ua = RequestUserAgent(nullptr);
    std::string s = ua ? static_cast<const char*>(NqMidGetPtr(ua)) : "<none>";
    if (ua) NqMidUnref(ua);
    return s;
}

// The User-Agent of the capabilities is read through the network settings, whose record lives on
// the heap: the store and the heap begin again (as between test cases and on a restart of the
// suite) and a new setting is read, not the old heap's record.
TEST_F(PushHttp, TheUserAgentIsReadAfreshAfterTheHeapBeginsAgain) {
    std::string first = user_agent();
    EXPECT_NE(first.find("MMP/2.0"), std::string::npos) << first;
    for (const char* agent : {"Whole/1.0", "Again/2.0"}) {
        NqConfigAdminStop();
        suite_stop();
        suite_start();
        NqConfigAdminStart();
        ASSERT_TRUE(NqConfigSetString("browser:user-agent", agent));
        EXPECT_EQ(user_agent(), agent);
    }
}

TEST_F(PushHttp, TimersOfTheSession) {
    static PushHttpSession s;
    PushHttpOpenWith(&s, "", "");
    EXPECT_TRUE(PushHttpAnyOpen());
    g_now += kPushHttpFirstTimeout - 1;
    EXPECT_FALSE(PushHttpPoll(&s));
    // A request with X-Wap-Push-Info restarts the timer with 60 s.
    EXPECT_EQ(ask(&s, "OPTIONS", "keep").first, 204);
    g_now += kPushHttpKeepAlive - 1;
    EXPECT_FALSE(PushHttpPoll(&s));
    g_now += 1;
    EXPECT_TRUE(PushHttpPoll(&s));
    EXPECT_FALSE(PushHttpAnyOpen());

    static PushHttpSession t;
    PushHttpOpenWith(&t, "", "");
    g_now += kPushHttpFirstTimeout;
    EXPECT_TRUE(PushHttpPoll(&t)) << "the first timer runs 3 minutes";

    static PushHttpSession u;
    PushHttpOpenWith(&u, "", "");
    EXPECT_EQ(ask(&u, "OPTIONS", "last").first, 204);
    EXPECT_EQ(u.state, kPushHttpSessionClosing);
    EXPECT_EQ(ask(&u, "OPTIONS"), std::make_pair(204, std::string("235")));
    EXPECT_TRUE(PushHttpAnyOpen());
    g_now += kPushHttpLastDelay - 1;
    EXPECT_FALSE(PushHttpPoll(&u));
    g_now += 1;
    EXPECT_TRUE(PushHttpPoll(&u));
    EXPECT_FALSE(PushHttpAnyOpen());
}

TEST_F(PushHttp, CredentialsAreRequiredUntilTheyMatch) {
    static PushHttpSession s;
    PushHttpOpenWith(&s, "proxy", "secret");
    EXPECT_TRUE(s.authRequired);
    EXPECT_EQ(ask(&s, "OPTIONS").first, 401);
    MimeHeaderList* h = MimeHeaderNew();
    const char line[] = "Authorization: Basic cHJveHk6c2VjcmV0\r\n\r\n"; // proxy:secret
    MimeHeaderParse(h, line, int32_t(sizeof line - 1), 0, 0);
    MimeHeaderList* response = nullptr;
    EXPECT_EQ(PushHttpRequest(&s, nullptr, "OPTIONS", "*", h, nullptr, &response), 204);
    MimeHeaderFree(response);
    MimeHeaderFree(h);
    EXPECT_FALSE(s.authRequired);
    EXPECT_EQ(ask(&s, "OPTIONS").first, 204); // once passed, for the session
    char tag[9];
    PushHttpCpiTag(tag);
    EXPECT_EQ(strlen(tag), 8u);
}

} // namespace
