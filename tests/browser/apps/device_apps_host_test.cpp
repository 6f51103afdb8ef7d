// The port's applications on the suite's launcher: the root application that tells the Java
// side to quit when the browser comes back to it, the cycle proxy with its pending refresh, and
// the MIME types the Java side registers, whose content goes on to the content proxy.
#include <string>
#include <vector>

#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/framework/apps/NqAppTable.h"
#include "browser/framework/common/nq_istream.h"
#include "ruda/klvn/apps/proxyapp/dev_proxy_apps.h"
#include "ruda/klvn/devlayer/dev_loop.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"
#include "tests/browser/apps/apps_fixture.h"

namespace {
int g_quit_commands;
bool g_provisioning_pending;

// This test's Java content launchers: what each call brought, and the bytes written.
std::vector<std::string> g_launcher_calls;
std::string g_launcher_bytes;
int g_launcher_accept_writes = -1; // writes answered "go on" before the first refusal
int g_launchers_made;
} // namespace

struct DevContentLauncher {
    int id;
};
DevContentLauncher* DevNewContentLauncher(const char* url, const char* type) {
    g_launcher_calls.push_back(std::string("new ") + (url ? url : "-") + " " + (type ? type : "-"));
    return new DevContentLauncher{++g_launchers_made};
}
void DevContentLauncherAddHeader(DevContentLauncher*, const char* name, const char* value) {
    g_launcher_calls.push_back(std::string("header ") + name + ": " + value);
}
void DevContentLauncherStart(DevContentLauncher*, int32_t length) {
    g_launcher_calls.push_back("start " + std::to_string(length));
}
bool DevContentLauncherWrite(DevContentLauncher*, const void* data, int32_t length) {
    g_launcher_calls.push_back("write " + std::to_string(length));
    g_launcher_bytes.append(static_cast<const char*>(data), size_t(length));
    if (g_launcher_accept_writes < 0) return true;
    return g_launcher_accept_writes-- > 0;
}
void DevContentLauncherFinish(DevContentLauncher*, int32_t status) {
    g_launcher_calls.push_back("finish " + std::to_string(status));
}
void DevContentLauncherCancel(DevContentLauncher*) {
    g_launcher_calls.push_back("cancel");
}
void DevContentLauncherRelease(DevContentLauncher* l) {
    g_launcher_calls.push_back("release");
    delete l;
}

// This test's ends of the Java side.
void DevSendQuitCommand() {
    g_quit_commands++;
}
bool DevProvisioningLaunchPending() {
    return g_provisioning_pending;
}

namespace {

// Content of a given MIME type, as the engine hands it to a content handler, with its URL and
// bytes when given.
class TypedContent : public NqContent {
  public:
    explicit TypedContent(const char* type, const char* url = nullptr, std::string bytes = "")
        : fType(type), fUrl(url), fBytes(std::move(bytes)) {}
    const char* getMimeType() override { return fType; }
    const char* getLocation() override { return fUrl; }
    NqIStream* openSourceStream() override {
        return fUrl ? new NqMemIStream(fBytes.data(), uint32_t(fBytes.size()), false) : nullptr;
    }
    const char* fType;
    const char* fUrl;
    std::string fBytes;
};

std::string pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++)
        s[i] = char((i * 7 + i / 251) & 0xFF);
    return s;
}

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
        g_launcher_calls.clear();
        g_launcher_bytes.clear();
        g_launcher_accept_writes = -1;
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

    // A refresh while it runs reaches it on the loop as its command; a second launch reuses it.
    app->activate(false);
    DevRefreshCycleProxy();
    EXPECT_FALSE(DevCycleProxyIsActive()) << "not on the caller's thread";
    run();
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

