// The browser menu on uidemo's host loop over a described page: its entries in skin order with
// their states for each page state, the request every command sends (read back from doubles of
// the services it asks), the questions before saving a page still loading, the notices of
// commands that find no page or link, and its submenus opened and left with keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/apps/browsermenu/NaBrowserMenu.h"
#include "browser/apps/common/NqCommonDialog.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/dialog/nq_dialog_entries.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "tests/browser/view/view_fixture.h"

namespace {

struct Page {
    bool present = false, loading = false, forward = false, saved = false, home = true;
    bool markable = true;
    std::string url, title, link;
    std::vector<std::string> told; // engine actions, searches and captures
} g_page;

bool page_url(NqString* out) {
    out->set(g_page.url.c_str());
    return g_page.present;
}
void page_title(NqString* out) {
    out->set(g_page.title.c_str());
}
NqMID* page_none() {
    return nullptr;
}
bool page_link(NqString* out) {
    out->set(g_page.link.c_str());
    return g_page.present && !g_page.link.empty();
}
bool page_markable() {
    return g_page.markable;
}
bool page_complete() {
    return !g_page.loading;
}
bool page_internal(const char* url) {
    return url && !strncmp(url, "internal:", 9);
}
bool page_forward() {
    return g_page.forward;
}
bool page_home() {
    return g_page.home;
}
bool page_saved() {
    return g_page.saved;
}
NqRefCnt* page_capture() {
    if (!g_page.present) return nullptr;
    g_page.told.push_back("capture");
    return new NqRefCnt();
}
bool page_details(NqString* url, NqString* type, NqString* name) {
    url->set(g_page.url.c_str());
    type->set("text/vnd.wap.wml");
    name->set(g_page.title.c_str());
    return g_page.present;
}
bool page_items() {
    g_page.told.push_back("items");
    return g_page.present;
}
void page_find(const char* text) {
    g_page.told.push_back(std::string("find ") + text);
}
void page_act(int32_t action) {
    g_page.told.push_back("act " + std::to_string(action));
}
const NaBrowserMenuPage kPage = {
    page_url,      page_title,    page_none,    page_none, page_markable, page_link,
    page_complete, page_internal, page_forward, page_home, page_saved,    page_capture,
    page_details,  page_items,    page_find,    page_act};

std::vector<std::string> g_requests;

// A double of a service the menu asks: one line per request ("NAME URL [body=...]"), answered
// with 1.
class Served : public NqEventSink {
  public:
    explicit Served(const char* name) : fName(name) {}
    bool HandleEvent(NqEvent* e) override {
        if (NqSysNotifyEvent* n = NqSysNotifyEvent::Cast(e)) {
            g_requests.push_back("reset " + std::to_string(n->GetNetworkReset()));
            return true;
        }
        NqServiceEvent* s = NqServiceEvent::FromEvent(e);
        if (!s) return false;
        const char* url = s->getURL();
        if (!url || !*url) url = e->findString("NqTovaroUrl");
        std::string line = fName + " " + (url && *url ? url : "-");
        if (const char* body = e->findString("body")) line += std::string(" body=") + body;
        g_requests.push_back(line);
        if (NqEvent* response = s->getResponse()) {
            NqServiceEvent::SetResult(response, 1);
            NqEvent::Post(response);
        }
        return true;
    }

