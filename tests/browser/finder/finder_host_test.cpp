// The finder: a request without URL opens "resource:home", the answer's picture is pushed as a
// viewer layer, a URL message during a request is ignored, back at the bottom closes the finder
// and answers the requester once, self-opening content pushes nothing, URLs no service takes
// and "file:" URLs that leave the suite's files show a notice and open nothing.
#include "browser/finder/NqFinder.h"
#include "browser/finder/NqFinderViewer.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/content/nq_content_service.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/view/transition/NqTransition.h"
#include "tests/browser/apps/apps_fixture.h"

namespace {

class SizedImage : public NqImage {
  public:
    SizedImage(int32_t w, int32_t h) { setSize(NqImageSize{w << 16, h << 16}); }
    int32_t drawImage(NqCanvas*, const NqPaint&, bool) override { return 0; }
    int32_t load(NqMID*) override { return 0; }
};

// A content with a picture, or one that opens itself (answering 64 to the query 256).
class TestContent : public NqContent {
  public:
    explicit TestContent(bool selfOpening) : fSelf(selfOpening) {}
    uint32_t getCapabilities() override { return fSelf ? uint32_t(kCanView) : uint32_t(kCanImage); }
    NqImage* getImage() override { return fSelf ? nullptr : new SizedImage(100, 50); }
    uint32_t mapValue(uint32_t value) override { return fSelf && value == 256 ? 64 : value; }
    bool open() override {
        fOpened++;
        return true;
    }
    bool fSelf;
    int32_t fOpened = 0;
};

std::vector<std::string>& asked() {
    static std::vector<std::string> a;
    return a;
}
TestContent* gAnswer; // what the test services answer with (nil: result 0)

bool test_proc(uint16_t, const char* path, NqEvent* response, int32_t* result, NqEvent*) {
    asked().push_back(path ? path : "-");
    if (response && gAnswer) response->addRefCnt(kServiceContent, gAnswer);
    *result = gAnswer ? 1 : 0;
    return false;
}

NqFinder* gFinder;

class Recorder : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        got++;
        (void)e;
        return true;
    }
    int32_t got = 0;
};

class Finder : public AppsSuite {
  protected:
    void SetUp() override {
        AppsSuite::SetUp();
        asked().clear();
        gAnswer = nullptr;
        screen_ = NqTransition::GetDuration(NqTransition::kScreen);
        NqTransition::SetDuration(NqTransition::kScreen, 0);
        for (const char* s : {"resource", "file", "test"}) {
            NqEventHandler::Unregister(s, NqEventHandler::kGlobal_Search);
            ASSERT_TRUE(NqService::RegisterProc(s, test_proc));
        }
        rec_ = new Recorder();
        // The finder as the launcher starts it from the suite's table.
        NqAppLauncher::Start();
        run();
        NqAppLauncher::Launch("NqFinder", false, nullptr);
        run();
        uint32_t app = NqAppContainerList::ACToAppID(NqAppLauncher::GetFrontACID());
        gFinder = static_cast<NqFinder*>(NqEventSink::LookupAnyContext(app));
        ASSERT_STREQ(NqAppLauncher::GetAppName(NqAppLauncher::GetFrontACID()), "NqFinder");
        ASSERT_NE(gFinder, nullptr);
    }
    void TearDown() override {
        rec_->Release();
        NqTransition::SetDuration(NqTransition::kScreen, screen_);
        AppsSuite::TearDown();
        if (gAnswer) gAnswer->Release();
        gAnswer = nullptr;
    }
    // A request to the finder with the URL (nil: none), answered to the recorder.
    void request(const char* url) {
        NqServiceEvent* e = new NqServiceEvent(NqServiceEvent::kRequest,
                                               new NqEvent(kNotify_NqEvent, rec_->getSinkID()), 0,
                                               gFinder->getSinkID());
        if (url) e->setURL(url);
        NqEvent::PostTo(e, gFinder->getSinkID());
        run();
    }
    void plugin(NqPluginEvent* e) {
        NqEvent::PostTo(e, gFinder->getSinkID());
        run();
    }
    int32_t screen_ = 0;
    Recorder* rec_ = nullptr;
};