// Names that are not MIME types are refused with the warning and leave the registry as it was:
// services and schemes keep their handlers.
TEST_F(DeviceApps, NamesThatAreNotMimeTypesAreRefused) {
    DevRegisterSchemeHandlers();
    const char* refused[] = {"rtsp",        "bookmarks",   "", "/plain", "text", "text/plain\r\nx",
                             "text/pl ain", "text/plain/x"};
    int32_t before = NqService::GetDevContentCount();
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        bool registered = NqService::IsRegistered(name);
        DevPrintClear();
        DevRegisterMimeType(name);
        EXPECT_EQ(DevPrintCaptured(), std::string("WARNING: mimeType ") + name +
                                          " could not be registered with Kelvane \n");
        DevUnregisterMimeType(name);
        EXPECT_EQ(NqService::IsRegistered(name), registered);
    }
    EXPECT_EQ(NqService::GetDevContentCount(), before);
    EXPECT_TRUE(NqService::IsRegistered("rtsp") && NqService::IsRegistered("bookmarks"));
    // A family is a type too.
    DevPrintClear();
    DevRegisterMimeType("image/");
    EXPECT_STREQ(DevPrintCaptured(), "");
    EXPECT_TRUE(NqService::IsRegistered("image/"));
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
    EXPECT_EQ(NqAppLauncher::CountInstances("Veltra_Proxy_App"), 0);
    EXPECT_TRUE(DevLaunchContentProxy(nullptr));
    run();
    EXPECT_EQ(NqAppLauncher::CountInstances("Veltra_Proxy_App"), 1);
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

// Content handed to the content proxy streams to a new Java launcher once the proxy is in
// front, in pieces of 1024 bytes, and the finish ends the proxy; a launcher that refuses a
// write gets no more, and the finish still reports and ends it.
TEST_F(DeviceApps, TheContentProxyStreamsItsContentToTheJavaLauncher) {
    NqAppLauncher::Start();
    run();
    struct Case {
        const char* name;
        size_t size;
        int accept;
        std::vector<std::string> calls;
        size_t delivered;
    } cases[] = {
        {"whole",
         2500,
         -1,
         {"new http://media.test/a.amr audio/amr", "header Content-Type: audio/amr", "start 2500",
          "write 1024", "write 1024", "write 452", "finish 0", "release"},
         2500},
        {"refused after the first",
         2500,
         0,
         {"new http://media.test/a.amr audio/amr", "header Content-Type: audio/amr", "start 2500",
          "write 1024", "finish 0", "release"},
         1024},
        {"empty",
         0,
         -1,
         {"new http://media.test/a.amr audio/amr", "header Content-Type: audio/amr", "start 2500",
          "finish 0", "release"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_launcher_calls.clear();
        g_launcher_bytes.clear();
        g_launcher_accept_writes = c.accept;
        const std::string bytes = pattern(c.size);
        TypedContent* source = new TypedContent("audio/amr", "http://media.test/a.amr", bytes);
        DevProxyContent* content = new DevProxyContent("audio/amr", 2500, source);
        source->Release();
        NqServiceEvent* e = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, 0);
        e->SetContent(content);
        content->Release();
        NqService::Send("Veltra_Proxy_App", e);
        run();
        EXPECT_EQ(g_launcher_calls, c.calls);
        EXPECT_EQ(g_launcher_bytes, bytes.substr(0, c.delivered));
        EXPECT_EQ(NqAppLauncher::CountInstances("Veltra_Proxy_App"), 0) << "the finish ends it";
        EXPECT_STREQ(NqAppLauncher::GetAppName(NqAppLauncher::GetFrontACID()), "root-app");
    }
    // Content without bytes makes no launcher and the proxy stays.
    NqServiceEvent* e = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, 0);
    DevProxyContent* bare = new DevProxyContent("audio/amr", -1);
    e->SetContent(bare);
    bare->Release();
    g_launcher_calls.clear();
    NqService::Send("Veltra_Proxy_App", e);
    run();
    EXPECT_TRUE(g_launcher_calls.empty());
    EXPECT_EQ(NqAppLauncher::CountInstances("Veltra_Proxy_App"), 1);
    EXPECT_EQ(new_asserts(), 0u) << last_assert_;
}

