// The saved-pages folder on uidemo's host loop: rows in both modes, deleting (one, protected,
// all), renaming with the name dialog coming back, broken rows and the scheme's page opening.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/apps/common/NqCommonDialog.h"
#include "browser/apps/metaview/NaMetaViewService.h"
#include "browser/apps/snapshot/NaSnapshotDataSource.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/common/timeutil_standin.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/dialog/nq_dialog_entries.h"
#include "tests/browser/apps/snapshot/snapshot_pages.h"
#include "tests/browser/view/view_fixture.h"

namespace {

// What the page information view was asked to show: its title, then "NAME=VALUE" per line.
std::vector<std::string> gDetails;
bool details_proc(uint16_t, const char*, NqEvent*, int32_t* result, NqEvent* request) {
    gDetails.clear();
    NqString title;
    NaMetaViewService::GetTitle(request, &title);
    gDetails.push_back(title.text());
    if (NaMetaElementList* list = NaMetaViewService::TakeElementList(request)) {
        for (int32_t i = 0; i < list->count(); i++)
            gDetails.push_back(std::string(list->at(i)->getName()) + "=" + list->at(i)->getValue());
        delete list;
    }
    if (result) *result = 1;
    return true;
}

// The folder service's double: the row count of each folder content it gets; it answers the
// response it is handed with 1, or, while declining, takes nothing.
std::vector<int32_t> gFolderRows;
bool gFolderDeclines = false;
bool folder_proc(uint16_t, const char*, NqEvent* response, int32_t* result, NqEvent* request) {
    if (gFolderDeclines) return false;
    NqServiceEvent* s = request ? NqServiceEvent::FromEvent(request) : nullptr;
    NqContent* content = s ? s->GetContent() : nullptr;
    NqDataSource* source = content ? content->getDataSource() : nullptr;
    gFolderRows.push_back(source ? source->getRowCount() : -1);
    if (result) *result = 1;
    if (response) {
        NqServiceEvent::SetResult(response, 1);
        NqEvent::Post(response);
    }
    return true;
}

class SnapshotFolder : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        launch();
        NaSnapshot_Start();
        wipe();
        saved_pages::start_cache();
    }
    void TearDown() override {
        for (NaSnapshotDataSource* s : sources_)
            s->Release();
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
    static uint32_t page(const char* name, bool stored = true, bool protect = false) {
        NaSnapshotItem item;
        item.setName(name);
        item.setUrl("http://x.example/");
        item.setProtected(protect);
        EXPECT_EQ(item.add(), kOk) << name;
        if (stored) saved_pages::store_copy(item.getID());
        return item.getID();
    }
    NaSnapshotDataSource* open(bool deleteMode = false) {
        NaSnapshotDataSource* s = new NaSnapshotDataSource(deleteMode);
        EXPECT_TRUE(s->init());
        sources_.push_back(s);
        return s;
    }
    static std::vector<std::string> names(NaSnapshotDataSource* s) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < s->getRowCount(); i++) {
            NqFolderEntry* e = s->getRow(i);
            out.push_back(e ? e->fName.text() : "nil");
        }
        return out;
    }
    void command(NaSnapshotDataSource* s, uint32_t cmd, int32_t row) {
        NqCmdEvent* e = new NqCmdEvent(cmd, 0, s->getSinkID());
        NqDataSourceEvent::SetRowIndex(e, row);
        NqEvent::Post(e);
        uidemo::harness_run(50);
    }
    // Answers the dialog on screen (0 yes/OK) with an optional typed name.
    void answer(NaSnapshotDataSource* s, int32_t response, const char* name = nullptr) {
        NqDialog::Dismiss(s->lastDialog(), nullptr);
        NqEvent* e = NqCommonDialog::NewEvent(response, s->getSinkID());
        if (name) e->addString(NqCommonDialog::kNewNameEntry, name);
        NqEvent::Post(e);
        uidemo::harness_run(50);
    }
    static std::string text_of(uint32_t dialog) {
        NqDialog* d = NqDialogMgr::DialogIDToDialog(dialog);
        if (!d || !d->firstEntry()) return "";
        return static_cast<NqDialog::TextEntry*>(d->firstEntry())->fText.text();
    }
    std::vector<NaSnapshotDataSource*> sources_;
};

