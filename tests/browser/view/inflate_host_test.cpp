// View inflation: trees read back from small mark-up documents, names, listen-to pairs, layers
// pushed by their posted event, factories before the built-in widgets, layouts and adorners,
// and the errors bad mark-up gets.
#include <cstring>
#include <string>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/content/nq_data_source.h"
#include "browser/framework/view/NqViewInflate.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/menu/NqTabMenuView.h"
#include "browser/framework/view/widget/NqViewLayout.h"
#include "tests/browser/view/view_fixture.h"

namespace {

constexpr uint16_t kPing = 300;

// A view that reads its "id" and tells every ping it hears.
class Hearer : public NqView {
  public:
    Hearer() : NqView(kVisible_Flag) {}
    void inflate(const NqRODom* dom, const NqRODomNode* node) override {
        NqView::inflate(dom, node);
        const char* id = NqRODom::GetAttr(node, "id");
        fId = id ? id : "?";
    }
    void inflateDone(const NqRODom*, const NqRODomNode*) override {
        seen().push_back(fId + " done " + std::to_string(countChildren()));
    }
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() == kPing) {
            seen().push_back(fId + " heard " + std::to_string(e->getFast32()));
            return true;
        }
        return NqView::HandleEvent(e);
    }
    std::string fId;
};

NqView* hearer_factory(const char* name) {
    return strcmp(name, "hearer") == 0 || strcmp(name, "button") == 0 ? new Hearer : nullptr;
}

// "id(children...)" for the views named in the tree, "-" for a view without a name.
std::string shape(NqViewInflate& inf, NqView* v, const char* const* ids, int32_t n) {
    std::string name = "-";
    for (int32_t i = 0; i < n; i++)
        if (inf.findView(ids[i]) == v) name = ids[i];
    if (v->countChildren() == 0) return name;
    name += "(";
    for (int32_t i = 0; i < v->countChildren(); i++)
        name += (i ? "," : "") + shape(inf, v->getChild(i), ids, n);
    return name + ")";
}

class Inflate : public ViewSuite {
  protected:
    NqView* inflate(const std::string& text) {
        return inf_.inflateText(text.c_str(), int32_t(text.size()));
    }
    NqViewInflate inf_;
};

TEST_F(Inflate, TreesReadBackFromMarkup) {
    launch();
    static const char* const kIds[] = {"a", "b", "c", "x"};
    struct Case {
        const char* markup;
        const char* shape;
        int32_t problems;
    } cases[] = {
        {"<view id='a'/>", "a", 0},
        {"<view id='a'><view id='b'/><view id='c'/></view>", "a(b,c)", 0},
        {"<view id='a'><view id='b'><view id='c'/></view></view>", "a(b(c))", 0},
        // An unknown element is skipped with its subtree; text is nothing.
        {"<view id='a'><bogus><view id='x'/></bogus>text<view id='b'/></view>", "a(b)", 0},
        // A second view with an id given keeps the first.
        {"<view id='a'><view id='b'/><view id='b'/></view>", "a(b,-)", 1},
        {"<view><view id='a'/></view>", "-(a)", 0},
        // Layouts and adorners are not children.
        {"<view id='a'><stack-layout/><color-adorner/><view id='b'/></view>", "a(b)", 0},
    };
    for (const Case& c : cases) {
        NqView* v = inflate(c.markup);
        ASSERT_NE(v, nullptr) << c.markup;
        EXPECT_EQ(shape(inf_, v, kIds, 4), c.shape) << c.markup;
        EXPECT_EQ(inf_.problemCount(), c.problems) << c.markup << ": " << inf_.firstProblem();
        if (c.problems) {
            EXPECT_NE(strstr(inf_.firstProblem(), "\"b\""), nullptr);
        }
        v->Release();
    }
    EXPECT_EQ(inf_.findView(""), nullptr);
    EXPECT_EQ(inf_.findView(nullptr), nullptr);
    // The names stay until the next inflation, which clears them.
    NqView* v = inflate("<view id='c'/>");
    EXPECT_EQ(inf_.findView("c"), v);
    EXPECT_EQ(inf_.findView("a"), nullptr);
    v->Release();
}

