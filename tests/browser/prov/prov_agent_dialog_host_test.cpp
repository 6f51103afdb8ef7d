// The provisioning agent's dialogs on uidemo's host loop: each question's dialog, its soft keys
// pressed and the answer its handler hears; the PIN format check keeping the dialog open; a
// command of an older dialog ignored; a PIN taking over from a progress that comes back; and
// the application closing on an empty queue and starting again for the next request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstdio>
#include <cstring>

#include "browser/apps/provagent/nq_prov_agent.h"
#include "browser/apps/provagent/nq_prov_agent_app.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_text_inputer.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/wapbs/nq_wap_bs.h"
#include "browser/framework/prov/wapbs/nq_wap_prov_protocol.h"
#include "browser/framework/prov/wapbs/nq_wap_prov_sec.h"
#include "browser/framework/prov/param/nq_prov_session.h"
#include "browser/framework/prov/param/nq_prov_ui_event.h"
#include "browser/framework/view/NqRootView.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/dialog/NqDialogView.h"
#include "browser/framework/view/dialog/nq_dialog_entries.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/widgets/NqTextView.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "tests/browser/prov/prov_doc_builder.h"
#include "tests/browser/textedit/t9_database_fixture.h"
#include "tests/browser/view/view_fixture.h"

namespace {

std::vector<std::string> gAnswers;

// Writes every answer it hears as a line.
class Recorder : public NqProvHandler {
  public:
    void SessionStartAnswer(int32_t decline) override {
        gAnswers.push_back("start " + std::to_string(decline));
        NqProvHandler::SessionStartAnswer(decline);
    }
    void BootPINAnswer(const char* pin) override {
        gAnswers.push_back(std::string("pin ") + pin);
        NqProvHandler::BootPINAnswer(pin);
    }
    void LoginAnswer(const char* user, const char* password) override {
        gAnswers.push_back(std::string("login ") + user + "/" + password);
        NqProvHandler::LoginAnswer(user, password);
    }
    void ConfirmationAnswer(int32_t no) override {
        gAnswers.push_back("confirm " + std::to_string(no));
        NqProvHandler::ConfirmationAnswer(no);
    }
    void TextAnswer(const char* text) override {
        gAnswers.push_back(std::string("text ") + text);
        NqProvHandler::TextAnswer(text);
    }
    void Done() override {
        gAnswers.push_back("done");
        NqProvHandler::Done();
    }
};

constexpr uint16_t kLeftSoftKey = 212, kRightSoftKey = 213;

class AgentDialogs : public T9ViewSuite {
  protected:
    void SetUp() override {
        // No scene of the loop's own: the keys go to the launcher's front, the agent's
        // application once the agent has launched it. Typed keys find the build's T9 database.
        T9ViewSuite::SetUp();
        DevT9Hooks = {open_udb, nullptr, loader, nullptr};
        NqTextEditView::ResetTextInputState();
        gAnswers.clear();
        NqRootView::SetScreen(uidemo::kScreenWidth, uidemo::kScreenHeight,
                              uidemo::kScreenWidth * 2, nullptr, NqRootView::kRGB565_Pixels, 0);
        // The agent's service sink lives in the system's context, as at start-up.
        NqSetCurrAppCtx(0);
        NqProvAgent::Start();
        uidemo::harness_run(10);
        ASSERT_EQ(NqProvAgentApp::Sink(), nullptr) << "nothing to show: not running";
    }
    void TearDown() override {
        NqAppLauncher::QuitAll();
        uidemo::harness_run(10);
        EXPECT_EQ(running(), 0) << "the application ended with the launcher's quit";
        EXPECT_EQ(NqProvAgent::GetState(), NqProvAgent::kNotRunning);
        NqProvAgent::Stop();
        uidemo::harness_run(10);
        T9ViewSuite::TearDown();
    }
    static NqProvUIEvent* request(uint16_t kind, const char* prompt = nullptr,
                                  const char* format = nullptr) {
        auto* e = new NqProvUIEvent(kind);
        if (prompt) e->SetPromptText(prompt);
        // PIN and text requests always carry a format: any text by default.
        if (kind == kNqProvRequestBootPIN || kind == kNqProvRequestPromptText)
            e->SetFormat(format ? format : "*m");
        auto* h = new Recorder;
        e->SetHandler(h);
        h->Release();
        return e;
    }
    static void give(NqProvUIEvent* e) {
        NqProvAgent::Receive(e);
        uidemo::harness_run(10);
    }
    void press(uint16_t key) {
        uidemo::harness_key(key, true);
        uidemo::harness_key(key, false);
        uidemo::harness_run(10);
    }
    static NqProvAgentSink* sink() { return NqProvAgentApp::Sink(); }
    static uint32_t dialog_id() { return sink() ? sink()->dialogID() : 0; }
    static uint16_t shown() { return sink() ? sink()->shownRequest() : uint16_t(0xFFFF); }
    static NqDialog* dialog() { return NqDialogMgr::DialogIDToDialog(dialog_id()); }
    // Instances of the agent's application the launcher runs.
    static int32_t running() { return NqAppLauncher::CountInstances("provagentapp"); }
    // The open dialog's entries in order: a text entry's text as shown, "[edit]" for an input
    // and "[bar]" for the progress.
    static std::vector<std::string> texts() {
        std::vector<std::string> t;
        NqDialog* d = dialog();
        if (!d) return t;
        for (NqDialog::Entry* e = d->firstEntry(); e; e = e->fNext) {
            if (edit_entry(e)) {
                t.push_back("[edit]");
            } else if (e == d->findEntry(sink()->entry("progress"))) {
                t.push_back("[bar]");
            } else {
                auto* te = static_cast<NqDialog::TextEntry*>(e);
                t.push_back(te->fView ? te->fView->text() : te->fText.text());
            }
        }
        return t;
    }
    static NqDialog::InputEntry* edit_entry(NqDialog::Entry* e) {
        for (const char* name : {"user", "pass", "pin", "input"})
            if (e && e == dialog()->findEntry(sink()->entry(name)))
                return static_cast<NqDialog::InputEntry*>(e);
        return nullptr;
    }
    static std::vector<std::string> labels() {
        std::vector<std::string> l;
        if (NqDialog* d = dialog())
            for (NqSKItem* i = d->getActionSoftKeys()->first(); i; i = i->fNext)
                l.push_back(i->getLabel() ? i->getLabel() : "");
        return l;
    }
    // The nth text edit shown.
    static NqTextEditView* edit(int32_t nth) {
        NqDialog* d = dialog();
        if (!d) return nullptr;
        for (NqDialog::Entry* e = d->firstEntry(); e; e = e->fNext)
            if (NqDialog::InputEntry* in = edit_entry(e))
                if (nth-- == 0) return in->fView;
        return nullptr;
    }
};

// Each question: what the dialog reads, its soft keys, and the answer of each soft key.
TEST_F(AgentDialogs, EachQuestionsDialogAndTheAnswersOfItsKeys) {
    struct Case {
        uint16_t kind;
        const char* prompt;
        std::vector<std::string> texts, labels;
        uint16_t key;
        std::vector<std::string> typed;
        std::string answer;
    } cases[] = {
        {kNqProvRequestSessionStart, nullptr,
         {"Your wireless provider has an update for your phone. Would you like to accept it?"},
         {"Yes", "No"}, kLeftSoftKey, {}, "start 0"},
        {kNqProvRequestSessionStart, nullptr,
         {"Your wireless provider has an update for your phone. Would you like to accept it?"},
         {"Yes", "No"}, kRightSoftKey, {}, "start 1"},
        {kNqProvRequestConfirmation, "Replace the proxy?", {"Replace the proxy?"}, {"Yes", "No"},
         kRightSoftKey, {}, "confirm 1"},
        {kNqProvRequestConfirmation, "Replace <the> proxy & more?", {"Replace <the> proxy & more?"},
         {"Yes", "No"}, kLeftSoftKey, {}, "confirm 0"},
        {kNqProvRequestLogin, nullptr,
         {"Login to configure your phone.", "Name:", "[edit]", "Password:", "[edit]"},
         {"OK", "Cancel"}, kLeftSoftKey, {"alice", "s3cret"}, "login alice/s3cret"},
        {kNqProvRequestLogin, nullptr,
         {"Login to configure your phone.", "Name:", "[edit]", "Password:", "[edit]"},
         {"OK", "Cancel"}, kRightSoftKey, {"alice", "s3cret"}, "done"},
        {kNqProvRequestBootPIN, nullptr, {"Enter PIN to configure your phone.", "PIN:", "[edit]"},
         {"OK", "Cancel"}, kLeftSoftKey, {"1234"}, "pin 1234"},
        {kNqProvRequestPromptText, "Your name?", {"Your name?", "[edit]"}, {"OK", "Cancel"},
         kLeftSoftKey, {"Bob"}, "text Bob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " key " + std::to_string(c.key));
        gAnswers.clear();
        give(request(c.kind, c.prompt));
        EXPECT_EQ(running(), 1) << "launched through its URL for the request";
        EXPECT_STREQ(NqAppLauncher::GetAppName(NqAppLauncher::GetFrontACID()), "provagentapp");
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(texts(), c.texts);
        EXPECT_EQ(labels(), c.labels);
        if (c.kind == kNqProvRequestLogin) {
            ASSERT_NE(edit(1), nullptr);
            EXPECT_FALSE(edit(0)->isPassword());
            EXPECT_TRUE(edit(1)->isPassword()) << "the password is not shown";
        }
        for (size_t i = 0; i < c.typed.size(); i++) {
            ASSERT_NE(edit(int32_t(i)), nullptr);
            edit(int32_t(i))->setText(c.typed[i].c_str());
        }
        press(c.key);
        EXPECT_EQ(gAnswers, std::vector<std::string>{c.answer});
        EXPECT_EQ(dialog_id(), 0u);
        EXPECT_EQ(NqDialogMgr::Count(), 0);
        uidemo::harness_run(10);
        EXPECT_EQ(NqProvAgent::GetState(), NqProvAgent::kNotRunning) << "closed when empty";
        EXPECT_EQ(running(), 0) << "the application closed itself";
        EXPECT_EQ(sink(), nullptr);
    }
    EXPECT_EQ(new_asserts(), 0u);
}

// "*x": lower-case letters and digits pass; an upper-case letter turns the message into the
// retry text and keeps the dialog, whose next good PIN is answered.
TEST_F(AgentDialogs, APinAgainstItsFormat) {
    give(request(kNqProvRequestBootPIN, nullptr, "*x"));
    ASSERT_NE(dialog(), nullptr);
    uint32_t id = dialog_id();
    edit(0)->setText("abC12");
    press(kLeftSoftKey);
    EXPECT_TRUE(gAnswers.empty());
    EXPECT_EQ(dialog_id(), id) << "the dialog stays";
    uidemo::harness_run(10);
    ASSERT_FALSE(texts().empty());
    EXPECT_EQ(texts().front(), "That was invalid. Try again?");
    ASSERT_NE(edit(0), nullptr);
    edit(0)->setText("ab12");
    press(kLeftSoftKey);
    EXPECT_EQ(gAnswers, std::vector<std::string>{"pin ab12"});
    EXPECT_EQ(dialog_id(), 0u);
    // A text prompt with a counted format: "3N" takes three digits only.
    for (auto [typed, answered] : {std::pair{"12", false}, {"1a3", false}, {"123", true}}) {
        SCOPED_TRACE(typed);
        gAnswers.clear();
        if (!dialog_id()) give(request(kNqProvRequestPromptText, "Code?", "3N"));
        ASSERT_NE(edit(0), nullptr);
        edit(0)->setText(typed);
        press(kLeftSoftKey);
        EXPECT_EQ(gAnswers.size(), answered ? 1u : 0u);
        EXPECT_EQ(dialog_id() == 0, answered);
    }
    EXPECT_EQ(new_asserts(), 0u);
}

// The PIN field takes the digits its keys carry, as a PIN is typed on the keypad; a text
// prompt's field keeps the letters' modes.
TEST_F(AgentDialogs, ThePinsKeysTypeDigits) {
    give(request(kNqProvRequestBootPIN, nullptr, "*x"));
    ASSERT_NE(edit(0), nullptr);
    EXPECT_EQ(edit(0)->getInputMode(), NqTextInputer::kDigit_Mode);
    for (uint16_t key : {'1', '2', '3', '4'})
        press(key);
    press(kLeftSoftKey);
    EXPECT_EQ(gAnswers, std::vector<std::string>{"pin 1234"});
    gAnswers.clear();
    give(request(kNqProvRequestPromptText, "Your name?"));
    ASSERT_NE(edit(0), nullptr);
    EXPECT_NE(edit(0)->getInputMode(), NqTextInputer::kDigit_Mode);
    press(kRightSoftKey);
    EXPECT_EQ(gAnswers, std::vector<std::string>{"done"});
    EXPECT_EQ(new_asserts(), 0u);
}

// A command carrying an older dialog's counter is ignored; the current one's is taken.
TEST_F(AgentDialogs, AStaleCommandIsIgnored) {
    give(request(kNqProvRequestConfirmation, "First?"));
    press(kLeftSoftKey);
    ASSERT_EQ(gAnswers, std::vector<std::string>{"confirm 0"});
    gAnswers.clear();
    give(request(kNqProvRequestConfirmation, "Second?"));
    ASSERT_NE(dialog(), nullptr);
    uint16_t now = sink()->counter();
    for (uint16_t stale : {uint16_t(now - 1), uint16_t(now + 1)}) {
        NqEvent::Post(new NqCmdEvent(kCmdConfirmNo, stale, sink()->getSinkID()));
        uidemo::harness_run(10);
    }
    EXPECT_TRUE(gAnswers.empty());
    EXPECT_NE(dialog(), nullptr);
    NqEvent::Post(new NqCmdEvent(kCmdConfirmNo, now, sink()->getSinkID()));
    uidemo::harness_run(10);
    EXPECT_EQ(gAnswers, std::vector<std::string>{"confirm 1"});
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(new_asserts(), 0u);
}

// The application launched by name while the agent's one shows a question ends at once; the
// question stays with the first one. Launched by name with nothing queued, it closes again.
TEST_F(AgentDialogs, ASecondInstanceEndsAndAnIdleOneCloses) {
    give(request(kNqProvRequestConfirmation, "Keep?"));
    ASSERT_NE(dialog(), nullptr);
    NqApplication* first = NqProvAgentApp::Owner();
    NqAppLauncher::Launch("provagentapp", false, nullptr);
    uidemo::harness_run(10);
    EXPECT_EQ(running(), 1);
    EXPECT_EQ(NqProvAgentApp::Owner(), first);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(texts(), std::vector<std::string>{"Keep?"});
    press(kLeftSoftKey);
    EXPECT_EQ(gAnswers, std::vector<std::string>{"confirm 0"});
    uidemo::harness_run(10);
    EXPECT_EQ(running(), 0);
    NqAppLauncher::Launch("provagentapp", false, nullptr);
    uidemo::harness_run(10);
    EXPECT_EQ(running(), 0) << "nothing to show";
    EXPECT_EQ(NqProvAgent::GetState(), NqProvAgent::kNotRunning);
    EXPECT_EQ(new_asserts(), 0u);
}

// A progress is shown and updated; a notice waits; a PIN takes over, and once it is answered
// the progress comes back; progress-done closes it a second later and the notice follows.
TEST_F(AgentDialogs, APinTakesOverFromAProgressThatComesBack) {
    NqProvUIEvent* p = request(kNqProvRequestProgress);
    p->SetProgress(20);
    give(p);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(shown(), kNqProvRequestProgress);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Please wait...", "[bar]"}));
    EXPECT_EQ(labels(), std::vector<std::string>{"Cancel"}) << "a progress with a handler";
    auto bar = [this]() {
        auto* e = static_cast<NqDialog::ProgressEntry*>(dialog()->findEntry(sink()->entry("progress")));
        return e ? e->fValue : -1;
    };
    EXPECT_EQ(bar(), 20);
    NqProvUIEvent* p2 = request(kNqProvRequestProgress);
    p2->SetProgress(60);
    give(p2);
    EXPECT_EQ(bar(), 60) << "the same dialog updated";
    give(request(kNqProvRequestNotify, "Update complete."));
    EXPECT_EQ(shown(), kNqProvRequestProgress) << "the notice waits";
    give(request(kNqProvRequestBootPIN, nullptr, "*x"));
    EXPECT_EQ(shown(), kNqProvRequestBootPIN);
    EXPECT_EQ(NqDialogMgr::Count(), 1);
    ASSERT_NE(edit(0), nullptr);
    edit(0)->setText("77");
    press(kLeftSoftKey);
    EXPECT_EQ(gAnswers, std::vector<std::string>{"pin 77"});
    EXPECT_EQ(shown(), kNqProvRequestProgress) << "back afterwards";
    EXPECT_EQ(bar(), 60);
    give(new NqProvUIEvent(kNqProvRequestProgressDone));
    EXPECT_EQ(shown(), kNqProvRequestProgress);
    uidemo::harness_run(1000);
    EXPECT_EQ(shown(), kNqProvRequestNotify);
    EXPECT_EQ(texts(), std::vector<std::string>{"Update complete."});
    EXPECT_EQ(labels(), std::vector<std::string>{"Cancel"});
    press(kRightSoftKey);
    EXPECT_EQ(gAnswers, (std::vector<std::string>{"pin 77", "done"}));
    EXPECT_EQ(NqDialogMgr::Count(), 0);
    EXPECT_EQ(new_asserts(), 0u);
}

// A dismissable notice with a delay closes itself; the next request starts the application
// again after the empty queue closed it.
TEST_F(AgentDialogs, ATimedNoticeAndTheApplicationStartingAgain) {
    NqProvUIEvent* n = new NqProvUIEvent(kNqProvRequestNotify);
    n->SetPromptStd(3);
    n->SetNotifyOptions(true, 500);
    give(n);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(texts(), std::vector<std::string>{"Update complete."});
    EXPECT_EQ(labels().size(), 1u) << "Done only: no handler";
    uidemo::harness_run(500);
    EXPECT_EQ(dialog(), nullptr);
    uidemo::harness_run(10);
    EXPECT_EQ(NqProvAgent::GetState(), NqProvAgent::kNotRunning);
    give(request(kNqProvRequestConfirmation, "Again?"));
    uidemo::harness_run(10);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(texts(), std::vector<std::string>{"Again?"});
    press(kLeftSoftKey);
    EXPECT_EQ(gAnswers, std::vector<std::string>{"confirm 0"});
    EXPECT_EQ(new_asserts(), 0u);
}

// A pushed document signed with the network PIN: the agent's question on the screen, Yes
// pressed, the settings applied and the result notice shown; No applies nothing.
class AgentPush : public AgentDialogs {
  protected:
    void SetUp() override {
        AgentDialogs::SetUp();
        NqMMC_Start();
        NqWapBS_Start();
        const uint8_t pin[] = {'1', '2', '3', '4'};
        ASSERT_TRUE(NqConfigSetBinary(NqWapProvSec::kNetworkPinKey, pin, 4));
    }
    void TearDown() override {
        uidemo::harness_run(5000);
        NqWapBS_Stop();
        AgentDialogs::TearDown();
    }
    static std::vector<uint8_t> settings() {
        ProvDoc d;
        d.open("PXLOGICAL").parm("PROXY-ID", "proxy-a").parm("NAME", "Operator");
        d.open("PXPHYSICAL").parm("PHYSICAL-PROXY-ID", "P1").parm("PXADDR", "10.0.0.1").close();
        d.close();
        return d.done();
    }
    static void push(const std::vector<uint8_t>& doc) {
        uint8_t out[20];
        NqWapProvSec::Hmac(doc.data(), int32_t(doc.size()),
                           reinterpret_cast<const uint8_t*>("1234"), 4, out, 20);
        std::string ct = "application/vnd.wap.connectivity-wbxml; sec=0; mac=";
        char t[3];
        for (uint8_t b : out) snprintf(t, sizeof t, "%02x", b), ct += t;
        MimeHeaderList* h = MimeHeaderNew();
        MimeHeaderSetString(h, kHeaderContentType, ct.c_str());
        NqMID* m = NqMidNew(int32_t(doc.size()));
        memcpy(NqMidLock(m), doc.data(), doc.size());
        NqMidUnlock(m);
        NqWapProvProtocol::PushReceived(h, m);
        MimeHeaderFree(h);
        NqMidUnref(m);
        uidemo::harness_run(50);
    }
    static std::string get(const char* key) {
        char* s = nullptr;
        if (!NqConfigGetStringAlloc(key, &s)) return "<none>";
        std::string v = s;
        NqFree(s);
        return v;
    }
};

TEST_F(AgentPush, AcceptedAppliesAndShowsTheResult) {
    push(settings());
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(shown(), kNqProvRequestSessionStart);
    EXPECT_EQ(texts(), std::vector<std::string>{
        "Your wireless provider has an update for your phone. Would you like to accept it?"});
    EXPECT_EQ(get("browser:pxlogical..0.proxy-id"), "<none>") << "nothing before the answer";
    EXPECT_EQ(new_asserts(), 0u);
    press(kLeftSoftKey);
    EXPECT_EQ(new_asserts(), 0u);
    for (int i = 0; i < 100 && shown() != kNqProvRequestNotify; i++)
        uidemo::harness_run(100);
    EXPECT_EQ(get("browser:pxlogical..0.proxy-id"), "proxy-a");
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(shown(), kNqProvRequestNotify);
    EXPECT_EQ(texts(), std::vector<std::string>{"Update complete."});
    EXPECT_EQ(labels(), std::vector<std::string>{"Done"});
    EXPECT_EQ(running(), 1) << "one application shows the session's requests";
    // Done takes the notice away: while the bootstrap's activity is still announced the
    // application stays, idle and at the high alert priority; once it ends, nothing is left
    // to show and the application closes.
    press(kLeftSoftKey);
    uidemo::harness_run(10);
    EXPECT_EQ(NqProvAgent::GetState(), NqProvAgent::kIdle);
    EXPECT_EQ(running(), 1);
    ASSERT_NE(NqProvAgentApp::Owner(), nullptr);
    EXPECT_STREQ(NqProvAgentApp::Owner()->getActivityPriority(), "HIGH");
    uidemo::harness_run(5000);
    EXPECT_EQ(NqProvAgent::Nesting(), 0);
    EXPECT_EQ(NqProvAgent::QueueLength(), 0);
    EXPECT_EQ(NqProvAgent::GetState(), NqProvAgent::kNotRunning);
    EXPECT_EQ(running(), 0);
    EXPECT_EQ(sink(), nullptr);
    EXPECT_EQ(get("browser:pxlogical..0.proxy-id"), "proxy-a") << "the settings stay";
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(AgentPush, DeclinedAppliesNothing) {
    push(settings());
    ASSERT_NE(dialog(), nullptr);
    press(kRightSoftKey);
    uidemo::harness_run(100);
    EXPECT_EQ(get("browser:pxlogical..0.proxy-id"), "<none>");
    EXPECT_EQ(NqWapBS::Current(), nullptr);
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
