// The URL entry screen on uidemo's host loop: a request's URL split into the scheme label and
// the editor with the editor's limit, the schemes of "Advanced", OK with a valid URL answering
// with "url", an invalid one keeping the screen and its text, and Cancel answering without.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/apps/editurl/NaEditUrl.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "tests/browser/view/view_fixture.h"

namespace {

NaEditUrlApp* g_screen;
uint32_t screen_sink(int32_t, const char*, void*, NqEvent*) {
    return g_screen ? g_screen->getSinkID() : 0;
}

class Caller : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        const char* url = NaEditUrlApp::GetUrl(e);
        answers.push_back(url ? url : "(none)");
        return true;
    }
    std::vector<std::string> answers;
};

class EditUrlScreen : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        g_screen = static_cast<NaEditUrlApp*>(NaEditUrlApp::Create());
        ASSERT_NE(g_screen, nullptr);
        uidemo::harness_launch(g_screen);
        uidemo::harness_run(0);
        NqSetCurrAppCtx(0);
        caller_ = new Caller;
        NqEventHandler::Unregister("editurl", NqEventHandler::kGlobal_Search);
        ASSERT_TRUE(NqService::RegisterFactory("editurl", screen_sink));
    }
    void TearDown() override {
        caller_->Release();
        g_screen = nullptr;
        ViewSuite::TearDown();
    }
    void request(const char* url, int32_t maxBytes) {
        NqEvent* response = new NqEvent(kCustom_NqEvent, caller_->getSinkID());
        NaEditUrlApp::Request(response, url, "Edit Url", maxBytes);
        uidemo::harness_run(50);
    }
    void command(uint32_t command, uint16_t argument = 0) {
        NqEvent::Post(new NqCmdEvent(command, argument, g_screen->getSinkID()));
        uidemo::harness_run(50);
    }
    std::string text() {
        NqString t;
        g_screen->editorText(&t);
        return t.text();
    }
    Caller* caller_ = nullptr;
};

TEST_F(EditUrlScreen, RequestSchemesAndOk) {
    EXPECT_STREQ(g_screen->scheme().text(), "http://");
    request("http://www.a.com/x", 40000);
    EXPECT_STREQ(g_screen->getTitle(), "Edit Url");
    EXPECT_STREQ(g_screen->scheme().text(), "http://");
    EXPECT_EQ(text(), "www.a.com/x");
    EXPECT_EQ(g_screen->maxUrlBytes(), 32767);
    EXPECT_EQ(g_screen->editor()->getMaxCharacters(), 32767 - 7);
    command(NaEditUrlApp::kSchemeCommand, 2); // Custom: the scheme moves into the editor
    EXPECT_STREQ(g_screen->scheme().text(), "");
    EXPECT_EQ(text(), "http://www.a.com/x");
    command(NaEditUrlApp::kSchemeCommand, 1); // https:// replaces it, keeping the rest
    EXPECT_STREQ(g_screen->scheme().text(), "https://");
    EXPECT_EQ(text(), "www.a.com/x");
    EXPECT_TRUE(caller_->answers.empty()) << "kept while the screen is open";
    command(17013);
    EXPECT_EQ(caller_->answers, std::vector<std::string>{"https://www.a.com/x"});
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(EditUrlScreen, TooLongStaysAndCancelAnswersWithoutUrl) {
    request("", 0);
    EXPECT_EQ(g_screen->maxUrlBytes(), 1024);
    EXPECT_EQ(g_screen->editor()->getMaxCharacters(), 1024 - 7);
    std::string rest = "www.a.com/" + std::string(1020, 'x'); // past 1024 with the scheme
    g_screen->editor()->setMaxCharacters(-1);
    g_screen->editor()->setText(rest.c_str());
    command(17013);
    EXPECT_TRUE(caller_->answers.empty()) << "Invalid URL: the screen stays";
    EXPECT_EQ(text(), rest);
    uidemo::harness_run(3000); // the notice goes
    command(17014);
    EXPECT_EQ(caller_->answers, std::vector<std::string>{"(none)"});
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
