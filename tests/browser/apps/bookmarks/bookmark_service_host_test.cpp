// Bookmark URLs and modes, the folders test, hot keys that name nothing openable, and the
// bookmark list's soft-key visitor.
#include <gtest/gtest.h>

#include <string>

#include "browser/apps/bookmarks/NaBookmarkService.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/db/nq_db.h"
#include "tests/browser/event_fixture.h"

namespace {

// The doubles of the bookmark application and scheme: what reached them.
std::vector<std::string> gReached;
bool app_proc(uint16_t, const char*, NqEvent*, int32_t* result, NqEvent* request) {
    NaBookmarkItem* item = NaBookmarkService::GetItem(request);
    gReached.push_back(item ? std::string("app ") + item->getTitle().text() + " " +
                                  item->getUrl().text() + " " +
                                  std::to_string(item->getParentId())
                            : std::string("app -"));
    if (result) *result = 1;
    return true;
}
bool scheme_proc(uint16_t, const char*, NqEvent*, int32_t* result, NqEvent* request) {
    NqServiceEvent* s = NqServiceEvent::FromEvent(request);
    gReached.push_back(std::string("scheme ") + (s && s->getURL() ? s->getURL() : "-"));
    if (result) *result = 1;
    return true;
}

class BookmarkService : public EventSuite {
  protected:
    void SetUp() override {
        EventSuite::SetUp();
        NqConfigAdminStart();
        NaBookmarkSettings::Reset();
        NqDB::CloseIdle(false);
        NqDB::Delete("NqBookmarkDB");
        store_ = new NaBookmarkDbStore;
    }
    void TearDown() override {
        store_->Release();
        drain();
        NqDB::CloseIdle(false);
        NqDB::Delete("NqBookmarkDB");
        NqConfigAdminStop();
        EventSuite::TearDown();
    }
    uint32_t add(const char* title, int32_t type) {
        NaBookmarkItem item;
        item.setTitle(title);
        item.setType(type);
        item.setUrl(type == 1 ? "" : "http://a.example/");
        EXPECT_EQ(store_->addItem(&item), 0);
        return item.getId();
    }
    NaBookmarkDbStore* store_ = nullptr;
};

TEST_F(BookmarkService, UrlsAndModes) {
    NqString url = NaBookmarkService::ItemUrl(12);
    EXPECT_STREQ(url.text(), "bookmark:#12");
    EXPECT_STREQ(NaBookmarkService::AppendMode(url, 2).text(), "bookmark:#12?bmmode=2");
    EXPECT_STREQ(NaBookmarkService::AppendMode(url, 1).text(), "bookmark:#12");
    struct Case {
        const char* url;
        int32_t mode;
    } cases[] = {{"bookmark:#7?bmmode=2", 2}, {"bookmark:#7?bmmode=0", 0}, {"bookmark:#7", 1},
                 {"bookmark:", 1}, {"bookmark:#7?bmmode=x", 1}};
    for (const Case& c : cases) {
        NqServiceEvent request(NqServiceEvent::kRequest, nullptr, 0, 0);
        ASSERT_TRUE(request.setURL(c.url));
        EXPECT_EQ(NaBookmarkService::GetMode(&request), c.mode) << c.url;
    }
    NqServiceEvent request(NqServiceEvent::kRequest, nullptr, 0, 0);
    EXPECT_FALSE(NaBookmarkService::IsHotkeysRequest(&request));
    NaBookmarkService::SetHotkeysRequest(&request);
    EXPECT_TRUE(NaBookmarkService::IsHotkeysRequest(&request));
}

// Only an assigned key naming a bookmark that is there opens anything; key '0' is key 9.
TEST_F(BookmarkService, HotkeysOpenOnlyBookmarksThatAreThere) {
    EXPECT_FALSE(NaBookmarkService::HasFolders(store_));
    uint32_t mark = add("mark", 0);
    EXPECT_FALSE(NaBookmarkService::HasFolders(store_));
    uint32_t folder = add("folder", 1);
    EXPECT_TRUE(NaBookmarkService::HasFolders(store_));
    uint32_t gone = add("gone", 0);
    NaBookmarkItem item;
    ASSERT_EQ(store_->getItem(gone, &item), 0);
    ASSERT_EQ(store_->deleteItem(&item, false), 0);
    NaBookmarkHotkeys keys;
    keys.set(NaBookmarkHotkeys::IndexOfDigit('0'), mark);
    keys.set(NaBookmarkHotkeys::IndexOfDigit('1'), folder);
    keys.set(NaBookmarkHotkeys::IndexOfDigit('2'), gone);
    ASSERT_EQ(store_->setHotkeys(&keys), 0);
    struct Case {
        char digit;
        bool opens;
    } cases[] = {{'0', true}, {'1', false}, {'2', false}, {'3', false}};
    for (const Case& c : cases) {
        NqString url;
        EXPECT_EQ(NaBookmarkService::HotkeyUrl(store_, NaBookmarkHotkeys::IndexOfDigit(c.digit),
                                               &url),
                  c.opens)
            << c.digit;
        if (c.opens) {
            EXPECT_EQ(std::string(url.text()), "bookmark:#" + std::to_string(mark));
        }
    }
    EXPECT_FALSE(NaBookmarkService::OpenHotkey(1));
}

// The requests other parts send: an added page as a new item to the application, a folder
// opened through the scheme, a dirty item answered at once with 0.
TEST_F(BookmarkService, RequestsReachTheApplicationAndTheScheme) {
    if (!NqService::IsRegistered("bookmarks")) {
        ASSERT_TRUE(NqService::RegisterProc("bookmarks", &app_proc));
    }
    if (!NqService::IsRegistered("bookmark")) {
        ASSERT_TRUE(NqService::RegisterProc("bookmark", &scheme_proc));
    }
    gReached.clear();
    std::string longTitle(30, 't');
    NaBookmarkService::AddBookmark(nullptr, longTitle.c_str(), "http://a.example/", 7);
    uint32_t folder = add("F", 1);
    NaBookmarkItem item;
    ASSERT_EQ(store_->getItem(folder, &item), 0);
    NaBookmarkService::OpenItem(nullptr, &item);
    uint32_t mark = add("M", 0);
    NaBookmarkItem bookmark;
    ASSERT_EQ(store_->getItem(mark, &bookmark), 0);
    NaBookmarkService::OpenItem(nullptr, &bookmark);
    drain();
    EXPECT_EQ(gReached, (std::vector<std::string>{
                            "app " + longTitle.substr(0, 24) + " http://a.example/ 7",
                            "scheme bookmark:#" + std::to_string(folder),
                            "app M http://a.example/ 0"}));
    LogSink caller;
    NqEvent* response = new NqEvent(kCustom_NqEvent, caller.getSinkID());
    NqServiceEvent::SetResult(response, 5);
    bookmark.setTitle("changed");
    NaBookmarkService::OpenItem(response, &bookmark);
    drain();
    ASSERT_EQ(deliveries().size(), 1u) << "a dirty item is answered at once";
    EXPECT_EQ(gReached.size(), 3u);
}

TEST_F(BookmarkService, SoftKeysVisitorRules) {
    struct Case {
        bool inactive, hasFolders, visibleWhenDisabled;
        uint8_t del, move; // flags after the walk: 1 visible, 2 enabled
    } cases[] = {
        {false, true, false, 3, 3},
        {false, false, false, 3, 0},
        {true, true, false, 0, 0},
        {true, true, true, 1, 1},
        {false, false, true, 3, 1},
    };
    for (const Case& c : cases) {
        NqSoftKeys* keys = new NqSoftKeys;
        keys->addCommand(17004, 0, 0, "Delete", nullptr, 0);
        keys->addCommand(17008, 0, 0, "Move", nullptr, 0);
        keys->addCommand(17013, 0, 0, "OK", nullptr, 0);
        NaBookmarkSoftKeysVisitor v(nullptr, c.visibleWhenDisabled, c.inactive, c.hasFolders);
        keys->accept(&v, NqSoftKeys::kALL_EntryTypes);
        auto flags = [&](uint32_t command) {
            NqSKItem* i = keys->findCommand(command, 0, 0);
            return uint8_t((i->hasFlag(NqSKItem::kVisible_Flag) ? 1 : 0) |
                           (i->hasFlag(NqSKItem::kEnabled_Flag) ? 2 : 0));
        };
        EXPECT_EQ(flags(17004), c.del) << c.inactive << c.hasFolders << c.visibleWhenDisabled;
        EXPECT_EQ(flags(17008), c.move) << c.inactive << c.hasFolders << c.visibleWhenDisabled;
        EXPECT_EQ(flags(17013), 3) << "other commands stay as they were";
        keys->Release();
    }
}

} // namespace