TEST_F(Inflate, MarkupWithoutAViewGivesNoneWithAReason) {
    launch();
    struct Case {
        std::string markup;
        const char* problem; // nil: none reported
    } cases[] = {
        {"<bogus><view/></bogus>", nullptr},
        {"", nullptr},
        {"<view", "does not parse"},
    };
    // Nesting: 64 levels build, 65 stop with an error and no view.
    std::string deep64, deep65;
    for (int32_t i = 0; i < 64; i++) deep64 += "<view>";
    for (int32_t i = 0; i < 64; i++) deep64 += "</view>";
    deep65 = "<view id='top'><listen-to id='top'/>" + deep64 + "</view>";
    for (const Case& c : cases) {
        EXPECT_EQ(inflate(c.markup), nullptr) << c.markup;
        if (c.problem) {
            EXPECT_NE(strstr(inf_.firstProblem(), c.problem), nullptr) << inf_.firstProblem();
        }
        EXPECT_EQ(inf_.pendingPairs(), 0);
    }
    NqView* v = inflate(deep64);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(inf_.problemCount(), 0);
    v->Release();
    EXPECT_EQ(inflate(deep65), nullptr);
    EXPECT_NE(strstr(inf_.firstProblem(), "deeper than 64"), nullptr) << inf_.firstProblem();
    EXPECT_EQ(inf_.findView("top"), nullptr) << "no name of a tree given back";
    EXPECT_EQ(inf_.pendingPairs(), 0);
    EXPECT_EQ(new_asserts(), 0u);
}

// Pairs are connected after the whole tree: a name defined later connects, a name that never
// shows is dropped and reported, and a listener hears only the view it names.
TEST_F(Inflate, ListenToPairsConnectAfterTheTree) {
    launch();
    ASSERT_TRUE(inf_.addViewFactory(hearer_factory));
    NqView* v = inflate("<view><hearer id='a'><listen-to id='b'/><listen-to id='nobody'/></hearer>"
                        "<hearer id='b'><listen-to id='a'/></hearer>"
                        "<hearer id='c'/></view>");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(inf_.problemCount(), 1);
    EXPECT_NE(strstr(inf_.firstProblem(), "\"nobody\""), nullptr) << inf_.firstProblem();
    EXPECT_EQ(inf_.pendingPairs(), 0);
    seen().clear();
    for (const char* id : {"a", "b", "c"}) {
        NqEvent e(kPing, 0);
        e.setFast32(uint32_t(id[0]));
        NqEventSink::SendToListeners(inf_.findView(id), &e);
    }
    EXPECT_EQ(seen(), (std::vector<std::string>{"b heard 97", "a heard 98"}));
    EXPECT_EQ(NqEventSink::ListenerCount(inf_.findView("c")), 0);
    v->Release();
    // A view naming itself is refused: what it sends its listeners would come back to it.
    v = inflate("<hearer id='a'><listen-to id='a'/></hearer>");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(NqEventSink::ListenerCount(v), 0);
    EXPECT_NE(strstr(inf_.firstProblem(), "listens to itself"), nullptr) << inf_.firstProblem();
    v->Release();
}

// Each view hears inflateDone once its children are built, innermost first.
TEST_F(Inflate, InflateDoneFollowsTheChildren) {
    launch();
    inf_.addViewFactory(hearer_factory);
    NqView* v = inflate("<hearer id='a'><hearer id='b'/><view/><hearer id='c'/></hearer>");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(seen(), (std::vector<std::string>{"b done 0", "c done 0", "a done 3"}));
    v->Release();
}

// A layer is not a child: it reaches the app container when its posted event runs.
TEST_F(Inflate, ALayerIsPushedByItsPostedEvent) {
    launch();
    NqView* v = inflate("<view id='a'><layer id='L'/><view id='b'/></view>");
    ASSERT_NE(v, nullptr);
    NqView* layer = inf_.findView("L");
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->isLayer());
    EXPECT_EQ(v->countChildren(), 1);
    EXPECT_EQ(layer->getParent(), nullptr) << "not pushed before the event runs";
    EXPECT_EQ(ac_->getTopLayer(nullptr), app_);
    app_->adoptChild(v, -1);
    uidemo::harness_run(0);
    EXPECT_EQ(ac_->getTopLayer(nullptr), layer);
    EXPECT_EQ(layer->getParent(), ac_);
    NqApplication::popLayer(app_, static_cast<NqViewLayer*>(layer));
    uidemo::harness_run(0);
    EXPECT_EQ(new_asserts(), 0u);
}

