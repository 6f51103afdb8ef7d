// The bookmark form on uidemo's host loop, over a real bookmark database: adding a page (a
// taken name asked again, nothing stored until a good name), a new bookmark without a URL (the
// URL editor first; cancelling it stores nothing), a stored item's changes written at once, the
// locked item's and folderless root's soft keys, the folder chooser's entries, and a full store
// asking the free-space helper before the save is tried again.
#include <gtest/gtest.h>

#include "browser/engine/framework/util/vars.h"
#include "browser/framework/memory/nq_mid.h"

#include <string>
#include <vector>

#include "browser/apps/bookmarks/NaBookmarkApp.h"
#include "browser/apps/bookmarks/NaBookmarkService.h"
#include "browser/apps/common/NaFreeSpace.h"
#include "browser/apps/common/NqCommonDialog.h"
#include "browser/apps/editurl/NaEditUrl.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/dialog/nq_dialog_entries.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "tests/browser/view/view_fixture.h"
#include "tools/uidemo/ui_scenes.h"

namespace {

NaBookmarkApp* g_app;
uint32_t app_sink(int32_t, const char*, void*, NqEvent*) {
    return g_app ? g_app->getSinkID() : 0;
}

// A service's double: keeps the response of each request it gets, with the request's texts.
class Service : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        NqServiceEvent* s = NqServiceEvent::FromEvent(e);
        if (!s) return false;
        const char* title = NaEditUrlApp::GetTitle(e);
        NqString path;
        NaFreeSpaceGetPath(e, &path);
        seen.push_back(title ? title : path.text());
        if (NqEvent* r = s->getResponse()) responses.push_back(r);
        return true;
    }
    std::vector<std::string> seen;
    std::vector<NqEvent*> responses;
};
Service* g_editurl;
Service* g_freespace;
uint32_t editurl_sink(int32_t, const char*, void*, NqEvent*) {
    return g_editurl->getSinkID();
}
uint32_t freespace_sink(int32_t, const char*, void*, NqEvent*) {
    return g_freespace->getSinkID();
}

// The caller: the items its answer carries ("-" for none).
class Caller : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        auto* item = static_cast<NaBookmarkItem*>(e->findRefCnt("item"));
        answers.push_back(item ? item->getTitle().text() : "-");
        return true;
    }
    std::vector<std::string> answers;
};

class BookmarkApp : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        NaBookmarkSettings::Reset();
        NqDB::CloseIdle(false);
        NqDB::Delete("NqBookmarkDB");
        store_ = new NaBookmarkDbStore;
        for (const char* name : {"bookmarks", "editurl", "freespace"})
            NqEventHandler::Unregister(name, NqEventHandler::kGlobal_Search);
        ASSERT_TRUE(NqService::RegisterFactory("bookmarks", app_sink));
        ASSERT_TRUE(NqService::RegisterFactory("editurl", editurl_sink));
        ASSERT_TRUE(NqService::RegisterFactory("freespace", freespace_sink));
    }
    void TearDown() override {
        g_app = nullptr;
        uidemo::harness_run(50);
        for (Service* s : {g_editurl, g_freespace}) {
            if (!s) continue;
            for (NqEvent* r : s->responses)
                delete r;
            s->Release();
        }
        g_editurl = g_freespace = nullptr;
        if (caller_) caller_->Release();
        store_->Release();
        NqDB::CloseIdle(false);
        NqDB::Delete("NqBookmarkDB");
        NaBookmarkSettings::Reset();
        ViewSuite::TearDown();
    }
    // The form, launched; nil when it could not be made.
    NaBookmarkApp* open() {
        g_app = static_cast<NaBookmarkApp*>(NaBookmarkApp::Create());
        if (!g_app) return nullptr;
        uidemo::harness_launch(g_app);
        uidemo::harness_run(0);
        NqSetCurrAppCtx(0);
        if (!caller_) { // the doubles live outside the form's context
            g_editurl = new Service;
            g_freespace = new Service;
            caller_ = new Caller;
        }
        return g_app;
    }
    NqEvent* response() { return new NqEvent(kCustom_NqEvent, caller_->getSinkID()); }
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
    std::vector<std::string> titles(uint32_t folderId) {
        NaBookmarkItem folder, child;
        std::vector<std::string> out;
        if (store_->getItem(folderId, &folder) != 0) return out;
        for (int32_t i = 0; store_->getChild(&folder, i, &child) == 0; i++)
            out.push_back(child.getTitle().text());
        return out;
    }
    void command(uint32_t command) {
        NqEvent::Post(new NqCmdEvent(command, 0, g_app->getSinkID()));
        uidemo::harness_run(50);
    }
    // The name prompt's OK with the typed name (the prompt itself taken away unanswered).
    void name(const char* typed) {
        NqDialog::Dismiss(g_app->lastDialog(), nullptr);
        uidemo::harness_run(50);
        NaBookmarkEvent* e = NaBookmarkEvent::Make(NaBookmarkEvent::kNamed, g_app->getSinkID(), 0);
        NqCommonDialog::SetResponse(e, NqCommonDialog::kPositive);
        e->addString(NqCommonDialog::kNewNameEntry, typed);
        NqEvent::Post(e);
        uidemo::harness_run(50);
    }
    std::string shown(const char* view) {
        NqString t;
        g_app->viewText(view, &t);
        return t.text();
    }
    bool enabled(uint32_t command) {
        NqSoftKeys* keys = g_app->getSoftKeys();
        return keys && keys->isCommandEnabled(command, 0, g_app->getSinkID());
    }
    NaBookmarkDbStore* store_ = nullptr;
    Caller* caller_ = nullptr;
};