  private:
    std::string fName;
};

const char* const kServices[] = {"picker-bookmarks",
                                 "history-picker",
                                 "editurl",
                                 "BrowserSettings",
                                 "snapshot-pick",
                                 "snapshotsrv",
                                 "msg",
                                 "bookmarks",
                                 "NaMetaView",
                                 "about",
                                 "NqBrowserInvocationService"};
std::vector<Served*> g_served;

uint32_t served_sink(int32_t, const char* name, void*, NqEvent*) {
    for (size_t i = 0; i < g_served.size(); i++)
        if (!strcmp(name, kServices[i])) return g_served[i]->getSinkID();
    return 0;
}

struct Entry {
    int32_t depth;
    std::string label;
    bool visible, enabled;
};
bool operator==(const Entry& a, const Entry& b) {
    return a.depth == b.depth && a.label == b.label && a.visible == b.visible &&
           a.enabled == b.enabled;
}
std::ostream& operator<<(std::ostream& o, const Entry& e) {
    return o << e.depth << " " << e.label << (e.visible ? " visible" : " hidden")
             << (e.enabled ? " enabled" : " disabled");
}

void entries(NqSoftKeys* set, int32_t depth, std::vector<Entry>* out) {
    for (NqSKItem* i = set ? set->first() : nullptr; i; i = i->fNext) {
        out->push_back({depth, i->getLabel() ? i->getLabel() : "",
                        i->hasFlag(NqSKItem::kVisible_Flag), i->hasFlag(NqSKItem::kEnabled_Flag)});
        if (i->dataIsSoftKeys()) entries(i->getSoftKeys(), depth + 1, out);
    }
}

class BrowserMenu : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        launch();
        g_page = Page();
        g_requests.clear();
        NaBrowserMenu::SetPage(&kPage);
        for (const char* name : kServices) {
            g_served.push_back(new Served(name));
            while (NqEventHandler::Unregister(name, NqEventHandler::kGlobal_Search)) {
            }
            NqService::RegisterFactory(name, served_sink);
        }
        NqSysSubscription wanted = {NqSysNotifyEvent::kNetworkReset_ChangeBit, nullptr};
        NqSysEvents_Subscribe(g_served[0]->getSinkID(), &wanted);
        menu_ = new NaBrowserMenu;
    }
    void TearDown() override {
        NqSysEvents_Unsubscribe(g_served[0]->getSinkID());
        menu_->Release();
        for (Served* s : g_served)
            s->Release();
        g_served.clear();
        NaBrowserMenu::SetPage(nullptr);
        NaBrowserMenu::SetMaxUrlSize(0);
        ViewSuite::TearDown();
    }
    void present(const char* url, const char* title) {
        g_page.present = true;
        g_page.url = url;
        g_page.title = title;
    }
    std::vector<std::string> run(uint32_t command) {
        g_requests.clear();
        EXPECT_TRUE(menu_->RunCommand(command)) << command;
        uidemo::harness_run(50);
        return g_requests;
    }
    // The text of the newest dialog on show, "" when none.
    static std::string dialogText() {
        NqDialog* last = nullptr;
        for (uint32_t id = 1; id < 4096; id++)
            if (NqDialog* d = NqDialogMgr::DialogIDToDialog(id)) last = d;
        if (!last || !last->firstEntry()) return "";
        return static_cast<NqDialog::TextEntry*>(last->firstEntry())->fText.text();
    }
    static void closeDialogs() {
        for (uint32_t id = 1; id < 4096; id++)
            if (NqDialogMgr::DialogIDToDialog(id)) NqDialog::Dismiss(id, nullptr);
        uidemo::harness_run(50);
    }
    void press(uint16_t key) {
        uidemo::harness_key(key, true);
        uidemo::harness_key(key, false);
        uidemo::harness_run(50);
    }
    NaBrowserMenu* menu_ = nullptr;
};