// The application's factories come first, in the order added; a factory that does not know a
// name leaves it to the toolkit.
TEST_F(Inflate, ApplicationFactoriesComeBeforeTheWidgets) {
    launch();
    NqView* plain = inflate("<view><button id='a'/></view>");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(inf_.findView("a"), nullptr);
    seen().clear();
    NqEvent toolkit(kPing, 0);
    NqEvent::SendTo(&toolkit, inf_.findView("a")->getSinkID());
    EXPECT_TRUE(seen().empty()) << "the toolkit's button";
    plain->Release();

    ASSERT_TRUE(inf_.addViewFactory([](const char*) -> NqView* { return nullptr; }));
    ASSERT_TRUE(inf_.addViewFactory(hearer_factory));
    EXPECT_FALSE(inf_.addFactory(7, [](const char*) -> NqRefCnt* { return nullptr; }));
    EXPECT_EQ(new_asserts(), 1u) << "a kind out of range is reported";
    NqView* v = inflate("<view><button id='a'/><checkbox id='b'/></view>");
    ASSERT_NE(v, nullptr);
    seen().clear();
    NqEvent e(kPing, 0);
    e.setFast32(1);
    NqEvent::SendTo(&e, inf_.findView("a")->getSinkID());
    EXPECT_EQ(seen(), (std::vector<std::string>{"a heard 1"})) << "the application's button";
    ASSERT_NE(inf_.findView("b"), nullptr) << "the toolkit's check box";
    v->Release();
}

// Layout elements become the view's layout (the children placed by it), adorner elements its
// adorner; both read their own attributes.
TEST_F(Inflate, LayoutsAndAdornersFromMarkup) {
    launch();
    NqView* v = inflate("<view width='100' height='60'><stack-layout spacer='2'/>"
                        "<color-adorner bg-color='#ff0000'/>"
                        "<view id='a' height='10'/><view id='b' height='20'/></view>");
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->getLayout(), nullptr);
    EXPECT_NE(v->getAdorner(), nullptr);
    app_->adoptChild(v, -1);
    v->setSizePixels(100, 61);
    EXPECT_EQ(inf_.findView("a")->getY(), 0);
    EXPECT_EQ(inf_.findView("b")->getY(), 12 << 16);
    // A factory of the application's over the toolkit's layout name.
    inf_.addLayoutFactory([](const char* name) -> NqViewLayout* {
        return strcmp(name, "stack-layout") == 0 ? new NqFillLayout : nullptr;
    });
    NqView* w = inflate("<view width='50' height='30'><stack-layout/><view id='a' height='10'/></view>");
    ASSERT_NE(w, nullptr);
    app_->adoptChild(w, -1);
    w->setSizePixels(50, 31);
    EXPECT_EQ(inf_.findView("a")->getHeight(), 31 << 16) << "the fill layout placed it";
    // Margins from mark-up are held within 8191 pixels, as the views' own geometry is.
    NqView* far = inflate("<view height='50'><fill-layout margin='99999999,99999999'/><view/></view>");
    ASSERT_NE(far, nullptr);
    far->setSizePixels(50, 51);
    EXPECT_EQ(far->getChild(0)->getX(), 8191 << 16);
    far->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

// Data sources: the tab menu's per-tab sources come from the inflater's factories, then the
// toolkit's names; a "listen-to" inside a source's element makes the source a listener.
int gMadeSources = 0;
NqDataSource* counting_source(const char* name) {
    if (strcmp(name, "counted-data") != 0) return nullptr;
    gMadeSources++;
    return NqDataSource::Create("default-data");
}

