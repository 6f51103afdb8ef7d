// The sorted view of a data source: the stable in-place sort against std::stable_sort, the
// incremental upkeep through inserts, removes and changes against a full sort of the same
// rows, the events it sends, comparisons that are no strict order, and the toggle sorter.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "browser/apps/common/NqDataSourceSorter.h"
#include "tests/browser/apps/common/apps_common_fixture.h"

namespace {

bool byKey(void* user, int32_t a, int32_t b) {
    auto* s = static_cast<KeySource*>(user);
    return s->keys[size_t(a)] < s->keys[size_t(b)];
}
// Not a strict order: equal keys are less than each other both ways.
bool byKeyOrEqual(void* user, int32_t a, int32_t b) {
    auto* s = static_cast<KeySource*>(user);
    return s->keys[size_t(a)] <= s->keys[size_t(b)];
}
// Answers at random (from a fixed seed): no order at all.
bool atRandom(void* user, int32_t, int32_t) {
    return (*static_cast<std::mt19937*>(user))() & 1;
}

class Sorter : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        source_ = new KeySource;
        log_ = new ChangeLog;
    }
    void TearDown() override {
        if (sorter_) sorter_->Release();
        source_->Release();
        log_->Release();
        ViewSuite::TearDown();
    }
    NqCallbackDataSourceSorter* attach(NqCallbackDataSourceSorter::Callback cb, void* user) {
        sorter_ = new NqCallbackDataSourceSorter(cb, user);
        sorter_->setSource(source_);
        NqEventSink::AddListener(sorter_, log_);
        sorter_->sort();
        return sorter_;
    }
    // The sorter's rows as source rows.
    std::vector<int32_t> order() {
        std::vector<int32_t> rows;
        for (int32_t i = 0; i < sorter_->getRowCount(); i++)
            rows.push_back(sorter_->mapRow(i));
        return rows;
    }
    std::vector<int32_t> shownKeys() {
        std::vector<int32_t> k;
        for (int32_t i = 0; i < sorter_->getRowCount(); i++)
            k.push_back(sorter_->getInteger(0, i));
        return k;
    }
    // What a stable sort of the source rows by key gives.
    std::vector<int32_t> stableOrder() {
        std::vector<int32_t> rows(source_->keys.size());
        std::iota(rows.begin(), rows.end(), 0);
        std::stable_sort(rows.begin(), rows.end(), [&](int32_t a, int32_t b) {
            return source_->keys[size_t(a)] < source_->keys[size_t(b)];
        });
        return rows;
    }
    KeySource* source_ = nullptr;
    ChangeLog* log_ = nullptr;
    NqCallbackDataSourceSorter* sorter_ = nullptr;
};

// The sort itself, for every length from 0 to 200 with few distinct keys (many equal ones):
// the same order as std::stable_sort, so equal rows keep their incoming order.
TEST_F(Sorter, InPlaceSortIsStableForEveryLength) {
    attach(&byKey, source_);
    std::mt19937 random(7);
    for (int32_t n = 0; n <= 200; n++) {
        source_->keys.resize(static_cast<size_t>(n));
        for (int32_t& k : source_->keys)
            k = int32_t(random() % 5);
        std::vector<int32_t> rows(static_cast<size_t>(n));
        std::iota(rows.begin(), rows.end(), 0);
        NqDataSourceSorterSort(rows.data(), n, 12, sorter_);
        EXPECT_EQ(rows, stableOrder()) << n << " rows";
    }
    // Reversed and already sorted inputs, on both sides of the insertion threshold.
    for (int32_t n : {11, 12, 13, 200}) {
        source_->keys.resize(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; i++)
            source_->keys[size_t(i)] = (n - i) / 2;
        std::vector<int32_t> rows(static_cast<size_t>(n));
        std::iota(rows.begin(), rows.end(), 0);
        NqDataSourceSorterSort(rows.data(), n, 12, sorter_);
        EXPECT_EQ(rows, stableOrder()) << n << " reversed rows";
    }
}