TEST_F(SnapshotFolder, RowsInBothModes) {
    uint32_t a = page("alpha"), b = page("beta", true, true);
    page("gamma", false);
    NaSnapshotDataSource* folder = open();
    EXPECT_STREQ(folder->getTitle().text(), "Saved Pages");
    EXPECT_EQ(names(folder), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(folder->getRow(0)->fURL.text(), "snapshot:#" + std::to_string(a));
    EXPECT_EQ(folder->rowOf(b), 1);
    EXPECT_FALSE(folder->rowIsBroken(0));
    EXPECT_TRUE(folder->rowIsBroken(2)) << "no stored copy";
    NaSnapshotDataSource* picker = open(true);
    EXPECT_STREQ(picker->getTitle().text(), "Delete Page");
    EXPECT_EQ(names(picker), (std::vector<std::string>{"alpha", "gamma"}))
        << "protected pages hidden";
}

TEST_F(SnapshotFolder, DeletingOneProtectedAndAll) {
    page("alpha");
    uint32_t b = page("beta", true, true);
    uint32_t c = page("gamma", false);
    page("delta");
    NaSnapshotDataSource* folder = open();
    command(folder, kSnapCmdDelete, 1);
    EXPECT_EQ(folder->pending(), NaSnapshotDataSource::kDeleteConfirm);
    answer(folder, 0);
    EXPECT_EQ(text_of(folder->lastDialog()), "This page cannot be deleted.");
    EXPECT_EQ(folder->getRowCount(), 4);
    // A broken row is deletable.
    command(folder, kSnapCmdDelete, 2);
    answer(folder, 0);
    EXPECT_EQ(text_of(folder->lastDialog()), "Page deleted.");
    EXPECT_EQ(names(folder), (std::vector<std::string>{"alpha", "beta", "delta"}));
    EXPECT_EQ(folder->pending(), NaSnapshotDataSource::kIdle);
    // Declined: nothing goes.
    command(folder, kSnapCmdDeleteAll, 0);
    answer(folder, 1);
    EXPECT_EQ(folder->getRowCount(), 3);
    command(folder, kSnapCmdDeleteAll, 0);
    answer(folder, 0);
    EXPECT_EQ(text_of(folder->lastDialog()), "Deleted 2 saved pages.");
    EXPECT_EQ(names(folder), std::vector<std::string>{"beta"});
    EXPECT_TRUE(SnapshotIsStored(b));
    EXPECT_FALSE(SnapshotIsStored(c));
    EXPECT_EQ(NaSnapshotItem::GetCount(), 1);
}

TEST_F(SnapshotFolder, RenameAsksAgain) {
    page("alpha");
    page("beta");
    NaSnapshotDataSource* folder = open();
    struct Step {
        const char* name;
        const char* dialog;
        NaSnapshotDataSource::Pending after;
    } steps[] = {
        {"", "Invalid name", NaSnapshotDataSource::kRename},
        {"alpha", "Enter a unique name", NaSnapshotDataSource::kRename},
        {"  omega ", "Page renamed.", NaSnapshotDataSource::kIdle},
    };
    command(folder, kSnapCmdRename, 1);
    EXPECT_EQ(folder->pending(), NaSnapshotDataSource::kRename);
    EXPECT_EQ(folder->pendingRow(), 1);
    for (const Step& s : steps) {
        answer(folder, 0, s.name);
        EXPECT_EQ(folder->pending(), s.after) << s.name;
        NqDialog* d = NqDialogMgr::DialogIDToDialog(folder->lastDialog());
        ASSERT_NE(d, nullptr) << s.name;
        EXPECT_EQ(text_of(folder->lastDialog()), s.dialog) << s.name;
    }
    EXPECT_EQ(names(folder), (std::vector<std::string>{"alpha", "omega"}));
    NaSnapshotItem back;
    EXPECT_EQ(back.loadByPath("/omega"), kOk);
}

TEST_F(SnapshotFolder, FlagsAndDates) {
    page("alpha");
    NaSnapshotDataSource* folder = open();
    command(folder, kSnapCmdProtect, 0);
    EXPECT_EQ(text_of(folder->lastDialog()), "Page is now protected.");
    NaSnapshotItem item;
    ASSERT_EQ(item.loadByPath("/alpha"), kOk);
    EXPECT_TRUE(item.isProtected());
    command(folder, kSnapCmdShowDate, 0);
    ASSERT_EQ(item.loadByPath("/alpha"), kOk);
    EXPECT_TRUE(item.showsDate());
    EXPECT_NE(names(folder)[0], "alpha") << "the date shows beside the name";
    command(folder, kSnapCmdHideDate, 0);
    command(folder, kSnapCmdUnprotect, 0);
    EXPECT_EQ(names(folder)[0], "alpha");
    ASSERT_EQ(item.loadByPath("/alpha"), kOk);
    EXPECT_FALSE(item.isProtected());
}

TEST_F(SnapshotFolder, UpdateReports) {
    page("alpha");
    NaSnapshotDataSource* folder = open();
    saved_pages::hold_fetches(true);
    struct Case {
        int32_t status; // the page's reply, -1 a failed fetch
        const char* notice;
    } cases[] = {{200, "Page updated."}, {-1, "There was an error updating the page."}};
    for (const Case& c : cases) {
        command(folder, kSnapCmdUpdate, 0);
        uidemo::harness_run(100);
        saved_pages::answer_fetch(c.status, "new");
        uidemo::harness_run(100);
        EXPECT_EQ(text_of(folder->lastDialog()), c.notice);
        NqDialog::Dismiss(folder->lastDialog(), nullptr);
        uidemo::harness_run(50);
    }
}

TEST_F(SnapshotFolder, SchemeOpensOnlyStoredPages) {
    uint32_t stored = page("alpha"), broken = page("beta", false);
    struct Case {
        std::string url;
        bool opens;
    } cases[] = {
        {"snapshot:#" + std::to_string(stored), true},
        {"snapshot:#" + std::to_string(broken), false},
        {"snapshot:#999", false},
        {"snapshot:#", false},
        {"snapshot:#x", false},
    };
    for (const Case& c : cases) {
        auto* request = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, 0);
        request->setURL(c.url.c_str());
        int32_t result = -1;
        NaSnapshotSchemeProc(NqServiceEvent::kRequest, nullptr, nullptr, &result, request);
        EXPECT_EQ(result != 0 && result != -1, c.opens) << c.url << " " << result;
        delete request;
    }
}