TEST_F(Inflate, TabMenuSourcesThroughTheInflater) {
    launch();
    inf_.addDataSourceFactory(counting_source);
    gMadeSources = 0;
    NqView* v = inflate(
        "<view><tabmenu id='t'>"
        "<default-data><data label='One'/><data label='Two'/><data label='Three'/></default-data>"
        "<tab-content-data><counted-data><data label='A'/><listen-to id='t'/></counted-data>"
        "</tab-content-data>"
        "<tab-content-data/><tab-content-data><default-data/></tab-content-data>"
        "</tabmenu></view>");
    ASSERT_NE(v, nullptr);
    auto* t = static_cast<NqTabMenuView*>(inf_.findView("t"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(gMadeSources, 1);
    ASSERT_EQ(t->getTabCount(), 3);
    EXPECT_EQ(t->getTabData(0), t->getDataSource());
    ASSERT_NE(t->getTabData(1), nullptr);
    EXPECT_EQ(t->getTabData(1)->getRowCount(), 1);
    EXPECT_EQ(t->getTabData(2), nullptr) << "a tab-content-data without a child";
    EXPECT_EQ(NqEventSink::ListenerCount(t), 1) << "the source listens to the tab menu";
    EXPECT_EQ(inf_.problemCount(), 0) << inf_.firstProblem();
    // Showing a tab: an index beyond the table or a tab without a source changes nothing.
    NqDataSource* own = t->getDataSource();
    EXPECT_FALSE(t->showTab(3));
    EXPECT_FALSE(t->showTab(-1));
    EXPECT_FALSE(t->showTab(0x7FFF));
    EXPECT_FALSE(t->showTab(2));
    EXPECT_EQ(t->getDataSource(), own);
    EXPECT_TRUE(t->showTab(1));
    EXPECT_EQ(t->getDataSource(), t->getTabData(1));
    EXPECT_TRUE(t->showTab(0));
    EXPECT_EQ(t->getDataSource(), own);
    v->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

// A menu without rows takes them from its first child element that makes a data source; the
// tab menu's first tab shows the rows its "tab-content-menu" element declares.
TEST_F(Inflate, MenusReadTheirRowsFromMarkup) {
    launch();
    NqView* v = inflate(
        "<view><menu id='m'><box type='normal' height='16'/><listen-to id='t'/>"
        "<default-data><data label='X'/><data label='Y'/></default-data>"
        "<default-data><data label='Z'/></default-data></menu>"
        "<menu id='bare'><box type='normal' height='16'/></menu>"
        "<tabmenu id='t'><default-data><data label='One'/><data label='Two'/></default-data>"
        "<tab-content-menu><default-data><data label='P'/><data label='Q'/><data label='R'/>"
        "</default-data></tab-content-menu>"
        "<tab-content-data><default-data><data label='A'/></default-data></tab-content-data>"
        "</tabmenu></view>");
    ASSERT_NE(v, nullptr);
    auto* m = static_cast<NqMenuView*>(inf_.findView("m"));
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->getDataSource(), nullptr);
    EXPECT_EQ(m->getDataSource()->getRowCount(), 2) << "the first source element wins";
    NqString label;
    EXPECT_TRUE(m->getDataSource()->getString(&label, 0, 1));
    EXPECT_STREQ(label.text(), "Y");
    auto* bare = static_cast<NqMenuView*>(inf_.findView("bare"));
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(bare->getDataSource(), nullptr);
    EXPECT_EQ(bare->getDataSource()->getRowCount(), 0);
    auto* t = static_cast<NqTabMenuView*>(inf_.findView("t"));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->getTabCount(), 2);
    ASSERT_NE(t->getTabData(0), nullptr) << "the first tab's rows from the content menu";
    EXPECT_EQ(t->getTabData(0), t->getDataSource());
    EXPECT_EQ(t->getTabData(0)->getRowCount(), 3);
    ASSERT_NE(t->getTabMenu(), nullptr);
    ASSERT_NE(t->getTabMenu()->getDataSource(), nullptr);
    EXPECT_EQ(t->getTabMenu()->getDataSource()->getRowCount(), 2) << "the tab row keeps the labels";
    EXPECT_TRUE(t->showTab(1));
    EXPECT_EQ(t->getDataSource()->getRowCount(), 1);
    EXPECT_TRUE(t->showTab(0));
    EXPECT_EQ(t->getDataSource()->getRowCount(), 3);
    EXPECT_EQ(inf_.problemCount(), 0) << inf_.firstProblem();
    v->Release();
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
