// The bookmark folder on uidemo's host loop: its rows and URLs, the "bookmark" scheme's
// answers, and the deletions with their real dialogs: a folder with items refused, a locked
// bookmark kept by Delete All, and the notices.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "browser/apps/bookmarks/NaBookmarkDataSource.h"
#include "browser/apps/bookmarks/NaBookmarkService.h"
#include "browser/apps/common/NqCommonDialog.h"
#include "browser/apps/editurl/NaEditUrl.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "tests/browser/view/view_fixture.h"

namespace {

// The folder service's double: counts the folder contents it takes and their rows.
int gFolders = 0;
int32_t gRows = -1;
bool folder_proc(uint16_t, const char*, NqEvent*, int32_t* result, NqEvent* request) {
    NqServiceEvent* s = request ? NqServiceEvent::FromEvent(request) : nullptr;
    NqContent* content = s ? s->GetContent() : nullptr;
    NqDataSource* source = content ? content->getDataSource() : nullptr;
    gFolders++;
    gRows = source ? source->getRowCount() : -1;
    if (result) *result = 1;
    return true;
}

std::string gBody;
bool msg_proc(uint16_t, const char*, NqEvent*, int32_t* result, NqEvent* request) {
    const char* body = request ? request->findString("body") : nullptr;
    gBody = body ? body : "(none)";
    if (result) *result = 1;
    return true;
}

// A page scheme's double: the requests it gets, with whether post data and parameters came.
std::vector<std::string> gPages;
bool page_proc(uint16_t, const char*, NqEvent*, int32_t* result, NqEvent* request) {
    NqServiceEvent* s = request ? NqServiceEvent::FromEvent(request) : nullptr;
    std::string line = s && s->getURL() ? s->getURL() : "?";
    if (request && request->findMid("postdata")) line += " post";
    if (request && request->findMid("vars")) line += " vars";
    gPages.push_back(line);
    if (result) *result = 1;
    return true;
}

class BookmarkFolder : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        launch();
        NaBookmarkSettings::Reset();
        NqDB::CloseIdle(false);
        NqDB::Delete("NqBookmarkDB");
        store_ = new NaBookmarkDbStore;
    }
    void TearDown() override {
        for (NaBookmarkDataSource* s : sources_)
            s->Release();
        uidemo::harness_run(50);
        store_->Release();
        NqDB::CloseIdle(false);
        NqDB::Delete("NqBookmarkDB");
        NaBookmarkSettings::Reset();
        ViewSuite::TearDown();
    }
    uint32_t add(uint32_t parent, const char* title, int32_t type = 0, bool locked = false) {
        NaBookmarkItem item;
        item.setParentId(parent);
        item.setTitle(title);
        item.setType(type);
        item.setLocked(locked);
        if (type != 1) item.setUrl("http://a.example/");
        EXPECT_EQ(store_->addItem(&item), 0) << title;
        return item.getId();
    }
    NaBookmarkDataSource* open(uint32_t id, int32_t mode = 1) {
        auto* s = new NaBookmarkDataSource;
        EXPECT_TRUE(s->setFolder(id, mode));
        sources_.push_back(s);
        return s;
    }
    static std::vector<std::string> rows(NaBookmarkDataSource* s) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < s->getRowCount(); i++) {
            NqFolderEntry* e = s->getRow(i);
            out.push_back(e ? std::string(e->fName.text()) + (s->rowIsFolder(i) ? "/ " : " ") +
                                  e->fURL.text()
                            : "nil");
        }
        return out;
    }
    void command(NaBookmarkDataSource* s, uint32_t cmd, int32_t row) {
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
    NaBookmarkDbStore* store_ = nullptr;
    std::vector<NaBookmarkDataSource*> sources_;
};

