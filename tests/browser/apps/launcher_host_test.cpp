// The launcher on the host loop: the start with root and magic containers, launches by name
// in both modes, previews, quits back to the root, the quit of all in order, switches, the
// browser stacked twice, failed launches, the table listing, front listeners and launches by
// service name, URL scheme and content type.
#include <algorithm>
#include <map>

#include "browser/apps/about/DeviceRootApp.h"
#include "browser/apps/settings/NaSettingsApp.h"
#include "browser/framework/apps/nq_apps_neighbours.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/widgets/NqTextView.h"
#include "browser/framework/view/NqApplication.h"
#include "tests/browser/apps/apps_fixture.h"
#include "tests/browser/apps/launcher_model.h"

namespace {

// A sink in context 0 that keeps what it receives: "TYPE RESULT" (result -1 when absent).
class Recorder : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        int32_t r = -1;
        e->findInt(kServiceResult, &r);
        got.push_back(std::to_string(e->getType()) + " " + std::to_string(r));
        return true;
    }
    std::vector<std::string> got;
};

// Notes the application events that reach a real application ("NAME app MESSAGE") in the
// recording applications' log, so that their order shows beside the others'.
class AppWatch : public NqEventDelegate {
  public:
    explicit AppWatch(const char* name) : fName(name) {}
    bool HandleDelegateEvent(NqEventSink*, NqEvent* e) override {
        if (e->getType() == kApp_NqEvent)
            recording_app_note((fName + " app " + std::to_string(e->getFast16())).c_str());
        return false;
    }

  private:
    std::string fName;
};

// The application of a container.
NqEventSink* app_of(uint32_t ac) {
    return NqEventSink::LookupAnyContext(NqAppContainerList::ACToAppID(ac));
}

void watch(uint32_t ac, const char* name) {
    if (NqEventSink* app = app_of(ac)) {
        AppWatch* w = new AppWatch(name);
        NqEventSink::SetDelegate(app, w);
        w->Release();
    }
}

class Launcher : public AppsSuite {
  protected:
    void SetUp() override {
        AppsSuite::SetUp();
        NqAppLauncher::Start();
        run();
        watch(NqAppLauncher::GetRootACID(), "root-app");
        recording_app_clear();
    }
    void TearDown() override {
        if (rec_) rec_->Release();
        rec_ = nullptr;
        AppsSuite::TearDown();
    }
    static void launch(const char* name) {
        NqAppLauncher::Launch(name, false, nullptr);
        run();
    }
    // Launches a real application and watches its application events.
    static void launch_watched(const char* name) {
        launch(name);
        watch(NqAppLauncher::GetFrontACID(), name);
    }
    static std::string name_of(uint32_t ac) {
        const char* n = NqAppLauncher::GetAppName(ac);
        return n ? n : "-";
    }
    static std::string front() { return name_of(NqAppLauncher::GetFrontACID()); }
    static std::vector<std::string> stack() {
        uint32_t ids[64];
        int32_t n = NqAppLauncher::GetStack(ids, 64);
        std::vector<std::string> names;
        for (int32_t i = 0; i < n; i++)
            names.push_back(name_of(ids[i]));
        return names;
    }
    // The stand-in applications' lines that contain the text.
    static std::vector<std::string> log_lines(const char* text) {
        std::vector<std::string> lines;
        std::string all = recording_app_log();
        size_t at = 0;
        while (at < all.size()) {
            size_t end = all.find('\n', at);
            std::string line = all.substr(at, end - at);
            if (line.find(text) != std::string::npos) lines.push_back(line);
            at = end + 1;
        }
        return lines;
    }
    // A request whose response goes to the recorder.
    NqServiceEvent* request(uint16_t message) {
        if (!rec_) rec_ = new Recorder;
        return new NqServiceEvent(message, new NqEvent(kNotify_NqEvent, rec_->getSinkID()), 0, 0);
    }
    Recorder* rec_ = nullptr;
};