// "snapshot:" URLs are served by a sink the scheme's factory makes for each request, from the
// event queue: the caller hears 1 for an opened page, 0 for a page that is not opened, and the
// folder (delete mode hiding the protected page) goes to the folder service with the response;
// a folder the folder service does not take is answered 0.
TEST_F(SnapshotFolder, SchemeRequestsAreServedByAFactoryMadeSink) {
    struct Answers : NqEventSink {
        std::vector<int32_t> results;
        bool HandleEvent(NqEvent* e) override {
            results.push_back(NqServiceEvent::GetResult(e));
            return true;
        }
    };
    uint32_t stored = page("alpha"), broken = page("beta", false);
    page("gamma", true, true);
    NqEventHandler::Unregister("snapshot", NqEventHandler::kGlobal_Search);
    NaSnapshotScheme_Register();
    auto* answers = new Answers;
    struct Case {
        std::string url;
        bool folderService;
        std::vector<int32_t> rows;
        int32_t result;
    } cases[] = {
        {"snapshot:", true, {3}, 1},
        {"snapshot:?mode=delete", true, {2}, 1},
        {"snapshot:#" + std::to_string(stored), false, {}, 1},
        {"snapshot:#" + std::to_string(broken), false, {}, 0},
        {"snapshot:#999", false, {}, 0},
        {"snapshot:", false, {}, 0},
    };
    ASSERT_TRUE(NqService::RegisterProc("kelvane/folder", &folder_proc));
    for (const Case& c : cases) {
        gFolderDeclines = !c.folderService;
        gFolderRows.clear();
        answers->results.clear();
        NqEvent* response = new NqEvent(kCustom_NqEvent, answers->getSinkID());
        auto* request = new NqServiceEvent(NqServiceEvent::kRequest, response, 0, 0);
        ASSERT_TRUE(NqService::DispatchURL(c.url.c_str(), request)) << c.url;
        EXPECT_TRUE(gFolderRows.empty()) << "served from the queue, not inside the call";
        uidemo::harness_run(50);
        EXPECT_EQ(gFolderRows, c.rows) << c.url;
        EXPECT_EQ(answers->results, std::vector<int32_t>{c.result}) << c.url;
    }
    NqEventHandler::Unregister("kelvane/folder", NqEventHandler::kGlobal_Search);
    gFolderDeclines = false;
    answers->Release();
}

