// The port's applications on the suite's launcher: the root application that tells the Java
// side to quit when the browser comes back to it, the cycle proxy with its pending refresh, and
// the MIME types the Java side registers, whose content goes on to the content proxy.
#include <string>
#include <vector>

#include "browser/framework/apps/NqAppTable.h"
#include "ruda/klvn/apps/proxyapp/dev_proxy_apps.h"
#include "ruda/klvn/devlayer/dev_loop.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"
#include "tests/browser/apps/apps_fixture.h"

namespace {
int g_quit_commands;
bool g_provisioning_pending;
} // namespace

// This test's ends of the Java side.
void DevSendQuitCommand() {
    g_quit_commands++;
}
bool DevProvisioningLaunchPending() {
    return g_provisioning_pending;
}

namespace {

// Content of a given MIME type, as the engine hands it to a content handler.
class TypedContent : public NqContent {
  public:
    explicit TypedContent(const char* type) : fType(type) {}
    const char* getMimeType() override { return fType; }
    const char* fType;
};

// Keeps the result and content of each response it receives.
class Responses : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        int32_t r = -1;
        e->findInt(kServiceResult, &r);
        results.push_back(r);
        auto* c = static_cast<NqContent*>(e->findRefCnt(kServiceContent));
        if (c) c->AddRef();
        if (contents.size() < results.size()) contents.resize(results.size() - 1);
        contents.push_back(c);
        return true;
    }
    ~Responses() override {
        for (NqContent* c : contents)
            if (c) c->Release();
    }
    std::vector<int32_t> results;
    std::vector<NqContent*> contents;
};

// What the "app" scheme received: "MESSAGE PATH TYPE LENGTH" of the content it carried.
std::vector<std::string>& app_requests() {
    static std::vector<std::string> seen;
    return seen;
}
bool note_app_request(uint16_t message, const char* path, NqEvent*, int32_t* result,
                      NqEvent* request) {
    auto* content = static_cast<DevProxyContent*>(NqServiceEvent::FromEvent(request)->GetContent());
    app_requests().push_back(std::to_string(message) + " " + (path ? path : "-") + " " +
                             (content ? content->getMimeType() : "-") + " " +
                             std::to_string(content ? content->getLength() : 0));
    *result = 1;
    return false;
}

class DeviceApps : public AppsSuite {
  protected:
    void SetUp() override {
        AppsSuite::SetUp();
        g_quit_commands = 0;
        g_provisioning_pending = false;
        gDevRootViewStopPending = 0;
        DevPrintClear();
    }
    static void launch(const char* name) {
        NqAppLauncher::Launch(name, false, nullptr);
        run();
    }
    static void back_to_root() {
        while (NqAppLauncher::RequestQuitFront())
            run();
    }
    // A request of the kind to the service, its content length and content given.
    static NqServiceEvent* request(uint16_t kind, NqEventSink* reply, NqContent* content,
                                   int32_t length) {
        auto* e = new NqServiceEvent(
            kind, reply ? new NqEvent(kNotify_NqEvent, reply->getSinkID()) : nullptr, 0, 0);
        if (content) e->SetContent(content);
        if (length >= 0) e->setContentLength(length);
        return e;
    }
};

TEST_F(DeviceApps, TheTableHoldsThePortsRowsAndTheRootIsThePortsOwn) {
    ASSERT_EQ(DevGetDeviceAppCount(), 2);
    const NqAppTableRow* rows = DevGetDeviceAppTable();
    EXPECT_STREQ(rows[0].name(), "Veltra_Proxy_App");
    EXPECT_EQ(rows[0].mode, 2u);
    EXPECT_STREQ(rows[1].name(), "Veltra_Cycle_Proxy_App");
    EXPECT_EQ(rows[1].mode, 1u);
    EXPECT_EQ(NqAppTable::Find("Veltra_Cycle_Proxy_App"), &rows[1]);
    EXPECT_EQ(DevGetRootAppFactory(), &DevNewRootApp);
    EXPECT_STREQ(DevGetStartupAppName(), "");
}

TEST_F(DeviceApps, TheRootQuitsTheJavaSideOnlyWhenItComesBackToTheFront) {
    NqAppLauncher::Start();
    run();
    EXPECT_EQ(g_quit_commands, 0) << "the first activation only starts the root";
    EXPECT_EQ(gDevRootViewStopPending, 0);

    launch("bookmarks");
    EXPECT_EQ(g_quit_commands, 0) << "going to the back is no quit";
    back_to_root();
    EXPECT_EQ(g_quit_commands, 1);
    EXPECT_EQ(gDevRootViewStopPending, 1);

    // While the Java side's provisioning launch waits, the root stays.
    gDevRootViewStopPending = 0;
    g_provisioning_pending = true;
    launch("editurl");
    back_to_root();
    EXPECT_EQ(g_quit_commands, 1);
    EXPECT_EQ(gDevRootViewStopPending, 0);
    g_provisioning_pending = false;
    launch("about");
    back_to_root();
    EXPECT_EQ(g_quit_commands, 2);
}

