// Stack and fill layouts placing children, the packing of widget events, the widget factory and
// the widgets' soft-key commands.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "browser/framework/view/widget/NqWidget.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/widgets/NqProgressWidget.h"
#include "browser/framework/widgets/NqRadioGroupWidget.h"
#include "browser/framework/widgets/NqSoftKeyView.h"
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

namespace {

using Widgets = ViewSuite;

NqView* g_factory_made = nullptr;
NqView* counting_factory(const char* name, int32_t type, uint32_t) {
    if ((name && strcmp(name, "gauge") == 0) || type == 12)
        return g_factory_made = new NqView(NqView::kVisible_Flag);
    return nullptr;
}

TEST_F(Widgets, TypesAndNamesMakeWidgetsAndFactoriesComeFirst) {
    uint32_t before = DevAssertCount();
    EXPECT_EQ(NqWidget::Create(0, 0), nullptr);
    EXPECT_EQ(DevAssertCount(), before); // type 0 is no fault
    EXPECT_EQ(NqWidget::Create(17, 0), nullptr);
    EXPECT_EQ(DevAssertCount(), before + 1);
    NqView* v = NqWidget::CreateByName("view", NqView::kVisible_Flag);
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->isLayer());
    v->Release();
    NqView* layer = NqWidget::CreateByName("layer", 0);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->isLayer());
    layer->Release();
    EXPECT_EQ(NqWidget::CreateByName("gauge", 0), nullptr);
    // The stock text view, until a factory answers for its type.
    NqView* stock = NqWidget::Create(12, 0);
    ASSERT_NE(stock, nullptr);
    stock->Release();
    NqWidget::RegisterFactory(&counting_factory);
    NqView* gauge = NqWidget::CreateByName("gauge", 0);
    EXPECT_NE(gauge, nullptr);
    EXPECT_EQ(gauge, g_factory_made);
    NqView* text = NqWidget::Create(12, 0);
    EXPECT_NE(text, nullptr);
    EXPECT_EQ(text, g_factory_made); // the factory's, not the stock one
    for (NqView* w : {gauge, text})
        if (w) w->Release();
    NqWidget::UnregisterFactory(&counting_factory);
    EXPECT_EQ(NqWidget::CreateByName("gauge", 0), nullptr);
    new_asserts();
}

TEST_F(Widgets, SoftKeyCommandsFromMarkup) {
    const char* markup = "<softkey-cmds><cmd command='select'/><cmd command='mark' intent='15'/>"
                         "<cmd command='unmark' label='Clear mark'/><cmd command='jump' label='x'/>"
                         "</softkey-cmds>";
    NqRODom dom(markup, int32_t(strlen(markup)), nullptr, true);
    NqWidgetSoftKeyCmds own;
    NqWidget::ParseSoftkeyCmds(&own, &dom, dom.getRootNode());
    ASSERT_EQ(own.count(), 2); // "select" with neither label nor intent, and "jump", add nothing
    EXPECT_EQ(own.at(0).fCommand, 1);
    EXPECT_EQ(own.at(0).fIntent, 15);
    EXPECT_EQ(own.at(1).fCommand, 4);
    NqView* widget = new NqView(NqView::kVisible_Flag);
    NqSoftKeys* set = new NqSoftKeys;
    EXPECT_TRUE(NqWidget::addSoftKeyCmd(widget, &own, set, 1));
    EXPECT_TRUE(NqWidget::addSoftKeyCmd(widget, &own, set, 4));
    EXPECT_FALSE(NqWidget::addSoftKeyCmd(widget, &own, set, 3));
    ASSERT_EQ(set->countCmds(), 2);
    EXPECT_STREQ(set->first()->getLabel(), "Mark"); // the standard label of intent 15
    EXPECT_EQ(set->first()->getTarget(), widget->getSinkID());
    EXPECT_STREQ(set->itemAt(1)->getLabel(), "Clear mark");
    set->Release();
    widget->Release();
    new_asserts();
}

// A widget made in an application holds that application's skin until it ends, and keeps it
// when the application changes skin later; a widget made after the change takes the new one.
TEST_F(Widgets, AWidgetKeepsTheSkinOfItsApplicationFromItsConstruction) {
    launch();
    NqUISkin* first = app_->getSkin();
    int32_t firstRefs = first->RefCount();
    auto* before = static_cast<NqButtonWidget*>(NqWidget::Create(1, NqView::kVisible_Flag));
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->getSkin(), first);
    EXPECT_EQ(first->RefCount(), firstRefs + 1);
    before->setLabel("OK");
    int32_t height = before->getHeight();
    EXPECT_EQ(height, first->buttonHeight());
    ASSERT_GT(height, 0);

    NqUISkin* bare = new NqUISkin; // no parts: a button in it has no height
    NqApplication::setSkin(app_, bare);
    EXPECT_EQ(app_->getSkin(), bare);
    auto* after = static_cast<NqButtonWidget*>(NqWidget::Create(1, NqView::kVisible_Flag));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->getSkin(), bare);
    after->setLabel("OK");
    EXPECT_EQ(after->getHeight(), 0);
    before->setLabel("Cancel");
    EXPECT_EQ(before->getHeight(), height); // still measured in the skin it was made with
    EXPECT_EQ(before->getSkin(), first);

    before->Release();
    EXPECT_EQ(first->RefCount(), firstRefs - 1); // the application let go of it too
    int32_t bareRefs = bare->RefCount();
    after->Release();
    EXPECT_EQ(bare->RefCount(), bareRefs - 1);
    NqApplication::setSkin(app_, nullptr);
    bare->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

