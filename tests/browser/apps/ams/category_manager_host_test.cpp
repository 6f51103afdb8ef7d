// The category data-source manager over folders of the host file layer: batches on continue
// events, the single-folder case, the toggle order keeping the selection, notifications for
// other categories, filters, vanished and unreadable files, the pick-folder row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/apps/ams/NqCategoryDatasourceManager.h"
#include "browser/apps/ams/NqCategoryEntry.h"
#include "browser/apps/ams/NqFileDataCache.h"
#include "browser/finder/NqFolderFilter.h"
#include "browser/framework/content/nq_caching_data_source.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "tests/browser/event_fixture.h"

namespace {

class CategoryRows : public EventSuite {
  protected:
    void SetUp() override {
        EventSuite::SetUp();
        NqConfigAdminStart();
        NqSysEvents_Start();
        NqFileDataCache_Start();
    }
    void TearDown() override {
        if (m_) m_->Release();
        drain();
        NqFileDataCache_Stop();
        NqSysEvents_Stop();
        for (const std::string& p : made_) NqFsDelete(p.c_str());
        NqConfigAdminStop();
        EventSuite::TearDown();
    }
    void make(const std::string& path, int32_t bytes = 1) {
        NqFsDelete(path.c_str());
        int32_t fd = NqFsOpen(path.c_str(), 770);
        ASSERT_GE(fd, 0) << path;
        std::string data(size_t(bytes), 'x');
        if (bytes) {
            ASSERT_EQ(NqFsWrite(fd, data.data(), bytes), bytes);
        }
        NqFsClose(fd);
        made_.push_back(path);
    }
    NqCategoryDatasourceManager* open(const char* path, NqFolderFilter* filter = nullptr,
                                      int32_t mode = NqCategoryDatasourceManager::kBrowse) {
        NqFsStatus st{};
        NqFileDataCache::CategoryStat(path, &st);
        m_ = new NqCategoryDatasourceManager(path, st, filter, nullptr, mode, "Pick here");
        return m_;
    }
    // The shown rows' names, in the sorter's order.
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        NqToggleSorter* s = m_->getSorter();
        for (int32_t i = 0; s && i < s->getRowCount(); i++) {
            NqString name;
            s->getString(&name, 0, i);
            out.push_back(name.text());
        }
        if (s) s->Release();
        return out;
    }
    int32_t rows() {
        NqCachingDataSource* e = m_->getEntries();
        int32_t n = e ? e->getRowCount() : -1;
        if (e) e->Release();
        return n;
    }
    int32_t integer(int32_t number, int32_t row) {
        NqCachingDataSource* e = m_->getEntries();
        int32_t v = e->getInteger(number, row);
        e->Release();
        return v;
    }
    NqCategoryDatasourceManager* m_ = nullptr;
    std::vector<std::string> made_;
};

TEST_F(CategoryRows, BatchesOfOneShowTheRowsWhenTheListingEnds) {
    make("/Photos/b3/one.png");
    make("/Photos/b3/two.png");
    make("/Photos/b3/three.png");
    open("/Photos/b3");
    // The first entry shows at once; each continue event reads one more; the rest show at the
    // end (fewer than 50 wait).
    std::vector<int32_t> seen{rows()};
    EXPECT_TRUE(m_->IsListing());
    while (NqEvent_DispatchOne()) seen.push_back(rows());
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 1, 1, 3}));
    EXPECT_FALSE(m_->IsListing());
    EXPECT_FALSE(m_->IsSingleFolder());
    EXPECT_EQ(m_->getSelection(), 0);

    // Larger counts from the configuration: everything after one continue event.
    ASSERT_TRUE(NqConfigSetInt("app:files.ui.initial-load-count", 2));
    m_->Release();
    m_ = nullptr;
    open("/Photos/b3");
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(drain(), 2) << "one batch, then the end of the listing";
    EXPECT_EQ(rows(), 3);
}