TEST_F(DeviceApps, ARefreshBeforeTheCycleProxyRunsWaitsForItsCommand) {
    EXPECT_EQ(DevCycleProxy(), nullptr);
    DevRefreshCycleProxy();
    EXPECT_TRUE(DevCycleProxyRefreshPending());
    // Its command with true leaves the refresh waiting, and so does its construction.
    ASSERT_TRUE(DevLaunchCycleProxy());
    while (!DevCycleProxy() && NqEvent_DispatchOne()) {
    }
    NqApplication* app = DevCycleProxy();
    ASSERT_NE(app, nullptr) << "made for the request";
    EXPECT_STREQ(DevPrintCaptured(), "Calling constructor\n");
    DevCycleProxyCommand(app, true);
    EXPECT_TRUE(DevCycleProxyRefreshPending());
    EXPECT_FALSE(DevCycleProxyIsActive());
    // The launcher's start of the new instance is its command with false: the refresh is done.
    run();
    EXPECT_FALSE(DevCycleProxyRefreshPending());
    EXPECT_TRUE(DevCycleProxyIsActive()) << "the refresh activates it";

    // A refresh while it runs happens at once; a second launch reuses it.
    app->activate(false);
    DevRefreshCycleProxy();
    EXPECT_FALSE(DevCycleProxyRefreshPending());
    EXPECT_TRUE(DevCycleProxyIsActive());
    ASSERT_TRUE(DevLaunchCycleProxy());
    run();
    EXPECT_EQ(DevCycleProxy(), app);
    EXPECT_EQ(NqAppLauncher::CountInstances("Veltra_Cycle_Proxy_App"), 1);

    // Events that carry data from the device are its own; it forgets itself when it ends.
    NqEvent* data = new NqEvent(kCustom_NqEvent, app->getSinkID());
    data->addMetaData("data_from_device", new NqMetaData);
    EXPECT_EQ(NqEvent::SendTo(data, app->getSinkID()), kNqEventHandled);
    delete data;
    NqEvent* other = new NqEvent(kCustom_NqEvent, app->getSinkID());
    other->addMetaData("data_from_elsewhere", new NqMetaData);
    EXPECT_NE(NqEvent::SendTo(other, app->getSinkID()), kNqEventHandled);
    delete other;
    DevPrintClear();
    back_to_root();
    NqAppLauncher::QuitAllForShutdown();
    run();
    EXPECT_EQ(DevCycleProxy(), nullptr);
    EXPECT_STREQ(DevPrintCaptured(), "Calling destructor\n");
}

TEST_F(DeviceApps, AMimeTypeRegisteredTwiceHasOneRegistration) {
    int32_t before = NqService::GetDevContentCount();
    DevRegisterMimeType("audio/amr");
    DevRegisterMimeType("audio/amr");
    EXPECT_EQ(NqService::GetDevContentCount(), before + 1);
    int32_t index = -1;
    ASSERT_TRUE(NqService::FindDevContent("audio/amr", &index));
    EXPECT_EQ(NqService::GetDevContentFlags(index), 2048u);
    DevUnregisterMimeType("audio/amr");
    EXPECT_FALSE(NqService::FindDevContent("audio/amr", &index));
    EXPECT_FALSE(NqService::IsRegistered("audio/amr"));
    DevUnregisterMimeType("audio/amr"); // none left: nothing happens
    EXPECT_EQ(NqService::GetDevContentCount(), before);
    EXPECT_STREQ(DevPrintCaptured(), "");
}

TEST_F(DeviceApps, ContentOfARegisteredTypeBecomesProxyContentForRequestsOnly) {
    DevRegisterMimeType("video/3gpp");
    TypedContent* source = new TypedContent("video/3gpp");
    Responses* sink = new Responses;
    NqService::Send("video/3gpp", request(NqServiceEvent::kRequest, sink, source, 4096));
    NqService::Send("video/3gpp", request(NqServiceEvent::kRequestPreview, sink, source, -1));
    run();
    ASSERT_EQ(sink->results, (std::vector<int32_t>{1, 1}));
    struct Want {
        int32_t length;
    } wants[] = {{4096}, {-1}};
    for (size_t i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        auto* made = static_cast<DevProxyContent*>(sink->contents[i]);
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->getMimeType(), "video/3gpp");
        EXPECT_EQ(made->getLength(), wants[i].length);
        EXPECT_EQ(made->getFlags() & NqContent::kHandlesItself_Flag,
                  uint32_t(NqContent::kHandlesItself_Flag));
    }
    // Other kinds make nothing.
    for (uint16_t kind :
         {NqServiceEvent::kNoMessage, NqServiceEvent::kQuit, NqServiceEvent::kReply})
        EXPECT_EQ(DevMimeContentHandler(kind, source, nullptr), nullptr) << kind;
    source->Release();
    sink->Release();
}

TEST_F(DeviceApps, ProxyContentWithoutAReplyLaunchesTheContentProxy) {
    DevRegisterMimeType("audio/midi");
    ASSERT_TRUE(NqService::RegisterProc("app", note_app_request));
    app_requests().clear();
    TypedContent* source = new TypedContent("audio/midi");
    NqService::Send("audio/midi", request(NqServiceEvent::kRequest, nullptr, source, 10));
    source->Release();
    run();
    EXPECT_EQ(app_requests(), (std::vector<std::string>{"1 Veltra_Proxy_App audio/midi 10"}));
    // With no content the launch is a plain request to the proxy's service.
    nq_apps_standin_clear();
    EXPECT_TRUE(DevLaunchContentProxy(nullptr));
    run();
    EXPECT_NE(
        std::string(nq_apps_standin_log()).find("Veltra_Proxy_App service Veltra_Proxy_App: 1"),
        std::string::npos)
        << nq_apps_standin_log();
}

TEST_F(DeviceApps, AnOverlongMimeTypeIsAnAssertionAndKeptEmpty) {
    std::string longest(255, 'a'), over(256, 'b');
    uint32_t asserts = DevAssertCount();
    DevProxyContent* fits = new DevProxyContent(longest.c_str(), 1);
    EXPECT_EQ(DevAssertCount(), asserts);
    EXPECT_EQ(fits->getMimeType(), longest);
    DevProxyContent* cut = new DevProxyContent(over.c_str(), 1);
    EXPECT_EQ(DevAssertCount(), asserts + 1);
    EXPECT_STREQ(cut->getMimeType(), "");
    fits->Release();
    cut->Release();
}

} // namespace
