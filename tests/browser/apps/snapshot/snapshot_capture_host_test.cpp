// Saving pages through "snapshotapp" and updating them through the snapper on uidemo's host
// loop: the name dialog (cancel, a duplicate, an empty name), the result report (added, too
// large, ten pages), and an update's worst request status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/apps/common/NqCommonDialog.h"
#include "browser/apps/snapshot/NaSnapshotSnapper.h"
#include "browser/apps/snapshot/na_snapshot_neighbours.h"
#include "browser/finder/NqFinderPicker.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/dialog/nq_dialog_entries.h"
#include "tests/browser/view/view_fixture.h"

NqRefCnt* snapshot_standin_context(const char* url, const char* title, const char* document,
                                   int32_t bytes, int32_t entries);
void snapshot_standin_set_reload(bool refused, int32_t requests);

namespace {

// The snapper's replies.
struct Replies : NqEventSink {
    bool HandleEvent(NqEvent* e) override {
        got.push_back({NaSnapshotSnapper::ReplyStatus(e), NaSnapshotSnapper::ReplyError(e)});
        return true;
    }
    std::vector<std::pair<int32_t, int32_t>> got;
};

// The saved-pages picker's double: the URL it was asked to show; it answers as the file picker
// does, with the picked row's URL (none when gPicked is empty).
std::vector<std::string> gPickerAsked;
std::string gPicked;
bool picker_proc(uint16_t, const char*, NqEvent* response, int32_t* result, NqEvent* request) {
    NqServiceEvent* s = request ? NqServiceEvent::FromEvent(request) : nullptr;
    gPickerAsked.push_back(std::string(s && s->getURL() ? s->getURL() : "?") + " " +
                           std::to_string(NqFinderPicker::GetPickType(request)));
    if (result) *result = 1;
    if (response) {
        if (!gPicked.empty()) NqFinderPicker::SetPick(response, gPicked.c_str());
        NqEvent::Post(response);
    }
    return true;
}

class Capture : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        NaSnapshot_Start();
        wipe();
        // The application in front, as the launcher starts it.
        app_ = static_cast<NaSnapshotApp*>(snapshotapp());
        uidemo::harness_launch(app_);
        uidemo::harness_run(0);
    }
    void TearDown() override {
        uidemo::harness_run(50);
        snapshot_standin_set_reload(false, 0);
        NaSnapshot_Stop();
        wipe();
        ViewSuite::TearDown();
    }
    static void wipe() {
        NqDB::CloseIdle(false);
        NqDB::Delete(kSnapshotDBName);
        NqFsDelete("/sys/NqSSDB-master.ind");
        for (uint32_t id = 1; id < 30; id++)
            SnapshotDelete(id);
    }
    // The application asked to save a page of this size.
    void request(const char* title, int32_t bytes = 500, int32_t entries = 3) {
        NqRefCnt* context =
            snapshot_standin_context("http://p.example/", title, "doc", bytes, entries);
        auto* e = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, app_->getSinkID());
        e->addRefCnt("newsnapcontext", context);
        context->Release();
        NqEvent::Post(e);
        uidemo::harness_run(50);
    }
    // Answers the application's dialog (0 OK/yes) with an optional name; runs the loop.
    void answer(int32_t response, const char* name = nullptr) {
        NqDialog::Dismiss(app_->lastDialog(), nullptr);
        NqEvent* e = NqCommonDialog::NewEvent(response, app_->getSinkID());
        if (name) e->addString(NqCommonDialog::kNewNameEntry, name);
        NqEvent::Post(e);
        for (int i = 0; i < 5; i++)
            uidemo::harness_run(50);
    }
    // The pages stored now (read through a live item).
    static int32_t pages() {
        NaSnapshotItem root;
        return root.getChildCount();
    }
    std::string shown() {
        NqDialog* d = NqDialogMgr::DialogIDToDialog(app_->lastDialog());
        if (!d || !d->firstEntry()) return "";
        return static_cast<NqDialog::TextEntry*>(d->firstEntry())->fText.text();
    }
    NaSnapshotApp* app_ = nullptr;
};