// Comparisons that are no strict order still end with every row exactly once.
TEST_F(Sorter, AnyComparisonKeepsEveryRowOnce) {
    std::mt19937 coin(3);
    for (int32_t n : {0, 1, 2, 3, 11, 12, 13, 64, 200}) {
        source_->keys.assign(size_t(n), 1);
        for (bool random : {false, true}) {
            NqCallbackDataSourceSorter s(random ? &atRandom : &byKeyOrEqual,
                                         random ? static_cast<void*>(&coin) : source_);
            std::vector<int32_t> rows(static_cast<size_t>(n));
            std::iota(rows.begin(), rows.end(), 0);
            NqDataSourceSorterSort(rows.data(), n, 12, &s);
            std::sort(rows.begin(), rows.end());
            std::vector<int32_t> all(static_cast<size_t>(n));
            std::iota(all.begin(), all.end(), 0);
            EXPECT_EQ(rows, all) << n << (random ? " random" : " non-strict");
        }
    }
    // The sorter's upkeep with a non-strict order: rows inserted, changed and removed stay
    // each once, in key order.
    attach(&byKeyOrEqual, source_);
    std::mt19937 random(11);
    for (int32_t step = 0; step < 300; step++) {
        int32_t n = source_->getRowCount();
        uint32_t what = random() % 3;
        if (what == 0 || n == 0)
            source_->insert(int32_t(random() % uint32_t(n + 1)), int32_t(random() % 3));
        else if (what == 1)
            source_->remove(int32_t(random() % uint32_t(n)));
        else
            source_->change(int32_t(random() % uint32_t(n)), int32_t(random() % 3));
        std::vector<int32_t> rows = order();
        std::sort(rows.begin(), rows.end());
        std::vector<int32_t> all(source_->keys.size());
        std::iota(all.begin(), all.end(), 0);
        ASSERT_EQ(rows, all) << "step " << step;
        std::vector<int32_t> keys = shownKeys();
        ASSERT_TRUE(std::is_sorted(keys.begin(), keys.end())) << "step " << step;
    }
}