TEST_F(CategoryRows, NotInFrontTheListingWaits) {
    make("/Photos/w/a.png");
    make("/Photos/w/b.png");
    open("/Photos/w");
    m_->SetInFront(false);
    drain();
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(m_->IsListing());
    m_->SetInFront(true);
    drain();
    EXPECT_EQ(rows(), 2);
}

TEST_F(CategoryRows, OneSubFolderAndNoFileIsReadAtOnce) {
    make("/Photos/single/inner/x.png");
    open("/Photos/single");
    EXPECT_FALSE(m_->IsListing()) << "read to its end by the first reload";
    EXPECT_TRUE(m_->IsSingleFolder());
    EXPECT_EQ(shown(), (std::vector<std::string>{"inner"}));
    EXPECT_EQ(integer(8, 0), NqCategoryEntry::kFolderRow);
    m_->Release();
    m_ = nullptr;

    make("/Photos/two/a/x.png");
    make("/Photos/two/b/y.png");
    open("/Photos/two");
    drain();
    EXPECT_FALSE(m_->IsSingleFolder());
    m_->Release();
    m_ = nullptr;
    make("/Photos/mixed/a/x.png");
    make("/Photos/mixed/f.png");
    open("/Photos/mixed");
    drain();
    EXPECT_FALSE(m_->IsSingleFolder()) << "a file was seen";
}

