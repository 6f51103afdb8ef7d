// The device's URL hand-offs on the suite's services: URLs the Java side opens, and the "rtsp"
// and "mailto" schemes, whose requests are answered and whose URLs reach the Java side's end
// (this test's own, in place of the weak one).
#include <string>
#include <vector>

#include "browser/framework/toolkit/NqBrowserInvocationService.h"
#include "ruda/klvn/apps/proxyapp/dev_proxy_apps.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"
#include "tests/browser/apps/apps_fixture.h"

std::vector<std::string>& handed_off() {
    static std::vector<std::string> urls;
    return urls;
}

void DevHandOffRtspURL(const char* url) {
    handed_off().push_back(url);
}

namespace {

class DeviceUrls : public AppsSuite {};

std::vector<std::string>& seen() {
    static std::vector<std::string> s;
    return s;
}

bool note_request(uint16_t message, const char* path, NqEvent*, int32_t* result, NqEvent* request) {
    const char* url = request->findString("NqTovaroUrl");
    seen().push_back(std::to_string(message) + " " + (path ? path : "-") + " " + (url ? url : "-"));
    *result = 1;
    return false;
}

class Results : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        int32_t r = -1;
        e->findInt(kServiceResult, &r);
        results.push_back(r);
        return true;
    }
    std::vector<int32_t> results;
};

} // namespace

TEST_F(DeviceUrls, TheBrowserServiceGetsAppBrowserAndTheInvocationServiceTheRest) {
    seen().clear();
    ASSERT_TRUE(
        NqEventHandler::Unregister("NqBrowserInvocationService", NqEventHandler::kGlobal_Search));
    ASSERT_TRUE(NqService::RegisterProc("NqBrowserInvocationService", note_request));
    ASSERT_TRUE(NqService::RegisterProc("app", note_request));
    DevOpenURL("app:browser");
    DevOpenURL("http://example.test/a?b=1");
    DevOpenURL("app:bookmarks"); // not the browser: opened as a page
    DevOpenURL(nullptr);
    run();
    EXPECT_EQ(seen(), (std::vector<std::string>{"1 browser -", "1 - http://example.test/a?b=1",
                                                "1 - app:bookmarks"}));
}

TEST_F(DeviceUrls, RtspGoesToTheJavaSideAndMailtoIsTakenForRequestsOnly) {
    handed_off().clear();
    DevRegisterSchemeHandlers();
    Results* sink = new Results;
    auto request = [&](uint16_t m) {
        return new NqServiceEvent(m, new NqEvent(kNotify_NqEvent, sink->getSinkID()), 0, 0);
    };
    NqService::SendURL("rtsp://media.test/clip.3gp", request(NqServiceEvent::kRequest));
    NqService::SendURL("rtsp://media.test/b", request(NqServiceEvent::kRequestPreview));
    NqService::SendURL("mailto:someone@example.test", request(NqServiceEvent::kRequest));
    run();
    EXPECT_EQ(handed_off(),
              (std::vector<std::string>{"rtsp://media.test/clip.3gp", "rtsp://media.test/b"}));
    EXPECT_EQ(sink->results, (std::vector<int32_t>{1, 1, 1}));
    // Other kinds are refused and hand nothing on.
    int32_t result = 7;
    EXPECT_FALSE(
        DevHandleRtspScheme(NqServiceEvent::kQuit, "//media.test/c", nullptr, &result, nullptr));
    EXPECT_EQ(result, 0);
    result = 7;
    DevHandleMailtoScheme(NqServiceEvent::kQuit, "x@y", nullptr, &result, nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(handed_off().size(), 2u);
    // A second registration leaves the first.
    DevRegisterSchemeHandlers();
    NqService::SendURL("rtsp://media.test/d", request(NqServiceEvent::kRequest));
    run();
    EXPECT_EQ(handed_off().size(), 3u);
    EXPECT_EQ(sink->results.size(), 4u);
    sink->Release();
}

TEST_F(DeviceUrls, TheCycleProxyStartsThroughItsServiceWhileItIsRegistered) {
    ASSERT_TRUE(DevLaunchCycleProxy());
    run();
    // Launched for the request: the application runs in front.
    ASSERT_NE(DevCycleProxy(), nullptr);
    EXPECT_STREQ(NqAppLauncher::GetAppName(NqAppLauncher::GetFrontACID()),
                 "Veltra_Cycle_Proxy_App");
    NqAppLauncher::QuitAllForShutdown();
    run();
    ASSERT_EQ(DevCycleProxy(), nullptr);
    ASSERT_TRUE(
        NqEventHandler::Unregister("Veltra_Cycle_Proxy_App", NqEventHandler::kGlobal_Search));
    EXPECT_FALSE(DevLaunchCycleProxy());
    run();
    EXPECT_EQ(DevCycleProxy(), nullptr);
}
