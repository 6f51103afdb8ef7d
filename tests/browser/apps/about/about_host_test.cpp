// The about screen on uidemo's host loop: its text (the banner with the version, the build
// information ending with the last build option and its "\n", "ENABLE_COMPILER" twice), its
// title and soft keys, and the service request it answers with result 1 when Back closes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/apps/about/NaAboutApp.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/widgets/NqTextView.h"
#include "tests/browser/view/view_fixture.h"

namespace {

NqApplication* g_screen;
uint32_t screen_sink(int32_t, const char*, void*, NqEvent*) {
    return g_screen ? g_screen->getSinkID() : 0;
}

class Caller : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        results.push_back(NqServiceEvent::GetResult(e));
        return true;
    }
    std::vector<int32_t> results;
};

class About : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        // The screen in the loop's application context; the caller in the system's, as
        // another application's sink would outlive the screen.
        g_screen = NaAboutApp::Create();
        ASSERT_NE(g_screen, nullptr);
        uidemo::harness_launch(g_screen);
        uidemo::harness_run(0);
        NqSetCurrAppCtx(0);
        caller_ = new Caller;
    }
    void TearDown() override {
        caller_->Release();
        g_screen = nullptr;
        ViewSuite::TearDown();
    }
    std::string text() {
        NqView* v = g_screen->findByName("message", nullptr);
        if (!v) return "";
        NqString t;
        static_cast<NqTextView*>(v)->getText(&t);
        return t.text();
    }
    Caller* caller_ = nullptr;
};

TEST_F(About, TextTitleAndKeys) {
    std::string t = text();
    const std::string banner = std::string("Handset WAP Browser ") + NaAboutApp::Version();
    EXPECT_EQ(t.rfind(banner + "\n\n\n\n\n\n\nBuilt:\n", 0), 0u) << t.substr(0, 80);
    std::string defines = "\n\nBuild Defines:\nCICON9\nCMaxRcvBufSize=4096\n";
    EXPECT_NE(t.find(defines), std::string::npos);
    const std::string tail = "WAP_PIPELINING\nWMLS_NO_FLOATS\n";
    ASSERT_GE(t.size(), tail.size());
    EXPECT_EQ(t.substr(t.size() - tail.size()), tail) << "the last option ends with its \\n";
    EXPECT_NE(t.find("\nENABLE_CLR_AS_BACK\nENABLE_COMPILER\nENABLE_COMPILER\nENABLE_PIN_VERIFICATION\n"),
              std::string::npos);
    EXPECT_NE(t.find("\nNQ_VENDOR_MODEL=\"veltra\"\n"), std::string::npos);
    EXPECT_EQ(t.find("%1"), std::string::npos);
    EXPECT_STREQ(g_screen->getTitle(), "About");
    std::vector<std::string> labels;
    for (NqSKItem* i = g_screen->getSoftKeys()->first(); i; i = i->fNext)
        labels.push_back(std::string(i->getLabel()) + ":" + std::to_string(i->getCommand()));
    EXPECT_EQ(labels, (std::vector<std::string>{"Back:17015", "Cancel:17014"}));
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(About, BackAnswersTheRequestWithOne) {
    NqEventHandler::Unregister("about", NqEventHandler::kGlobal_Search);
    ASSERT_TRUE(NqService::RegisterFactory("about", screen_sink));
    NqEvent* response = new NqEvent(kCustom_NqEvent, caller_->getSinkID());
    NqServiceEvent::SetResult(response, 7);
    NqServiceEvent* request = new NqServiceEvent(NqServiceEvent::kRequest, response, 0, 0);
    request->setURL("about:");
    NqService::Send("about", request);
    uidemo::harness_run(50);
    EXPECT_TRUE(caller_->results.empty()) << "kept while the screen is open";
    uidemo::harness_key(213, true); // Back is on the right soft key
    uidemo::harness_run(100);
    uidemo::harness_key(213, false);
    uidemo::harness_run(100);
    EXPECT_EQ(caller_->results, std::vector<int32_t>{1});
    EXPECT_EQ(uidemo::harness_container(), nullptr);
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