TEST_F(Capture, CancellingTheNameSavesNothing) {
    request("Front page");
    EXPECT_EQ(shown(), "New Saved Page");
    answer(1); // Cancel
    EXPECT_TRUE(app_->closing());
    EXPECT_EQ(pages(), 0);
}

TEST_F(Capture, NameDialogAndReport) {
    struct Case {
        const char* name;
        int32_t bytes, entries;
        const char* report;
        int32_t pages;
    } cases[] = {
        {"Front page", 500, 3, "Page added.", 1},
        {"Front page", 500, 3, "Enter a unique name", 1},
        {"   ", 500, 3, "Invalid name", 1},
        {"Huge", 51201, 3, "Cannot save page because it exceeds storage limits.", 1},
        {"Many", 10, 101, "Cannot save page because it exceeds storage limits.", 1},
    };
    for (const Case& c : cases) {
        request("Front page", c.bytes, c.entries);
        answer(0, c.name);
        EXPECT_EQ(shown(), c.report) << c.name;
        EXPECT_EQ(pages(), c.pages) << c.name;
    }
    NaSnapshotItem page;
    ASSERT_EQ(page.loadByPath("/Front page"), kOk);
    EXPECT_TRUE(SnapshotIsStored(page.getID()));
    EXPECT_STREQ(page.getUrl().text(), "http://p.example/");
    // Ten pages: the make-room question.
    for (int i = 0; i < 9; i++) {
        NaSnapshotItem more;
        more.setName(("p" + std::to_string(i)).c_str());
        more.setUrl("http://q.example/");
        ASSERT_EQ(more.add(), kOk);
    }
    request("Eleventh");
    answer(0, "Eleventh");
    EXPECT_EQ(shown(), "Unable to save page. Do you want to delete a page to create space?");
    answer(1);
    EXPECT_TRUE(app_->closing());
    EXPECT_EQ(pages(), 10);
}

TEST_F(Capture, UpdateReportsTheWorstRequest) {
    NaSnapshotItem page;
    page.setName("p");
    page.setUrl("http://p.example/");
    page.setTime(5);
    ASSERT_EQ(page.add(), kOk);
    Replies* replies = new Replies();
    struct Case {
        bool refused;
        std::vector<int32_t> statuses;
        std::pair<int32_t, int32_t> reply;
    } cases[] = {
        {false, {0, 0}, {kSnapStsSaved, kOk}},
        {false, {0, 4, 0}, {kSnapStsPuntError, kOk}},
        {false, {}, {kSnapStsSaved, kOk}},
        {true, {}, {kSnapStsPuntError, kOk}},
    };
    for (const Case& c : cases) {
        replies->got.clear();
        snapshot_standin_set_reload(c.refused, int32_t(c.statuses.size()));
        NaSnapshotSnapper* snapper = new NaSnapshotSnapper();
        snapper->Resnap(page.getID(), new NqEvent(kNotify_NqEvent, replies->getSinkID()));
        uidemo::harness_run(50);
        for (int32_t s : c.statuses) {
            EXPECT_TRUE(replies->got.empty()) << "a reply before every request finished";
            SnapshotFrameworkRequestDone(s);
            uidemo::harness_run(50);
        }
        ASSERT_EQ(replies->got.size(), 1u);
        EXPECT_EQ(replies->got[0], c.reply);
        EXPECT_EQ(NaSnapshotSnapper::Running(), nullptr);
        snapper->Release();
    }
    NaSnapshotItem back;
    ASSERT_EQ(back.load(page.getID()), kOk);
    EXPECT_GT(back.getTime(), 5u) << "an update touches the page";
    replies->Release();
}