TEST_F(CategoryRows, ByNameTwiceReversesAndKeepsTheSelection) {
    make("/Photos/s/cat.png", 3);
    make("/Photos/s/ant.png", 1);
    make("/Photos/s/bee.png", 2);
    make("/Photos/s/dir/in.png");
    open("/Photos/s");
    drain();
    m_->SetSorter(NqCategoryCompareName);
    EXPECT_EQ(shown(), (std::vector<std::string>{"dir", "ant", "bee", "cat"}))
        << "folders before files";
    m_->setSelection(2); // "bee"
    m_->SetSorter(NqCategoryCompareName);
    EXPECT_EQ(shown(), (std::vector<std::string>{"cat", "bee", "ant", "dir"}));
    EXPECT_EQ(shown()[size_t(m_->getSelection())], "bee");
    m_->setSelection(0); // "cat"
    m_->SetSorter(NqCategoryCompareSize);
    EXPECT_EQ(shown(), (std::vector<std::string>{"dir", "ant", "bee", "cat"}));
    EXPECT_EQ(shown()[size_t(m_->getSelection())], "cat");
    ASSERT_TRUE(NqConfigSetBool("app:files.ui.files-first", true));
    m_->SetSorter(NqCategoryCompareType);
    EXPECT_EQ(shown().back(), "dir") << "files first";
    EXPECT_EQ(shown()[size_t(m_->getSelection())], "cat");
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(CategoryRows, OnlyNotificationsForThisFolderReload) {
    make("/Photos/n/a.png");
    open("/Photos/n");
    drain();
    ASSERT_EQ(rows(), 1);
    make("/Photos/n/b.png");
    struct Case {
        const char* category; // nil: none named
        int32_t rows;
    } cases[] = {{"/Audio", 1}, {"/Photos/n", 2}};
    for (const Case& c : cases) {
        NqSysNotifyEvent n(NqSysNotifyEvent::kFlashCategory_ChangeBit, 0);
        if (c.category) n.SetCategory(c.category);
        NqSysEvents_Broadcast(&n);
        drain();
        EXPECT_EQ(rows(), c.rows) << (c.category ? c.category : "none");
    }
    make("/Photos/n/c.png");
    NqSysNotifyEvent none(NqSysNotifyEvent::kFlashCategory_ChangeBit, 0);
    NqSysEvents_Broadcast(&none);
    drain();
    EXPECT_EQ(rows(), 3) << "a notification naming no category reloads";
    // While refresh is disabled the reload waits for it.
    make("/Photos/n/d.png");
    m_->DisableRefresh();
    NqSysEvents_Broadcast(&none);
    drain();
    EXPECT_EQ(rows(), 3);
    m_->EnableRefresh();
    drain();
    EXPECT_EQ(rows(), 4);
}

TEST_F(CategoryRows, FilteredVanishedAndUnreadableEntries) {
    make("/Photos/f/pic.png");
    make("/Photos/f/song.wav");
    make("/Photos/f/gone.png");
    make("/Photos/f/sub/deep.png");
    // The cache learnt "gone.png" is missing before the listing names it: its row is disabled
    // and has no status.
    NqFsDelete("/Photos/f/gone.png");
    NqFsStatus st{};
    EXPECT_LT(NqFileDataCache::FileStat("/Photos/f/gone.png", &st), 0);
    make("/Photos/f/gone.png");
    NqFolderFilter* images = new NqFolderFilter;
    images->addMimePrefix("image/");
    open("/Photos/f", images);
    images->Release();
    drain();
    EXPECT_EQ(shown(), (std::vector<std::string>{"sub", "pic", "gone"})) << "no sound";
    NqCachingDataSource* rowsOf = m_->getEntries();
    for (int32_t r = 0; r < rowsOf->getRowCount(); r++) {
        auto* row = static_cast<NqCategoryEntry*>(rowsOf->entryAt(r));
        bool gone = row->fName.equalsCString("gone");
        EXPECT_EQ(row->getInteger(0), gone ? 1 : 0) << row->fName.text();
        EXPECT_EQ(row->status(&st), !gone && row->fByte == NqCategoryEntry::kFileRow)
            << row->fName.text();
    }
    rowsOf->Release();
    m_->Release();
    m_ = nullptr;

    // Without a filter every listed file shows; each file row is selectable and has its URL.
    NqFileDataCache::Flush();
    open("/Photos/f");
    drain();
    EXPECT_EQ(rows(), 4);
    NqCachingDataSource* e = m_->getEntries();
    for (int32_t r = 0; r < e->getRowCount(); r++) {
        NqString url;
        ASSERT_TRUE(e->getString(&url, NqFolderEntry::kURLString, r));
        bool folder = e->getInteger(8, r) == NqCategoryEntry::kFolderRow;
        EXPECT_TRUE(url.startsWith(folder ? "cat:/Photos/f/" : "file:/Photos/f/")) << url.text();
        EXPECT_EQ(e->getInteger(0, r), 0) << "enabled";
        EXPECT_EQ(e->getInteger(6, r), 1) << "selectable";
    }
    e->Release();
}

TEST_F(CategoryRows, PickFolderModeRows) {
    make("/Photos/p/a.png");
    make("/Photos/p/sub/x.png");
    open("/Photos", nullptr, NqCategoryDatasourceManager::kPickFolder);
    drain();
    NqCachingDataSource* e = m_->getEntries();
    ASSERT_GE(e->getRowCount(), 1);
    NqString name;
    e->getString(&name, 0, 0);
    EXPECT_STREQ(name.text(), "Pick here");
    EXPECT_EQ(e->getInteger(NqCategoryEntry::kPickTargetValue, 0), 1);
    EXPECT_EQ(e->getInteger(0, 0), 0) << "a writable category: the pick row is enabled";
    e->Release();
    m_->Release();
    m_ = nullptr;
    open("/Photos/p", nullptr, NqCategoryDatasourceManager::kPickFolder);
    drain();
    e = m_->getEntries();
    for (int32_t r = 0; r < e->getRowCount(); r++)
        if (e->getInteger(8, r) == NqCategoryEntry::kFileRow) {
            EXPECT_EQ(e->getInteger(0, r), 1) << "files cannot be picked as a folder";
        }
    e->Release();
}

} // namespace

