// The tag list: items and the references it holds, the handle made for the first item and
// freed with the last, lookups from the last item (and for tags never added), and wrong types
// refused.
#include <cstring>
#include <map>

#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/view/NqMTagList.h"
#include "tests/browser/view/view_fixture.h"

namespace {

class TagList : public ViewSuite {};

class Counted : public NqRefCnt {
  public:
    explicit Counted(int32_t* destroyed) : fDestroyed(destroyed) {}
    ~Counted() override { ++*fDestroyed; }
    int32_t* fDestroyed;
};

uintptr_t w(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

TEST_F(TagList, TheHandleLivesFromTheFirstItemToTheLast) {
    NqMTagList list;
    EXPECT_EQ(list.handle(), nullptr);
    EXPECT_EQ(list.set(3, 0x1234, NqMTagList::kWord_Type), 0u);
    ASSERT_NE(list.handle(), nullptr);
    EXPECT_EQ(list.set(9, 0x99, NqMTagList::kWord_Type), 0u);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.find(3, NqMTagList::kWord_Type), 0x1234u);
    EXPECT_EQ(list.find(9, NqMTagList::kWord_Type), 0x99u);
    EXPECT_EQ(list.find(4, NqMTagList::kWord_Type), 0u);
    // A new value replaces the old one in place and answers it.
    EXPECT_EQ(list.set(3, 0x5678, NqMTagList::kWord_Type), 0x1234u);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.find(3, NqMTagList::kWord_Type), 0x5678u);
    // Nil removes the tag; removing the last one frees the handle.
    EXPECT_EQ(list.set(3, 0, NqMTagList::kWord_Type), 0x5678u);
    EXPECT_EQ(list.find(3, NqMTagList::kWord_Type), 0u);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.remove(9, NqMTagList::kWord_Type), 0x99u);
    EXPECT_EQ(list.handle(), nullptr);
    EXPECT_EQ(list.remove(9, NqMTagList::kWord_Type), 0u);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(TagList, ObjectsAndHandlesKeepOneReferenceOfTheList) {
    int32_t destroyed = 0;
    Counted* a = new Counted(&destroyed);
    Counted* b = new Counted(&destroyed);
    NqMID* mid = NqMidNew(16);
    {
        NqMTagList list;
        list.set(1, w(a), NqMTagList::kRefCnt_Type);
        EXPECT_EQ(a->RefCount(), 2);
        // The value already kept changes nothing, its count included.
        EXPECT_EQ(list.set(1, w(a), NqMTagList::kRefCnt_Type), w(a));
        EXPECT_EQ(a->RefCount(), 2);
        // Replacing it moves the list's reference to the new object.
        EXPECT_EQ(list.set(1, w(b), NqMTagList::kRefCnt_Type), w(a));
        EXPECT_EQ(a->RefCount(), 1);
        EXPECT_EQ(b->RefCount(), 2);
        EXPECT_EQ(list.findRefCnt(1), b);
        list.set(2, w(mid), NqMTagList::kMid_Type);
        EXPECT_EQ(NqMidGetRefs(mid), 2);
        EXPECT_EQ(list.findMid(2), mid);
        EXPECT_EQ(list.remove(2, NqMTagList::kMid_Type), w(mid));
        EXPECT_EQ(NqMidGetRefs(mid), 1);
        list.set(2, w(mid), NqMTagList::kMid_Type);
        b->Release(); // the list's reference is the last one now
        EXPECT_EQ(destroyed, 0);
    }
    // The list's end dropped both.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(NqMidGetRefs(mid), 1);
    a->Release();
    EXPECT_EQ(destroyed, 2);
    NqMidUnref(mid);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(TagList, AWrongTypeIsReportedAndChangesNothing) {
    int32_t destroyed = 0;
    Counted* a = new Counted(&destroyed);
    NqMTagList list;
    list.set(5, w(a), NqMTagList::kRefCnt_Type);
    struct Case {
        const char* what;
        uintptr_t (*step)(NqMTagList&);
    } cases[] = {
        {"find", [](NqMTagList& l) { return l.find(5, NqMTagList::kWord_Type); }},
        {"set", [](NqMTagList& l) { return l.set(5, 77, NqMTagList::kMid_Type); }},
        {"remove", [](NqMTagList& l) { return l.remove(5, NqMTagList::kWord_Type); }},
        {"unknown type", [](NqMTagList& l) { return l.set(6, 77, uint16_t(3)); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.step(list), 0u) << c.what;
        EXPECT_EQ(new_asserts(), 1u) << c.what;
        EXPECT_EQ(list.findRefCnt(5), a) << c.what;
        EXPECT_EQ(list.count(), 1) << c.what;
        EXPECT_EQ(a->RefCount(), 2) << c.what;
    }
    list.clear();
    EXPECT_EQ(list.handle(), nullptr);
    EXPECT_EQ(a->RefCount(), 1);
    a->Release();
}

// An object whose end clears the tag of another: the list has let go of the item before it
// drops the reference, so the nested removal finds nothing and the list stays sound.
TEST_F(TagList, AReleaseThatTouchesTheListFindsItsItemGone) {
    struct Nested : NqRefCnt {
        NqMTagList* list;
        ~Nested() override {
            EXPECT_EQ(list->findRefCnt(1), nullptr);
            list->remove(2, NqMTagList::kWord_Type);
        }
    };
    NqMTagList list;
    Nested* n = new Nested;
    n->list = &list;
    list.set(1, w(n), NqMTagList::kRefCnt_Type);
    list.set(2, 42, NqMTagList::kWord_Type);
    n->Release();
    EXPECT_EQ(list.remove(1, NqMTagList::kRefCnt_Type), w(n));
    EXPECT_EQ(list.handle(), nullptr);
    EXPECT_EQ(new_asserts(), 0u);
}

// Lookups against a plain map while tags come and go: tags 32 apart (which share a quick
// summary bit), tags far apart, removal of one of a sharing pair, the list emptied and
// filled again, and the same tag kept, removed and kept anew.
TEST_F(TagList, LookupsFollowEveryAddAndRemoval) {
    NqMTagList list;
    std::map<uint16_t, uintptr_t> model;
    auto check = [&](const char* step) {
        for (uint16_t tag : {0, 1, 5, 31, 32, 33, 37, 63, 64, 69, 100, 65535})
            EXPECT_EQ(list.find(tag, NqMTagList::kWord_Type),
                      model.count(tag) ? model[tag] : uintptr_t(0))
                << step << " tag " << tag;
        EXPECT_EQ(list.count(), int32_t(model.size())) << step;
    };
    auto put = [&](uint16_t tag, uintptr_t v) {
        list.set(tag, v, NqMTagList::kWord_Type);
        if (v) model[tag] = v;
        else model.erase(tag);
    };
    check("empty");
    put(5, 0x50);
    put(37, 0x370); // bit shared with 5
    put(69, 0x690);
    check("three sharing");
    put(37, 0);
    check("one of the sharing ones removed");
    list.remove(5, NqMTagList::kWord_Type);
    model.erase(5);
    check("the other removed");
    put(31, 0x31);
    put(63, 0x63);
    put(65535, 0xFFFF);
    put(0, 0x1);
    check("edges");
    list.clear();
    model.clear();
    check("cleared");
    put(32, 0x320);
    check("refilled");
    put(32, 0);
    put(64, 0x640);
    put(0, 0x2);
    check("kept anew");
    EXPECT_EQ(new_asserts(), 0u);
}

// A long list is read in pieces: every item is found wherever it sits, also after items on
// either side of a piece boundary are replaced or removed.
TEST_F(TagList, ALongListAnswersForEveryItem) {
    NqMTagList list;
    std::map<uint16_t, uintptr_t> model;
    for (uint16_t tag = 0; tag < 40; tag++) {
        list.set(tag, uintptr_t(tag) * 16 + 1, NqMTagList::kWord_Type);
        model[tag] = uintptr_t(tag) * 16 + 1;
    }
    auto check = [&](const char* step) {
        for (uint16_t tag = 0; tag < 42; tag++)
            EXPECT_EQ(list.find(tag, NqMTagList::kWord_Type),
                      model.count(tag) ? model[tag] : uintptr_t(0))
                << step << " tag " << tag;
        EXPECT_EQ(list.count(), int32_t(model.size())) << step;
    };
    check("filled");
    for (uint16_t tag : {0, 7, 8, 23, 24, 39}) {
        EXPECT_EQ(list.set(tag, 0x9000 + tag, NqMTagList::kWord_Type), model[tag]);
        model[tag] = 0x9000 + tag;
    }
    check("replaced");
    for (uint16_t tag : {8, 24, 39}) {
        EXPECT_EQ(list.remove(tag, NqMTagList::kWord_Type), model[tag]);
        model.erase(tag);
    }
    check("removed");
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
