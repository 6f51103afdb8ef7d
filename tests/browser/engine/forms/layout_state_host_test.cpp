// The layout state's small operations: automatic access keys, access keys found inside an
// element kept over the state's restore, and nested list widths measured five levels deep.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "tests/browser/suite_fixture.h"

namespace {

class LayoutStateOps : public Suite {};

TEST_F(LayoutStateOps, AutomaticKeysRunOneToNineThenZeroThenOne) {
    LayoutAutoKey k;
    AccessKeyInit(&k);
    std::string seen(1, char(k.key));
    for (int i = 0; i < 11; i++) {
        AccessKeyNext(&k);
        seen += char(k.key);
    }
    EXPECT_EQ(seen, "123456789012"); // the tenth '0', the eleventh '1'
    EXPECT_EQ(k.links, 11);
    k.skipNext = 1; // held once
    AccessKeyNext(&k);
    EXPECT_EQ(char(k.key), '2');
    EXPECT_EQ(k.skipNext, 0);
    AccessKeyNext(&k);
    EXPECT_EQ(char(k.key), '3');
}

TEST_F(LayoutStateOps, KeysFoundInsideAnElementSurviveTheRestore) {
    LayoutState saved{};
    LayoutState current{};
    NqMID* outer = GlueMemNewFromBytes("outer", 6);
    NqMID* inner = GlueMemNewFromBytes("inner", 6);
    saved.accessKeys.target[3] = 0x1111; // bound before the element
    saved.accessKeys.target[7] = 1;
    saved.accessKeys.name[7] = ptr_word(outer);
    current = saved;
    current.accessKeys.target[5] = 0x2222; // bound inside the element
    current.accessKeys.target[8] = 1;
    current.accessKeys.name[8] = ptr_word(inner);
    current.curY = 99;
    uint32_t asserts = DevAssertCount();
    RestoreLayoutState(&current, &saved);
    EXPECT_EQ(current.curY, saved.curY); // the rest of the state comes back
    EXPECT_EQ(current.accessKeys.target[3], 0x1111u);
    EXPECT_EQ(current.accessKeys.target[5], 0x2222u);
    EXPECT_EQ(current.accessKeys.name[7], ptr_word(outer));
    EXPECT_EQ(current.accessKeys.name[8], ptr_word(inner));
    EXPECT_EQ(DevAssertCount(), asserts);
    // The same key bound to two elements inside and outside: reported, the inner one wins.
    LayoutAccessKeys to{}, from{};
    to.target[2] = 1;
    to.name[2] = ptr_word(outer);
    from.target[2] = 1;
    from.name[2] = ptr_word(inner);
    AccessKeysMerge(&to, &from);
    EXPECT_EQ(to.name[2], ptr_word(inner));
    EXPECT_EQ(DevAssertCount(), asserts + 1);
    LayoutAccessKeys both{};
    both.name[0] = ptr_word(outer);
    both.name[1] = ptr_word(inner);
    AccessKeysRelease(&both);
    EXPECT_EQ(both.name[0], 0u);
    AccessKeysClear(&to);
    for (uint32_t w : to.target) EXPECT_EQ(w, 0u);
}

TEST_F(LayoutStateOps, SixNestedListsMeasureFiveLevels) {
    auto measure = [](int depth) {
        ListWidthStack s{};
        int32_t current = 0, max = 0;
        const int32_t indent = 10;
        for (int d = 0; d < depth; d++) ListWidthPush(&s, indent, &current, &max);
        ListWidthAdd(&s, 30); // the innermost item's text
        ListWidthPop(&s, indent, &current, &max, kKindItem);
        for (int d = 0; d < depth; d++) ListWidthPop(&s, indent, &current, &max, kKindUl);
        EXPECT_EQ(s.depth, 0);
        return max;
    };
    int32_t one = measure(1), five = measure(5), six = measure(6);
    EXPECT_EQ(one, 30 + 10);
    EXPECT_GT(five, one);
    EXPECT_EQ(six, five); // the sixth level is not measured
}

} // namespace
