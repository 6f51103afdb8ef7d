// The folder data source: rows made on demand, the folder's soft keys for a row outside the
// list, field counts, the events of every edit, out-of-range queries, and the adapter that
// shows it as a folder's content.
#include <gtest/gtest.h>

#include <string>

#include "browser/apps/common/NqFolderDataSource.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "tests/browser/apps/common/apps_common_fixture.h"

namespace {

NqFolderEntry* entry(const char* name) {
    NqFolderEntry* e = new NqFolderEntry;
    e->setString(NqFolderEntry::kNameString, name);
    e->setInteger(2, 42);
    return e;
}

// A folder of a store: resetRows(n) and rows named "row N" made when first asked for.
class LazyFolder : public NqFolderDataSource {
  public:
    NqFolderEntry* createRow(int32_t row) override {
        made.push_back(row);
        return entry(("row " + std::to_string(row)).c_str());
    }
    int32_t getFieldCount(int32_t kind) override {
        return kind == kStringFields ? 1 : NqFolderDataSource::getFieldCount(kind);
    }
    std::vector<int32_t> made;
};

class FolderSource : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        log_ = new ChangeLog;
    }
    void TearDown() override {
        log_->Release();
        ViewSuite::TearDown();
    }
    ChangeLog* log_ = nullptr;
};

std::string name(NqDataSource* s, int32_t row) {
    NqString out;
    return s->getString(&out, NqFolderEntry::kNameString, row) ? out.text() : "(none)";
}

TEST_F(FolderSource, RowsEventsAndQueriesOutsideTheList) {
    NqFolderDataSource* f = new NqFolderDataSource;
    NqEventSink::AddListener(f, log_);
    EXPECT_EQ(f->getFieldCount(0), 18);
    f->clear();
    EXPECT_EQ(log_->take(), (Changes{{0, -1}})) << "clear of an empty folder: one reload";
    NqSoftKeys* rowKeys = new NqSoftKeys;
    f->appendRow(entry("a"));
    f->appendRow(entry("b"), rowKeys);
    f->appendRow(entry("c"));
    rowKeys->Release();
    EXPECT_EQ(log_->take(), (Changes{{1, 0}, {1, 1}, {1, 2}}));
    EXPECT_EQ(name(f, 1), "b");
    EXPECT_EQ(f->getInteger(2, 2), 42);

    // Rows outside the list answer nothing; soft keys answer the folder's.
    for (int32_t row : {-1, 3, 1000}) {
        EXPECT_EQ(name(f, row), "(none)") << row;
        EXPECT_EQ(f->getInteger(2, row), 0) << row;
        EXPECT_EQ(f->getImage(0, row), nullptr) << row;
        EXPECT_EQ(f->getSoftKeys(row), nullptr) << row << ": no folder soft keys set";
    }
    NqSoftKeys* folderKeys = new NqSoftKeys;
    f->setFolderSoftKeys(folderKeys);
    int32_t refs = folderKeys->RefCount();
    NqSoftKeys* got = f->getSoftKeys(-1);
    EXPECT_EQ(got, folderKeys);
    EXPECT_EQ(folderKeys->RefCount(), refs + 1) << "with a new reference";
    got->Release();
    NqSoftKeys* own = f->getSoftKeys(1);
    EXPECT_EQ(own, rowKeys) << "a row's own soft keys";
    own->Release();
    EXPECT_EQ(f->getSoftKeys(0), nullptr) << "a row without soft keys of its own";

    f->removeRow(2);
    EXPECT_EQ(log_->take(), (Changes{{2, 2}})) << "the last row";
    EXPECT_EQ(f->getRowCount(), 2);
    f->removeRow(0);
    EXPECT_EQ(log_->take(), (Changes{{2, 0}}));
    EXPECT_EQ(name(f, 0), "b");
    uint32_t before = DevAssertCount();
    f->removeRow(5);
    EXPECT_EQ(DevAssertCount(), before + 1);
    EXPECT_EQ(log_->take(), Changes{}) << "a row outside the list: nothing removed";
    EXPECT_EQ(f->getRow(5), nullptr);
    new_asserts();
    folderKeys->Release();
    f->Release();
}

TEST_F(FolderSource, RowsAreMadeOnDemandInTheOrderAsked) {
    LazyFolder* f = new LazyFolder;
    NqEventSink::AddListener(f, log_);
    EXPECT_EQ(f->getFieldCount(0), 1 + 5 + 9) << "the total follows an override of one kind";
    f->resetRows(3);
    EXPECT_EQ(log_->take(), Changes{}) << "resetRows sends nothing";
    EXPECT_EQ(f->getRowCount(), 3);
    EXPECT_TRUE(f->made.empty());
    EXPECT_EQ(name(f, 2), "row 2");
    EXPECT_EQ(name(f, 0), "row 0");
    EXPECT_EQ(name(f, 2), "row 2");
    EXPECT_EQ(name(f, 1), "row 1");
    EXPECT_EQ(f->made, (std::vector<int32_t>{2, 0, 1})) << "each row made once, when asked";
    f->resetRows(1);
    EXPECT_EQ(name(f, 0), "row 0");
    EXPECT_EQ(f->made.size(), 4u) << "reset rows are made again";
    // A factory that makes nothing is reported.
    NqFolderDataSource* plain = new NqFolderDataSource;
    plain->resetRows(1);
    uint32_t before = DevAssertCount();
    EXPECT_EQ(name(plain, 0), "(none)");
    EXPECT_GE(DevAssertCount(), before + 1);
    new_asserts();
    plain->Release();
    f->Release();
}

TEST_F(FolderSource, AdapterForwardsToItsSource) {
    LazyFolder* f = new LazyFolder;
    f->setTitle("Pictures");
    f->setSkin("res:25000");
    f->resetRows(2);
    NqSoftKeys* keys = new NqSoftKeys;
    f->setFolderSoftKeys(keys);
    NqFolderDataSourceAdapter* a = new NqFolderDataSourceAdapter(f); // takes the reference
    EXPECT_STREQ(a->getDocumentURL(nullptr, 0), "res:25000");
    EXPECT_STREQ(a->getTitle().text(), "Pictures");
    EXPECT_FALSE(a->getMenuOption1());
    EXPECT_FALSE(a->getMenuOption2());
    EXPECT_EQ(a->getEntries(), f);
    NqString url;
    EXPECT_FALSE(a->getEntryURL(&url, 0)) << "a row without a URL";
    EXPECT_EQ(name(a->getEntries(), 1), "row 1");
    NqSoftKeys* got = a->getSoftKeys(-1);
    EXPECT_EQ(got, keys);
    got->Release();
    keys->Release();
    a->Release(); // releases the folder with it
}

} // namespace
