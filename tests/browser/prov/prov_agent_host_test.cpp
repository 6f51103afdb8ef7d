// The provisioning agent's queue on a display of the test's, and its input format check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/apps/provagent/nq_prov_agent.h"
#include "browser/framework/prov/param/nq_prov_session.h"
#include "browser/framework/prov/param/nq_prov_ui_event.h"
#include "tests/browser/event_fixture.h"

namespace {

std::vector<std::string> gSeen; // "show KIND" and "cmd N", in order

const char* const kKinds[] = {"start", "login", "pin", "confirm", "text", "select", "progress",
                              "done", "notify", "end", "act+", "act-"};

void show(void*, NqProvUIEvent* e) {
    gSeen.push_back(std::string("show ") + kKinds[e->GetRequest()]);
}
void command(void*, int32_t c) {
    gSeen.push_back("cmd " + std::to_string(c));
}
void launch(void*) {
    gSeen.push_back("launch");
}
const NqProvAgent::Display kDisplay = {show, command, launch, nullptr};

// Counts the done answers the agent gives.
class Counting : public NqProvHandler {
  public:
    void Done() override {
        dones++;
        NqProvHandler::Done();
    }
    static int dones;
};
int Counting::dones;

class AgentSuite : public EventSuite {
  protected:
    void SetUp() override {
        EventSuite::SetUp();
        gSeen.clear();
        NqProvAgent::Start();
    }
    void TearDown() override {
        NqProvAgent::SetDisplay(nullptr);
        NqProvAgent::Stop();
        EventSuite::TearDown();
    }
    static void give(uint16_t r) { NqProvAgent::Receive(new NqProvUIEvent(r)); }
    static std::string seen() {
        std::string s;
        for (const std::string& l : gSeen) s += (s.empty() ? "" : ", ") + l;
        gSeen.clear();
        return s;
    }
    static std::string queue() {
        std::string s;
        for (int32_t i = 0; i < NqProvAgent::QueueLength(); i++)
            s += (s.empty() ? "" : " ") + std::string(kKinds[NqProvAgent::QueuedRequest(i)]);
        return s;
    }
};

} // namespace

TEST_F(AgentSuite, APinTakesOverFromProgressWhichComesBackAfterwards) {
    give(kNqProvRequestProgress);
    EXPECT_EQ(NqProvAgent::GetState(), NqProvAgent::kLaunching); // the first request launches
    NqProvAgent::SetDisplay(&kDisplay); // the application started
    EXPECT_EQ(seen(), "show progress");
    give(kNqProvRequestNotify); // waits while the progress is shown
    EXPECT_EQ(seen(), "");
    EXPECT_EQ(queue(), "notify");
    give(kNqProvRequestBootPIN); // takes over at once
    EXPECT_EQ(seen(), "cmd 6, show pin");
    EXPECT_EQ(queue(), "progress notify");
    NqProvAgent::Next(); // the PIN dialog closed: the progress comes back
    EXPECT_EQ(seen(), "show progress");
    give(kNqProvRequestProgress); // the same kind updates the dialog
    EXPECT_EQ(seen(), "show progress");
    NqProvAgent::Next();
    EXPECT_EQ(seen(), "show notify");
    NqProvAgent::Next();
    EXPECT_EQ(seen(), "cmd 5"); // nothing left, no activity: the application may close
    EXPECT_EQ(NqProvAgent::GetState(), NqProvAgent::kClosing);
}

TEST_F(AgentSuite, TailReplacementsAndActivityNesting) {
    give(kNqProvRequestConfirmation);
    NqProvAgent::SetDisplay(&kDisplay);
    EXPECT_EQ(seen(), "show confirm");
    give(kNqProvRequestProgress);
    give(kNqProvRequestProgress); // two progress requests back to back leave the second
    EXPECT_EQ(queue(), "progress");
    give(kNqProvRequestProgressDone); // removes the progress at the tail and goes itself
    EXPECT_EQ(queue(), "");
    give(kNqProvRequestNotify);
    give(kNqProvRequestSessionEnd); // removes the notice at the tail
    EXPECT_EQ(queue(), "");
    give(kNqProvRequestActivityStart); // while a dialog is shown: counted at once
    EXPECT_EQ(NqProvAgent::Nesting(), 1);
    give(kNqProvRequestActivityEnd);
    give(kNqProvRequestPromptSelect);
    EXPECT_EQ(queue(), "act- select");
    NqProvAgent::Next(); // the activity end lowers the nesting; the selection is shown
    EXPECT_EQ(seen(), "show select");
    EXPECT_EQ(NqProvAgent::Nesting(), 0);
    give(kNqProvRequestActivityStart);
    NqProvAgent::Next(); // an activity is announced: the application stays, idle
    EXPECT_EQ(seen(), "");
    EXPECT_EQ(NqProvAgent::GetState(), NqProvAgent::kIdle);
    give(kNqProvRequestNotify);
    EXPECT_EQ(seen(), "cmd 7"); // woken
    EXPECT_EQ(NqProvAgent::GetState(), NqProvAgent::kShowing);
}

TEST_F(AgentSuite, FlushAnswersEveryQueuedRequest) {
    Counting::dones = 0;
    for (int i = 0; i < 3; i++) {
        NqProvUIEvent* e = new NqProvUIEvent(i == 1 ? kNqProvRequestNotify : kNqProvRequestBootPIN);
        Counting* h = new Counting;
        e->SetHandler(h);
        h->Release();
        NqProvAgent::Receive(e);
    }
    EXPECT_EQ(NqProvAgent::QueueLength(), 3);
    NqProvAgent::Flush();
    EXPECT_EQ(Counting::dones, 3);
    EXPECT_EQ(NqProvAgent::QueueLength(), 0);
}

TEST(ProvAgentFormat, Formats) {
    struct C {
        const char* format;
        const char* text;
        bool ok;
    } cases[] = {
        {"*x", "abc123", true},   {"*x", "1234", true},     {"*x", "", true},
        {"*x", "abC1", false},    {"*x", "a-b_c", true},    {"", "", true},
        {"", "a", false},         {"4N", "1234", true},     {"4N", "123", false},
        {"4N", "12345", false},   {"NNA", "12Z", true},     {"NNA", "12z", false},
        {"a*N", "x123", true},    {"*Na", "12a", false},    {"2A3n", "AB1-2", true},
        {"M", "a", false},        {"M", "A", true},         {"m", "\xc3\xa9", true},
        {"x", "\xc3\xa9", true},  {"X", "\xc3", true},      {"A*", "A", false},
        {"3q", "abc", false},     {"*m", "any text at all", true},
    };
    for (const C& c : cases)
        EXPECT_EQ(NqProvAgentFormatCheck(c.format, c.text), c.ok)
            << "'" << c.format << "' '" << c.text << "'";
}