// The menu, tab menu, progress widgets, scroll bar, soft-key bar and text field are widgets:
// each holds the skin of the application it was made in, not the current skin, and lets go of
// it when it ends.
TEST_F(Widgets, EveryStockWidgetHoldsItsApplicationsSkin) {
    launch();
    NqUISkin* current = app_->getSkin();
    NqUISkin* bare = new NqUISkin;
    NqApplication::setSkin(app_, bare); // the application's skin is not the current one
    for (int32_t type : {6, 7, 8, 9, 10, 11, 13}) {
        SCOPED_TRACE(type);
        int32_t refs = bare->RefCount(), currentRefs = current->RefCount();
        auto* w = static_cast<NqWidget*>(NqWidget::Create(type, NqView::kVisible_Flag));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->getSkin(), bare);
        EXPECT_GT(bare->RefCount(), refs);
        EXPECT_EQ(current->RefCount(), currentRefs);
        w->Release();
        EXPECT_EQ(bare->RefCount(), refs);
    }
    NqApplication::setSkin(app_, nullptr);
    bare->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

// A widget measures itself in the skin it was made with after its application changed skin.
TEST_F(Widgets, StockWidgetsMeasureInTheSkinTheyWereMadeWith) {
    launch();
    NqUISkin* skin = app_->getSkin();
    ASSERT_GT(skin->scrollBarWidth(), 0);
    ASSERT_GT(skin->softKeys().fHeight, 0);
    auto* progress = static_cast<NqProgressWidget*>(NqWidget::Create(7, NqView::kVisible_Flag));
    auto* bar = static_cast<NqScrollBar*>(NqWidget::Create(9, NqView::kVisible_Flag));
    auto* keys = static_cast<NqSoftKeyView*>(NqWidget::Create(10, NqView::kVisible_Flag));
    auto* menu = static_cast<NqMenuView*>(NqWidget::Create(6, NqView::kVisible_Flag));
    ASSERT_TRUE(progress && bar && keys && menu);
    int32_t width = progress->getPreferredWidth();
    ASSERT_GT(width, 0);
    NqUISkin* bare = new NqUISkin;
    NqApplication::setSkin(app_, bare);
    EXPECT_EQ(progress->getPreferredWidth(), width);
    bar->setSize(3 << 16, 40 << 16);
    EXPECT_EQ(bar->getWidth(), skin->scrollBarWidth());
    NqSize size, avail = {176 << 16, 208 << 16};
    ASSERT_TRUE(keys->getPreferredSize(&size, &avail));
    EXPECT_EQ(size.fHeight, skin->softKeys().fHeight);
    EXPECT_EQ(menu->uiSkin(), skin);
    for (NqView* v : {static_cast<NqView*>(progress), static_cast<NqView*>(bar),
                      static_cast<NqView*>(keys), static_cast<NqView*>(menu)})
        v->Release();
    NqApplication::setSkin(app_, nullptr);
    bare->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

class OwnCommands : public NqWidget {
  public:
    OwnCommands() : NqWidget(kVisible_Flag) {}
    NqWidgetSoftKeyCmds* getSoftKeyCmds() override { return &fCmds; }
    NqWidgetSoftKeyCmds fCmds;
};

// Inflate reads a "softkey-cmds" child into the widget's own list; the commands are then found
// for the widget. A widget without a list of its own reads nothing and finds nothing.
TEST_F(Widgets, InflateReadsTheWidgetsOwnSoftKeyCommands) {
    launch();
    const char* markup = "<view width='30'><softkey-cmds><cmd command='mark' intent='15'/>"
                         "<cmd command='unmarkall' label='None'/></softkey-cmds></view>";
    NqRODom dom(markup, int32_t(strlen(markup)), nullptr, true);
    OwnCommands* own = new OwnCommands;
    NqWidget* plain = new NqWidget(NqView::kVisible_Flag);
    for (NqWidget* w : {static_cast<NqWidget*>(own), plain})
        w->inflate(&dom, dom.getRootNode());
    EXPECT_EQ(own->getWidth(), 30 << 16); // the view's attributes are read as well
    ASSERT_EQ(own->fCmds.count(), 2);
    NqSoftKeys* set = new NqSoftKeys;
    EXPECT_TRUE(NqWidget::addSoftKeyCmd(own, set, 5));
    EXPECT_TRUE(NqWidget::addSoftKeyCmd(own, set, 1));
    ASSERT_EQ(set->countCmds(), 2);
    EXPECT_STREQ(set->first()->getLabel(), "None");
    EXPECT_STREQ(set->itemAt(1)->getLabel(), "Mark");
    EXPECT_EQ(set->first()->getTarget(), own->getSinkID());
    EXPECT_EQ(new_asserts(), 0u);
    EXPECT_FALSE(NqWidget::addSoftKeyCmd(plain, set, 1));
    EXPECT_EQ(new_asserts(), 1u); // "missing widget softkey cmd"
    EXPECT_EQ(set->countCmds(), 2);
    set->Release();
    own->Release();
    plain->Release();
}

} // namespace
