// Provisioning UI requests: requests and prompts, formats, choice lists, shared texts released
// once, the handler's references, progress and notify options, and posting through a session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/framework/apps/NqService.h"
#include "browser/framework/prov/param/nq_prov_session.h"
#include "browser/framework/prov/param/nq_prov_ui_event.h"
#include "tests/browser/event_fixture.h"

namespace {

class UIEventSuite : public EventSuite {};

TEST_F(UIEventSuite, RequestsAndPrompts) {
    for (uint16_t r = 0; r < kNqProvRequestLast; r++) {
        NqProvUIEvent e(r);
        EXPECT_EQ(e.GetRequest(), r);
        EXPECT_EQ(NqProvUIEvent::Cast(&e), &e);
    }
    EXPECT_EQ(new_asserts(), 0u);
    NqProvUIEvent bad(kNqProvRequestLast);
    EXPECT_EQ(new_asserts(), 1u);
    NqEvent other(kCustom_NqEvent, 0);
    EXPECT_EQ(NqProvUIEvent::Cast(&other), nullptr);

    struct Case {
        int32_t number;
        bool ok;
    } prompts[] = {{0, true}, {11, true}, {12, false}, {-1, false}};
    for (const Case& c : prompts) {
        SCOPED_TRACE(c.number);
        NqProvUIEvent e(kNqProvRequestConfirmation);
        EXPECT_EQ(e.SetPromptStd(c.number), c.ok);
        int32_t standard = -2;
        const char* text = c.ok ? e.GetPrompt(&standard) : nullptr;
        if (c.ok) {
            EXPECT_EQ(text, nullptr);
            EXPECT_EQ(standard, c.number);
        }
        new_asserts();
    }
    // A text over a standard prompt is reported and stored: the text wins.
    NqProvUIEvent e(kNqProvRequestNotify);
    ASSERT_TRUE(e.SetPromptStd(3));
    ASSERT_TRUE(e.SetPromptText("Accept settings?"));
    EXPECT_EQ(new_asserts(), 1u);
    int32_t standard = 0;
    EXPECT_STREQ(e.GetPrompt(&standard), "Accept settings?");
    EXPECT_EQ(standard, -1);
    // A prompt on a request that takes none is reported and stored all the same.
    NqProvUIEvent pin(kNqProvRequestBootPIN);
    EXPECT_TRUE(pin.SetPromptText("PIN"));
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_STREQ(pin.GetPrompt(nullptr), "PIN");
}

TEST_F(UIEventSuite, Formats) {
    NqProvUIEvent pin(kNqProvRequestBootPIN);
    EXPECT_EQ(pin.GetFormat(), nullptr); // optional for the boot PIN
    EXPECT_EQ(new_asserts(), 0u);
    NqProvUIEvent text(kNqProvRequestPromptText);
    EXPECT_EQ(text.GetFormat(), nullptr); // required for a text prompt
    EXPECT_EQ(new_asserts(), 1u);
    ASSERT_TRUE(text.SetFormat("4N*x?A"));
    EXPECT_EQ(new_asserts(), 1u); // '?' is no format character: skipped
    EXPECT_STREQ(text.GetFormat(), "4N*xA");
    NqProvUIEvent confirm(kNqProvRequestConfirmation);
    EXPECT_FALSE(confirm.SetFormat("N"));
    EXPECT_EQ(new_asserts(), 1u);
}

TEST_F(UIEventSuite, ChoiceLists) {
    NqProvUIEvent e(kNqProvRequestPromptSelect);
    EXPECT_EQ(e.LockChoices(), nullptr);
    ASSERT_TRUE(e.AddChoice("GPRS"));
    const char* const* t = e.LockChoices();
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t[0], "GPRS");
    EXPECT_EQ(t[1], nullptr);
    e.UnlockChoices();
    std::vector<std::string> want = {"GPRS", "", "CSD with a long name", "x", "SMS"};
    for (size_t i = 1; i < want.size(); i++) ASSERT_TRUE(e.AddChoice(want[i].c_str()));
    EXPECT_EQ(e.ChoiceCount(), 5);
    t = e.LockChoices();
    for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(t[i], want[i]) << i;
    EXPECT_EQ(t[want.size()], nullptr);
    e.UnlockChoices();
    // A copy of the event has its own list.
    NqProvUIEvent copy(kNqProvRequestPromptSelect);
    ASSERT_TRUE(copy.AddChoice("one"));
    EXPECT_EQ(copy.ChoiceCount(), 1);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(UIEventSuite, SharedTextsAreReleasedOnce) {
    uint8_t* text = NqProvUIEvent::NewSharedText("shared");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(NqProvUIEvent::SharedTextCount(text), 1);
    {
        NqProvUIEvent a(kNqProvRequestNotify), b(kNqProvRequestNotify);
        a.addPtrWithProc("p", text, NqProvUIEvent::SharedTextProc, true);
        b.addPtrWithProc("p", text, NqProvUIEvent::SharedTextProc, true);
        EXPECT_EQ(NqProvUIEvent::SharedTextCount(text), 3);
        NqEvent* c = new NqEvent(a); // copying an event adds a reference
        EXPECT_EQ(NqProvUIEvent::SharedTextCount(text), 4);
        delete c;
        EXPECT_EQ(NqProvUIEvent::SharedTextCount(text), 3);
        EXPECT_STREQ(a.GetPrompt(nullptr), "shared");
    }
    EXPECT_EQ(NqProvUIEvent::SharedTextCount(text), 1);
    NqProvUIEvent::SharedTextProc(text, 0, 0); // the last reference frees it
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(UIEventSuite, HandlerProgressAndNotifyOptions) {
    NqProvHandler* h = new NqProvHandler;
    {
        NqProvUIEvent e(kNqProvRequestSessionStart);
        e.SetHandler(h);
        EXPECT_EQ(h->RefCount(), 2);
        NqProvHandler* got = e.GetHandler();
        EXPECT_EQ(got, h);
        EXPECT_EQ(h->RefCount(), 3);
        got->SessionStartAnswer(0); // the answer drops the reference it was given
        EXPECT_EQ(h->RefCount(), 2);
    }
    EXPECT_EQ(h->RefCount(), 1);
    h->Release();

    NqProvUIEvent p(kNqProvRequestProgress);
    EXPECT_TRUE(p.SetProgress(100));
    EXPECT_EQ(p.GetProgress(), 100);
    EXPECT_FALSE(p.SetProgress(101));
    EXPECT_EQ(p.GetProgress(), 100);
    EXPECT_EQ(new_asserts(), 1u);

    NqProvUIEvent n(kNqProvRequestNotify);
    bool df = true;
    int32_t dt = 5;
    ASSERT_TRUE(n.GetNotifyOptions(&df, &dt));
    EXPECT_FALSE(df);
    EXPECT_EQ(dt, 0);
    ASSERT_TRUE(n.SetNotifyOptions(true, 3000));
    ASSERT_TRUE(n.GetNotifyOptions(&df, &dt));
    EXPECT_TRUE(df);
    EXPECT_EQ(dt, 3000);
    EXPECT_FALSE(p.SetNotifyOptions(true, 1));
    EXPECT_EQ(new_asserts(), 1u);
}

// A sink that keeps the UI requests it receives.
class Catcher : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        if (NqProvUIEvent* u = NqProvUIEvent::Cast(e)) requests.push_back(u->GetRequest());
        return true;
    }
    std::vector<uint16_t> requests;
};