// A page whose title is taken in the folder: OK asks for another name and stores nothing; a
// good name is stored on the next OK, noticed, answered with the item, and the form closes.
TEST_F(BookmarkApp, AddingAPageWithATakenName) {
    uint32_t work = add(0, "Work", 1);
    add(0, "Same");
    ASSERT_NE(open(), nullptr);
    NaBookmarkService::AddBookmark(response(), "Same", "http://b.example/p", 0);
    uidemo::harness_run(50);
    EXPECT_EQ(g_app->mode(), NaBookmarkApp::kNewWithUrl);
    EXPECT_EQ(shown("name"), "Same");
    EXPECT_EQ(shown("url"), "b.example/p") << "shown without http://";
    EXPECT_EQ(shown("folder"), "Bookmarks");
    EXPECT_TRUE(enabled(NaBookmarkApp::kMove)) << "the root holds a folder";
    command(NaBookmarkApp::kOK);
    EXPECT_STREQ(g_app->lastPrompt().text(), "This name already exists. Enter new name.");
    EXPECT_EQ(titles(0), (std::vector<std::string>{"Work", "Same"})) << "nothing stored";
    name("Fresh");
    EXPECT_EQ(titles(0), (std::vector<std::string>{"Work", "Same"})) << "stored only on OK";
    // Moved into Work before the save: only the form changes.
    NaBookmarkEvent* chosen =
        NaBookmarkEvent::Make(NaBookmarkEvent::kFolderChosen, g_app->getSinkID(), 0);
    chosen->setChildId(work);
    NqEvent::Post(chosen);
    uidemo::harness_run(50);
    EXPECT_EQ(shown("folder"), "Work");
    EXPECT_TRUE(titles(work).empty());
    command(NaBookmarkApp::kOK);
    EXPECT_STREQ(g_app->lastNotice().text(), "Favorite \"Fresh\" was added");
    EXPECT_EQ(titles(work), std::vector<std::string>{"Fresh"});
    EXPECT_TRUE(caller_->answers.empty()) << "answered when the form closes";
    uidemo::harness_key(212, true); // the notice's OK closes the form
    uidemo::harness_key(212, false);
    uidemo::harness_run(3000);
    g_app = nullptr;
    EXPECT_EQ(caller_->answers, std::vector<std::string>{"Fresh"});
    EXPECT_EQ(new_asserts(), 0u);
}

// Without a URL the URL editor comes first, titled "New favorite"; cancelling it closes the
// form with nothing stored. With a URL the name prompt follows and OK stores it.
class NewBookmarkWithoutUrl : public BookmarkApp {
  protected:
    // The form's answer to the URL editor answering with the URL (nil: cancelled).
    void answerEditor(const char* url) {
        ASSERT_NE(open(), nullptr);
        auto* item = new NaBookmarkItem;
        item->setTitle("Page");
        NaBookmarkService::EditItem(response(), item);
        item->Release();
        uidemo::harness_run(50);
        EXPECT_EQ(g_app->mode(), NaBookmarkApp::kNewWithoutUrl);
        ASSERT_EQ(g_editurl->seen, std::vector<std::string>{"New favorite"});
        NqEvent* answer = g_editurl->responses.back();
        g_editurl->responses.clear();
        if (url) NaEditUrlApp::SetUrl(answer, url);
        NqEvent::Post(answer);
        uidemo::harness_run(50);
    }
};

