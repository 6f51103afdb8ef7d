// The history folder on uidemo's host loop: folder URLs, row names and kinds, and the deletion
// state machine with its real dialogs (confirmation, progress, notice) and the listeners'
// refresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "browser/apps/history/NaHistoryDataSource.h"
#include "browser/apps/metaview/NaMetaViewService.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/dialog/nq_dialog_entries.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "tests/browser/view/view_fixture.h"

namespace {

int gMessages = 0;
bool msg_proc(uint16_t, const char*, NqEvent*, int32_t* result, NqEvent*) {
    gMessages++;
    if (result) *result = 1;
    return false;
}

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

class HistoryFolder : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        launch();
        NaHistory_Start();
        NaHistorySettings::Reset();
        NaHistoryDatabase::Delete(nullptr);
        history_ = NaHistory::Get();
        if (!NqService::IsRegistered("msg")) NqService::RegisterProc("msg", &msg_proc);
        gMessages = 0;
        NqEventHandler::Unregister(NaMetaViewService::kService, NqEventHandler::kGlobal_Search);
        NqService::RegisterProc(NaMetaViewService::kService, &details_proc);
        gDetails.clear();
    }
    void TearDown() override {
        for (NaHistoryDataSource* s : sources_)
            s->Release();
        uidemo::harness_run(50);
        history_->Release();
        NaHistory_Stop();
        NqDB::CloseIdle(false);
        NaHistoryDatabase::Delete(nullptr);
        ViewSuite::TearDown();
    }
    void visit(const char* url, const char* title = "") {
        NaHistoryRecord* r = new NaHistoryRecord();
        r->setPath(url);
        r->setName(title);
        history_->queueRecord(r);
        r->Release();
    }
    NaHistoryDataSource* open(uint32_t id) {
        NaHistoryDataSource* s = new NaHistoryDataSource(id);
        EXPECT_TRUE(s->init());
        sources_.push_back(s);
        return s;
    }
    static std::vector<std::string> rows(NaHistoryDataSource* s) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < s->getRowCount(); i++) {
            NqFolderEntry* e = s->getRow(i);
            out.push_back(e ? std::string(e->fName.text()) + (s->rowIsFolder(i) ? "/ " : " ") +
                                  e->fURL.text()
                            : "nil");
        }
        return out;
    }
    void command(NaHistoryDataSource* s, uint32_t cmd, int32_t row) {
        NqCmdEvent* e = new NqCmdEvent(cmd, 0, s->getSinkID());
        if (row >= 0) NqDataSourceEvent::SetRowIndex(e, row);
        NqEvent::Post(e);
        uidemo::harness_run(50);
    }
    void press(uint16_t key) {
        uidemo::harness_key(key, true);
        uidemo::harness_key(key, false);
        uidemo::harness_run(50);
    }
    static std::string text_of(uint32_t dialog) {
        NqDialog* d = NqDialogMgr::DialogIDToDialog(dialog);
        if (!d || !d->firstEntry()) return "";
        return static_cast<NqDialog::TextEntry*>(d->firstEntry())->fText.text();
    }
    NaHistory* history_ = nullptr;
    std::vector<NaHistoryDataSource*> sources_;
};

