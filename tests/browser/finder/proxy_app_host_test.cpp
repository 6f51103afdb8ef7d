// The service-proxy application's life cycle: the first URL kept, the empty start, quit
// refused and agreed, and the in-front changes against suspend and resume.
#include "browser/finder/NqProxyApplication.h"
#include "tests/browser/apps/apps_fixture.h"

namespace {

std::vector<std::string>& proxy_calls() {
    static std::vector<std::string> c;
    return c;
}

class RecProxy : public NqProxyApplication {
  public:
    RecProxy() : NqProxyApplication(0) { setOpaque(true); }
    void start(const char* name, bool empty) override {
        proxy_calls().push_back(std::string("start ") + (name ? name : "none") +
                                (empty ? " empty" : ""));
    }
    void resume() override { proxy_calls().push_back("resume"); }
    void suspend() override { proxy_calls().push_back("suspend"); }
    void activate(bool on, uint8_t* flag) override {
        proxy_calls().push_back(std::string("activate ") + (on ? "1" : "0") + " " +
                                std::to_string(*flag));
    }
    void deactivate(bool on, uint8_t* flag) override {
        proxy_calls().push_back(std::string("deactivate ") + (on ? "1" : "0") + " " +
                                std::to_string(*flag));
    }
    bool canQuit(bool* quit) override {
        proxy_calls().push_back("canQuit");
        *quit = false; // written back into the request when the quit goes ahead
        return gAllowQuit;
    }
    static bool gAllowQuit;
};
bool RecProxy::gAllowQuit = true;

RecProxy* gProxy;
NqApplication* proxy_factory() {
    gProxy = new RecProxy();
    return gProxy;
}

class ProxyApp : public AppsSuite {
  protected:
    void SetUp() override {
        AppsSuite::SetUp();
        proxy_calls().clear();
        RecProxy::gAllowQuit = true;
        acID_ = NqAppContainer::Create("proxy", proxy_factory);
        ASSERT_NE(gProxy, nullptr);
    }
    void service(const char* url) {
        NqServiceEvent e(NqServiceEvent::kRequest, nullptr, 0, gProxy->getSinkID());
        if (url) e.setURL(url);
        EXPECT_TRUE(gProxy->HandleEvent(&e));
    }
    bool app_event(uint16_t message) {
        NqAppEvent e(message, gProxy->getSinkID());
        return gProxy->handleAppEvent(message, &e);
    }
    uint32_t acID_ = 0;
};

TEST_F(ProxyApp, KeepsTheFirstRequestsURLAndStartsWithIt) {
    service("file:/a.png");
    app_event(0);
    service("file:/b.png");
    EXPECT_STREQ(gProxy->getName().text(), "file:/a.png");
    app_event(1); // a second start message starts nothing
    EXPECT_EQ(proxy_calls(), (std::vector<std::string>{"start file:/a.png"}));
    EXPECT_EQ(gProxy->getState(), NqProxyApplication::kRunning);
    EXPECT_TRUE(gProxy->isActive());
}

TEST_F(ProxyApp, StartWithoutURLIsEmpty) {
    service(nullptr);
    app_event(0);
    EXPECT_EQ(proxy_calls(), (std::vector<std::string>{"start none empty"}));
}

TEST_F(ProxyApp, QuitRefusedLeavesItRunningAgreedWritesTheFlagBack) {
    app_event(0);
    RecProxy::gAllowQuit = false;
    NqAppEvent refused(NqAppEvent::kRequestQuit, gProxy->getSinkID());
    EXPECT_TRUE(gProxy->handleAppEvent(NqAppEvent::kRequestQuit, &refused)) << "handled";
    EXPECT_TRUE(refused.getQuitBit0()) << "the flag is untouched when refused";
    EXPECT_EQ(gProxy->getState(), NqProxyApplication::kRunning);
    RecProxy::gAllowQuit = true;
    NqAppEvent agreed(NqAppEvent::kRequestQuit, gProxy->getSinkID());
    EXPECT_FALSE(gProxy->handleAppEvent(NqAppEvent::kRequestQuit, &agreed)) << "default handling";
    EXPECT_FALSE(agreed.getQuitBit0());
    EXPECT_EQ(gProxy->getState(), NqProxyApplication::kQuitting);
}

// Message 3 and kResume report suspend and resume, unless the application was sent behind
// while running: then only the one deactivate is reported.
TEST_F(ProxyApp, SuspendAndResumeAgainstLosingTheFront) {
    struct Case {
        bool loseFront;
        std::vector<std::string> calls;
    } cases[] = {
        {false, {"suspend", "resume"}},
        {true, {"deactivate 0 0"}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        app_event(0);
        proxy_calls().clear();
        if (c.loseFront) gProxy->activated(false);
        app_event(3);
        EXPECT_EQ(gProxy->getState(), NqProxyApplication::kSuspended);
        app_event(NqAppEvent::kResume);
        EXPECT_EQ(gProxy->getState(), NqProxyApplication::kRunning);
        EXPECT_EQ(proxy_calls(), c.calls) << "lose front " << c.loseFront;
    }
    proxy_calls().clear();
    gProxy->activated(true);
    EXPECT_EQ(proxy_calls(), (std::vector<std::string>{"activate 1 1"}));
    EXPECT_FALSE(gProxy->isDeactivated());
}

TEST_F(ProxyApp, FrontChangesBeforeTheStartAreNotReported) {
    gProxy->activated(true);
    gProxy->activated(false);
    EXPECT_TRUE(proxy_calls().empty());
    EXPECT_FALSE(gProxy->isDeactivated());
}

TEST_F(ProxyApp, RequestQuitPostsToItself) {
    app_event(0);
    gProxy->requestQuit(true);
    run();
    EXPECT_EQ(proxy_calls(), (std::vector<std::string>{"start none empty", "canQuit"}));
    EXPECT_EQ(gProxy->getState(), NqProxyApplication::kQuitting) << "the posted quit arrived";
}

} // namespace
