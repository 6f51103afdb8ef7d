// Saving pages through "snapshotapp" and updating them through the snapper on uidemo's host
// loop: the name dialog (cancel, a duplicate, an empty name), the result report (added, too
// large, ten pages), and an update's worst request status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/apps/common/NqCommonDialog.h"
#include "browser/apps/snapshot/NaSnapshotSnapper.h"
#include "browser/finder/NqFinderPicker.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/dialog/nq_dialog_entries.h"
#include "tests/browser/apps/snapshot/snapshot_pages.h"
#include "tests/browser/view/view_fixture.h"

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
        saved_pages::start_cache();
        // The application in front, as the launcher starts it.
        app_ = static_cast<NaSnapshotApp*>(snapshotapp());
        uidemo::harness_launch(app_);
        uidemo::harness_run(0);
    }
    void TearDown() override {
        uidemo::harness_run(50);
        saved_pages::hold_fetches(false);
        NaSnapshot_Stop();
        wipe();
        saved_pages::stop_cache();
        ViewSuite::TearDown();
    }
    static void wipe() {
        NqDB::CloseIdle(false);
        NqDB::Delete(kSnapshotDBName);
        NqFsDelete("/sys/NqSSDB-master.ind");
    }
    // The application asked to save a page with a document of this size and this many
    // pictures beside it.
    void request(const char* title, int32_t bytes = 500, int32_t pictures = 0) {
        NqRefCnt* context = saved_pages::page_of("http://p.example/", title, bytes, pictures);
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
        int32_t bytes, pictures;
        const char* report;
        int32_t pages;
    } cases[] = {
        {"Front page", 500, 3, "Page added.", 1},
        {"Front page", 500, 3, "Enter a unique name", 1},
        {"   ", 500, 3, "Invalid name", 1},
        {"Huge", 51201, 0, "Cannot save page because it exceeds storage limits.", 1},
        {"Many", 10, 100, "Cannot save page because it exceeds storage limits.", 1},
    };
    for (const Case& c : cases) {
        request("Front page", c.bytes, c.pictures);
        answer(0, c.name);
        EXPECT_EQ(shown(), c.report) << c.name;
        EXPECT_EQ(pages(), c.pages) << c.name;
    }
    NaSnapshotItem page;
    ASSERT_EQ(page.loadByPath("/Front page"), kOk);
    EXPECT_TRUE(SnapshotIsStored(page.getID()));
    EXPECT_EQ(saved_pages::copy_of(page.getID(), "http://p.example/"), std::string(500, 'd'))
        << "the engine keeps the page's document under the record's id";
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

// An update fetches the page again for real: a good reply replaces the saved document and
// reports 0; a failed or redirected reply is a failure (5) and the saved copy stays; a page
// whose copy the cache lost is refused (4) without a fetch.
TEST_F(Capture, UpdateRefetchesThePageAndReportsAFailureAsFailure) {
    NaSnapshotItem page;
    page.setName("p");
    page.setUrl("http://p.example/");
    page.setTime(5);
    ASSERT_EQ(page.add(), kOk);
    saved_pages::store_copy(page.getID(), "http://p.example/");
    saved_pages::hold_fetches(true);
    Replies* replies = new Replies();
    struct Case {
        const char* name;
        int32_t status; // the reply's HTTP status, -1 a failed fetch, 0 no fetch expected
        const char* from;
        std::pair<int32_t, int32_t> reply;
        const char* copy; // the saved document afterwards
    } cases[] = {
        {"ok", 200, "", {kSnapStsSaved, kOk}, "new page"},
        {"failed fetch", -1, "", {kSnapStsNoPage, kOk}, "new page"},
        {"404", 404, "", {kSnapStsNoPage, kOk}, "new page"},
        {"redirected", 200, "http://elsewhere.example/", {kSnapStsNoPage, kOk}, "new page"},
        {"ok again", 200, "", {kSnapStsSaved, kOk}, "new page"},
        {"copy lost", 0, "", {kSnapStsPuntError, kOk}, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replies->got.clear();
        if (c.status == 0) {
            int32_t bytes, entries;
            SnapshotReleaseSequence(page.getID(), &bytes, &entries);
            SnapshotFrameworkReleaseUsage(-bytes, -entries);
        }
        NaSnapshotSnapper* snapper = new NaSnapshotSnapper();
        snapper->Resnap(page.getID(), new NqEvent(kNotify_NqEvent, replies->getSinkID()));
        uidemo::harness_run(50);
        if (c.status != 0) {
            ASSERT_EQ(saved_pages::fetches().size(), 1u);
            EXPECT_EQ(saved_pages::fetches()[0].url, "http://p.example/");
            EXPECT_FALSE(saved_pages::fetches()[0].post);
            EXPECT_TRUE(replies->got.empty()) << "a reply before the page's fetch ended";
            saved_pages::answer_fetch(c.status, "new page", c.from);
            uidemo::harness_run(50);
        }
        EXPECT_TRUE(saved_pages::fetches().empty());
        ASSERT_EQ(replies->got.size(), 1u);
        EXPECT_EQ(replies->got[0], c.reply);
        EXPECT_EQ(saved_pages::copy_of(page.getID(), "http://p.example/"), c.copy);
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
    new_asserts(); // only this test's own assertions count below
    NaSnapshotItem page;
    page.setName("p");
    page.setUrl("http://p.example/");
    ASSERT_EQ(page.add(), kOk);
    saved_pages::store_copy(page.getID(), "http://p.example/");
    saved_pages::hold_fetches(true);
    Replies* replies = new Replies();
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
    EXPECT_EQ(bar(), "0/1") << "the page's one fetch";
    uidemo::harness_run(500);
    EXPECT_EQ(bar(), "0/1");
    saved_pages::answer_fetch(200, "new page");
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
            saved_pages::store_copy(more.getID(), "http://q.example/");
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