TEST(HistoryUrls, FolderIds) {
    struct Case {
        const char* path;
        const char* query;
        uint32_t id;
    } cases[] = {
        {"invoke", "id=5", 5},
        {"invoke", "a=1&id=77", 77},
        {"invoke", "id=x", 0},
        {"invoke", "id=5x", 0},
        {"invoke", "id=", 0},
        {"other", "id=5", 0},
        {"invoke", nullptr, 0},
        {nullptr, nullptr, 0},
        {"invoke", "id=4294967295", 4294967295u},
        {"invoke", "id=4294967296", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NaHistoryFolderIdOf(c.path, c.query), c.id)
            << (c.path ? c.path : "-") << "?" << (c.query ? c.query : "-");
}

// A store whose record chains are damaged (an input of the records' fuzz target: its first
// byte, the data file's length in two, the data file, the master index): opening the folder
// throws from the store, and each opening gives back what the folder took, its title's text
// included.
TEST_F(HistoryFolder, ADamagedStoreThrowsAndLosesNoMemory) {
    std::ifstream in(NQ_HISTORY_TEST_DIR "/damaged_history.bin", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 3u);
    size_t first = size_t(uint8_t(bytes[1])) | size_t(uint8_t(bytes[2])) << 8;
    first = std::min(first, bytes.size() - 3); // the rest is the data file, as the target cuts it
    auto put = [](const char* path, const char* data, size_t n) {
        int32_t fd = NqFsOpen(path, 770);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(NqFsWrite(fd, data, int32_t(n)), int32_t(n));
        NqFsClose(fd);
    };
    auto open_damaged = [&] {
        NqDB::CloseIdle(false);
        NqDB::Delete("browserHistory");
        put("/sys/browserHistory.db", bytes.data() + 3, first);
        put("/sys/browserHistory-master.ind", bytes.data() + 3 + first, bytes.size() - 3 - first);
        volatile bool thrown = false;
        NQ_TRY(frame) {
            NaHistoryDataSource* s = new NaHistoryDataSource(kIDNone);
            NqAutoRefCnt release(s);
            s->init();
        }
        NQ_CATCH(frame) {
            thrown = true;
        }
        NQ_END_TRY
        NqDB::CloseIdle(false);
        NqDB::Delete("browserHistory");
        NqFsDelete("/sys/browserHistory-master.ind");
        return bool(thrown);
    };
    EXPECT_TRUE(open_damaged()); // the first opening fills the heap's caches
    NqHeapStats before, after;
    NqHeapGetStats(&before);
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(open_damaged());
    NqHeapGetStats(&after);
    EXPECT_EQ(after.usedBlocks, before.usedBlocks);
}

TEST_F(HistoryFolder, RowsAndTheirNames) {
    visit("http://a.example.com/dir/page/", "");
    visit("http://a.example.com/", "");
    visit("http://a.example.com/t", "Title");
    visit("file:", "");
    history_->commit(nullptr);
    NaHistoryDataSource* root = open(kIDNone);
    EXPECT_STREQ(root->getTitle().text(), "History");
    std::vector<std::string> r = rows(root);
    ASSERT_EQ(r.size(), 2u);
    uint32_t a = root->rowID(1);
    EXPECT_EQ(r[1], "a.example/ history:invoke?id=" + std::to_string(a));
    EXPECT_EQ(r[0].substr(0, 2), "-/");
    NaHistoryDataSource* bucket = open(a);
    EXPECT_EQ(rows(bucket), (std::vector<std::string>{"Title http://a.example.com/t",
                                                      "a.example.com http://a.example.com/",
                                                      "page http://a.example.com/dir/page/"}));
    NaHistoryDataSource* other = open(root->rowID(0));
    ASSERT_EQ(other->getRowCount(), 1);
    EXPECT_EQ(rows(other)[0], "0 file:") << "neither a path segment nor a host: the row number";
}

TEST_F(HistoryFolder, DeclineLeavesNoDialog) {
    visit("http://a.example.com/1");
    history_->commit(nullptr);
    NaHistoryDataSource* root = open(kIDNone);
    command(root, kHistoryCmdDelete, 0);
    EXPECT_EQ(root->state(), NaHistoryDataSource::kDeleteConfirm_State);
    EXPECT_EQ(root->pendingRow(), 0);
    command(root, kHistoryCmdDelete, 5); // out of range: nothing
    EXPECT_EQ(root->pendingRow(), 0);
    press(213); // No
    EXPECT_EQ(root->state(), NaHistoryDataSource::kIdle_State);
    EXPECT_EQ(root->pendingRow(), -1);
    EXPECT_EQ(NqDialogMgr::DialogIDToDialog(root->progressDialog()), nullptr);
    EXPECT_EQ(root->getRowCount(), 1);
}

TEST_F(HistoryFolder, DeletingTheLastPageRemovesTheBucketEverywhere) {
    visit("http://a.example.com/1");
    visit("http://b.example.com/1");
    history_->commit(nullptr);
    NaHistoryDataSource* root = open(kIDNone);
    ASSERT_EQ(root->getRowCount(), 2);
    NaHistoryDataSource* bucket = open(root->rowID(1));
    ASSERT_EQ(rows(bucket).size(), 1u);
    command(bucket, kHistoryCmdDelete, 0);
    press(212); // Yes: the progress dialog comes up and the deletion runs
    uidemo::harness_run(100);
    EXPECT_EQ(bucket->state(), NaHistoryDataSource::kIdle_State);
    EXPECT_EQ(text_of(bucket->lastNotice()), "History item deleted");
    EXPECT_EQ(bucket->getRowCount(), 0);
    EXPECT_EQ(rows(root), (std::vector<std::string>{"b.example/ history:invoke?id=" +
                                                    std::to_string(root->rowID(0))}));
    EXPECT_EQ(NqDialogMgr::DialogIDToDialog(bucket->progressDialog()), nullptr);
    // Written: another history reads the same.
    NqDB::CloseIdle(false);
    NaHistoryDatabase* db = NaHistoryDatabase::Open(nullptr);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->getRecordCount(), 3);
    db->Release();
}