namespace {

TEST_F(CategoryRows, StrangeNamesAreListedSafely) {
    make("/Photos/odd/plain.png");
    make("/Photos/odd/a%2Fb.png");          // a "/" written encoded stays a name
    make("/Photos/odd/\xff\xfe\x01.png");    // invalid UTF-8 and a control character
    make("/Photos/odd/caf\xc3\xa9.png");     // valid UTF-8
    int32_t fd = NqFsOpen("/Photos/odd//empty.png", 770); // an empty component
    if (fd >= 0) {
        NqFsClose(fd);
        made_.push_back("/Photos/odd//empty.png");
    }
    open("/Photos/odd");
    drain();
    m_->SetSorter(NqCategoryCompareName);
    EXPECT_EQ(shown(), (std::vector<std::string>{"%FF%FE%01", "a%2Fb", "caf\xc3\xa9", "plain"}));
    NqCachingDataSource* rows = m_->getEntries();
    for (int32_t r = 0; r < rows->getRowCount(); r++) {
        auto* e = static_cast<NqCategoryEntry*>(rows->entryAt(r));
        const char* p = e->fPath.text();
        ASSERT_EQ(std::string(p).rfind("/Photos/odd/", 0), 0u) << p;
        EXPECT_EQ(std::strchr(p + 12, '/'), nullptr) << "one component below the folder: " << p;
        EXPECT_NE(p[12], '\0');
    }
    rows->Release();
}

} // namespace

namespace {

TEST_F(CategoryRows, EveryOrderGroupsTheRowsFilesFirstWhenConfigured) {
    make("/Photos/o/c.png", 10); // listed before b: equal types must still go by name
    make("/Photos/o/b.png", 30);
    make("/Photos/o/a.wav", 20);
    make("/Photos/o/z/in.png");
    make("/Photos/o/y/in.png");
    open("/Photos/o");
    drain();
    using V = std::vector<std::string>;
    struct Case {
        NqToggleSorter::Compare order;
        bool filesFirst;
        V rows;
    } cases[] = {
        {NqCategoryCompareName, false, V{"y", "z", "a", "b", "c"}},
        {NqCategoryCompareSize, false, V{"y", "z", "c", "a", "b"}},
        {NqCategoryCompareType, false, V{"y", "z", "a", "b", "c"}}, // audio/, then image/ by name
        {NqCategoryCompareName, true, V{"a", "b", "c", "y", "z"}},
        {NqCategoryCompareSize, true, V{"c", "a", "b", "y", "z"}},
        {NqCategoryCompareType, true, V{"a", "b", "c", "y", "z"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(NqConfigSetBool("app:files.ui.files-first", c.filesFirst));
        // Another order first, so that each case sets its own and is not reversed.
        m_->SetSorter(c.order == NqCategoryCompareName ? NqCategoryCompareSize
                                                       : NqCategoryCompareName);
        m_->SetSorter(c.order);
        EXPECT_EQ(shown(), c.rows) << "files first " << c.filesFirst;
    }
    // The default order only groups; the pick-folder row (a static row) comes before the rest.
    m_->Release();
    m_ = nullptr;
    ASSERT_TRUE(NqConfigSetBool("app:files.ui.files-first", true));
    open("/Photos/o", nullptr, NqCategoryDatasourceManager::kPickFolder);
    drain();
    m_->SetSorter(NqCategoryCompareSize);
    EXPECT_EQ(shown().front(), "Pick here");
}

} // namespace

namespace {

// By name the rows follow the suite's collation, not the bytes: a letter and its capital sit
// together (the small one first), digits before letters, an accented letter beside its base.
TEST_F(CategoryRows, ByNameFollowsTheCollationNotTheBytes) {
    const char* names[] = {"Zebra", "apple", "b10",    "zebra", "Apple", "B2", "\xc3\xa9t\xc3\xa9",
                           "a",     "etc",   "banana", "42",    "b9"};
    for (const char* n : names)
        make((std::string("/Photos/col/") + n + ".png").c_str());
    open("/Photos/col");
    drain();
    m_->SetSorter(NqCategoryCompareName);
    EXPECT_EQ(shown(),
              (std::vector<std::string>{"42", "a", "apple", "Apple", "b10", "B2", "b9", "banana",
                                        "etc", "\xc3\xa9t\xc3\xa9", "zebra", "Zebra"}));
}

} // namespace