TEST_F(Finder, ARequestWithoutURLOpensHomeAndShowsThePictureItAnswers) {
    gAnswer = new TestContent(false);
    request(nullptr);
    EXPECT_EQ(asked(), std::vector<std::string>{"home"});
    ASSERT_EQ(gFinder->countLayers(), 1);
    EXPECT_FALSE(gFinder->isRequestActive());
    NqView* top = gFinder->getTopView();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(gFinder->getWidth(), 176 << 16);
    EXPECT_EQ(top->getWidth(), gFinder->getWidth()) << "the viewer fills the finder";
    EXPECT_EQ(static_cast<NqFinderViewer*>(top)->getFitIndex(), 7);
    EXPECT_EQ(rec_->got, 0) << "the requester waits until the finder closes";
}

TEST_F(Finder, AURLMessageDuringARequestIsIgnored) {
    // The service keeps the answer: the request stays active.
    NqEventHandler::Unregister("test", NqEventHandler::kGlobal_Search);
    ASSERT_TRUE(NqService::RegisterProc("test", [](uint16_t, const char* path, NqEvent* response,
                                                   int32_t*, NqEvent*) {
        asked().push_back(path ? path : "-");
        delete response;
        return true;
    }));
    request("test:first");
    EXPECT_TRUE(gFinder->isRequestActive());
    plugin(new NqPluginEvent(NqPluginEvent::kURL_Message, "test:second", gFinder->getSinkID()));
    EXPECT_EQ(asked(), std::vector<std::string>{"first"});
}

TEST_F(Finder, BackWithOneLayerClosesTheFinderAndAnswersOnce) {
    gAnswer = new TestContent(false);
    request("test:picture");
    ASSERT_EQ(gFinder->countLayers(), 1);
    plugin(new NqPluginEvent(NqPluginEvent::kBack_Message, gFinder->getSinkID()));
    EXPECT_EQ(rec_->got, 1);
    EXPECT_EQ(gFinder->getResponse(), nullptr);
    run();
    EXPECT_EQ(rec_->got, 1) << "answered once";
    EXPECT_EQ(NqAppLauncher::CountInstances("NqFinder"), 0) << "the finder closed";
}

TEST_F(Finder, BackFromASecondLayerPopsIt) {
    gAnswer = new TestContent(false);
    request("test:one");
    plugin(new NqPluginEvent(NqPluginEvent::kURL_Message, "test:two", gFinder->getSinkID()));
    ASSERT_EQ(gFinder->countLayers(), 2);
    NqView* first = nullptr;
    plugin(new NqPluginEvent(NqPluginEvent::kBack_Message, gFinder->getSinkID()));
    EXPECT_EQ(gFinder->countLayers(), 1);
    first = gFinder->getTopView();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(rec_->got, 0) << "still open";
}

TEST_F(Finder, SelfOpeningContentPushesNoLayer) {
    gAnswer = new TestContent(true);
    request("test:self");
    EXPECT_EQ(gAnswer->fOpened, 1);
    EXPECT_EQ(gFinder->countLayers(), 0);
}

// URLs that open nothing: a notice, no layer, and for a "file:" path that leaves the suite's
// files not even a request.
TEST_F(Finder, RefusedURLsShowANoticeAndOpenNothing) {
    struct Case {
        const char* url;
        const char* notice; // the notice printed
        std::vector<std::string> asked;
    } cases[] = {
        {"file:/../etc/passwd", "notice File not found", {}},
        {"file:/sys/%2e%2e/%2e%2e/x", "notice File not found", {}},
        {"file:relative.png", "notice File not found", {}},
        {"file://elsewhere/x.png", "notice File not found", {}},
        {"nobody:x", "notice Unable to view this file", {}},
        {"test:x", "notice Unable to view this file", {"x"}},
        {"file:/user/a.png", "notice Unable to view this file", {"/user/a.png"}},
    };
    for (const Case& c : cases) {
        asked().clear();
        DevPrintClear();
        plugin(new NqPluginEvent(NqPluginEvent::kURL_Message, c.url, gFinder->getSinkID()));
        EXPECT_EQ(asked(), c.asked) << c.url;
        EXPECT_NE(strstr(DevPrintCaptured(), c.notice), nullptr) << c.url;
        EXPECT_EQ(gFinder->countLayers(), 0) << c.url;
        EXPECT_FALSE(gFinder->isRequestActive()) << c.url;
    }
}