TEST_F(NewBookmarkWithoutUrl, CancelledEditorStoresNothing) {
    answerEditor(nullptr);
    uidemo::harness_run(3000);
    g_app = nullptr;
    EXPECT_EQ(caller_->answers, std::vector<std::string>{"-"}) << "closed, no item";
    EXPECT_TRUE(titles(0).empty());
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(NewBookmarkWithoutUrl, NamedAfterTheUrl) {
    answerEditor("http://c.example/");
    EXPECT_STREQ(g_app->lastPrompt().text(), "Name:");
    EXPECT_EQ(shown("url"), "c.example/");
    name("Chosen");
    EXPECT_EQ(g_app->mode(), NaBookmarkApp::kNewWithUrl);
    command(NaBookmarkApp::kOK);
    EXPECT_EQ(titles(0), std::vector<std::string>{"Chosen"});
    EXPECT_EQ(new_asserts(), 0u);
}

// A stored item: a rename, a new URL and a move are each written at once; a taken name is asked
// again and changes nothing. A locked item's Rename, Edit Url and Move are inactive.
TEST_F(BookmarkApp, EditingAStoredItem) {
    uint32_t work = add(0, "Work", 1);
    add(work, "Taken");
    uint32_t id = add(0, "Mine");
    NaBookmarkItem stored;
    ASSERT_EQ(store_->getItem(id, &stored), 0);
    ASSERT_NE(open(), nullptr);
    NaBookmarkService::EditItem(response(), &stored);
    uidemo::harness_run(50);
    EXPECT_EQ(g_app->mode(), NaBookmarkApp::kEditing);
    EXPECT_TRUE(enabled(NaBookmarkApp::kRename) && enabled(NaBookmarkApp::kEditUrl));
    name("Renamed");
    NaBookmarkItem read;
    ASSERT_EQ(store_->getItem(id, &read), 0);
    EXPECT_STREQ(read.getTitle().text(), "Renamed");
    command(NaBookmarkApp::kEditUrl);
    ASSERT_EQ(g_editurl->seen, std::vector<std::string>{"Edit Url"});
    NqEvent* answer = g_editurl->responses.back();
    g_editurl->responses.clear();
    NaEditUrlApp::SetUrl(answer, "http://d.example/");
    NqEvent::Post(answer);
    uidemo::harness_run(50);
    ASSERT_EQ(store_->getItem(id, &read), 0);
    EXPECT_STREQ(read.getUrl().text(), "http://d.example/");
    NaBookmarkEvent* chosen =
        NaBookmarkEvent::Make(NaBookmarkEvent::kFolderChosen, g_app->getSinkID(), id);
    chosen->setChildId(work);
    NqEvent::Post(chosen);
    uidemo::harness_run(50);
    ASSERT_EQ(store_->getItem(id, &read), 0);
    EXPECT_EQ(read.getParentId(), work);
    EXPECT_EQ(shown("folder"), "Work");
    name("Taken");
    EXPECT_STREQ(g_app->lastPrompt().text(), "This name already exists. Enter new name.");
    ASSERT_EQ(store_->getItem(id, &read), 0);
    EXPECT_STREQ(read.getTitle().text(), "Renamed");
    NqDialog::Dismiss(g_app->lastDialog(), nullptr);
    uidemo::harness_run(50);
    command(NaBookmarkApp::kCancel); // closes: nothing to abandon
    uidemo::harness_run(3000);
    g_app = nullptr;
    EXPECT_EQ(caller_->answers.size(), 1u);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(BookmarkApp, LockedItemKeys) {
    add(0, "Work", 1);
    uint32_t locked = add(0, "Locked", 0, true);
    NaBookmarkItem stored;
    ASSERT_EQ(store_->getItem(locked, &stored), 0);
    ASSERT_NE(open(), nullptr);
    NaBookmarkService::EditItem(nullptr, &stored);
    uidemo::harness_run(50);
    EXPECT_FALSE(enabled(NaBookmarkApp::kRename));
    EXPECT_FALSE(enabled(NaBookmarkApp::kEditUrl));
    EXPECT_FALSE(enabled(NaBookmarkApp::kMove));
    EXPECT_TRUE(enabled(NaBookmarkApp::kOK));
    EXPECT_EQ(new_asserts(), 0u);
}

// A request without an item takes "title" and "url"; a root without folders leaves Move
// inactive.
TEST_F(BookmarkApp, RequestWithoutItemAndNoFolders) {
    add(0, "Only");
    ASSERT_NE(open(), nullptr);
    EXPECT_FALSE(enabled(NaBookmarkApp::kMove));
    auto* request = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, 0);
    request->addString("title", "Given");
    request->addString("url", "https://e.example/");
    NqService::Send("bookmarks", request);
    uidemo::harness_run(50);
    EXPECT_EQ(g_app->mode(), NaBookmarkApp::kNewWithUrl);
    EXPECT_EQ(shown("name"), "Given");
    EXPECT_EQ(shown("url"), "https://e.example/");
    EXPECT_EQ(new_asserts(), 0u);
}

// A request's "vars" becomes the new item's WML parameters: a text of the parameters or of the
// URL's query through the variable parser, a list handle as it is; none when absent, empty or
// without a pair. The saved bookmark reads them back from the database.
TEST_F(BookmarkApp, RequestVarsBecomeTheItemsWmlParameters) {
    auto decode = [](NqMID* list) {
        std::string out;
        for (const char* e = VarsFirst(list); e; e = VarsNext(list, e))
            out += std::string(e) + "=" + VarsValueOf(e) + ";";
        return list ? out : std::string("(none)");
    };
    NqMID* given = VarsSetValueStr(nullptr, "h", "handle value");
    const struct {
        const char* title;
        const char* text;  // "vars" as a text parameter
        const char* query; // the request URL's query
        bool handle;       // "vars" as a list handle
        const char* wml;
    } cases[] = {
        {"Text", "a=1&b=x%20y", nullptr, false, "a=1;b=x y;"},
        {"Query", nullptr, "vars=a%3D1%26c%3D3", false, "a=1;c=3;"},
        {"Handle", nullptr, nullptr, true, "h=handle value;"},
        {"Absent", nullptr, nullptr, false, "(none)"},
        {"Empty", "", nullptr, false, "(none)"},
        {"No pairs", "justtext", nullptr, false, "(none)"},
    };
    ASSERT_NE(open(), nullptr);
    auto send = [&](const auto& c) {
        auto* request = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, 0);
        if (c.query) {
            EXPECT_TRUE(request->setURL((std::string("bookmarks:?") + c.query).c_str()));
        }
        request->addString("title", c.title);
        request->addString("url", "https://e.example/");
        if (c.text) request->addString("vars", c.text);
        if (c.handle) request->addMid("vars", given);
        NqService::Send("bookmarks", request);
        uidemo::harness_run(50);
    };
    for (const auto& c : cases) {
        send(c);
        EXPECT_EQ(g_app->item().getTitle().text(), std::string(c.title));
        EXPECT_EQ(decode(g_app->item().getWmlParams()), c.wml) << c.title;
    }
    // The first case once more, saved and read back.
    send(cases[0]);
    command(NaBookmarkApp::kOK);
    NaBookmarkItem root, saved;
    ASSERT_EQ(store_->getItem(0, &root), 0);
    ASSERT_EQ(store_->findChild(&root, cases[0].title, &saved), 0);
    EXPECT_EQ(decode(saved.getWmlParams()), cases[0].wml) << "as saved";
    NqMidUnref(given);
    EXPECT_EQ(new_asserts(), 0u);
}

