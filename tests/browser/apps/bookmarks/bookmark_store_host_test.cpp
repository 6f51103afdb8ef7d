// The bookmark store on a real "NqBookmarkDB" in the host file layer: its result codes, titles,
// limits, positions, deletes with locks, moves, references, hot keys, listeners, the shared
// object behind the handles, damaged records, and a cut at every write of a folder delete.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "browser/apps/bookmarks/NaBookmark.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/storage/db/nq_db_transaction.h"
#include "browser/framework/storage/db/nq_dbrecord.h"
#include "tests/browser/event_fixture.h"

namespace {

const char kDB[] = "NqBookmarkDB";

struct ChangeSink : public NqEventSink {
    bool HandleEvent(NqEvent* e) override {
        if (!NaBookmarkEvent::Is(e)) return false;
        auto* b = static_cast<NaBookmarkEvent*>(e);
        seen.push_back({b->getCode(), b->getId(), b->getChildId()});
        return true;
    }
    struct Seen {
        uint16_t code;
        uint32_t id;
        uint32_t child;
    };
    std::vector<Seen> seen;
};

class Bookmarks : public EventSuite {
  protected:
    void SetUp() override {
        EventSuite::SetUp();
        NqConfigAdminStart();
        NaBookmarkSettings::Reset();
        NqDB::CloseIdle(false);
        NqDB::Delete(kDB);
        store_ = new NaBookmarkDbStore;
    }
    void TearDown() override {
        NqFsHostFailAfterWrites(-1);
        if (store_) store_->Release();
        store_ = nullptr;
        drain();
        EXPECT_EQ(NaBookmarkDbStore::Shared(), nullptr);
        NqDB::CloseIdle(false);
        NqDB::Delete(kDB);
        NqConfigAdminStop();
        NaBookmarkSettings::Reset();
        EventSuite::TearDown();
    }
    // A fresh store over an empty database (the settings as they are now).
    void fresh() {
        store_->Release();
        NqDB::CloseIdle(false);
        NqDB::Delete(kDB);
        store_ = new NaBookmarkDbStore;
    }
    // The store reopened from the files.
    void reopen() {
        store_->Release();
        NqDB::CloseIdle(false);
        store_ = new NaBookmarkDbStore;
    }
    // Adds an item: its id, or -(result) when refused.
    int64_t add(uint32_t parent, const char* title, int32_t type = 0, bool locked = false,
                const char* url = "http://a.example/") {
        NaBookmarkItem item;
        item.setParentId(parent);
        item.setTitle(title);
        item.setType(type);
        item.setLocked(locked);
        if (type != 1) item.setUrl(url);
        int32_t r = store_->addItem(&item);
        return r == 0 ? int64_t(item.getId()) : -int64_t(r);
    }
    // The children of a folder as "title@position", in folder order.
    std::vector<std::string> list(uint32_t folder) {
        std::vector<std::string> out;
        NaBookmarkItem f;
        if (store_->getItem(folder, &f) != 0) return {"(no folder)"};
        for (int32_t i = 0;; i++) {
            NaBookmarkItem c;
            if (store_->getChild(&f, i, &c) != 0) break;
            out.push_back(std::string(c.getTitle().text()) + "@" +
                          std::to_string(c.getPosition()));
        }
        EXPECT_EQ(size_t(f.getChildCount()), out.size());
        return out;
    }
    NqDB* db() { return store_->shared()->database(); }
    // A raw record with this meta block, written straight to the database.
    uint32_t raw(const std::vector<uint8_t>& meta, const char* url = "") {
        NqDBRecord* r = db()->newRecord();
        r->setField(0, kFieldBinary, meta.data(), int32_t(meta.size()));
        r->setString(1, url);
        EXPECT_TRUE(db()->addRecord(r, true));
        uint32_t id = r->getLUID();
        r->Release();
        return id;
    }
    static std::vector<uint8_t> meta(uint32_t parent, uint16_t pos, uint16_t flags,
                                     const char* title) {
        std::vector<uint8_t> m = {uint8_t(parent),      uint8_t(parent >> 8),
                                  uint8_t(parent >> 16), uint8_t(parent >> 24),
                                  uint8_t(pos),          uint8_t(pos >> 8),
                                  uint8_t(flags),        uint8_t(flags >> 8)};
        m.insert(m.end(), title, title + strlen(title) + 1);
        m.insert(m.end(), 4, 0);
        return m;
    }
    NaBookmarkDbStore* store_ = nullptr;
};

// Every result code of the store, each from a fresh database.
TEST_F(Bookmarks, ResultCodes) {
    struct Case {
        const char* what;
        std::function<int32_t()> run;
        int32_t expected;
    };
    const Case cases[] = {
        {"empty root: no child 0",
         [this] {
             NaBookmarkItem root, c;
             EXPECT_EQ(this->store_->getItem(0, &root), 0);
             EXPECT_EQ(root.getChildCount(), 0);
             EXPECT_TRUE(root.isFolder() && root.isLocked());
             return this->store_->getChild(&root, 0, &c);
         },
         6},
        {"same title in one folder",
         [this] {
             EXPECT_GT(this->add(0, "News"), 0);
             int64_t r = this->add(0, "News");
             EXPECT_EQ(this->list(0), std::vector<std::string>{"News@0"});
             return int32_t(-r);
         },
         2},
        {"same title in two folders",
         [this] {
             int64_t f = this->add(0, "F", 1);
             EXPECT_GT(this->add(0, "News"), 0);
             return this->add(uint32_t(f), "News") > 0 ? 0 : 1;
         },
         0},
        {"empty title", [this] { return int32_t(-this->add(0, "")); }, 3},
        {"white space only, through the store's setTitle",
         [this] {
             NaBookmarkItem item;
             this->store_->setTitle(&item, "  \t ");
             return this->store_->addItem(&item);
         },
         3},
        {"into a folder that is not there", [this] { return int32_t(-this->add(77, "x")); },
         6},
        {"id -1",
         [this] {
             NaBookmarkItem item;
             int32_t r = this->store_->getItem(NaBookmarkItem::kNoID, &item);
             EXPECT_EQ(this->new_asserts(), 1u);
             return r;
         },
         6},
        {"child of a bookmark",
         [this] {
             NaBookmarkItem b, c;
             this->store_->getItem(uint32_t(this->add(0, "b")), &b);
             return this->store_->getChild(&b, 0, &c);
         },
         9},
        {"child of a dirty folder",
         [this] {
             NaBookmarkItem root, c;
             this->store_->getItem(0, &root);
             root.setTitle("changed");
             return this->store_->getChild(&root, 0, &c);
         },
         12},
        {"delete a dirty item",
         [this] {
             NaBookmarkItem b;
             this->store_->getItem(uint32_t(this->add(0, "b")), &b);
             b.setUrl("http://changed.example/");
             return this->store_->deleteItem(&b, false);
         },
         12},
        {"delete a locked item",
         [this] {
             NaBookmarkItem b;
             this->store_->getItem(uint32_t(this->add(0, "b", 0, true)), &b);
             return this->store_->deleteItem(&b, false);
         },
         4},
        {"delete an item already gone",
         [this] {
             NaBookmarkItem b, again;
             uint32_t id = uint32_t(this->add(0, "b"));
             this->store_->getItem(id, &b);
             this->store_->getItem(id, &again);
             EXPECT_EQ(this->store_->deleteItem(&b, false), 0);
             EXPECT_EQ(b.getId(), NaBookmarkItem::kNoID);
             return this->store_->deleteItem(&again, false);
         },
         6},
        {"rename onto a sibling's title",
         [this] {
             this->add(0, "a");
             NaBookmarkItem b;
             this->store_->getItem(uint32_t(this->add(0, "b")), &b);
             b.setTitle("a");
             return this->store_->updateItem(&b);
         },
         2},
        {"an unchanged item writes nothing",
         [this] {
             NaBookmarkItem b;
             this->store_->getItem(uint32_t(this->add(0, "b")), &b);
             return this->store_->updateItem(&b);
         },
         0},
        {"find a missing title",
         [this] {
             NaBookmarkItem root;
             this->store_->getItem(0, &root);
             this->add(0, "a");
             return this->store_->findChild(&root, "b", nullptr);
         },
         6},
        {"#12?bmmode=2 reads item 12",
         [this] {
             uint32_t id = 0;
             for (int i = 0; i < 20 && id != 12; i++)
                 id = uint32_t(this->add(0, ("b" + std::to_string(i)).c_str()));
             EXPECT_EQ(id, 12u);
             NaBookmarkItem item;
             int32_t r = this->store_->getItemByRef("#12?bmmode=2", &item);
             EXPECT_EQ(item.getId(), 12u);
             return r;
         },
         0},
        {"#12x names nothing",
         [this] {
             for (int i = 0; i < 12; i++)
                 this->add(0, ("b" + std::to_string(i)).c_str());
             NaBookmarkItem item;
             return this->store_->getItemByRef("#12x", &item);
         },
         6},
        {"a reference without #",
         [this] {
             NaBookmarkItem item;
             int32_t r = this->store_->getItemByRef("12", &item);
             EXPECT_EQ(this->new_asserts(), 1u);
             return r;
         },
         1},
        {"the empty reference is the root",
         [this] {
             NaBookmarkItem item;
             int32_t r = this->store_->getItemByRef("", &item);
             EXPECT_TRUE(item.getId() == 0 && item.isFolder());
             return r;
         },
         0},
        {"the 201st item",
         [this] {
             for (int i = 0; i < 200; i++)
                 EXPECT_GT(this->add(0, ("b" + std::to_string(i)).c_str()), 0) << i;
             return int32_t(-this->add(0, "one too many"));
         },
         7},
        {"no position left after 0xFFFF",
         [this] {
             NaBookmarkItem b;
             this->store_->getItem(uint32_t(this->add(0, "b")), &b);
             b.setPosition(0xFFFF);
             EXPECT_EQ(this->store_->updateItem(&b), 0);
             int32_t r = int32_t(-this->add(0, "c"));
             EXPECT_EQ(this->list(0), std::vector<std::string>{"b@65535"});
             EXPECT_GT(this->add(0, "F", 1), 0); // another kind has its own positions
             return r;
         },
         7},
    };
    for (const Case& c : cases) {
        fresh();
        EXPECT_EQ(new_asserts(), 0u) << c.what;
        EXPECT_EQ(c.run(), c.expected) << c.what;
        new_asserts();
    }
}

// Positions step 32 from 0; with add-to-front the newest lists first. Folders list before
// bookmarks whatever the order they came in.
TEST_F(Bookmarks, PositionsAndOrder) {
    struct Case {
        bool addToFront;
        std::vector<std::string> expected;
    } cases[] = {
        {false, {"F@0", "a@0", "b@32", "c@64"}},
        {true, {"F@0", "c@64", "b@32", "a@0"}},
    };
    for (const Case& c : cases) {
        store_->Release();
        NaBookmarkSettings::addToFront = c.addToFront;
        store_ = nullptr;
        NqDB::CloseIdle(false);
        NqDB::Delete(kDB);
        store_ = new NaBookmarkDbStore;
        add(0, "a");
        add(0, "b");
        add(0, "F", 1);
        add(0, "c");
        EXPECT_EQ(list(0), c.expected) << c.addToFront;
        reopen(); // the order is the stored one
        EXPECT_EQ(list(0), c.expected) << c.addToFront;
    }
}

// Titles keep at most 24 characters, counted as UTF-8 characters.
TEST_F(Bookmarks, TitlesAreCutToTwentyFourCharacters) {
    std::string ascii = "abcdefghijklmnopqrstuvwxyz0123";  // 30
    std::string wide;
    for (int i = 0; i < 30; i++)
        wide += "\xc3\xa9"; // é, 2 bytes
    add(0, ascii.c_str());
    add(0, wide.c_str());
    reopen();
    NaBookmarkItem root, a, w;
    store_->getItem(0, &root);
    ASSERT_EQ(store_->getChild(&root, 0, &a), 0);
    ASSERT_EQ(store_->getChild(&root, 1, &w), 0);
    EXPECT_EQ(std::string(a.getTitle().text()), ascii.substr(0, 24));
    EXPECT_EQ(std::string(w.getTitle().text()), wide.substr(0, 48));
}

// With "max-size" the add fails as soon as the database uses that many bytes.
TEST_F(Bookmarks, MaxSizeStopsAdds) {
    NaBookmarkSettings::maxSize = 32768;
    NaBookmarkSettings::maxItems = 200;
    std::string url(400, 'u');
    url = "http://a.example/" + url;
    int added = 0;
    int64_t r = 0;
    for (; added < 200; added++) {
        r = add(0, ("b" + std::to_string(added)).c_str(), 0, false, url.c_str());
        if (r < 0) break;
    }
    EXPECT_EQ(r, -7);
    EXPECT_GT(added, 10);
    EXPECT_LT(added, 200);
    uint32_t used = uint32_t(NqDB::SizeOnDisk(kDB)) - uint32_t(db()->getFreeSpace());
    EXPECT_GE(used, 32768u);
    EXPECT_EQ(list(0).size(), size_t(added));
}

// The handset description's "bookmarks" element sets the limits; missing attributes keep
// their defaults, "max-items" is capped at 200 and a "max-url-size" of 0 reads as 1024.
TEST_F(Bookmarks, SettingsFromTheHandsetDescription) {
    const char xml[] = "<apps><bookmarks add-to-front=\"true\" max-items=\"500\" "
                       "max-size=\"32768\" max-url-size=\"0\"/></apps>";
    NqRODom dom(xml, int32_t(strlen(xml)), nullptr, true);
    const NqRODomNode* node = NqRODom::FirstChild(dom.getRootNode(), "bookmarks");
    ASSERT_NE(node, nullptr);
    NaBookmarkSettings::Read(&dom, node);
    EXPECT_TRUE(NaBookmarkSettings::addToFront);
    EXPECT_FALSE(NaBookmarkSettings::pickToFront);
    EXPECT_EQ(NaBookmarkSettings::maxItems, 200);
    EXPECT_EQ(NaBookmarkSettings::maxSize, 32768u);
    EXPECT_EQ(NaBookmarkSettings::maxTitleChars, 24);
    EXPECT_EQ(NaBookmarkSettings::maxUrlSize, 1024);
}

// A folder with one locked bookmark, deleted without force: the others go and stay gone, the
// locked one and the folder stay (4). deleteAll then removes everything.
TEST_F(Bookmarks, LockedDeleteCommitsTheRestAndDeleteAllTakesEverything) {
    uint32_t f = uint32_t(add(0, "F", 1));
    add(f, "a");
    add(f, "kept", 0, true);
    add(f, "c");
    add(0, "top", 0, true);
    NaBookmarkItem folder;
    ASSERT_EQ(store_->getItem(f, &folder), 0);
    EXPECT_EQ(store_->deleteItem(&folder, false), 4);
    reopen();
    EXPECT_EQ(list(f), std::vector<std::string>{"kept@32"});
    EXPECT_EQ(list(0), (std::vector<std::string>{"F@0", "top@0"}));
    EXPECT_EQ(store_->deleteAll(), 0);
    reopen();
    EXPECT_EQ(list(0), std::vector<std::string>{});
    EXPECT_EQ(db()->getRecordCount(), 0);
}

// Moving to index 0 where the first child sits at position 0 pushes that child toward the next.
// The index counts among the items of the moved one's kind: a folder listed first is not the
// bookmark at index 0 and keeps its place.
TEST_F(Bookmarks, MoveToTheFrontPushesSiblings) {
    uint32_t ids[4];
    const char* titles[] = {"a", "b", "c", "d"};
    add(0, "G", 1);
    add(0, "H", 1);
    for (int i = 0; i < 4; i++)
        ids[i] = uint32_t(add(0, titles[i]));
    NaBookmarkItem d;
    store_->getItem(ids[3], &d);
    ASSERT_EQ(store_->moveItem(&d, 0, 0), 0);
    reopen();
    EXPECT_EQ(list(0), (std::vector<std::string>{"G@0", "H@32", "d@0", "a@16", "b@32", "c@64"}));
    // Into a folder, at an index past the end: last.
    uint32_t f = uint32_t(add(0, "F", 1));
    add(f, "x");
    store_->getItem(ids[0], &d);
    ASSERT_EQ(store_->moveItem(&d, 9, f), 0);
    EXPECT_EQ(list(f), (std::vector<std::string>{"x@0", "a@32"}));
    // A title clash in the target folder changes nothing.
    add(f, "b");
    NaBookmarkItem b;
    store_->getItem(ids[1], &b);
    EXPECT_EQ(store_->moveItem(&b, 0, f), 2);
    EXPECT_EQ(b.getParentId(), 0u);
    EXPECT_EQ(list(f), (std::vector<std::string>{"x@0", "a@32", "b@64"}));
}

// The hot keys are the 40 bytes of "app:bookmark-hotkeys"; another length reads as unassigned.
TEST_F(Bookmarks, HotkeysAreFortyBytes) {
    NaBookmarkHotkeys keys;
    keys.set(0, 7);
    keys.set(9, 12);
    ASSERT_EQ(store_->setHotkeys(&keys), 0);
    uint8_t raw[64] = {};
    int32_t n = sizeof raw;
    ASSERT_TRUE(NqConfigGetBinaryBuf(kNaBookmarkHotkeysKey, raw, &n));
    ASSERT_EQ(n, 40);
    EXPECT_EQ(raw[0], 7);
    EXPECT_EQ(raw[36], 12);
    EXPECT_EQ(raw[4] & raw[5] & raw[6] & raw[7], 0xFF);
    NaBookmarkHotkeys back;
    store_->getHotkeys(&back);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(back.get(i), keys.get(i)) << i;
    EXPECT_EQ(NaBookmarkHotkeys::IndexOfDigit('0'), 9);
    EXPECT_EQ(NaBookmarkHotkeys::IndexOfDigit('1'), 0);
    for (int32_t length : {39, 41}) {
        ASSERT_TRUE(NqConfigSetBinary(kNaBookmarkHotkeysKey, raw, length));
        NaBookmarkHotkeys table;
        store_->getHotkeys(&table);
        for (int i = 0; i < 10; i++)
            EXPECT_EQ(table.get(i), NaBookmarkItem::kNoID) << length << " " << i;
    }
    EXPECT_EQ(keys.get(10), NaBookmarkItem::kNoID);
}

// Listeners get code 9 with the changed id as "childid", after the operation; a removed one
// gets nothing.
TEST_F(Bookmarks, ListenersHearChangesAfterTheOperation) {
    ChangeSink a, b;
    store_->addListener(a.getSinkID());
    store_->addListener(b.getSinkID());
    store_->removeListener(b.getSinkID());
    uint32_t f = uint32_t(add(0, "F", 1));
    EXPECT_TRUE(a.seen.empty());
    drain();
    ASSERT_EQ(a.seen.size(), 1u);
    EXPECT_EQ(a.seen[0].code, 9);
    EXPECT_EQ(a.seen[0].id, NaBookmarkItem::kNoID);
    EXPECT_EQ(a.seen[0].child, 0u); // the parent of an added item
    NaBookmarkItem item;
    store_->getItem(f, &item);
    item.setTitle("G");
    store_->updateItem(&item);
    drain();
    ASSERT_EQ(a.seen.size(), 2u);
    EXPECT_EQ(a.seen[1].child, f);
    EXPECT_TRUE(b.seen.empty());
    store_->removeListener(a.getSinkID());
}

// Handles share one database object; it lives while any handle does. The handle passes the
// flags as 8 bits: 0x100 is no force.
TEST_F(Bookmarks, HandlesShareOneObjectAndPassLowBytes) {
    auto* second = new NaBookmarkDbStore;
    EXPECT_EQ(second->shared(), store_->shared());
    store_->Release();
    store_ = second;
    uint32_t id = uint32_t(add(0, "locked", 0, true));
    NaBookmarkItem item;
    ASSERT_EQ(store_->getItem(id, &item), 0);
    EXPECT_EQ(store_->deleteItem(&item, 0x100), 4);
    EXPECT_EQ(store_->deleteItem(&item, 0x101), 0);
    NaBookmarkDbImpl* impl = store_->shared();
    store_->Release();
    store_ = nullptr;
    EXPECT_EQ(NaBookmarkDbStore::Shared(), nullptr);
    store_ = new NaBookmarkDbStore;
    EXPECT_NE(store_->shared(), nullptr);
    (void)impl;
}

// A transaction scope commits only with its flag set.
TEST_F(Bookmarks, TransactionScopeCommitsOnlyWithItsFlag) {
    for (bool commit : {false, true}) {
        fresh();
        NqDBRecord* r = db()->newRecord();
        std::vector<uint8_t> m = meta(0, 0, 0, commit ? "kept" : "dropped");
        r->setField(0, kFieldBinary, m.data(), int32_t(m.size()));
        r->setString(1, "http://a.example/");
        {
            NaBookmarkTransactionScope scope(db());
            EXPECT_TRUE(scope.addRecord(r));
            scope.setCommit(commit);
        }
        r->Release();
        reopen();
        EXPECT_EQ(list(0), commit ? std::vector<std::string>{"kept@0"}
                                  : std::vector<std::string>{});
    }
    NaBookmarkTransactionScope none(nullptr);
    EXPECT_FALSE(none.addRecord(nullptr));
}

// A handle forwards only the low byte of the delete operations' force flag and the low 16 bits
// of a move's index; a handle made after another works on once the other is released.
TEST_F(Bookmarks, HandlesForwardLowBitsOfFlagsAndIndex) {
    struct Case {
        const char* what;
        bool children; // deleteChildren, else deleteItem
        int32_t force;
        int32_t result;
        size_t left; // items left in the folder
    } cases[] = {
        {"item, 0x100", false, 0x100, 4, 1},    {"item, 0x101", false, 0x101, 0, 0},
        {"item, 0x10000", false, 0x10000, 4, 1}, {"children, 0x100", true, 0x100, 4, 1},
        {"children, 0x200", true, 0x200, 4, 1}, {"children, 0x1FF", true, 0x1FF, 0, 0},
    };
    for (const Case& c : cases) {
        fresh();
        auto* first = new NaBookmarkDbStore;
        auto* second = new NaBookmarkDbStore;
        first->Release();
        uint32_t f = uint32_t(add(0, "F", 1));
        add(f, "open");
        uint32_t locked = uint32_t(add(f, "locked", 0, true));
        NaBookmarkItem target;
        ASSERT_EQ(second->getItem(c.children ? f : locked, &target), 0) << c.what;
        EXPECT_EQ(c.children ? second->deleteChildren(&target, c.force)
                             : second->deleteItem(&target, c.force),
                  c.result)
            << c.what;
        if (!c.children) {
            NaBookmarkItem open;
            NaBookmarkItem folder;
            ASSERT_EQ(second->getItem(f, &folder), 0);
            ASSERT_EQ(second->findChild(&folder, "open", &open), 0);
            second->deleteItem(&open, 0);
        }
        EXPECT_EQ(list(f).size(), c.left) << c.what;
        second->Release();
    }
    // A move's index: 0x10000 is index 0, 0x10001 index 1.
    for (int32_t index : {0x10000, 0x10001}) {
        fresh();
        for (const char* title : {"a", "b", "c"})
            add(0, title);
        std::vector<std::string> before = list(0);
        std::string last = before.back().substr(0, before.back().find('@'));
        NaBookmarkItem root, moved;
        ASSERT_EQ(store_->getItem(0, &root), 0);
        ASSERT_EQ(store_->findChild(&root, last.c_str(), &moved), 0);
        EXPECT_EQ(store_->moveItem(&moved, index, 0), 0) << index;
        std::vector<std::string> after = list(0);
        ASSERT_EQ(after.size(), 3u);
        EXPECT_EQ(after[index & 0xFFFF].substr(0, after[index & 0xFFFF].find('@')), last)
            << index;
    }
}

// Scopes without a database or transaction refuse every record operation; a transaction scope
// whose commit flag stays clear drops a delete as it drops an add.
TEST_F(Bookmarks, ScopesWithoutTheirWorkRefuseAndDropUncommittedDeletes) {
    NaBookmarkTransactionScope noTransaction(nullptr);
    NaBookmarkDatabaseScope noDatabase(nullptr);
    NqDBRecord* r = db()->newRecord();
    EXPECT_FALSE(noTransaction.addRecord(r));
    EXPECT_FALSE(noTransaction.updateRecord(r));
    EXPECT_FALSE(noTransaction.deleteRecord(r));
    EXPECT_FALSE(noDatabase.addRecord(r));
    EXPECT_FALSE(noDatabase.updateRecord(r));
    EXPECT_FALSE(noDatabase.deleteRecord(r));
    r->Release();
    uint32_t kept = uint32_t(add(0, "kept"));
    NaBookmarkItem item;
    ASSERT_EQ(store_->getItem(kept, &item), 0);
    {
        NaBookmarkTransactionScope scope(db());
        NqDBRecord* rec = db()->getRecord(kept);
        ASSERT_NE(rec, nullptr);
        EXPECT_TRUE(scope.deleteRecord(rec));
        rec->Release();
    }
    reopen();
    EXPECT_EQ(list(0), std::vector<std::string>{"kept@" + std::to_string(item.getPosition())});
}

// Damaged records are skipped and reported when read; nothing reads past a block or loops.
TEST_F(Bookmarks, DamagedRecordsAreSkipped) {
    uint32_t good = uint32_t(add(0, "good"));
    uint32_t f = uint32_t(add(0, "F", 1));
    std::vector<uint8_t> noNul = meta(0, 64, 0, "abc");
    noNul.resize(11); // the title's bytes without NUL or trailer
    uint32_t ids[] = {
        raw({0, 0, 0, 0, 0}),                                // shorter than its header
        raw(noNul),                                         // no NUL
        raw(meta(0, 96, 6, "both")),                        // both kind bits
        raw(meta(9999, 0, 0, "orphan")),                    // no such parent
        raw(meta(good, 0, 0, "under a bookmark")),          // a parent that is no folder
    };
    uint32_t self = raw(meta(0, 0, 2, "placeholder"));
    {
        // Make it its own parent, straight in the record.
        NqDBRecord* r = db()->getRecord(self);
        std::vector<uint8_t> m = meta(self, 0, 2, "self");
        r->setField(0, kFieldBinary, m.data(), int32_t(m.size()));
        ASSERT_TRUE(db()->updateRecord(r, true));
        r->Release();
    }
    new_asserts();
    reopen();
    EXPECT_EQ(list(0), (std::vector<std::string>{"F@0", "good@0"}));
    for (uint32_t id : ids) {
        NaBookmarkItem item;
        EXPECT_EQ(store_->getItem(id, &item), 6) << id;
    }
    NaBookmarkItem item;
    EXPECT_EQ(store_->getItem(self, &item), 6);
    EXPECT_GE(new_asserts(), 5u);
    // Deleting everything still works around them.
    EXPECT_EQ(store_->deleteAll(), 0);
    EXPECT_EQ(list(0), std::vector<std::string>{});
    EXPECT_EQ(list(f), std::vector<std::string>{"(no folder)"});
    new_asserts();
}

// Two records with one title in a folder (an old database): both list, either deletes.
TEST_F(Bookmarks, DuplicateTitlesOfAnOldDatabase) {
    uint32_t a = raw(meta(0, 0, 0, "same"), "http://a.example/");
    uint32_t b = raw(meta(0, 32, 0, "same"), "http://b.example/");
    reopen();
    EXPECT_EQ(list(0), (std::vector<std::string>{"same@0", "same@32"}));
    NaBookmarkItem root;
    store_->getItem(0, &root);
    EXPECT_EQ(store_->findChild(&root, "same", nullptr), 1);
    new_asserts();
    NaBookmarkItem first;
    ASSERT_EQ(store_->getItem(a, &first), 0);
    EXPECT_EQ(store_->deleteItem(&first, false), 0);
    EXPECT_EQ(list(0), (std::vector<std::string>{"same@32"}));
    NaBookmarkItem second;
    ASSERT_EQ(store_->getItem(b, &second), 0);
    EXPECT_EQ(std::string(second.getUrl().text()), "http://b.example/");
}

// A folder delete cut at every write leaves each record as it was or as it became.
TEST_F(Bookmarks, SurvivesACutAtEveryWriteOfAFolderDelete) {
    const std::vector<std::string> before = {"F@0", "G@32", "top@0"};
    const std::vector<std::string> after = {"G@32", "top@0"};
    bool sawBefore = false, sawAfter = false;
    for (int32_t cut = 0; cut < 400; cut++) {
        fresh();
        uint32_t f = uint32_t(add(0, "F", 1));
        add(0, "G", 1);
        add(0, "top");
        add(f, "a");
        add(f, "b");
        add(f, "c");
        NaBookmarkItem folder;
        ASSERT_EQ(store_->getItem(f, &folder), 0);
        NqFsHostFailAfterWrites(cut);
        int32_t r = store_->deleteItem(&folder, false);
        bool wasCut = NqFsHostCut();
        NqFsHostFailAfterWrites(-1);
        reopen();
        std::vector<std::string> now = list(0);
        EXPECT_TRUE(now == before || now == after) << "cut " << cut;
        if (now == before) {
            sawBefore = true;
            EXPECT_NE(r, 0) << "cut " << cut;
            EXPECT_EQ(list(f), (std::vector<std::string>{"a@0", "b@32", "c@64"})) << cut;
        } else {
            sawAfter = true;
            EXPECT_EQ(db()->getRecordCount(), 2) << "cut " << cut;
        }
        new_asserts();
        if (!wasCut) {
            EXPECT_EQ(r, 0);
            break;
        }
    }
    EXPECT_TRUE(sawBefore);
    EXPECT_TRUE(sawAfter);
}

// A database of another schema (an older layout) starts empty and takes new items.
TEST_F(Bookmarks, AnotherSchemaStartsEmpty) {
    store_->Release();
    store_ = nullptr;
    NqDB::CloseIdle(false);
    NqDB::Delete(kDB);
    const NqDBField old[3] = {{"item", kFieldBinary}, {"title", kFieldString}, {"url", kFieldString}};
    NqDB* db = NqDB::Open(kDB, 3, old, 0, nullptr, kNqDBOpenCreate);
    ASSERT_NE(db, nullptr);
    NqDBRecord* r = db->newRecord();
    const uint8_t item[6] = {0, 0, 0, 0, 0, 0};
    r->setField(0, kFieldBinary, item, 6);
    r->setString(1, "old");
    ASSERT_TRUE(db->addRecord(r, true));
    r->Release();
    db->Release();
    NqDB::CloseIdle(false);
    store_ = new NaBookmarkDbStore;
    EXPECT_EQ(list(0), std::vector<std::string>{});
    EXPECT_GT(add(0, "new"), 0);
    reopen();
    EXPECT_EQ(list(0), std::vector<std::string>{"new@0"});
    new_asserts();
}

} // namespace