// An update's progress dialog comes from its mark-up with a bar, titled "Updating page...";
// every 500 ms the bar shows the finished requests out of those announced, and the ticks stop
// with the update.
TEST_F(Capture, UpdateProgressMovesEveryHalfSecond) {
    new_asserts(); // the fixture's wipe of stored copies releases usage never counted
    NaSnapshotItem page;
    page.setName("p");
    page.setUrl("http://p.example/");
    ASSERT_EQ(page.add(), kOk);
    Replies* replies = new Replies();
    snapshot_standin_set_reload(false, 2);
    NaSnapshotSnapper* snapper = new NaSnapshotSnapper();
    snapper->Resnap(page.getID(), new NqEvent(kNotify_NqEvent, replies->getSinkID()));
    uidemo::harness_run(50);
    uint32_t id = snapper->progressDialog();
    NqDialog* d = NqDialogMgr::DialogIDToDialog(id);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->getTitle().text(), "Updating page...");
    ASSERT_NE(snapper->progressEntry(), 0) << "the mark-up's bar";
    auto bar = [&] {
        NqDialog* now = NqDialogMgr::DialogIDToDialog(id);
        auto* e =
            now ? static_cast<NqDialog::ProgressEntry*>(now->findEntry(snapper->progressEntry()))
                : nullptr;
        return e ? std::to_string(e->fValue) + "/" + std::to_string(e->fRange) : std::string("-");
    };
    EXPECT_EQ(bar(), "0/0") << "before the first tick";
    uidemo::harness_run(500);
    EXPECT_EQ(bar(), "0/2");
    SnapshotFrameworkRequestDone(0);
    uidemo::harness_run(50);
    EXPECT_EQ(bar(), "0/2") << "moved by the tick, not the request";
    uidemo::harness_run(500);
    EXPECT_EQ(bar(), "1/2");
    SnapshotFrameworkRequestDone(0);
    uidemo::harness_run(50);
    ASSERT_EQ(replies->got.size(), 1u);
    EXPECT_EQ(replies->got[0], std::make_pair(int32_t(kSnapStsSaved), int32_t(kOk)));
    EXPECT_EQ(snapper->progressDialog(), 0u);
    uidemo::harness_run(2000); // no tick after the update
    EXPECT_EQ(NqDialogMgr::Count(), 0);
    EXPECT_EQ(new_asserts(), 0u);
    snapper->Release();
    replies->Release();
}

// Ten pages: yes to the make-room question opens the saved pages' picker in delete mode; the
// picked page goes (its stored copy too) and the save runs again under the same name. Without
// a pick the application closes and nothing changes.
class MakeRoom : public Capture {
  protected:
    void SetUp() override {
        Capture::SetUp();
        NqEventHandler::Unregister("snapshot-pick", NqEventHandler::kGlobal_Search);
        ASSERT_TRUE(NqService::RegisterProc("snapshot-pick", &picker_proc));
        gPickerAsked.clear();
        for (int i = 0; i < 10; i++) {
            NaSnapshotItem more;
            more.setName(("p" + std::to_string(i)).c_str());
            more.setUrl("http://q.example/");
            ASSERT_EQ(more.add(), kOk);
            SnapshotStorePage(more.getID(), "doc", 3);
            ids_.push_back(more.getID());
        }
    }
    void TearDown() override {
        NqEventHandler::Unregister("snapshot-pick", NqEventHandler::kGlobal_Search);
        Capture::TearDown();
    }
    // The eleventh page asked for, and yes to the make-room question.
    void askRoom() {
        request("Eleventh");
        answer(0, "Eleventh");
        ASSERT_EQ(shown(), "Unable to save page. Do you want to delete a page to create space?");
        answer(0);
        EXPECT_EQ(gPickerAsked, std::vector<std::string>{"snapshot:?mode=delete 2"});
    }
    std::vector<uint32_t> ids_;
};

TEST_F(MakeRoom, PickedPageMakesRoomForTheSave) {
    gPicked = "snapshot:#" + std::to_string(ids_[3]);
    askRoom();
    EXPECT_EQ(shown(), "Page added.");
    EXPECT_EQ(pages(), 10);
    NaSnapshotItem gone, added;
    EXPECT_NE(gone.load(ids_[3]), kOk) << "the picked page is deleted";
    EXPECT_FALSE(SnapshotIsStored(ids_[3]));
    ASSERT_EQ(added.loadByPath("/Eleventh"), kOk);
    EXPECT_TRUE(SnapshotIsStored(added.getID()));
}

TEST_F(MakeRoom, NoPickClosesAndKeepsThePages) {
    gPicked.clear();
    askRoom();
    EXPECT_TRUE(app_->closing());
    EXPECT_EQ(pages(), 10);
    NaSnapshotItem kept;
    EXPECT_EQ(kept.load(ids_[3]), kOk);
}

} // namespace
