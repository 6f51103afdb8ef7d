// The transfer's own progress dialog and retry prompt on uidemo's host loop: the entry's range
// for an unknown total, its value following the bytes, the soft keys sending the cancel or the
// restart event once and taking the dialog down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/framework/apps/nq_launcher_internal.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/transfer/nq_transfer.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/dialog/NqDialogView.h"
#include "browser/framework/view/dialog/nq_dialog_entries.h"
#include "browser/framework/widgets/NqProgressWidget.h"
#include "tests/browser/view/view_fixture.h"

namespace {

constexpr uint16_t kLeftSoftKey = 212, kRightSoftKey = 213;
constexpr uint32_t kCancel = 1, kRestart = 2;

// What reached the transfer's side: the fast32 of each event.
class Answers : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() != kCustom_NqEvent) return false;
        got.push_back(e->getFast32());
        return true;
    }
    std::vector<uint32_t> got;
};

NqTransferProgress* g_progress;
Answers* g_answers;
int32_t g_total, g_step;
bool g_retry;

NqEvent* answer(uint32_t what) {
    NqEvent* e = new NqEvent(kCustom_NqEvent, g_answers->getSinkID());
    e->setFast32(what);
    return e;
}
void show_in_app(NqEventSink*, NqEvent*) {
    if (g_retry)
        g_progress->showRetry("pic.jpg", answer(kRestart), answer(kCancel));
    else
        g_progress->show("pic.jpg", g_total, answer(kCancel));
}
void step_in_app(NqEventSink*, NqEvent*) {
    g_progress->step(g_step);
}

class TransferDialogs : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        launch();
        // The transfer's dialogs belong to the always-running application: here the test's.
        gMagicACID = NqAppContainer::GetFrontACID();
        NqTransferSetDialogs(nullptr); // the toolkit's own
        g_progress = new NqTransferProgress;
        g_answers = new Answers;
    }
    void TearDown() override {
        delete g_progress;
        uidemo::harness_run(10);
        g_answers->Release();
        gMagicACID = 0;
        ViewSuite::TearDown();
    }
    void in_app(NqEventRPCProc proc) {
        NqEvent::Post(new NqRPCEvent(proc, app_->getSinkID()));
        uidemo::harness_run(10);
    }
    void press(uint16_t key) {
        uidemo::harness_key(key, true);
        uidemo::harness_key(key, false);
        uidemo::harness_run(10);
    }
    NqDialog::ProgressEntry* entry() {
        NqDialog* d = NqDialogMgr::DialogIDToDialog(g_progress->dialog());
        return d ? static_cast<NqDialog::ProgressEntry*>(d->findEntry(g_progress->entry()))
                 : nullptr;
    }
};

TEST_F(TransferDialogs, ProgressFollowsTheBytesAndCancelGoesOnce) {
    const struct {
        int32_t total, range;
    } cases[] = {{-1, NqTransferProgress::kUnknownTotal}, {4096, 4096}};
    for (const auto& c : cases) {
        g_total = c.total;
        g_retry = false;
        g_answers->got.clear();
        in_app(&show_in_app);
        ASSERT_TRUE(g_progress->shown());
        ASSERT_EQ(NqDialogMgr::Count(), 1);
        NqDialog::ProgressEntry* e = entry();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->fRange, c.range);
        EXPECT_EQ(e->fValue, 0);
        g_step = 1000;
        in_app(&step_in_app);
        in_app(&step_in_app);
        e = entry();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->fValue, 2000);
        ASSERT_NE(e->fView, nullptr) << "the dialog is on screen";
        EXPECT_EQ(e->fView->getProgress(), 2000);
        EXPECT_EQ(e->fView->getRange(), c.range);
        press(kRightSoftKey);
        EXPECT_EQ(g_answers->got, (std::vector<uint32_t>{kCancel})) << c.total;
        EXPECT_EQ(NqDialogMgr::Count(), 0);
        g_progress->close(); // already gone: nothing more is sent
        uidemo::harness_run(10);
        EXPECT_EQ(g_answers->got, (std::vector<uint32_t>{kCancel}));
    }
    // Closed by the transfer: the dialog goes and sends nothing.
    g_total = 10;
    g_answers->got.clear();
    in_app(&show_in_app);
    ASSERT_EQ(NqDialogMgr::Count(), 1);
    g_progress->close();
    uidemo::harness_run(10);
    EXPECT_EQ(NqDialogMgr::Count(), 0);
    EXPECT_TRUE(g_answers->got.empty());
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(TransferDialogs, TheRetryPromptSendsRestartOrCancel) {
    const struct {
        uint16_t key;
        uint32_t sent;
    } cases[] = {{kLeftSoftKey, kRestart}, {kRightSoftKey, kCancel}};
    for (const auto& c : cases) {
        g_retry = true;
        g_answers->got.clear();
        in_app(&show_in_app);
        ASSERT_TRUE(g_progress->shown());
        ASSERT_EQ(NqDialogMgr::Count(), 1);
        NqDialog* d = NqDialogMgr::DialogIDToDialog(g_progress->dialog());
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->getTitle().text(), "pic.jpg");
        press(c.key);
        EXPECT_EQ(g_answers->got, (std::vector<uint32_t>{c.sent})) << c.key;
        EXPECT_EQ(NqDialogMgr::Count(), 0);
        g_progress->close();
        uidemo::harness_run(10);
        EXPECT_EQ(g_answers->got, (std::vector<uint32_t>{c.sent}));
    }
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
