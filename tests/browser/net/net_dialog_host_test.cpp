// The network dialog on uidemo's host loop: what each kind shows and which command each key
// gives the owner, the authentication prompt cancelled with both texts, and the password wiped
// from the command event once the owner has seen it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/net/nq_net_dialog.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/dialog/NqDialogView.h"
#include "browser/framework/widgets/NqTextView.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "tests/browser/view/view_fixture.h"

namespace {

struct Completed {
    int32_t calls = 0, kind = -1, command = -1, count = -1;
    std::vector<std::string> texts;
};
Completed g_done;

void completion(void* context, int32_t kind, int32_t command, int32_t count,
                const char* const* texts) {
    auto* d = static_cast<Completed*>(context);
    d->calls++;
    d->kind = kind;
    d->command = command;
    d->count = count;
    d->texts.clear();
    for (int32_t i = 0; i < count; i++)
        d->texts.push_back(texts[i]);
}

// What the application's context opens (the dialog belongs to the current application).
int32_t g_open_kind;
NqNetDialog* g_dialog;
void open_in_app(NqEventSink*, NqEvent*) {
    if (g_open_kind == -1)
        g_dialog = NqNetDialog::NewAuthentication(87, "Intranet", &g_done, completion);
    else if (g_open_kind == -2)
        g_dialog = NqNetDialog::NewBusy(&g_done, completion);
    else
        g_dialog = new NqNetDialog(g_open_kind, 404, &g_done, completion);
}

class NetDialog : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        launch();
        g_done = Completed();
        g_dialog = nullptr;
    }
    // Opens a dialog (kind, -1 authentication, -2 busy) in the application; its content view.
    NqView* open(int32_t kind) {
        g_open_kind = kind;
        NqEvent::Post(new NqRPCEvent(&open_in_app, app_->getSinkID()));
        uidemo::harness_run(10);
        if (!g_dialog || !g_dialog->dialogID()) return nullptr;
        NqDialogLayer* layer = NqDialogMgr::DialogIDToLayer(g_dialog->dialogID());
        return layer ? layer->getContentView() : nullptr;
    }
    void press(uint16_t key) {
        uidemo::harness_key(key, true);
        uidemo::harness_key(key, false);
        uidemo::harness_run(10);
    }
    static std::string text_at(NqView* content, int32_t i) {
        return static_cast<NqTextView*>(content->getChild(i))->text();
    }
};

constexpr uint16_t kLeftSoftKey = 212, kRightSoftKey = 213;

TEST_F(NetDialog, AuthenticationCancelledPassesBothFieldTexts) {
    NqView* content = open(-1);
    ASSERT_NE(content, nullptr);
    // Header, the message, the name label and field, the password label and field.
    ASSERT_EQ(content->countChildren(), 6);
    EXPECT_EQ(text_at(content, 1), "Enter user name and password for Intranet");
    EXPECT_EQ(text_at(content, 2), "User name");
    EXPECT_EQ(text_at(content, 4), "Password");
    auto* name = static_cast<NqTextEditView*>(content->getChild(3));
    auto* pass = static_cast<NqTextEditView*>(content->getChild(5));
    EXPECT_FALSE(name->isPassword());
    EXPECT_TRUE(pass->isPassword());
    name->setText("alice");
    pass->setText("s3cret");
    press(kRightSoftKey);
    EXPECT_EQ(g_done.calls, 1);
    EXPECT_EQ(g_done.kind, NqNetDialog::kAuthentication);
    EXPECT_EQ(g_done.command, NqNetDialog::kCancel);
    EXPECT_EQ(g_done.texts, (std::vector<std::string>{"alice", "s3cret"}));
    EXPECT_EQ(NqDialogMgr::Count(), 0);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(NetDialog, EachKindsKeysGiveTheirCommands) {
    struct Case {
        int32_t kind;
        uint16_t key;
        int32_t command;
        int32_t children; // header and entries; 0: no dialog opened
        const char* message;
    };
    const Case cases[] = {
        {NqNetDialog::kAuthentication, kLeftSoftKey, NqNetDialog::kAccept, 6,
         "HTTP Error: 404 Not Found"},
        {NqNetDialog::kConfirmation, kLeftSoftKey, NqNetDialog::kAccept, 2,
         "HTTP Error: 404 Not Found"},
        {NqNetDialog::kConfirmation, kRightSoftKey, NqNetDialog::kCancel, 2,
         "HTTP Error: 404 Not Found"},
        {NqNetDialog::kMessage, kLeftSoftKey, NqNetDialog::kAccept, 2, "HTTP Error: 404 Not Found"},
        {NqNetDialog::kQuestion, kRightSoftKey, NqNetDialog::kCancel, 2,
         "HTTP Error: 404 Not Found"},
        {-2, kLeftSoftKey, NqNetDialog::kAccept, 2, "Network error"}, // busy: status 600's text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " key " + std::to_string(c.key));
        g_done = Completed();
        NqView* content = open(c.kind);
        ASSERT_NE(content, nullptr);
        ASSERT_EQ(content->countChildren(), c.children);
        EXPECT_EQ(text_at(content, 1), c.message);
        press(c.key);
        EXPECT_EQ(g_done.calls, 1);
        EXPECT_EQ(g_done.command, c.command);
        EXPECT_EQ(g_done.count, c.kind == NqNetDialog::kAuthentication ? 2 : 0);
        EXPECT_EQ(NqDialogMgr::Count(), 0);
    }
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(NetDialog, KindsWithoutADialogCompleteOnTheirCommand) {
    for (int32_t kind : {3, 4, 5}) {
        SCOPED_TRACE(kind);
        g_done = Completed();
        EXPECT_EQ(open(kind), nullptr);
        ASSERT_NE(g_dialog, nullptr);
        EXPECT_EQ(NqDialogMgr::Count(), 0);
        NqCmdEvent cmd(0, 0, g_dialog->getSinkID());
        NqNetDialog* d = g_dialog;
        d->AddRef(); // kept by the test to look at it after (kinds 3 and 4 keep themselves)
        EXPECT_TRUE(d->HandleEvent(&cmd));
        EXPECT_EQ(g_done.calls, 1);
        EXPECT_EQ(g_done.count, 0);
        EXPECT_EQ(d->RefCount(), kind == 5 ? 1 : 2);
        while (d->RefCount() > 1)
            d->Release();
        d->Release();
    }
    EXPECT_EQ(new_asserts(), 0u);
}

// The typed password reaches the owner and is then gone from the command event.
TEST_F(NetDialog, ThePasswordIsWipedAfterTheCompletionCall) {
    ASSERT_NE(open(-1), nullptr);
    NqCmdEvent cmd(NqNetDialog::kAccept, 0, g_dialog->getSinkID());
    cmd.addString("name", "bob");
    cmd.addString("pass", "hunter22");
    EXPECT_TRUE(g_dialog->HandleEvent(&cmd)); // the object ends itself and closes its dialog
    EXPECT_EQ(g_done.texts, (std::vector<std::string>{"bob", "hunter22"}));
    int32_t length = 0;
    const char* left = cmd.findStringLen("pass", &length);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(std::string(left, size_t(length)), std::string(8, '\0'));
    EXPECT_STREQ(cmd.findString("name"), "bob");
    uidemo::harness_run(10);
    EXPECT_EQ(NqDialogMgr::Count(), 0);
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