// The folder chooser: from the root only the folders; from a folder "Bookmarks" first, then
// the other folders; each entry's event names its folder and the payload.
TEST_F(BookmarkApp, FolderChooserEntries) {
    uint32_t a = add(0, "A", 1);
    uint32_t b = add(0, "B", 1);
    add(0, "Mark");
    add(a, "Deeper", 1); // folders are one level deep: a stray one below is not offered
    auto entries = [&](uint32_t current) {
        std::vector<std::string> out;
        NqSoftKeys* set = NaBookmarkService::FolderChoices(77, store_, current, 5);
        for (NqSKItem* i = set ? set->first() : nullptr; i; i = i->fNext) {
            auto* e = static_cast<NaBookmarkEvent*>(i->getEvent());
            out.push_back(std::string(i->getLabel() ? i->getLabel() : "?") + " " +
                          std::to_string(e->getChildId()) + " " + std::to_string(e->getCode()) +
                          " " + std::to_string(e->getId()) + " " + std::to_string(e->getSinkID()));
        }
        if (set) set->Release();
        return out;
    };
    EXPECT_EQ(entries(0), (std::vector<std::string>{"A " + std::to_string(a) + " 8 5 77",
                                                    "B " + std::to_string(b) + " 8 5 77"}));
    EXPECT_EQ(entries(a), (std::vector<std::string>{"Bookmarks 0 8 5 77",
                                                    "B " + std::to_string(b) + " 8 5 77"}));
    EXPECT_EQ(new_asserts(), 0u);
}