// The skin's entries in order, with the submenus "More" and "Privacy", and the entries that
// depend on the page switched by its state.
TEST_F(BrowserMenu, EntriesByPageState) {
    struct Case {
        const char* name;
        bool page, forward, saved, home;
        bool homeEnabled, savedVisible, forwardVisible, setHomeVisible;
    } cases[] = {
        {"no page", false, false, false, true, true, false, false, false},
        {"a page", true, false, false, true, true, false, false, true},
        {"forward and saved pages", true, true, true, true, true, true, true, true},
        {"home refused", false, false, true, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_page = Page();
        if (c.page) present("http://a.example/p", "Page");
        g_page.forward = c.forward;
        g_page.saved = c.saved;
        g_page.home = c.home;
        std::vector<Entry> got;
        entries(menu_->getSoftKeys(), 0, &got);
        std::vector<Entry> want = {
            {0, "Bookmarks", true, true},
            {0, "Add To Bookmarks", true, true},
            {0, "Open Page", true, true},
            {0, "Home", true, c.homeEnabled},
            {0, "History", true, true},
            {0, "Save/View Items", true, true},
            {0, "Save this Page", true, true},
            {0, "Saved Pages", c.savedVisible, true},
            {0, "More", true, true},
            {1, "Forward", c.forwardVisible, true},
            {1, "Refresh", true, true},
            {1, "Copy Text", true, true},
            {1, "Details", true, true},
            {1, "Search In Page", true, true},
            {1, "Set Homepage", c.setHomeVisible, true},
            {1, "Privacy", true, true},
            {2, "Clear Cache", true, true},
            {2, "Clear Cookies", true, true},
            {2, "Clear History", true, true},
            {1, "Settings", true, true},
            {1, "About...", true, true},
            {0, "Exit", true, true},
        };
        EXPECT_EQ(got, want);
    }
    EXPECT_EQ(new_asserts(), 0u);
}

// Each command's request as the serving application receives it.
TEST_F(BrowserMenu, CommandsSendTheirRequests) {
    present("http://a.example/p", "Page");
    struct Case {
        uint32_t command;
        std::vector<std::string> requests;
        std::vector<std::string> told;
    } cases[] = {
        {NaBrowserMenu::kHome, {"NqBrowserInvocationService device:home"}, {}},
        {NaBrowserMenu::kBookmarks, {"picker-bookmarks bookmark:#0"}, {}},
        {NaBrowserMenu::kOpenPage, {"editurl -"}, {}},
        {NaBrowserMenu::kHistory, {"history-picker history:"}, {}},
        {NaBrowserMenu::kSettings, {"BrowserSettings bsettings:"}, {}},
        {NaBrowserMenu::kSavedPages, {"snapshot-pick snapshot:"}, {}},
        {NaBrowserMenu::kSavePage, {"snapshotsrv -"}, {"capture"}},
        {NaBrowserMenu::kSaveItems, {}, {"items"}},
        {NaBrowserMenu::kExit, {"NqBrowserInvocationService internal:exit"}, {}},
        {NaBrowserMenu::kKeyExchange, {"NqBrowserInvocationService device:key-exch"}, {}},
        {NaBrowserMenu::kAbout, {"about about:"}, {}},
        {NaBrowserMenu::kClearCache, {"reset 1"}, {}},
        {NaBrowserMenu::kClearHistory, {"reset 2"}, {}},
        {NaBrowserMenu::kClearCookies, {"reset 4"}, {}},
        {NaBrowserMenu::kRestart, {"reset 45"}, {"act 6"}},
        {NaBrowserMenu::kRefresh, {}, {"act 0"}},
        {NaBrowserMenu::kForward, {}, {"act 1"}},
        {NaBrowserMenu::kCopyText, {}, {"act 2"}},
        {NaBrowserMenu::kTop, {}, {"act 3"}},
        {NaBrowserMenu::kBottom, {}, {"act 4"}},
        {NaBrowserMenu::kExitMode, {}, {"act 5"}},
        {NaBrowserMenu::kMarkLink, {}, {}},
        {NaBrowserMenu::kSendPage,
         {"msg msg:compose? body=Title:\nPage\n\nLink:\nhttp://a.example/p\n"},
         {}},
        {NaBrowserMenu::kDetails, {"NaMetaView -"}, {}},
        {NaBrowserMenu::kAddBookmark, {"bookmarks -"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.command));
        g_page.told.clear();
        EXPECT_EQ(run(c.command), c.requests);
        EXPECT_EQ(g_page.told, c.told);
        closeDialogs();
    }
    // A command of no entry sends nothing.
    EXPECT_TRUE(run(17999).empty());
    EXPECT_EQ(new_asserts(), 0u);
}

// The menu's text for the sent page and link: a saved page goes as its own URL, a one-byte
// title is left out, a link gets its line feed once.
TEST_F(BrowserMenu, SentTexts) {
    present("snap://12/?http://b.example/q", "T");
    EXPECT_EQ(run(NaBrowserMenu::kSendPage),
              std::vector<std::string>{"msg msg:compose? body=Link:\nhttp://b.example/q\n"});
    g_page.link = "http://c.example/\n";
    EXPECT_EQ(run(NaBrowserMenu::kSendLink),
              std::vector<std::string>{"msg msg:compose? body=http://c.example/\n"});
    g_page.url = "internal:about";
    EXPECT_TRUE(run(NaBrowserMenu::kSendPage).empty()) << "the engine's own pages are not sent";
    EXPECT_EQ(new_asserts(), 0u);
}

// Commands that need a page or a link and find none tell the user and send nothing; a URL
// longer than "max-url-size", or of a page that is not to be marked, cannot be bookmarked.
TEST_F(BrowserMenu, NoticesWithoutPageOrLink) {
    struct Case {
        const char* name;
        bool page;
        size_t urlBytes;
        uint32_t command;
        const char* notice;
        bool markable = true;
    } cases[] = {
        {"bookmark without page", false, 0, NaBrowserMenu::kAddBookmark,
         "Page could not be marked"},
        {"1025-byte URL", true, 1025, NaBrowserMenu::kAddBookmark, "Page could not be marked"},
        {"page not markable", true, 20, NaBrowserMenu::kAddBookmark, "Page could not be marked",
         false},
        {"save without page", false, 0, NaBrowserMenu::kSavePage, "Page could not be saved"},
        {"link without link", true, 20, NaBrowserMenu::kSendLink,
         "Select a link first, then choose Send Link again."},
        {"link without page", false, 0, NaBrowserMenu::kSendLink,
         "Select a link first, then choose Send Link again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_page = Page();
        if (c.page) {
            std::string url = "http://a.example/";
            url.resize(c.urlBytes, 'x');
            present(url.c_str(), "Page");
            g_page.markable = c.markable;
        }
        EXPECT_TRUE(run(c.command).empty());
        EXPECT_EQ(dialogText(), c.notice);
        closeDialogs();
    }
    // 1024 bytes still go.
    std::string url = "http://a.example/";
    url.resize(1024, 'x');
    present(url.c_str(), "Page");
    EXPECT_EQ(run(NaBrowserMenu::kAddBookmark), std::vector<std::string>{"bookmarks -"});
    EXPECT_EQ(new_asserts(), 0u);
}

// Saving a page still loading asks first: No does nothing, Yes saves what is there; the page
// going away while the question is open gives the notice.
TEST_F(BrowserMenu, LoadingPageQuestions) {
    present("http://a.example/p", "Page");
    g_page.loading = true;
    struct Case {
        uint32_t command;
        const char* question;
        uint16_t key; // 212 Yes, 213 No
        bool pageGoes;
        std::vector<std::string> requests;
        std::vector<std::string> told;
        const char* notice;
    } cases[] = {
        {NaBrowserMenu::kSavePage,
         "The page has not finished downloading. The entire page will not be saved. Proceed?",
         213,
         false,
         {},
         {},
         ""},
        {NaBrowserMenu::kSavePage,
         "The page has not finished downloading. The entire page will not be saved. Proceed?",
         212,
         false,
         {"snapshotsrv -"},
         {"capture"},
         ""},
        {NaBrowserMenu::kSavePage,
         "The page has not finished downloading. The entire page will not be saved. Proceed?",
         212,
         true,
         {},
         {},
         "Page could not be saved"},
        {NaBrowserMenu::kSaveItems,
         "The page has not finished downloading. Continue?",
         213,
         false,
         {},
         {},
         ""},
        {NaBrowserMenu::kSaveItems,
         "The page has not finished downloading. Continue?",
         212,
         false,
         {},
         {"items"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.question) + " key " + std::to_string(c.key));
        g_page.present = true;
        g_page.told.clear();
        EXPECT_TRUE(run(c.command).empty());
        EXPECT_EQ(dialogText(), c.question);
        if (c.pageGoes) g_page.present = false;
        g_requests.clear();
        press(c.key);
        EXPECT_EQ(g_requests, c.requests);
        EXPECT_EQ(g_page.told, c.told);
        EXPECT_EQ(dialogText(), c.notice);
        closeDialogs();
    }
    EXPECT_EQ(new_asserts(), 0u);
}

// The answers of the applications the menu opened: a picked history URL is opened, a picked
// bookmark dispatched as a request, an entered URL opened, a search text searched for.
TEST_F(BrowserMenu, Replies) {
    auto answer = [&](uint32_t code, const char* name, const char* value) {
        NqEvent* e = new NqCmdEvent(code, 0, menu_->getSinkID());
        e->addString(name, value);
        e->addInt(NqCommonDialog::kResponseParam, NqCommonDialog::kPositive);
        g_requests.clear();
        g_page.told.clear();
        NqEvent::Post(e);
        uidemo::harness_run(50);
    };
    answer(NaBrowserMenu::kHistoryReply, "finderPick", "http://h.example/");
    EXPECT_EQ(g_requests, std::vector<std::string>{"NqBrowserInvocationService http://h.example/"});
    answer(NaBrowserMenu::kBookmarkReply, "finderPick", "about:");
    EXPECT_EQ(g_requests, std::vector<std::string>{"about about:"});
    answer(NaBrowserMenu::kEditUrlReply, "url", "http://e.example/");
    EXPECT_EQ(g_requests, std::vector<std::string>{"NqBrowserInvocationService http://e.example/"});
    answer(NaBrowserMenu::kSearchReply, "searchtext", "word");
    EXPECT_EQ(g_page.told, std::vector<std::string>{"find word"});
    EXPECT_EQ(new_asserts(), 0u);
}

// The search question: its entry's text reaches the page on OK, nothing on Cancel.
TEST_F(BrowserMenu, SearchInPage) {
    present("http://a.example/p", "Page");
    run(NaBrowserMenu::kSearch);
    EXPECT_EQ(dialogText(), "Search In Page");
    // The prompt's text, then its input entry.
    NqDialog* d = nullptr;
    for (uint32_t id = 1; id < 4096; id++)
        if (NqDialog* x = NqDialogMgr::DialogIDToDialog(id)) d = x;
    ASSERT_TRUE(d && d->firstEntry() && d->firstEntry()->fNext);
    static_cast<NqDialog::InputEntry*>(d->firstEntry()->fNext)->setText("word");
    press(212);
    EXPECT_EQ(g_page.told, std::vector<std::string>{"find word"});
    g_page.told.clear();
    run(NaBrowserMenu::kSearch);
    press(213);
    EXPECT_TRUE(g_page.told.empty());
    closeDialogs();
    EXPECT_EQ(new_asserts(), 0u);
}

// Set Homepage asks first; Yes stores the page's URL.
TEST_F(BrowserMenu, SetHomepageAsksFirst) {
    present("http://a.example/home", "Page");
    run(NaBrowserMenu::kSetHomepage);
    EXPECT_EQ(dialogText(), "Set homepage to http://a.example/home?");
    press(213);
    EXPECT_EQ(dialogText(), "");
    run(NaBrowserMenu::kSetHomepage);
    press(212);
    EXPECT_EQ(dialogText(), "Homepage successfully set to http://a.example/home");
    closeDialogs();
    EXPECT_EQ(new_asserts(), 0u);
}

// The names Save/View Items gives the page's items: the URL's file name without its extension.
TEST_F(BrowserMenu, AnItemIsNamedByItsFileNameWithoutTheExtension) {
    const struct {
        const char* url;
        const char* name;
    } cases[] = {
        {"http://h.test/a/b.png", "b"},           {"http://h.test/pic.tar.gz", "pic.tar"},
        {"http://h.test/x.png?size=2.5#f.g", "x"}, {"http://h.test/.hidden", ".hidden"},
        {"http://h.test/dir/", ""},               {"http://h.test/noext", "noext"},
        {"logo.gif", "logo"},                     {"", ""},
    };
    for (const auto& c : cases) {
        NqString name;
        NaPageItemName(c.url, &name);
        EXPECT_STREQ(name.text(), c.name) << c.url;
    }
}

} // namespace