// A page's row keys follow the page: Protect only while unprotected, Unprotect only while
// protected, Show date only while hidden, Hide date only while shown; in delete mode Rename,
// Update and Delete are inactive. Details shows the name, the date and the URL.
TEST_F(SnapshotFolder, PageKeysAndDetails) {
    new_asserts(); // the fixture's wipe of stored copies releases usage never counted
    nq_standin_set_localtime(true, 1700000000); // the phone's local time, as its store gives it
    page("alpha");
    page("beta", true, true);
    NaSnapshotDataSource* folder = open();
    auto active = [](NaSnapshotDataSource* s, int32_t row) {
        std::vector<std::string> out;
        NqSoftKeys* keys = s->getSoftKeys(row);
        for (NqSKItem* i = keys ? keys->first() : nullptr; i; i = i->fNext)
            if (i->isEnabled()) out.push_back(i->getLabel() ? i->getLabel() : "");
        if (keys) keys->Release();
        return out;
    };
    EXPECT_EQ(active(folder, 0), (std::vector<std::string>{"Details", "Rename", "Update", "Protect",
                                                           "Show date", "Delete", "Delete all"}));
    EXPECT_EQ(active(folder, 1),
              (std::vector<std::string>{"Details", "Rename", "Update", "Unprotect", "Show date",
                                        "Delete", "Delete all"}));
    command(folder, kSnapCmdShowDate, 0);
    EXPECT_EQ(active(folder, 0), (std::vector<std::string>{"Details", "Rename", "Update", "Protect",
                                                           "Hide date", "Delete", "Delete all"}));
    NaSnapshotDataSource* picker = open(true);
    EXPECT_EQ(active(picker, 0),
              (std::vector<std::string>{"Details", "Protect", "Hide date", "Delete all"}));

    NqEventHandler::Unregister(NaMetaViewService::kService, NqEventHandler::kGlobal_Search);
    NqService::RegisterProc(NaMetaViewService::kService, &details_proc);
    gDetails.clear();
    command(folder, kSnapCmdDetails, 1);
    ASSERT_EQ(gDetails.size(), 4u);
    EXPECT_EQ(gDetails[0], "Details");
    EXPECT_EQ(gDetails[1], "=beta");
    EXPECT_EQ(gDetails[2].substr(0, 8), "Created=");
    EXPECT_GT(gDetails[2].size(), 8u) << "a date";
    EXPECT_EQ(gDetails[3], "URL=http://x.example/");
    EXPECT_EQ(new_asserts(), 0u);
    nq_standin_set_localtime(false, 0);
}

} // namespace