// A full store (result 7) asks the free-space helper for "sys/bookmarks/" with the name; its
// yes tries the save again.
TEST_F(BookmarkApp, FullStoreAsksForSpace) {
    add(0, "First");
    NaBookmarkSettings::maxItems = 1;
    ASSERT_NE(open(), nullptr);
    NaBookmarkService::AddBookmark(response(), "Second", "http://f.example/", 0);
    uidemo::harness_run(50);
    command(NaBookmarkApp::kOK);
    ASSERT_EQ(g_freespace->seen, std::vector<std::string>{"sys/bookmarks/"});
    NqEvent* answer = g_freespace->responses.back();
    g_freespace->responses.clear();
    const char* named = answer->findString(NqCommonDialog::kNewNameEntry);
    EXPECT_STREQ(named ? named : "", "Second");
    EXPECT_EQ(titles(0), std::vector<std::string>{"First"});
    NaBookmarkSettings::maxItems = 200; // room was made
    NqServiceEvent::SetResult(answer, 1);
    NqEvent::Post(answer);
    uidemo::harness_run(50);
    EXPECT_EQ(titles(0), (std::vector<std::string>{"First", "Second"}));
    EXPECT_STREQ(g_app->lastNotice().text(), "Favorite \"Second\" was added");
    EXPECT_EQ(new_asserts(), 0u);
}

// The name typed into the real prompt: Rename's dialog shows the title, a digit typed there
// lands in its field, the prompt's OK takes it, and the form's OK stores the bookmark under it.
TEST_F(BookmarkApp, NameTypedIntoThePromptIsStored) {
    uidemo::start_host_t9(); // the field's letters come from the T9 engine
    ASSERT_NE(open(), nullptr);
    NaBookmarkService::AddBookmark(response(), "Page", "http://b.example/p", 0);
    uidemo::harness_run(50);
    command(NaBookmarkApp::kRename);
    NqDialog* d = NqDialogMgr::DialogIDToDialog(g_app->lastDialog());
    ASSERT_NE(d, nullptr);
    auto* input = static_cast<NqDialog::InputEntry*>(d->firstEntry()->fNext);
    ASSERT_NE(input->fView, nullptr);
    NqString text;
    input->fView->getText(0, -1, &text);
    EXPECT_STREQ(text.text(), "Page");
    EXPECT_GT(input->fView->getHeight(), 0) << "the field is shown";
    for (uint16_t key : {uint16_t('2'), uint16_t('2')}) { // "b" by multi-tap
        uidemo::harness_key(key, true);
        uidemo::harness_run(50);
        uidemo::harness_key(key, false);
        uidemo::harness_run(50);
    }
    uidemo::harness_run(2000); // the multi-tap letter is taken
    input->fView->getText(0, -1, &text);
    EXPECT_STREQ(text.text(), "Pageb");
    uidemo::harness_key(212, true); // the prompt's OK
    uidemo::harness_key(212, false);
    uidemo::harness_run(500);
    EXPECT_EQ(shown("name"), "Pageb");
    EXPECT_TRUE(titles(0).empty()) << "stored only on the form's OK";
    command(NaBookmarkApp::kOK);
    EXPECT_EQ(titles(0), std::vector<std::string>{"Pageb"});
    uidemo::harness_key(212, true); // the notice's OK closes the form
    uidemo::harness_key(212, false);
    uidemo::harness_run(3000);
    g_app = nullptr;
    EXPECT_EQ(caller_->answers, std::vector<std::string>{"Pageb"});
    // Written: the database read again from its files holds it.
    store_->Release();
    NqDB::CloseIdle(false);
    EXPECT_EQ(NaBookmarkDbStore::Shared(), nullptr) << "no handle left open";
    store_ = new NaBookmarkDbStore;
    EXPECT_EQ(titles(0), std::vector<std::string>{"Pageb"});
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
