// Stack and fill layouts placing children, and the packing of widget events.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "tests/browser/view/view_fixture.h"

namespace {

using Layouts = ViewSuite;

// A view of w x h pixels with children of the given heights (pixels, width 10).
NqView* column(int32_t w, int32_t h, std::vector<int32_t> heights) {
    NqView* v = new NqView(NqView::kVisible_Flag);
    v->setSizePixels(w, h);
    for (int32_t ch : heights) {
        NqView* c = new NqView(NqView::kVisible_Flag);
        c->setSizePixels(10, ch);
        v->adoptChild(c, -1);
    }
    return v;
}

std::vector<int32_t> tops(NqView* v) {
    std::vector<int32_t> out;
    for (NqView* c = v->firstChild(); c; c = c->nextSibling())
        out.push_back(c->getY() >> 16);
    return out;
}

NqViewLayout* inflated(const char* name, const char* markup) {
    NqViewLayout* layout = NqViewLayout::Create(name);
    NqRODom dom(markup, int32_t(strlen(markup)), nullptr, true);
    layout->inflate(&dom, dom.getRootNode());
    return layout;
}

TEST_F(Layouts, StackJustifiesAlongItsAxis) {
    struct Case {
        const char* markup;
        std::vector<int32_t> heights;
        std::vector<int32_t> tops;
    } cases[] = {
        // 100 high, children 10 + 20 + 30 = 60 with spacer 5: 30 left over.
        {"<l justify='top' spacer='5'/>", {10, 20, 30}, {0, 15, 40}},
        {"<l justify='center' spacer='5'/>", {10, 20, 30}, {15, 30, 55}},
        {"<l justify='bottom' spacer='5'/>", {10, 20, 30}, {30, 45, 70}},
        // Full: the spacer grows by 30 / 2.
        {"<l justify='full' spacer='5'/>", {10, 20, 30}, {0, 30, 70}},
        {"<l justify='full' spacer='5'/>", {10}, {0}},
        {"<l justify='top' ymargin='4'/>", {10, 20}, {4, 14}},
    };
    for (const Case& c : cases) {
        NqView* v = column(40, 100, c.heights);
        NqViewLayout* l = inflated("stack-layout", c.markup);
        l->doLayout(v);
        EXPECT_EQ(tops(v), c.tops) << c.markup;
        l->Release();
        v->Release();
    }
}

TEST_F(Layouts, StackAlignsAcrossAndSetsTheContentBounds) {
    NqView* v = column(40, 100, {10, 20});
    NqViewLayout* l = inflated("stack-layout", "<l align='center' margin='2,3'/>");
    l->doLayout(v);
    for (NqView* c = v->firstChild(); c; c = c->nextSibling())
        EXPECT_EQ(c->getX() >> 16, 2 + (36 - 10) / 2);
    NqRect bounds;
    ASSERT_TRUE(v->getContentBounds(&bounds));
    EXPECT_EQ(bounds.top >> 16, 0);
    EXPECT_EQ(bounds.bottom >> 16, 3 + 10 + 20 + 3);
    l->Release();
    NqViewLayout* fill = inflated("stack-layout", "<l axis='horizontal' align='full'/>");
    fill->doLayout(v);
    EXPECT_EQ(v->firstChild()->getHeight() >> 16, 100);
    EXPECT_EQ(v->lastChild()->getX() >> 16, 10);
    fill->Release();
    v->Release();
}

TEST_F(Layouts, FillGivesEveryChildTheSizeLessTheMargins) {
    NqView* v = column(40, 30, {5, 6});
    NqViewLayout* l = inflated("fill-layout", "<l margin='3,4'/>");
    l->doLayout(v);
    for (NqView* c = v->firstChild(); c; c = c->nextSibling()) {
        EXPECT_EQ(c->getX() >> 16, 3);
        EXPECT_EQ(c->getY() >> 16, 4);
        EXPECT_EQ(c->getWidth() >> 16, 34);
        EXPECT_EQ(c->getHeight() >> 16, 22);
    }
    l->Release();
    v->Release();
    EXPECT_EQ(NqViewLayout::Create("grid-layout"), nullptr);
}

NqViewLayout* custom_factory(const char* name, int32_t, int32_t) {
    return strcmp(name, "stack-layout") == 0 ? new NqFillLayout : nullptr;
}

TEST_F(Layouts, RegisteredFactoriesComeFirst) {
    NqViewLayout::RegisterFactory(&custom_factory);
    NqViewLayout* l = NqViewLayout::Create("stack-layout");
    NqView* v = column(20, 20, {5});
    l->doLayout(v);
    EXPECT_EQ(v->firstChild()->getHeight() >> 16, 20); // a fill layout answered
    l->Release();
    v->Release();
    NqViewLayout::UnregisterFactory(&custom_factory);
    l = NqViewLayout::Create("stack-layout");
    v = column(20, 20, {5});
    l->doLayout(v);
    EXPECT_EQ(v->firstChild()->getHeight() >> 16, 5);
    l->Release();
    v->Release();
}

TEST_F(Layouts, WidgetEventsPackTheirTypeAndIndex) {
    struct Case {
        int32_t type, index;
        uint16_t payload;
        int32_t readIndex;
    } cases[] = {{2, 5, 0x52, 5}, {5, 0x0FFF, 0xFFF5, -1}, {1, -1, 0xFFF1, -1}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        NqWidgetEvent e(c.type, 0x1234, c.index, 7);
        EXPECT_EQ(e.getFast16(), c.payload);
        EXPECT_EQ(e.getIndex(), c.readIndex);
        EXPECT_EQ(NqWidgetEvent::TypeOf(&e), c.type);
        EXPECT_EQ(NqWidgetEvent::FromEvent(&e), &e);
        EXPECT_EQ(e.getFast32(), 0x1234u);
    }
    NqEvent other(4, 7);
    EXPECT_EQ(NqWidgetEvent::FromEvent(&other), nullptr);
}

} // namespace