// 500 random inserts, removes and changes: the shown keys always equal sorted() of the
// source's keys, every source row is shown once, each edit's event names the row where the
// view changed, and a reload gives exactly the stable sort of the same rows.
TEST_F(Sorter, UpkeepMatchesAFullSortThroughRandomEdits) {
    log_->counted = attach(&byKey, source_);
    EXPECT_EQ(log_->take(), (Changes{{0, -1}})) << "an empty source: one reload";
    EXPECT_EQ(sorter_->getRowCount(), 0);
    std::mt19937 random(2024);
    std::mt19937 batches(7);
    for (int32_t step = 0; step < 500; step++) {
        SCOPED_TRACE("step " + std::to_string(step));
        int32_t n = source_->getRowCount();
        uint32_t what = random() % 4;
        std::vector<int32_t> before = shownKeys();
        if (step % 7 == 3) {
            // A batch of new rows in one event, at the end or inside: announced as inserts
            // in increasing order whose rows are exactly the batch's.
            int32_t size = int32_t(1 + batches() % 40);
            int32_t row = batches() % 2 ? n : int32_t(batches() % uint32_t(n + 1));
            std::vector<int32_t> batch;
            for (int32_t i = 0; i < size; i++)
                batch.push_back(int32_t(batches() % 20));
            source_->insertBatch(row, batch);
            std::vector<int32_t> spans = log_->spans;
            Changes got = log_->take();
            ASSERT_FALSE(got.empty());
            int32_t announced = 0, last = -1;
            for (size_t e = 0; e < got.size(); e++) {
                EXPECT_TRUE(got[e].first == 1 || got[e].first == 4) << got[e].first;
                EXPECT_EQ(got[e].first == 4, spans[e] > 1);
                EXPECT_GT(got[e].second, last) << "runs in increasing order, apart";
                last = got[e].second + spans[e];
                for (int32_t k = 0; k < spans[e]; k++) {
                    int32_t shown = sorter_->mapRow(got[e].second + k);
                    EXPECT_TRUE(shown >= row && shown < row + size) << "a new row";
                }
                announced += spans[e];
            }
            EXPECT_EQ(announced, size);
        } else if (what <= 1 || n == 0) {
            int32_t row = int32_t(random() % uint32_t(n + 1));
            int32_t key = int32_t(random() % 20);
            source_->insert(row, key);
            Changes got = log_->take();
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].first, 1);
            EXPECT_EQ(sorter_->mapRow(got[0].second), row) << "the insert's event names its row";
            // After every row of an equal key.
            int32_t at = got[0].second;
            EXPECT_TRUE(at + 1 >= sorter_->getRowCount() || sorter_->getInteger(0, at + 1) > key);
        } else if (what == 2) {
            int32_t row = int32_t(random() % uint32_t(n));
            int32_t shownAt = -1;
            for (int32_t i = 0; i < n; i++)
                if (sorter_->mapRow(i) == row) shownAt = i;
            source_->remove(row);
            EXPECT_EQ(log_->take(), (Changes{{2, shownAt}}));
        } else {
            int32_t row = int32_t(random() % uint32_t(n));
            source_->change(row, int32_t(random() % 20));
            Changes got = log_->take();
            ASSERT_FALSE(got.empty());
            // In place: one change at its position; moved: out at the old, in at the new.
            if (got.size() == 1) {
                EXPECT_EQ(got[0].first, 3);
                EXPECT_EQ(sorter_->mapRow(got[0].second), row);
            } else {
                ASSERT_EQ(got.size(), 2u);
                EXPECT_EQ(got[0].first, 2);
                EXPECT_EQ(got[1].first, 1);
                EXPECT_EQ(sorter_->mapRow(got[1].second), row);
            }
        }
        std::vector<int32_t> expected = source_->keys;
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(shownKeys(), expected);
        std::vector<int32_t> rows = order();
        std::sort(rows.begin(), rows.end());
        std::vector<int32_t> all(source_->keys.size());
        std::iota(all.begin(), all.end(), 0);
        ASSERT_EQ(rows, all);
        if (step % 50 == 49) {
            source_->notifyChange(-1, NqDataSourceEvent::kUnknownChange);
            EXPECT_EQ(log_->take(), (Changes{{0, -1}}));
            EXPECT_EQ(order(), stableOrder());
        }
    }
    EXPECT_EQ(log_->countsWrong, 0) << "a listener's count followed from the events";
    EXPECT_EQ(new_asserts(), 0u);
}