TEST_F(Finder, FilePathCases) {
    struct Case {
        const char* url;
        const char* path; // nil: refused
    } cases[] = {
        {"file:/user/a.png", "/user/a.png"},
        {"file:///user/a.png", "/user/a.png"},
        {"file://localhost/user/a.png", "/user/a.png"},
        {"file:/user/my%20pic.png?x=1#f", "/user/my pic.png"},
        {"file:/user/../sys/x", nullptr},
        {"file:/user/./x", nullptr},
        {"file:/user/%2E%2E/x", nullptr},
        {"file:/user/a%5Cb", nullptr},
        {"file:/user/a%00b", nullptr},
        {"file:/user/a%2", nullptr},
        {"file:/user//x", nullptr},
        {"file:/user/", nullptr},
        {"file:", nullptr},
        {"file:x", nullptr},
        {"file://host/x", nullptr},
        {"http://a/x", nullptr},
        {"file:/user/..", nullptr},
        {"file:/user/...", "/user/..."},
    };
    for (const Case& c : cases) {
        NqString path;
        EXPECT_EQ(NqContentServiceFilePath(c.url, &path), c.path != nullptr) << c.url;
        EXPECT_STREQ(path.text(), c.path ? c.path : "") << c.url;
    }
    std::string longURL = "file:/" + std::string(300, 'a');
    EXPECT_FALSE(NqContentServiceFilePath(longURL.c_str(), nullptr)) << "longer than a path";
}

// A request for the finder's own URL ("finder:") asks for the finder itself: it opens home,
// and no second finder starts (each would ask for the same URL again). URLs of the finder's
// and the pickers' services are never fetched from inside it.
TEST_F(Finder, TheFinderAskedForItselfOpensHomeAndStartsNoOther) {
    gAnswer = new TestContent(false);
    uint32_t before = DevAssertCount();
    request("finder:");
    run();
    EXPECT_EQ(asked(), std::vector<std::string>{"home"});
    EXPECT_EQ(NqAppLauncher::CountInstances("NqFinder"), 1);
    EXPECT_EQ(gFinder->countLayers(), 1);
    for (const char* url : {"finder:", "finder:resource:home", "picker-files:x", "FINDER:"}) {
        asked().clear();
        DevPrintClear();
        plugin(new NqPluginEvent(NqPluginEvent::kURL_Message, url, gFinder->getSinkID()));
        EXPECT_TRUE(asked().empty()) << url;
        EXPECT_NE(strstr(DevPrintCaptured(), "notice File not found"), nullptr) << url;
        EXPECT_EQ(NqAppLauncher::CountInstances("NqFinder"), 1) << url;
        EXPECT_EQ(NqAppLauncher::CountInstances("NqFinderPicker"), 0) << url;
        EXPECT_EQ(gFinder->countLayers(), 1) << url;
    }
    EXPECT_EQ(DevAssertCount(), before) << DevAssertLast().expression;
}

// A service that answers without a result could not serve the request: the finder shows
// its notice as for a false result, and reports nothing.
TEST_F(Finder, AnAnswerWithoutAResultShowsTheNotice) {
    NqEventHandler::Unregister("test", NqEventHandler::kGlobal_Search);
    ASSERT_TRUE(NqService::RegisterProc(
        "test", [](uint16_t, const char*, NqEvent* response, int32_t*, NqEvent*) {
            NqEvent::Post(response); // no result in it
            return true;
        }));
    uint32_t before = DevAssertCount();
    DevPrintClear();
    request("test:x");
    EXPECT_NE(strstr(DevPrintCaptured(), "notice Unable to view this file"), nullptr);
    EXPECT_FALSE(gFinder->isRequestActive());
    EXPECT_EQ(gFinder->countLayers(), 0);
    EXPECT_EQ(DevAssertCount(), before) << DevAssertLast().expression;
}

TEST_F(Finder, QuitPostsAPendingResponse) {
    NqEventHandler::Unregister("test", NqEventHandler::kGlobal_Search);
    ASSERT_TRUE(NqService::RegisterProc("test", [](uint16_t, const char*, NqEvent* response,
                                                   int32_t*, NqEvent*) {
        delete response;
        return true;
    }));
    request("test:never");
    EXPECT_EQ(rec_->got, 0);
    NqApplication::requestQuit(gFinder, true, false);
    run();
    EXPECT_EQ(rec_->got, 1) << "the requester hears of the finder's end";
}

} // namespace