TEST_F(BookmarkFolder, RowsUrlsAndModes) {
    uint32_t f = add(0, "Work", 1);
    uint32_t a = add(0, "A");
    uint32_t n = add(f, "Inner");
    NaBookmarkDataSource* root = open(0);
    EXPECT_STREQ(root->getTitle().text(), "Favorites");
    EXPECT_EQ(rows(root), (std::vector<std::string>{"Work/ bookmark:#" + std::to_string(f),
                                                    "A bookmark:#" + std::to_string(a)}));
    NaBookmarkDataSource* picking = open(f, 0);
    EXPECT_EQ(rows(picking),
              std::vector<std::string>{"Inner bookmark:#" + std::to_string(n) + "?bmmode=0"});
    // A new item in the shown folder reaches the list through the store's change event.
    add(0, "B");
    uidemo::harness_run(50);
    EXPECT_EQ(root->getRowCount(), 3);
    auto* none = new NaBookmarkDataSource;
    EXPECT_FALSE(none->setFolder(a, 1)) << "a bookmark is no folder";
    none->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

// The scheme hands a folder's content to the folder service; a URL naming nothing is not
// handled.
TEST_F(BookmarkFolder, SchemeAnswers) {
    if (!NqService::IsRegistered("kelvane/folder")) {
        ASSERT_TRUE(NqService::RegisterProc("kelvane/folder", &folder_proc));
    }
    uint32_t f = add(0, "Work", 1);
    add(f, "Inner");
    add(f, "Other");
    struct Case {
        std::string url;
        bool handled;
        int32_t rows; // of the folder handed over
    } cases[] = {{"bookmark:", true, 1},
                 {"bookmark:#" + std::to_string(f) + "?bmmode=2", true, 2},
                 {"bookmark:#999", false, -1},
                 {"bookmark:#12x", false, -1},
                 {"bookmark:nothing", false, -1}};
    for (const Case& c : cases) {
        gFolders = 0;
        gRows = -1;
        NqServiceEvent request(NqServiceEvent::kRequest, nullptr, 0, 0);
        ASSERT_TRUE(request.setURL(c.url.c_str()));
        int32_t result = 0;
        bool handled = NaBookmarkSchemeProc(NqServiceEvent::kRequest, nullptr, nullptr, &result,
                                            &request);
        uidemo::harness_run(50);
        EXPECT_EQ(handled, c.handled) << c.url;
        EXPECT_EQ(gFolders, c.handled ? 1 : 0) << c.url;
        EXPECT_EQ(gRows, c.rows) << c.url;
    }
    // The hot-key request: the ten keys' list.
    gFolders = 0;
    NqServiceEvent hotkeys(NqServiceEvent::kRequest, nullptr, 0, 0);
    ASSERT_TRUE(hotkeys.setURL("bookmark:"));
    NaBookmarkService::SetHotkeysRequest(&hotkeys);
    int32_t result = 0;
    EXPECT_TRUE(NaBookmarkSchemeProc(NqServiceEvent::kRequest, nullptr, nullptr, &result, &hotkeys));
    EXPECT_EQ(gFolders, 1);
    EXPECT_EQ(gRows, 10);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(BookmarkFolder, DeletesWithDialogsAndLocks) {
    uint32_t f = add(0, "Work", 1);
    add(f, "Inner");
    add(0, "A");
    add(0, "Kept", 0, true);
    NaBookmarkDataSource* root = open(0);
    command(root, NaBookmarkDataSource::kDelete, 0); // a folder with an item
    EXPECT_STREQ(root->lastNotice().text(), "This folder is not empty.");
    EXPECT_EQ(root->getRowCount(), 3) << "nothing deleted";
    press(212);
    command(root, NaBookmarkDataSource::kDelete, 1); // "A", confirmed
    press(212);
    EXPECT_STREQ(root->lastNotice().text(), "Favorite was deleted");
    EXPECT_EQ(rows(root).size(), 2u);
    press(212);
    command(root, NaBookmarkDataSource::kDeleteAll, -1);
    press(212);
    EXPECT_STREQ(root->lastNotice().text(), "This favorite cannot be deleted");
    EXPECT_EQ(rows(root), std::vector<std::string>{"Kept bookmark:#4"});
    press(212);
    new_asserts();
}

// The hot-key list: a key naming a folder or a deleted bookmark reads "Unassigned" and is freed;
// Delete frees a key, an assignment takes only a bookmark that is there; each change is written.
TEST_F(BookmarkFolder, HotkeyList) {
    uint32_t mark = add(0, "Mark");
    uint32_t folder = add(0, "Work", 1);
    uint32_t gone = add(0, "Gone");
    NaBookmarkItem item;
    ASSERT_EQ(store_->getItem(gone, &item), 0);
    ASSERT_EQ(store_->deleteItem(&item, false), 0);
    NaBookmarkHotkeys keys;
    keys.set(0, mark);
    keys.set(1, folder);
    keys.set(2, gone);
    ASSERT_EQ(store_->setHotkeys(&keys), 0);
    auto* list = new NaBookmarkHotkeysDataSource;
    ASSERT_TRUE(list->init());
    EXPECT_STREQ(list->getTitle().text(), "Hotkeys");
    ASSERT_EQ(list->getRowCount(), 10);
    std::vector<std::string> names;
    for (int32_t i = 0; i < 4; i++)
        names.push_back(list->getRow(i)->fName.text());
    EXPECT_EQ(names, (std::vector<std::string>{"Mark", "Unassigned", "Unassigned", "Unassigned"}));
    NaBookmarkHotkeys stored;
    store_->getHotkeys(&stored);
    EXPECT_EQ(stored.get(0), mark);
    EXPECT_EQ(stored.get(1), NaBookmarkItem::kNoID) << "a folder's key is freed";
    EXPECT_EQ(stored.get(2), NaBookmarkItem::kNoID) << "a deleted bookmark's key is freed";
    EXPECT_FALSE(list->assign(3, ("bookmark:#" + std::to_string(folder)).c_str()));
    EXPECT_TRUE(list->assign(9, ("bookmark:#" + std::to_string(mark)).c_str()));
    NqCmdEvent* e = new NqCmdEvent(NaBookmarkHotkeysDataSource::kDelete, 0, list->getSinkID());
    NqDataSourceEvent::SetRowIndex(e, 0);
    NqEvent::Post(e);
    uidemo::harness_run(50);
    store_->getHotkeys(&stored);
    EXPECT_EQ(stored.get(0), NaBookmarkItem::kNoID);
    EXPECT_EQ(stored.get(9), mark);
    EXPECT_STREQ(list->getRow(9)->fName.text(), "Mark");
    list->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

// Rename onto a taken title asks again with the reason; New folder only at the root; a move
// into a folder holding the same title is refused with its notice and changes nothing.
TEST_F(BookmarkFolder, RenameNewFolderAndMove) {
    uint32_t work = add(0, "Work", 1);
    add(work, "Same");
    add(0, "Same");
    add(0, "Other");
    NaBookmarkDataSource* root = open(0);
    auto answer = [&](uint16_t code, uint32_t row, const char* name) {
        NaBookmarkEvent* e = NaBookmarkEvent::Make(code, root->getSinkID(), row);
        NqCommonDialog::SetResponse(e, NqCommonDialog::kPositive); // OK of the prompt
        e->addString("new-name", name);
        NqEvent::Post(e);
        uidemo::harness_run(50);
    };
    command(root, NaBookmarkDataSource::kRename, 2); // "Other"
    EXPECT_STREQ(root->lastPrompt().text(), "Rename Favorite");
    press(213);
    answer(NaBookmarkEvent::kRenamed, 2, "Same");
    EXPECT_STREQ(root->lastPrompt().text(), "This name already exists. Enter new name.");
    press(213);
    answer(NaBookmarkEvent::kRenamed, 2, "  ");
    EXPECT_STREQ(root->lastPrompt().text(), "The name entered is not valid");
    press(213);
    answer(NaBookmarkEvent::kRenamed, 2, "Renamed");
    EXPECT_EQ(rows(root)[2].substr(0, 8), "Renamed ");
    answer(NaBookmarkEvent::kFolderNamed, NaBookmarkItem::kNoID, "Home");
    EXPECT_STREQ(root->lastNotice().text(), "Folder \"Home\" was added");
    press(212);
    EXPECT_EQ(root->getRowCount(), 4);
    NaBookmarkDataSource* inner = open(work);
    command(inner, NaBookmarkDataSource::kNewFolder, -1);
    EXPECT_TRUE(inner->lastPrompt().isEmpty()) << "no folders below the root";
    // Move "Same" (row 2 now: Work, Home, Same, Renamed) into Work, which has one.
    ASSERT_EQ(rows(root)[2].substr(0, 5), "Same ");
    NaBookmarkEvent* chosen = NaBookmarkEvent::Make(NaBookmarkEvent::kFolderChosen,
                                                    root->getSinkID(), 2);
    chosen->setChildId(work);
    NqEvent::Post(chosen);
    uidemo::harness_run(50);
    EXPECT_STREQ(root->lastNotice().text(), "The favorite could not be moved to this folder. A "
                                            "favorite already exists with the same name.");
    press(212);
    EXPECT_EQ(root->getRowCount(), 4);
    EXPECT_EQ(inner->getRowCount(), 1);
    chosen = NaBookmarkEvent::Make(NaBookmarkEvent::kFolderChosen, root->getSinkID(), 3);
    chosen->setChildId(work); // "Renamed" goes
    NqEvent::Post(chosen);
    uidemo::harness_run(50);
    EXPECT_EQ(root->getRowCount(), 3);
    EXPECT_EQ(rows(inner).back().substr(0, 8), "Renamed ");
    new_asserts();
}

// The menus: in pick mode without Set Homepage, Send, Hotkeys and the New submenu; below the
// root "Folder" inactive; a locked row's Delete inactive, Move only with folders to move to.
TEST_F(BookmarkFolder, MenusByModeAndRow) {
    uint32_t work = add(0, "Work", 1);
    add(work, "Inner");
    add(0, "Free");
    add(0, "Locked", 0, true);
    auto commands = [](NqSoftKeys* keys) {
        std::string out;
        std::function<void(NqSoftKeys*)> walk = [&](NqSoftKeys* set) {
            for (NqSKItem* i = set ? set->first() : nullptr; i; i = i->fNext) {
                if (i->dataIsSoftKeys()) {
                    out += "[";
                    walk(i->getSoftKeys());
                    out += "]";
                } else if (i->dataIsCmd()) {
                    out += std::to_string(i->getCommand());
                    out += i->isEnabled() ? " " : "- ";
                }
            }
        };
        walk(keys);
        if (keys) keys->Release();
        return out;
    };
    NaBookmarkDataSource* normal = open(0);
    EXPECT_EQ(commands(normal->getSoftKeys(1)),
              "17814 17005 17006 [17528 17016 ]17007 17820 17008 17004 17021 17539 ");
    EXPECT_EQ(commands(normal->getSoftKeys(2)),
              "17814 17005 17006 [17528 17016 ]17007- 17820- 17008- 17004- 17021 17539 ")
        << "a locked bookmark";
    EXPECT_EQ(commands(normal->getSoftKeys(0)), "[17528 17016 ]17007 17004 17021 ");
    EXPECT_EQ(commands(normal->getSoftKeys(-1)), "[17528 17016 ]");
    NaBookmarkDataSource* picking = open(0, 0);
    EXPECT_EQ(commands(picking->getSoftKeys(1)), "17005 17007 17820 17008 17004 17021 ");
    EXPECT_EQ(commands(picking->getSoftKeys(-1)), "");
    NaBookmarkDataSource* inner = open(work);
    EXPECT_EQ(commands(inner->getSoftKeys(-1)), "[17528 17016- ]");
    EXPECT_EQ(new_asserts(), 0u);
}

// Edit Url's answer writes the row's URL; Send hands the link, with a line feed, to "msg".
TEST_F(BookmarkFolder, EditUrlAnswerAndSend) {
    if (!NqService::IsRegistered("msg")) {
        ASSERT_TRUE(NqService::RegisterProc("msg", &msg_proc));
    }
    uint32_t id = add(0, "A");
    NaBookmarkDataSource* root = open(0);
    NaBookmarkEvent* answer = NaBookmarkEvent::Make(NaBookmarkEvent::kUrlEdited, root->getSinkID(), 0);
    NaEditUrlApp::SetUrl(answer, "http://b.example/");
    NqEvent::Post(answer);
    uidemo::harness_run(50);
    NaBookmarkItem item;
    ASSERT_EQ(store_->getItem(id, &item), 0);
    EXPECT_STREQ(item.getUrl().text(), "http://b.example/");
    // An answer without "url" (the editor cancelled) changes nothing.
    NqEvent::Post(NaBookmarkEvent::Make(NaBookmarkEvent::kUrlEdited, root->getSinkID(), 0));
    uidemo::harness_run(50);
    ASSERT_EQ(store_->getItem(id, &item), 0);
    EXPECT_STREQ(item.getUrl().text(), "http://b.example/");
    gBody.clear();
    command(root, NaBookmarkDataSource::kSend, 0);
    EXPECT_EQ(gBody, "http://b.example/\n");
    new_asserts();
}

// A bookmark with post data asks "Page expired. Resend data?" first: No opens nothing, Yes
// sends the page with its post data and parameters. With "pick-to-front" the opened bookmark
// lists first in its folder.
TEST_F(BookmarkFolder, OpeningAsksForPostDataAndPicksToFront) {
    if (!NqService::IsRegistered("x-page")) {
        ASSERT_TRUE(NqService::RegisterProc("x-page", &page_proc));
    }
    add(0, "First");
    NaBookmarkItem posted;
    posted.setTitle("Posted");
    posted.setUrl("x-page:form");
    posted.adoptPostData(NqMidFromBytes("a=1", 3, 0));
    posted.adoptWmlParams(NqMidFromBytes("v=2", 3, 0));
    ASSERT_EQ(store_->addItem(&posted), 0);
    uint32_t plain = add(0, "Plain");
    NaBookmarkItem item;
    ASSERT_EQ(store_->getItem(plain, &item), 0);
    item.setUrl("x-page:plain");
    ASSERT_EQ(store_->updateItem(&item), 0);
    auto open_url = [](uint32_t id) {
        NqServiceEvent request(NqServiceEvent::kRequest, nullptr, 0, 0);
        EXPECT_TRUE(request.setURL(("bookmark:#" + std::to_string(id)).c_str()));
        int32_t result = 0;
        bool handled =
            NaBookmarkSchemeProc(NqServiceEvent::kRequest, nullptr, nullptr, &result, &request);
        uidemo::harness_run(50);
        return handled;
    };
    for (uint16_t key : {213, 212}) { // No, then Yes
        gPages.clear();
        EXPECT_TRUE(open_url(posted.getId()));
        EXPECT_EQ(NqDialogMgr::Count(), 1) << "asked first";
        EXPECT_TRUE(gPages.empty()) << "nothing sent before the answer";
        press(key);
        uidemo::harness_run(2000);
        EXPECT_EQ(gPages, key == 212 ? std::vector<std::string>{"x-page:form post vars"}
                                     : std::vector<std::string>{})
            << key;
    }
    gPages.clear();
    NaBookmarkSettings::pickToFront = true;
    EXPECT_TRUE(open_url(plain));
    EXPECT_EQ(gPages, std::vector<std::string>{"x-page:plain"}) << "no post data: no question";
    NaBookmarkDataSource* root = open(0);
    ASSERT_EQ(root->getRowCount(), 3);
    EXPECT_STREQ(root->getRow(0)->fName.text(), "Plain");
    EXPECT_EQ(new_asserts(), 0u);
}

// The scheme's requests are served by a sink its factory makes for each: from the event queue,
// after the dispatching call, with the caller's response answered: 1 for an opened page, 0 for
// a URL that names nothing.
TEST_F(BookmarkFolder, SchemeRequestsAreServedByAFactoryMadeSink) {
    struct Answers : NqEventSink {
        std::vector<int32_t> results;
        bool HandleEvent(NqEvent* e) override {
            results.push_back(NqServiceEvent::GetResult(e));
            return true;
        }
    };
    if (!NqService::IsRegistered("x-page")) {
        ASSERT_TRUE(NqService::RegisterProc("x-page", &page_proc));
    }
    NaBookmarkScheme_Register();
    uint32_t plain = add(0, "Plain");
    NaBookmarkItem item;
    ASSERT_EQ(store_->getItem(plain, &item), 0);
    item.setUrl("x-page:plain");
    ASSERT_EQ(store_->updateItem(&item), 0);
    auto* answers = new Answers;
    for (const char* ref : {"#", "x"}) {
        gPages.clear();
        answers->results.clear();
        std::string url = std::string("bookmark:") + (ref[0] == '#' ? "#" + std::to_string(plain)
                                                                    : std::string(ref));
        NqEvent* response = new NqEvent(kCustom_NqEvent, answers->getSinkID());
        auto* request = new NqServiceEvent(NqServiceEvent::kRequest, response, 0, 0);
        ASSERT_TRUE(NqService::DispatchURL(url.c_str(), request)) << url;
        EXPECT_TRUE(gPages.empty()) << "served from the queue, not inside the call";
        uidemo::harness_run(50);
        EXPECT_EQ(gPages, ref[0] == '#' ? std::vector<std::string>{"x-page:plain"}
                                        : std::vector<std::string>{})
            << url;
        EXPECT_EQ(answers->results, std::vector<int32_t>{ref[0] == '#' ? 1 : 0}) << url;
    }
    answers->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

// The resend question closed by code (its application's end, a newer dialog) answers No: the
// waiting request goes with its store handle and nothing is sent.
TEST_F(BookmarkFolder, ResendQuestionClosedByCodeLetsTheRequestGo) {
    if (!NqService::IsRegistered("x-page")) {
        ASSERT_TRUE(NqService::RegisterProc("x-page", &page_proc));
    }
    NaBookmarkItem posted;
    posted.setTitle("Posted");
    posted.setUrl("x-page:form");
    posted.adoptPostData(NqMidFromBytes("a=1", 3, 0));
    ASSERT_EQ(store_->addItem(&posted), 0);
    NaBookmarkDbImpl* shared = store_->shared();
    const int32_t handles = shared->RefCount();
    gPages.clear();
    uint32_t dialog = NaBookmarkSchemeRequest::Ask(&posted);
    ASSERT_NE(dialog, 0u);
    uidemo::harness_run(50);
    EXPECT_EQ(NqDialogMgr::Count(), 1);
    EXPECT_EQ(shared->RefCount(), handles + 1) << "the waiting request holds a handle";
    NqDialog::Dismiss(dialog, nullptr);
    uidemo::harness_run(500);
    EXPECT_EQ(NqDialogMgr::Count(), 0);
    EXPECT_EQ(shared->RefCount(), handles) << "the request was not let go";
    EXPECT_TRUE(gPages.empty());
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