TEST_F(HistoryFolder, DeleteAllAtTheRootAndSendWhileBusy) {
    visit("http://a.example.com/1");
    visit("http://b.example.com/1");
    history_->commit(nullptr);
    NaHistoryDataSource* root = open(kIDNone);
    NaHistoryDataSource* bucket = open(root->rowID(0));
    command(bucket, kHistoryCmdSend, 0);
    EXPECT_EQ(gMessages, 1);
    command(root, kHistoryCmdDeleteAll, -1);
    EXPECT_EQ(root->state(), NaHistoryDataSource::kDeleteAllConfirm_State);
    command(bucket, kHistoryCmdSend, 0);
    EXPECT_EQ(gMessages, 2) << "another view is idle";
    command(root, kHistoryCmdSend, 0);
    EXPECT_EQ(gMessages, 2) << "Send while a deletion runs";
    press(212);
    uidemo::harness_run(100);
    EXPECT_EQ(root->state(), NaHistoryDataSource::kIdle_State);
    EXPECT_EQ(text_of(root->lastNotice()), "History items deleted");
    EXPECT_EQ(root->getRowCount(), 0);
    EXPECT_EQ(bucket->getRowCount(), 0);
    NqDB::CloseIdle(false);
    NaHistoryDatabase* db = NaHistoryDatabase::Open(nullptr);
    ASSERT_NE(db, nullptr);
    EXPECT_LE(db->getRecordCount(), 1); // at most the new empty root
    db->Release();
}

TEST_F(HistoryFolder, DetailsShowTheRowsNameAndUrl) {
    visit("http://a.example.com/news/today", "Today's news");
    visit("http://a.example.com/sport/");
    history_->commit(nullptr);
    NaHistoryDataSource* root = open(kIDNone);
    NaHistoryDataSource* bucket = open(root->rowID(0));
    command(bucket, kHistoryCmdDetails, 0);
    EXPECT_EQ(gDetails, (std::vector<std::string>{"History Details", "=sport",
                                                  "URL=http://a.example.com/sport/"}));
    command(bucket, kHistoryCmdDetails, 1);
    EXPECT_EQ(gDetails, (std::vector<std::string>{"History Details", "=Today's news",
                                                  "URL=http://a.example.com/news/today"}));
    gDetails.clear();
    command(bucket, kHistoryCmdDetails, 2); // past the last row: nothing
    EXPECT_TRUE(gDetails.empty());
    command(root, kHistoryCmdDetails, 0); // a bucket: its folder URL
    ASSERT_EQ(gDetails.size(), 3u);
    EXPECT_EQ(gDetails[2], "URL=history:invoke?id=" + std::to_string(root->rowID(0)));
}

// A site's row offers Delete and Delete All, a page's row Details, Send, Delete and Delete All;
// each command aims at the row's data source.
TEST_F(HistoryFolder, RowSoftKeysByKind) {
    visit("http://a.example.com/1");
    history_->commit(nullptr);
    NaHistoryDataSource* root = open(kIDNone);
    NaHistoryDataSource* bucket = open(root->rowID(0));
    uint32_t target = 0;
    auto labels = [&](NqSoftKeys* keys) {
        std::vector<std::string> out;
        for (NqSKItem* i = keys ? keys->first() : nullptr; i; i = i->fNext)
            out.push_back(std::string(i->getLabel() ? i->getLabel() : "") + ":" +
                          std::to_string(i->getCommand()) + ":" +
                          (i->getTarget() == target ? "1" : "0"));
        if (keys) keys->Release();
        return out;
    };
    target = root->getSinkID();
    EXPECT_EQ(labels(root->getSoftKeys(0)),
              (std::vector<std::string>{"Delete:17004:1", "Delete All:17021:1"}));
    target = bucket->getSinkID();
    EXPECT_EQ(labels(bucket->getSoftKeys(0)),
              (std::vector<std::string>{"Details:17005:1", "Send:17006:1", "Delete:17004:1",
                                        "Delete All:17021:1"}));
    EXPECT_EQ(new_asserts(), 0u);
}

// "history:" URLs are served by a sink the scheme's factory makes for each request, from the
// event queue: the root and a site's folder go to the folder service with the caller's
// response; a folder the folder service does not take is answered 0.
TEST_F(HistoryFolder, SchemeRequestsAreServedByAFactoryMadeSink) {
    struct Answers : NqEventSink {
        std::vector<int32_t> results;
        bool HandleEvent(NqEvent* e) override {
            results.push_back(NqServiceEvent::GetResult(e));
            return true;
        }
    };
    for (const char* url : {"http://a.example.com/1", "http://a.example.com/2",
                            "http://a.example.com/3", "http://b.example.com/1"})
        visit(url);
    history_->commit(nullptr);
    NaHistoryDataSource* root = open(kIDNone);
    ASSERT_EQ(root->getRowCount(), 2);
    NaHistoryDataSource* bucket = open(root->rowID(1));
    ASSERT_EQ(bucket->getRowCount(), 3) << "a.example.com, visited first";
    uint32_t site = root->rowID(1);
    NqEventHandler::Unregister("history", NqEventHandler::kGlobal_Search);
    NqEventHandler::Unregister("kelvane/folder", NqEventHandler::kGlobal_Search);
    NaHistoryScheme_Register();
    auto* answers = new Answers;
    struct Case {
        std::string url;
        bool folderService;
        std::vector<int32_t> rows;
        int32_t result;
    } cases[] = {
        {"history:", true, {2}, 1},
        {"history:invoke?id=" + std::to_string(site), true, {3}, 1},
        {"history:invoke?id=x", true, {2}, 1}, // not a number: the root
        {"history:", false, {}, 0},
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
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