// A batch lands where inserting its rows one at a time in source order would put them: each
// after the equal rows already shown; rows landing together are one range insert.
TEST_F(Sorter, BatchesMergeLikeSingleInserts) {
    struct Case {
        std::vector<int32_t> keys;
        int32_t row;
        std::vector<int32_t> batch;
        Changes events;
        std::vector<int32_t> spans;
        std::vector<int32_t> order;
    };
    const Case cases[] = {
        {{1, 2}, 2, {7, 8, 9}, {{4, 2}}, {3}, {0, 1, 2, 3, 4}},
        {{2}, 1, {2, 2}, {{4, 1}}, {2}, {0, 1, 2}},
        {{1, 5}, 2, {5, 3, 9}, {{1, 1}, {4, 3}}, {1, 2}, {0, 3, 1, 2, 4}},
        {{4, 6}, 0, {5, 1}, {{1, 0}, {1, 2}}, {1, 1}, {1, 2, 0, 3}},
        {{}, 0, {3, 1, 2}, {{4, 0}}, {3}, {1, 2, 0}},
        {{1, 2, 3}, 3, {0}, {{1, 0}}, {1}, {3, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keys) + " + " + testing::PrintToString(c.batch));
        log_->counted = nullptr;
        if (sorter_) sorter_->Release();
        source_->keys = c.keys;
        log_->counted = attach(&byKey, source_);
        log_->tracked = sorter_->getRowCount();
        log_->take();
        source_->insertBatch(c.row, c.batch);
        EXPECT_EQ(log_->spans, c.spans);
        EXPECT_EQ(log_->take(), c.events);
        EXPECT_EQ(order(), c.order);
        // One insert at a time gives the same order.
        KeySource* one = new KeySource;
        one->keys = c.keys;
        NqCallbackDataSourceSorter single(&byKey, one);
        single.setSource(one);
        single.sort();
        for (size_t i = 0; i < c.batch.size(); i++)
            one->insert(c.row + int32_t(i), c.batch[i]);
        std::vector<int32_t> singly;
        for (int32_t i = 0; i < single.getRowCount(); i++)
            singly.push_back(single.mapRow(i));
        EXPECT_EQ(singly, c.order);
        single.setSource(nullptr);
        one->Release();
    }
    EXPECT_EQ(log_->countsWrong, 0);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Sorter, EqualRowsAndTheEventsOfSmallEdits) {
    source_->keys = {5, 5};
    attach(&byKey, source_);
    log_->take();
    source_->insert(0, 5); // a third equal row goes after the other two
    EXPECT_EQ(log_->take(), (Changes{{1, 2}}));
    EXPECT_EQ(order(), (std::vector<int32_t>{1, 2, 0}));
    source_->insert(3, 1);
    EXPECT_EQ(log_->take(), (Changes{{1, 0}}));
    source_->change(3, 2); // still first: a change where it is
    EXPECT_EQ(log_->take(), (Changes{{3, 0}}));
    source_->change(3, 9); // moves to the end
    EXPECT_EQ(log_->take(), (Changes{{2, 0}, {1, 3}}));
    EXPECT_EQ(shownKeys(), (std::vector<int32_t>{5, 5, 5, 9}));
    // Queries through rows the sorter does not have answer nothing.
    EXPECT_EQ(sorter_->mapRow(4), -1);
    EXPECT_EQ(sorter_->mapRow(-1), -1);
    EXPECT_EQ(sorter_->getInteger(0, 4), 0);
    NqString s;
    EXPECT_FALSE(sorter_->getString(&s, 0, 9));
    // Rows the source cannot have are not taken; a removed row missing from the index is
    // reported and sends nothing.
    source_->notifyChange(7, NqDataSourceEvent::kInsert);
    EXPECT_EQ(sorter_->getRowCount(), 4);
    uint32_t before = DevAssertCount();
    source_->notifyChange(9, NqDataSourceEvent::kRemove);
    EXPECT_EQ(DevAssertCount(), before + 1);
    EXPECT_EQ(log_->take(), Changes{});
    new_asserts();
}

bool descendingFirst(NqDataSource* s, int32_t a, int32_t b) {
    return s->getInteger(0, a) > s->getInteger(0, b);
}
bool ascending(NqDataSource* s, int32_t a, int32_t b) {
    return s->getInteger(0, a) < s->getInteger(0, b);
}

TEST_F(Sorter, ToggleSorterReversesOnTheSameFunction) {
    source_->keys = {3, 1, 2};
    NqToggleSorter* t = new NqToggleSorter;
    t->setSource(source_);
    t->sort();
    auto rows = [&] {
        std::vector<int32_t> r;
        for (int32_t i = 0; i < t->getRowCount(); i++)
            r.push_back(t->mapRow(i));
        return r;
    };
    EXPECT_EQ(rows(), (std::vector<int32_t>{0, 1, 2})) << "without a function: the source's order";
    t->setCompare(&ascending);
    EXPECT_EQ(rows(), (std::vector<int32_t>{1, 2, 0}));
    t->setCompare(&ascending);
    EXPECT_EQ(rows(), (std::vector<int32_t>{0, 2, 1})) << "the same function again reverses";
    EXPECT_TRUE(t->isReversed());
    t->setCompare(&descendingFirst);
    EXPECT_FALSE(t->isReversed()) << "another function starts unreversed";
    EXPECT_EQ(rows(), (std::vector<int32_t>{0, 2, 1}));
    EXPECT_EQ(t->getCompare(), &descendingFirst);
    t->setCompare(nullptr);
    t->setCompare(nullptr);
    EXPECT_EQ(rows(), (std::vector<int32_t>{2, 1, 0})) << "the source's order reversed";
    t->Release();
}

} // namespace