namespace {

// The bookmark contents: capability 128, size 0 and true, each held object kept by one
// reference of its own and given back when the content goes.
TEST(BookmarkContents, HoldAndGiveBackTheirObjects) {
    auto* item = new NaBookmarkItem;
    auto* folder = new NaBookmarkItem;
    auto* event = new NaBookmarkEventContent(item, folder, 7, 9);
    auto* scheme = new NaBookmarkSchemeContent(item);
    EXPECT_EQ(item->RefCount(), 3);
    EXPECT_EQ(folder->RefCount(), 2);
    for (NqContent* c : {static_cast<NqContent*>(event), static_cast<NqContent*>(scheme)}) {
        uint32_t size = 55;
        EXPECT_EQ(c->getCapabilities(), 128u);
        EXPECT_TRUE(c->getInfo(&size));
        EXPECT_EQ(size, 0u);
    }
    EXPECT_EQ(event->first(), 7u);
    EXPECT_EQ(event->second(), 9u);
    event->Release();
    EXPECT_EQ(item->RefCount(), 2);
    EXPECT_EQ(folder->RefCount(), 1);
    scheme->Release();
    EXPECT_EQ(item->RefCount(), 1);
    auto* empty = new NaBookmarkEventContent(nullptr, nullptr, 0, 0); // nothing held: fine
    empty->Release();
    item->Release();
    folder->Release();
}

} // namespace