TEST_F(Launcher, StartPutsTheRootInFrontAndTheMagicContainerBeside) {
    EXPECT_EQ(front(), "root-app");
    EXPECT_EQ(NqAppLauncher::GetFrontACID(), NqAppLauncher::GetRootACID());
    EXPECT_TRUE(NqAppLauncher::IsStackEmpty());
    uint32_t magic = NqAppLauncher::GetMagicACID();
    ASSERT_NE(magic, 0u);
    EXPECT_EQ(name_of(magic), "magic-app");
    EXPECT_TRUE(NqAppLauncher::IsMagicApp(NqAppContainerList::ACToAppID(magic)));
    EXPECT_FALSE(NqAppLauncher::IsMagicApp(NqAppLauncher::GetFrontAppID()));
    EXPECT_EQ(NqEvent::GetReceiver(kFrontApp_Receiver), NqAppLauncher::GetRootACID());
    EXPECT_EQ(NqAppCtx_IdMap(), 7u);
    EXPECT_EQ(new_asserts(), 0u) << last_assert_;
}

TEST_F(Launcher, ModeOneReusesTheRunningInstanceAndModeTwoMakesANewOne) {
    struct Case {
        const char* name;
        int32_t instances;
        std::vector<std::string> stack;
    } cases[] = {{"browser", 1, {"browser"}}, {"bookmarks", 2, {"bookmarks", "bookmarks"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launch(c.name);
        uint32_t first = NqAppLauncher::GetFrontACID();
        launch(c.name);
        EXPECT_EQ(NqAppLauncher::CountInstances(c.name), c.instances);
        EXPECT_EQ(stack(), c.stack);
        EXPECT_EQ(front(), c.name);
        EXPECT_EQ(NqAppLauncher::GetFrontACID() == first, c.instances == 1);
        while (NqAppLauncher::RequestQuitFront())
            run();
        EXPECT_EQ(front(), "root-app");
    }
    // A new instance starts with message 0; the old front hears 3 and, back in front, 4.
    EXPECT_EQ(log_lines("root-app app"),
              (std::vector<std::string>{"root-app app 3", "root-app app 4", "root-app app 3",
                                        "root-app app 4"}));
    EXPECT_EQ(new_asserts(), 0u) << last_assert_;
}

TEST_F(Launcher, APreviewServesTheRequestAndEndsWithoutTakingTheFront) {
    NqAppLauncher::Launch("bsettings", true, request(NqServiceEvent::kRequestPreview));
    run();
    EXPECT_EQ(rec_->got, (std::vector<std::string>{"14 1"})) << "answered as the settings ended";
    EXPECT_EQ(front(), "root-app");
    EXPECT_TRUE(NqAppLauncher::IsStackEmpty());
    EXPECT_EQ(NqAppLauncher::CountInstances("bsettings"), 0) << "the preview container ended";
    EXPECT_EQ(NqAppCtx_IdMap(), 7u);
    EXPECT_TRUE(log_lines("root-app app").empty()) << "the front never changed";
}

TEST_F(Launcher, QuittingTheLastStackedApplicationBringsBackTheRoot) {
    launch("editurl");
    EXPECT_EQ(front(), "editurl");
    EXPECT_TRUE(NqAppLauncher::RequestQuitFront());
    run();
    EXPECT_EQ(front(), "root-app");
    EXPECT_TRUE(NqAppLauncher::IsStackEmpty());
    EXPECT_EQ(NqAppLauncher::CountInstances("editurl"), 0);
    EXPECT_EQ(log_lines("root-app app 4").size(), 1u);
    EXPECT_FALSE(NqAppLauncher::RequestQuitFront()) << "the root is not quit this way";
    EXPECT_EQ(new_asserts(), 0u) << last_assert_;
}

TEST_F(Launcher, QuitAllAsksEachApplicationInTurnAndTheRootLast) {
    launch_watched("bsettings");
    launch("browser");
    launch_watched("bsettings");
    EXPECT_EQ(stack(), (std::vector<std::string>{"bsettings", "browser", "bsettings"}));
    recording_app_clear();
    NqAppLauncher::QuitAll();
    run();
    EXPECT_EQ(log_lines("app 2"), (std::vector<std::string>{"bsettings app 2", "browser app 2",
                                                            "bsettings app 2", "root-app app 2"}));
    EXPECT_EQ(NqAppLauncher::GetFrontACID(), 0u);
    EXPECT_EQ(NqAppLauncher::GetRootACID(), 0u);
    EXPECT_EQ(NqAppContainerList::Count(), 1) << "only the magic container is left";
    EXPECT_EQ(NqAppLauncher::CountInstances("magic-app"), 1);
    EXPECT_EQ(new_asserts(), 0u) << last_assert_;
}

TEST_F(Launcher, TheMagicApplicationRefusesToQuitAndEndsOnlyAtShutdown) {
    uint32_t magic = NqAppLauncher::GetMagicACID();
    NqEvent::PostTo(new NqAppEvent(NqAppEvent::kRequestQuit, magic), magic);
    run();
    EXPECT_EQ(NqAppLauncher::CountInstances("magic-app"), 1);
    EXPECT_EQ(front(), "root-app");
    NqAppLauncher::QuitAllForShutdown();
    EXPECT_TRUE(NqAppContainerList::IsEmpty());
    EXPECT_EQ(NqAppCtx_IdMap(), 1u);
}

TEST_F(Launcher, ASwitchToAnUnstackedContainerLaunchesItsNameAgain) {
    struct Case {
        const char* name;
        bool reused;
    } cases[] = {{"bookmarks", false}, {"browser", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t loose = create(c.name); // made outside the launcher: neither stacked nor root
        NqAppLauncher::SwitchTo(loose);
        run();
        EXPECT_EQ(NqAppLauncher::CountInstances(c.name), c.reused ? 1 : 2);
        EXPECT_EQ(NqAppLauncher::GetFrontACID() == loose, c.reused);
        EXPECT_EQ(front(), c.name);
        while (NqAppLauncher::RequestQuitFront())
            run();
        if (!c.reused) {
            NqEvent::PostTo(new NqEvent(kACClose_EventType, loose), loose);
            run();
        }
        EXPECT_EQ(NqAppLauncher::CountInstances(c.name), 0);
    }
    EXPECT_EQ(new_asserts(), 0u) << last_assert_;
}

TEST_F(Launcher, TheBrowserStackedTwiceStaysOpenUntilItsLastOccurrenceEnds) {
    launch("browser");
    uint32_t browser = NqAppLauncher::GetFrontACID();
    launch("bookmarks");
    launch("browser");
    EXPECT_EQ(stack(), (std::vector<std::string>{"browser", "bookmarks", "browser"}));
    EXPECT_EQ(NqAppLauncher::GetFrontACID(), browser);
    EXPECT_TRUE(NqAppLauncher::RequestQuitFront());
    run();
    EXPECT_EQ(stack(), (std::vector<std::string>{"browser", "bookmarks"}));
    EXPECT_EQ(front(), "bookmarks");
    EXPECT_EQ(NqAppContainerList::ACToAppID(browser) != 0, true) << "the end was not accepted";
    EXPECT_TRUE(NqAppLauncher::RequestQuitFront());
    run();
    EXPECT_EQ(stack(), (std::vector<std::string>{"browser"}));
    EXPECT_EQ(NqAppLauncher::GetFrontACID(), browser);
    EXPECT_TRUE(NqAppLauncher::RequestQuitFront());
    run();
    EXPECT_EQ(NqAppLauncher::CountInstances("browser"), 0);
    EXPECT_EQ(front(), "root-app");
    EXPECT_EQ(new_asserts(), 0u) << last_assert_;
}

TEST_F(Launcher, ALaunchOrRequestNobodyServesIsAnsweredWithResultZero) {
    int32_t before = NqAppContainerList::Count();
    NqAppLauncher::Launch("no-such-app", true, request(NqServiceEvent::kRequest));
    run();
    NqService::Send("no-such-service", request(NqServiceEvent::kRequest));
    NqService::SendURL("none:thing", request(NqServiceEvent::kRequest));
    run();
    EXPECT_EQ(rec_->got, (std::vector<std::string>{"14 0", "14 0", "14 0"}));
    EXPECT_EQ(NqAppContainerList::Count(), before);
    EXPECT_EQ(NqAppCtx_IdMap(), 7u);
    EXPECT_TRUE(NqAppLauncher::IsStackEmpty());
}

TEST_F(Launcher, ListAppsGivesTheDeviceRowsThenTheSuitesInTableOrder) {
    NqTArray<const char*> names;
    NqTArray<uint32_t> attributes;
    NqAppLauncher::ListApps(&names, &attributes);
    std::vector<std::string> got;
    for (int32_t i = 0; i < names.count(); i++)
        got.push_back(std::string(names[i]) + ":" + std::to_string(attributes[i]));
    EXPECT_EQ(got,
              (std::vector<std::string>{"Veltra_Proxy_App:0", "Veltra_Cycle_Proxy_App:0",
                                        "NqFinder:0", "NqFinderPicker:0", "NaMetaViewApp:0",
                                        "bookmarks:0", "editurl:0", "snapshotapp:0", "bsettings:0",
                                        "about:0", "browser:20108", "provagentapp:0"}));
    // Every row is a service that launches it.
    for (int32_t i = 0; i < names.count(); i++)
        EXPECT_TRUE(NqService::IsRegistered(names[i])) << names[i];
}

TEST_F(Launcher, FrontListenersHearEveryChangeLastAddedFirst) {
    struct Listener : NqEventSink {
        bool HandleEvent(NqEvent* e) override {
            order().push_back(getSinkID());
            return e->getType() == kNotify_NqEvent;
        }
        static std::vector<uint32_t>& order() {
            static std::vector<uint32_t> o;
            return o;
        }
    };
    Listener::order().clear();
    Listener* l1 = new Listener;
    Listener* l2 = new Listener;
    NqAppLauncher::AddFrontListener(l1->getSinkID());
    NqAppLauncher::AddFrontListener(l2->getSinkID());
    launch("about");
    EXPECT_EQ(Listener::order(), (std::vector<uint32_t>{l2->getSinkID(), l1->getSinkID()}));
    NqAppLauncher::RemoveFrontListener(l2->getSinkID());
    Listener::order().clear();
    NqAppLauncher::RequestQuitFront();
    run();
    EXPECT_EQ(Listener::order(), (std::vector<uint32_t>{l1->getSinkID()}));
    l1->Release();
    l2->Release();
}

// Launches reached through the services: by name, by a URL's scheme and by a content type that
// falls back to its family.
TEST_F(Launcher, ServicesLaunchByNameByURLSchemeAndByContentType) {
    NqService::Send("BrowserSettings", request(NqServiceEvent::kRequest));
    ASSERT_TRUE(NqService::RegisterApp("x-about", "browser"));
    ASSERT_TRUE(NqService::RequestURL("x-about:credits?lang=en", nullptr, nullptr));
    ASSERT_TRUE(NqService::RegisterAppForType("image/", "browser", true, 0));
    ASSERT_TRUE(NqService::RequestWithContent("image/x-rare", nullptr, nullptr));
    run();
    EXPECT_EQ(log_lines("service"),
              (std::vector<std::string>{"browser service x-about:credits?lang=en 1",
                                        "browser service - 1"}));
    EXPECT_EQ(log_lines("app 1").size(), 2u) << "each was launched for a service request";
    EXPECT_EQ(stack(), (std::vector<std::string>{"bsettings", "browser"})) << "its one instance";
    // The settings opened their first screen for the request and answer it when they end.
    uint32_t ids[8];
    ASSERT_EQ(NqAppLauncher::GetStack(ids, 8), 2);
    NaSettingsApp* settings = static_cast<NaSettingsApp*>(app_of(ids[0]));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->getDepth(), 1);
    EXPECT_TRUE(rec_->got.empty());
    while (NqAppLauncher::RequestQuitFront())
        run();
    EXPECT_EQ(rec_->got, (std::vector<std::string>{"14 1"}));
    EXPECT_EQ(new_asserts(), 0u) << last_assert_;
}

// The suite's default root application's keys: "0" the search site, "3" the alert application, the
// two keys it leaves to others, and any other key the browser.
TEST_F(Launcher, TheDefaultRootAppOpensWhatItsKeysName) {
    // A recording application serves the URLs the keys open.
    ASSERT_TRUE(NqService::RegisterApp("x-search", "browser"));
    ASSERT_TRUE(NqService::RegisterApp("app", "browser"));
    ASSERT_TRUE(NqConfigSetString(DeviceRootApp::kSearchSiteKey, "x-search:find"));
    // The device layer gives the launcher its own root; the suite's default is the fallback.
    uint32_t ac = NqAppContainer::Create("default-root", NqDefaultRootApp);
    NqSetCurrAppCtx(0);
    DeviceRootApp* root = static_cast<DeviceRootApp*>(app_of(ac));
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->prompt(), nullptr);
    EXPECT_NE(std::string(root->prompt()->text()).find("browser"), std::string::npos);
    struct Case {
        uint16_t key;
        bool handled;
        const char* logged; // nil: nothing
    } cases[] = {
        {'0', true, "browser service x-search:find 1"},
        {'3', true, "browser service app:alertapp 1"},
        {209, false, nullptr},
        {224, false, nullptr},
        {'7', true, "browser service app:browser 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        recording_app_clear();
        EXPECT_EQ(root->handleKey(c.key), c.handled);
        run();
        EXPECT_EQ(log_lines("service"),
                  c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{});
        while (NqAppLauncher::RequestQuitFront())
            run();
    }
    NqEvent::PostTo(new NqEvent(kACClose_EventType, ac), ac);
    run();
    EXPECT_EQ(new_asserts(), 0u) << last_assert_;
}

// A seeded run of launches, service requests, switches and quits beside the model of
// make_launcher_model.py: front, stack and contexts agree after every step. Containers are
// numbered as they appear (the root 0, the magic container 1).
TEST_F(Launcher, ASeededRunAgreesWithTheModelAfterEveryStep) {
    std::map<uint32_t, int> number = {{NqAppLauncher::GetRootACID(), 0},
                                      {NqAppLauncher::GetMagicACID(), 1}};
    int step = 0;
    for (const ModelStep& m : kModelSteps) {
        SCOPED_TRACE(testing::Message() << "step " << step++ << " " << m.op << " " << m.arg);
        std::string op = m.op;
        if (op == "launch") {
            NqAppLauncher::Launch(m.arg, false, nullptr);
        } else if (op == "service") {
            NqService::Send(m.arg, new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, 0));
        } else if (op == "switch") {
            uint32_t ids[64];
            int32_t n = NqAppLauncher::GetStack(ids, 64);
            if (n) NqAppLauncher::SwitchTo(ids[atoi(m.arg) % n]);
        } else {
            NqAppLauncher::RequestQuitFront();
        }
        run();
        uint32_t front = NqAppLauncher::GetFrontACID();
        if (!number.count(front)) number[front] = int(number.size());
        ASSERT_EQ(number[front], m.front);
        uint32_t ids[64];
        int32_t n = NqAppLauncher::GetStack(ids, 64);
        std::vector<int> stacked, expected(m.stack, m.stack + m.stack_count);
        for (int32_t i = 0; i < n; i++)
            stacked.push_back(number.count(ids[i]) ? number[ids[i]] : -1);
        ASSERT_EQ(stacked, expected);
        ASSERT_EQ(NqAppCtx_IdMap(), m.contexts);
    }
    EXPECT_EQ(new_asserts(), 0u) << last_assert_;
}

// The magic container covers the screen only where its visible covering views (dialog views)
// are, together with its visible title and soft-key bar; it holds the keys while it covers
// anything.
TEST_F(Launcher, TheMagicContainerCoversOnlyWhereItsDialogsAre) {
    uint32_t magic = NqAppLauncher::GetMagicACID();
    NqSetCurrAppCtx(NqEventSink::IDToAppCtx(magic)); // the views are made in its context
    auto* ac = static_cast<NqAppContainer*>(NqEventSink::Lookup(magic));
    auto* app =
        static_cast<NqApplication*>(NqEventSink::Lookup(NqAppContainerList::ACToAppID(magic)));
    ASSERT_NE(ac, nullptr);
    ASSERT_NE(app, nullptr);
    NqView* dialog = new NqView(NqView::kVisible_Flag);
    dialog->setBounds(20 << 16, 30 << 16, 100 << 16, 40 << 16);
    app->adoptChild(dialog, -1);
    auto device = [](const NqView* v) {
        hsGMatrix m;
        v->rootTransform(&m);
        hsGRect r;
        m.MapRect(hsGRect{0, 0, v->getWidth(), v->getHeight()}, &r);
        return hsGIRect{r.left >> 16, r.top >> 16, r.right >> 16, r.bottom >> 16};
    };
    hsGRegion withBars;
    withBars.SetRect(device(dialog));
    for (NqView* bar : {ac->getTitleView(), ac->getSoftKeyView()})
        if (bar && bar->isVisibleInTree()) withBars.Union(withBars, device(bar));
    struct Case {
        bool cover, visible, covered;
    } cases[] = {
        {false, true, false}, {true, false, false}, {true, true, true}, {false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cover) + " " + std::to_string(c.visible));
        dialog->setCoverSurface(c.cover);
        dialog->setVisible(c.visible);
        ac->invalidate();
        NqSetCurrAppCtx(0);
        run();
        NqSetCurrAppCtx(NqEventSink::IDToAppCtx(magic));
        hsGRegion got;
        NqRootView::GetMagicRegion(&got);
        EXPECT_EQ(NqAppLauncher::MagicHoldsKeys(), c.covered);
        EXPECT_EQ(NqEvent::GetReceiver(kFrontApp_Receiver),
                  c.covered ? magic : NqAppLauncher::GetRootACID());
        if (c.covered) {
            EXPECT_TRUE(got == withBars);
            EXPECT_TRUE(got.Contains(device(dialog)));
        } else {
            EXPECT_TRUE(got.IsEmpty());
        }
    }
    dialog->removeFromParent();
    NqSetCurrAppCtx(0);
    EXPECT_EQ(new_asserts(), 0u) << last_assert_;
}

// Every stacked application is asked in turn; those that answer true request their own quit
// with the flags they gave, the others stay.
TEST_F(Launcher, QuitWhereEndsTheStackedApplicationsThatAnswerTrue) {
    launch("bookmarks");
    launch("editurl");
    launch("about");
    static std::vector<std::string> asked;
    asked.clear();
    NqApplication::QuitWhere([](NqApplication* app, bool* close, bool* forced) {
        std::string name = name_of(app->getRootAC()->getSinkID());
        asked.push_back(name);
        *close = true;
        *forced = false;
        return name != "about";
    });
    run();
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"about", "bookmarks", "editurl"}));
    EXPECT_EQ(stack(), (std::vector<std::string>{"about"}));
    EXPECT_EQ(front(), "about");
    EXPECT_EQ(NqAppLauncher::CountInstances("editurl"), 0);
    EXPECT_EQ(NqAppLauncher::CountInstances("bookmarks"), 0);
    EXPECT_EQ(new_asserts(), 0u) << last_assert_;
}

} // namespace
