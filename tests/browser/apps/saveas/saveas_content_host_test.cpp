// The save-as content's flag array in step with its source: growth, removal, a reset.
#include <gtest/gtest.h>

#include <vector>

#include "browser/apps/saveas/NaSaveAsContent.h"
#include "tests/browser/event_fixture.h"

namespace {

// Rows of one integer key; every edit is announced like a store's.
class KeySource : public NqDataSource {
  public:
    int32_t getRowCount() override { return int32_t(keys.size()); }
    int32_t getFieldCount(int32_t kind) override { return kind == kIntFields || kind == 0; }
    void insert(int32_t row, int32_t key) {
        keys.insert(keys.begin() + row, key);
        notifyChange(row, NqDataSourceEvent::kInsert);
    }
    void remove(int32_t row) {
        keys.erase(keys.begin() + row);
        notifyChange(row, NqDataSourceEvent::kRemove);
    }
    void change(int32_t row, int32_t key) {
        keys[size_t(row)] = key;
        notifyChange(row, NqDataSourceEvent::kChange);
    }
    std::vector<int32_t> keys;
};

// The data-source events the content passes on.
class ChangeLog : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        if (NqDataSourceEvent::FromEvent(e)) got++;
        return true;
    }
    int got = 0;
};

class SaveAsFlags : public EventSuite {};

std::vector<int> flags(NaSaveAsContent* c) {
    std::vector<int> out;
    for (int32_t i = 0; i < c->flagCount(); i++) out.push_back(c->flag(i));
    return out;
}

TEST_F(SaveAsFlags, KeptInStepWithTheSource) {
    KeySource* source = new KeySource();
    NaSaveAsContent* content = new NaSaveAsContent(source);
    ChangeLog* log = new ChangeLog();
    NqEventSink::AddListener(content, log);
    EXPECT_EQ(content->flagCapacity(), 0);
    struct Step {
        int op; // 1 insert, 2 remove, 3 change
        int row;
        int capacity;
        std::vector<int> flags;
    } steps[] = {
        {1, 0, 2, {0}},          {1, 1, 2, {0, 0}}, {1, 0, 4, {0, 0, 0}},
        {3, 1, 4, {0, 0, 0}},    {2, 0, 4, {0, 0}}, {2, 1, 4, {0}},
        {2, 0, 0, {}},
    };
    int n = 0;
    for (const Step& s : steps) {
        // Mark every row before the step, so that a shifted or lost flag shows.
        for (int32_t i = 0; i < content->flagCount(); i++) content->setFlag(i, uint8_t(10 + i));
        std::vector<int> before = flags(content);
        if (s.op == 1) source->insert(s.row, n++);
        if (s.op == 2) source->remove(s.row);
        if (s.op == 3) source->change(s.row, 99);
        drain();
        std::vector<int> want;
        if (s.op == 1) {
            want = before;
            want.insert(want.begin() + s.row, 0);
        } else if (s.op == 2) {
            want = before;
            want.erase(want.begin() + s.row);
        } else {
            want = before;
        }
        EXPECT_EQ(flags(content), want) << "step " << s.op << " " << s.row;
        EXPECT_EQ(content->flagCapacity(), s.capacity) << "step " << s.op << " " << s.row;
        EXPECT_EQ(int(content->flagCount()), int(s.flags.size()));
    }
    EXPECT_EQ(log->got, 7) << "every change reaches the listeners";
    // A reset of a source with 5 rows: five cleared flags.
    for (int i = 0; i < 5; i++) source->keys.push_back(i);
    content->sourceChanged(NqDataSourceEvent::kInsert, 0);
    content->setFlag(0, 7);
    source->notifyChange(-1, NqDataSourceEvent::kUnknownChange);
    drain();
    EXPECT_EQ(flags(content), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(content->flagCapacity(), 5);
    NqEventSink::RemoveListener(content, log);
    log->Release();
    content->Release();
    source->Release();
}

} // namespace
