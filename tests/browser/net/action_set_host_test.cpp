// Action sets: the items' references on actions, URLs and data, replacement under a key, the
// loaded marks and their list, and removal that keeps the order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/engine/browser/neighbours/request_calls.h"
#include "browser/engine/framework/request/action_set.h"
#include "ruda/arm/cpu.h"
#include "tests/browser/net/net_fixture.h"

namespace {

class ActionSets : public Suite {
  protected:
    // An action of the request layer's record: its URL, status, content type and stream table.
    NqMID* action(const char* url, int32_t status = 0, uint8_t type = 0, uint32_t stream = 0) {
        NqMID* a = RequestActionNew();
        auto* r = static_cast<RequestAction*>(NqMidLock(a));
        r->status = status;
        r->request.urlMID = ptr_word(mid_of(url));
        r->document.type = type;
        r->stream = stream;
        NqMidUnlock(a);
        return a;
    }
    RequestAction record(NqMID* a) {
        RequestAction r = *static_cast<RequestAction*>(NqMidLock(a));
        NqMidUnlock(a);
        return r;
    }
    std::vector<ActionSetItem> items(NqMID* set) {
        std::vector<ActionSetItem> v(size_t(NqMidGetSize(set)) / sizeof(ActionSetItem));
        if (!v.empty()) {
            memcpy(v.data(), NqMidLock(set), v.size() * sizeof(ActionSetItem));
            NqMidUnlock(set);
        }
        return v;
    }
    // The keys in item order.
    std::string keys(NqMID* set) {
        std::string s;
        for (const ActionSetItem& i : items(set))
            s += std::to_string(i.key) + " ";
        return s;
    }
};

TEST_F(ActionSets, PutReplacesUnderTheKeyAndMarksTheFlag) {
    NqMID* set = ActionSetNew();
    EXPECT_EQ(NqMidGetSize(set), 0);
    NqMID* a = action("http://a/1");
    NqMID* b = action("http://a/2");
    NqMidRef(a); // the test's own hold, beside the set's
    ActionSetPut(set, true, 7, a);
    ActionSetPut(set, false, 8, b);
    EXPECT_EQ(NqMidGetSize(set), 56);
    std::vector<ActionSetItem> v = items(set);
    EXPECT_EQ(v[0].flags, 1u);
    EXPECT_EQ(v[0].options, 32);
    EXPECT_EQ(v[0].url, record(a).request.urlMID);
    EXPECT_EQ(NqMidGetRefs(word_ptr<NqMID>(v[0].url)), 2) << "the action's and the item's";
    EXPECT_EQ(record(a).document.contentAttrs & 1, 1u) << "put with the flag";
    EXPECT_EQ(record(b).document.contentAttrs & 1, 0u);
    EXPECT_EQ(ActionSetFind(set, 7), a);
    EXPECT_EQ(ActionSetFind(set, 9), nullptr);
    EXPECT_EQ(NqMidGetRefs(a), 2) << "a find adds no reference";

    // Under an existing key with the flag: the item's bit 0, not the new action's attributes;
    // the old action and its URL are released.
    NqMID* c = action("http://a/3");
    NqMID* oldUrl = word_ptr<NqMID>(record(b).request.urlMID);
    NqMidRef(oldUrl);
    ActionSetPut(set, true, 8, c);
    v = items(set);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].action, ptr_word(c));
    EXPECT_EQ(v[1].flags, 1u);
    EXPECT_EQ(record(c).document.contentAttrs & 1, 0u);
    EXPECT_EQ(v[1].url, record(c).request.urlMID);
    EXPECT_EQ(NqMidGetRefs(oldUrl), 1) << "b went with its URL";
    NqMidUnref(oldUrl);

    ActionSetFree(set);
    EXPECT_EQ(NqMidGetRefs(a), 1) << "the last reference released the items";
    RequestRelease(a);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(ActionSets, MarkLoadedKeepsTheFirstBlockAndTheLastWord) {
    NqMID* set = ActionSetNew();
    ActionSetPut(set, false, 1, action("http://a/x"));
    NqMID* first = mid_of("first");
    NqMID* second = mid_of("second");
    NqMidRef(second);
    EXPECT_EQ(ActionSetMarkLoaded(set, 1, first, 11, false), 1);
    EXPECT_EQ(ActionSetMarkLoaded(set, 1, second, 22, true), 1);
    EXPECT_EQ(NqMidGetRefs(second), 1) << "the second block was released";
    ActionSetItem i = items(set)[0];
    EXPECT_EQ(i.data, ptr_word(first));
    EXPECT_EQ(i.dataWord, 22u);
    EXPECT_EQ(i.flags, 2u | 4u);
    // Without an item of the key nothing changes and the block stays the caller's.
    EXPECT_EQ(ActionSetMarkLoaded(set, 5, second, 33, false), 0);
    EXPECT_EQ(NqMidGetRefs(second), 1);
    EXPECT_EQ(items(set)[0].dataWord, 22u);
    NqMidUnref(second);
    // The layout's form: the header list as the word.
    NqMID* headers = mid_of("list");
    EXPECT_TRUE(ActionSetStoreData(set, 1, nullptr, headers, false));
    EXPECT_EQ(items(set)[0].dataWord, ptr_word(headers));
    EXPECT_EQ(items(set)[0].data, ptr_word(first));
    EXPECT_FALSE(ActionSetStoreData(set, 6, nullptr, headers, false));
    NqMidUnref(headers);
    ActionSetUnmarkLoaded(set, 1);
    EXPECT_EQ(items(set)[0].flags, 4u);
    ActionSetFree(set);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(ActionSets, RemovalKeepsTheOrder) {
    NqMID* set = ActionSetNew();
    EXPECT_EQ(ActionSetClear(set), 0) << "already empty";
    NqMID* held[6];
    const int32_t status[] = {200, 404, 200, 0, 404, 200};
    const uint8_t type[] = {1, 2, 3, 2, 1, 2};
    for (uint32_t k = 0; k < 6; k++) {
        held[k] = action("http://a/k", status[k], type[k], k == 3 ? 0x1000 : 0);
        NqMidRef(held[k]);
        ActionSetPut(set, false, k, held[k]);
    }
    ActionSetRemove(set, 2);
    EXPECT_EQ(keys(set), "0 1 3 4 5 ");
    EXPECT_EQ(NqMidGetRefs(held[2]), 1);
    EXPECT_TRUE(ActionSetRemoveStatus(set, 404));
    EXPECT_FALSE(ActionSetRemoveStatus(set, 500));
    EXPECT_EQ(keys(set), "0 3 5 ");
    EXPECT_EQ(NqMidGetSize(set), 3 * 28);
    ActionSetRemoveStreamed(set);
    EXPECT_EQ(keys(set), "0 5 ");
    ActionSetRemoveKind(set, 2);
    EXPECT_EQ(keys(set), "0 ");
    ActionSetRemoveKey(set, 0);
    EXPECT_EQ(keys(set), "");
    for (NqMID* a : held)
        EXPECT_EQ(NqMidGetRefs(a), 1) << "every removed item let its action go";
    NqMidRef(held[0]); // the set's
    ActionSetPut(set, false, 9, held[0]);
    EXPECT_EQ(ActionSetClear(set), 1);
    EXPECT_EQ(NqMidGetRefs(held[0]), 1);
    EXPECT_EQ(NqMidGetSize(set), 0);
    for (NqMID* a : held)
        RequestRelease(a);
    ActionSetFree(set);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(ActionSets, AppendSharesAndListGivesTheLoaded) {
    NqMID* from = ActionSetNew();
    NqMID* to = ActionSetNew();
    NqMID* a = action("http://a/a");
    ActionSetPut(to, false, 1, action("http://a/t"));
    ActionSetPut(from, false, 2, a);
    ActionSetPut(from, true, 3, action("http://a/flagged"));
    ActionSetPut(from, false, 4, action("http://a/waiting"));
    NqMID* data = mid_of("bytes");
    ActionSetMarkLoaded(from, 2, data, 0, true);
    ActionSetMarkLoaded(from, 3, mid_of("other"), 0, false);
    ActionSetAppend(from, to);
    ActionSetAppend(nullptr, to);
    EXPECT_EQ(keys(to), "1 2 3 4 ");
    EXPECT_EQ(NqMidGetRefs(a), 2);
    EXPECT_EQ(NqMidGetRefs(data), 2);

    // Shared: the set's items stay while another holds the set.
    ActionSetAddRef(from);
    ActionSetFree(from);
    EXPECT_EQ(NqMidGetRefs(a), 2);
    ActionSetFree(from);
    EXPECT_EQ(NqMidGetRefs(a), 1);

    uint16_t count = 99;
    NqMID* list = ActionSetList(to, &count);
    ASSERT_EQ(count, 1) << "only the loaded item put without the flag";
    ASSERT_EQ(NqMidGetSize(list), int32_t(sizeof(ActionSetListEntry)));
    ActionSetListEntry e = *static_cast<ActionSetListEntry*>(NqMidLock(list));
    NqMidUnlock(list);
    EXPECT_EQ(text_of(word_ptr<NqMID>(e.url)), "http://a/a");
    EXPECT_NE(e.url, record(a).request.urlMID) << "a copy of the URL";
    EXPECT_EQ(e.data, ptr_word(data));
    EXPECT_EQ(e.flags, 4u);
    EXPECT_EQ(NqMidGetRefs(data), 2);
    NqMidUnref(word_ptr<NqMID>(e.url));
    NqMidUnref(data);
    NqMidUnref(list);
    ActionSetFree(to);
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