// The sink's ends: finish and cancel only while a request is active, each ending the owner;
// only the cancel error code cancels; no launcher means no start and no writes.
TEST_F(DeviceApps, TheLauncherSinkEndsOnceAndOnlyForTheCancelError) {
    ASSERT_TRUE(DevLaunchCycleProxy());
    run();
    NqApplication* owner = DevCycleProxy();
    ASSERT_NE(owner, nullptr);
    {
        DevLauncherSink sink(owner, DevNewContentLauncher("u", "t"), 5);
        sink.finish(3); // not started: nothing
        sink.error(-1001);
        EXPECT_TRUE(sink.start());
        EXPECT_TRUE(sink.isActive());
        int32_t taken = -1;
        EXPECT_EQ(sink.write("abc", 3, &taken), 1);
        EXPECT_EQ(taken, 3);
        sink.error(-1001); // other errors are ignored
        EXPECT_TRUE(sink.isActive());
        sink.error(DevLauncherSink::kCancelledError);
        EXPECT_FALSE(sink.isActive());
        sink.cancel();
        sink.finish(0);
        EXPECT_EQ(sink.progress(), 0);
    }
    EXPECT_EQ(g_launcher_calls,
              (std::vector<std::string>{"new u t", "start 5", "write 3", "cancel", "release"}));
    run();
    EXPECT_EQ(DevCycleProxy(), nullptr) << "the cancel ended the owner";

    g_launcher_calls.clear();
    DevLauncherSink none(nullptr, nullptr, 5);
    EXPECT_FALSE(none.start());
    int32_t taken = -1;
    EXPECT_EQ(none.write("x", 1, &taken), 0);
    EXPECT_EQ(taken, 0);
    none.headers("text/plain");
    EXPECT_TRUE(g_launcher_calls.empty());
}

} // namespace

namespace {

// The stream of content still arriving: it keeps the sink it feeds, and the test delivers.
struct ArrivingStream : NqContentSinkStream {
    ~ArrivingStream() override {
        if (sink) sink->Release();
        closed++;
    }
    void feed(NqDataSink* s) override {
        s->AddRef();
        sink = s;
    }
    NqDataSink* sink = nullptr;
    static int closed;
};
int ArrivingStream::closed;

struct Title : NqContentDescription {
    const char* getText() override { return "Ring tone: Bells"; }
};

// Content on its way from a transfer: a sink stream, optionally a description; no source.
class ArrivingContent : public NqContent {
  public:
    explicit ArrivingContent(bool described) : fDescribed(described) {}
    const char* getMimeType() override { return "audio/amr"; }
    const char* getLocation() override { return "http://media.test/bells.amr"; }
    int32_t getContentLength() override { return 3000; }
    NqContentDescription* getDescription() override { return fDescribed ? &fTitle : nullptr; }
    NqContentSinkStream* openSinkStream(uint32_t flags) override {
        askedFlags = flags;
        return last = new ArrivingStream;
    }
    ArrivingStream* last = nullptr;
    uint32_t askedFlags = 0;