class Quiet : public NqProvRequest {
  public:
    bool Start(int32_t, const char*, const char*, const char*) override { return true; }
};

TEST_F(UIEventSuite, SessionPostsToTheReplyTargetOrTheAgent) {
    // Without a target and without a "provagent" service, the event is reported and deleted.
    {
        NqProvSessionImpl s("wp", "1.0", true);
        EXPECT_EQ(s.Target(), 0u);
        s.Post(new NqProvUIEvent(kNqProvRequestActivityStart));
        EXPECT_EQ(new_asserts(), 1u);
    }
    // With an active request, to its reply target.
    Catcher* c = new Catcher;
    Quiet* r = new Quiet;
    ASSERT_TRUE(NqProvRequest::Begin(r, 3, nullptr, nullptr, nullptr, nullptr, 0, c->getSinkID()));
    {
        NqProvSessionImpl s("wp", "1.0", true);
        EXPECT_EQ(s.Target(), c->getSinkID());
        s.Post(new NqProvUIEvent(kNqProvRequestProgressDone));
        drain();
    }
    NqProvRequest::Finish(r, 0);
    r->Release();
    EXPECT_EQ(c->requests, std::vector<uint16_t>{kNqProvRequestProgressDone});
    c->Release();
    // The service event's operations.
    NqProvUIEvent* u = new NqProvUIEvent(kNqProvRequestLogin);
    NqEvent* s = NqProvWrapUIEvent(u);
    EXPECT_TRUE(NqProvIsUIServiceEvent(s));
    EXPECT_EQ(NqProvGetUIEvent(s), u);
    NqProvUIEvent* d = NqProvDetachUIEvent(s);
    EXPECT_EQ(d, u);
    EXPECT_FALSE(NqProvIsUIServiceEvent(s));
    delete s;
    delete d;
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