  private:
    bool fDescribed;
    Title fTitle;
};

// The proxy's command with the code, sent straight to it: whether it was handled.
bool command_handled(uint32_t app, int32_t code) {
    NqEvent* command = new NqAppEvent(0, app);
    command->setFast32(code);
    bool handled = NqEvent::SendTo(command, app) == kNqEventHandled;
    delete command;
    return handled;
}

// Content that is still arriving is fed to a launcher sink as it comes: the launcher is named by
// the description (else the location), the response's content type goes to it as a header, the
// proxy's status command is the sink's while the hand-off runs, and the finish or the cancel
// ends the proxy.
TEST_F(DeviceApps, ArrivingContentIsFedToTheLauncherAndTheProxysCommandReachesItsSink) {
    NqAppLauncher::Start();
    run();
    struct Case {
        const char* name;
        bool described;
        bool cancel;
        std::vector<std::string> calls;
    } cases[] = {
        {"described, finished",
         true,
         false,
         {"new Ring tone: Bells audio/amr", "header Content-Type: audio/amr", "start 3000",
          "write 1000", "write 700", "finish 5", "release"}},
        {"by location, cancelled",
         false,
         true,
         {"new http://media.test/bells.amr audio/amr", "header Content-Type: audio/amr",
          "start 3000", "write 1000", "write 700", "cancel", "release"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_launcher_calls.clear();
        g_launcher_bytes.clear();
        ArrivingStream::closed = 0;
        ArrivingContent* content = new ArrivingContent(c.described);
        NqServiceEvent* e = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, 0);
        e->SetContent(content);
        NqService::Send("Veltra_Proxy_App", e);
        run();
        ASSERT_NE(content->last, nullptr) << "asked for the arriving stream";
        EXPECT_EQ(content->askedFlags, 1u);
        NqDataSink* sink = content->last->sink;
        ASSERT_NE(sink, nullptr) << "the stream feeds the proxy's sink";
        ASSERT_STREQ(NqAppLauncher::GetAppName(NqAppLauncher::GetFrontACID()), "Veltra_Proxy_App");
        const uint32_t proxyId = NqAppLauncher::GetFrontAppID();

        MimeHeaderList* response = MimeHeaderNew();
        ASSERT_TRUE(MimeHeaderAdd(response, "Content-Type", "audio/amr; x=1"));
        ASSERT_TRUE(MimeHeaderAdd(response, "Server", "peer"));
        sink->headers(response);
        MimeHeaderFree(response);
        EXPECT_TRUE(sink->start());
        const std::string bytes = pattern(1700);
        int32_t taken = 0;
        EXPECT_EQ(sink->write(bytes.data(), 1000, &taken), 1);
        EXPECT_EQ(taken, 1000);
        EXPECT_EQ(sink->write(bytes.data() + 1000, 700, &taken), 1);
        // While the hand-off runs the status command is the sink's; other codes are not.
        EXPECT_TRUE(command_handled(proxyId, DevLauncherSink::kStatusCommand));
        EXPECT_FALSE(command_handled(proxyId, 1));
        if (c.cancel)
            sink->cancel();
        else
            sink->finish(5);
        EXPECT_FALSE(command_handled(proxyId, DevLauncherSink::kStatusCommand))
            << "nothing is under way";
        run();
        EXPECT_EQ(g_launcher_calls, c.calls);
        EXPECT_EQ(g_launcher_bytes, bytes);
        EXPECT_EQ(NqAppLauncher::CountInstances("Veltra_Proxy_App"), 0) << "the end ends it";
        EXPECT_EQ(ArrivingStream::closed, 1) << "the proxy's end closes the stream";
        content->Release();
    }
    EXPECT_EQ(new_asserts(), 0u) << last_assert_;
}

// A transfer may hold the proxy's sink beyond the proxy: its end still reaches the Java launcher,
// and never the proxy that is gone.
TEST_F(DeviceApps, ASinkThatOutlivesTheProxyEndsWithoutIt) {
    NqAppLauncher::Start();
    run();
    g_launcher_calls.clear();
    ArrivingContent* content = new ArrivingContent(false);
    NqServiceEvent* e = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, 0);
    e->SetContent(content);
    NqService::Send("Veltra_Proxy_App", e);
    run();
    ASSERT_NE(content->last, nullptr);
    NqDataSink* held = content->last->sink;
    ASSERT_NE(held, nullptr);
    held->AddRef(); // the transfer's own reference
    EXPECT_TRUE(held->start());
    ASSERT_TRUE(NqAppLauncher::RequestQuitFront());
    run();
    EXPECT_EQ(NqAppLauncher::CountInstances("Veltra_Proxy_App"), 0);
    held->finish(0);
    held->Release();
    run();
    EXPECT_EQ(g_launcher_calls,
              (std::vector<std::string>{"new http://media.test/bells.amr audio/amr", "start 3000",
                                        "finish 0", "release"}));
    EXPECT_STREQ(NqAppLauncher::GetAppName(NqAppLauncher::GetFrontACID()), "root-app");
    EXPECT_EQ(new_asserts(), 0u) << last_assert_;
    content->Release();
}

} // namespace
