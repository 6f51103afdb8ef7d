// The soft-key popup's description: its attributes read back, the build's resource 1131, and
// popups opened under descriptions a test puts in front of the system resources (placement,
// layer properties, soft keys, row count, title bar); cascades side by side, each level a
// frame of its own 6 pixels further up and left.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/softkeys/NqSoftKeyPopupDesc.h"
#include "tests/browser/engine/test_pictures.h"
#include "tests/browser/softkeys/popup_desc_fixture.h"

namespace {

using namespace popup_test;

// A popup's frame-buffer rectangle beside what the test computes.
struct Box {
    int32_t x, y, w, h;
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Box& b) {
    return o << "{" << b.x << ", " << b.y << ", " << b.w << ", " << b.h << "}";
}

class PopupDesc : public DescribedPopup {
  protected:
    static Box screenBox(NqView* v) {
        hsGIRect r = onScreen(v);
        return Box{r.left, r.top, r.right - r.left, r.bottom - r.top};
    }
    // The dialog area in pixels and the dialog frame's insets, as the skin gives them.
    void area(NqRect* out) {
        if (!NqApplication::getMinContentBounds(app_, out)) app_->getBounds(out);
        out->set(out->left >> 16, out->top >> 16, out->right >> 16, out->bottom >> 16);
    }
    void insets(int32_t* l, int32_t* t, int32_t* r, int32_t* b) {
        NqUISkin* skin = app_->getSkin();
        int32_t u;
        skin->getPartSize(NqUISkin::kDialogFrame_Part + 7, l, &u);
        skin->getPartSize(NqUISkin::kDialogFrame_Part + 1, &u, t);
        skin->getPartSize(NqUISkin::kDialogFrame_Part + 3, r, &u);
        skin->getPartSize(NqUISkin::kDialogFrame_Part + 5, &u, b);
        *l >>= 16;
        *t >>= 16;
        *r >>= 16;
        *b >>= 16;
    }
};

NqSoftKeyPopupDesc read(const char* xml) {
    NqSoftKeyPopupDesc d;
    NqRODom dom(xml, int32_t(strlen(xml)), nullptr, true);
    EXPECT_TRUE(d.read(&dom, dom.getRootNode())) << xml;
    return d;
}

TEST_F(PopupDesc, TheRootsAttributesAreReadAndAnythingElseKeepsTheDefaults) {
    NqSoftKeyPopupDesc none;
    EXPECT_FALSE(none.read(nullptr, nullptr));
    struct Case {
        const char* xml;
        int32_t width, height, halign, valign, ok, close, rows;
        bool noIcons, preferred;
    } cases[] = {
        {"<p/>", 0, 0, 2, 2, 18, 4, 0, false, false},
        {"<p width='100' height='40.5' halign='left' valign='top' ok-intent='7' close-intent='2'"
         " menu-row-count='3' disable-icons='true' use-preferred-size='yes'/>",
         100 << 16, (40 << 16) | 0x8000, 0, 0, 7, 2, 3, true, true},
        {"<p halign='center' valign='center'/>", 0, 0, 1, 1, 18, 4, 0, false, false},
        // Words outside the lists, negative lengths and intents without a label keep the
        // defaults.
        {"<p width='-5' height='-1' halign='middle' valign='up' ok-intent='25' close-intent='0'"
         " menu-row-count='-2' disable-icons='maybe'/>",
         0, 0, 2, 2, 18, 4, 0, false, false},
    };
    for (const Case& c : cases) {
        NqSoftKeyPopupDesc d = read(c.xml);
        EXPECT_EQ(d.fWidth, c.width) << c.xml;
        EXPECT_EQ(d.fHeight, c.height) << c.xml;
        EXPECT_EQ(d.fHAlign, c.halign) << c.xml;
        EXPECT_EQ(d.fVAlign, c.valign) << c.xml;
        EXPECT_EQ(d.fOkIntent, c.ok) << c.xml;
        EXPECT_EQ(d.fCloseIntent, c.close) << c.xml;
        EXPECT_EQ(d.fMenuRowCount, c.rows) << c.xml;
        EXPECT_EQ(d.fDisableIcons, c.noIcons) << c.xml;
        EXPECT_EQ(d.fUsePreferredSize, c.preferred) << c.xml;
        EXPECT_STREQ(d.fOkLabel, "") << c.xml;
    }
    // Labels come from string resources: those of intents 3 and 2 here.
    NqSoftKeyPopupDesc d = read("<p ok-label-text-id='102' close-label-text-id='101'/>");
    EXPECT_STREQ(d.fOkLabel, NqSoftKeys::GetStandardLabel(3));
    EXPECT_STREQ(d.fCloseLabel, NqSoftKeys::GetStandardLabel(2));
    EXPECT_NE(d.fOkLabel[0], 0);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(PopupDesc, TheBuildCarriesTheDescriptionAsResource1131) {
    NqSoftKeyPopupDescDom desc;
    ASSERT_NE(desc.root(), nullptr);
    EXPECT_STREQ(NqRODom::GetName(desc.root()), "softkey-popup");
    EXPECT_EQ(desc.titleBar(), nullptr);
    NqSoftKeyPopupDesc d;
    ASSERT_TRUE(d.read(desc.dom(), desc.root()));
    EXPECT_EQ(d.fHAlign, 2);
    EXPECT_EQ(d.fVAlign, 2);
    EXPECT_EQ(d.fOkIntent, 18);
    EXPECT_EQ(d.fCloseIntent, 4);
    EXPECT_EQ(d.fWidth, 0);
    EXPECT_FALSE(d.fUsePreferredSize);
}

TEST_F(PopupDesc, ThePopupIsSizedAndAlignedInTheDialogAreaAsDescribed) {
    NqRect a;
    area(&a);
    int32_t l, t, r, b;
    insets(&l, &t, &r, &b);
    const int32_t rows = 4 * NqSoftKeyPopup::kRowHeight; // Edit, Send, More, Off
    const int32_t fullW = a.width(), fullH = rows + t + b;
    struct Case {
        const char* xml;
        Box expected;
    } cases[] = {
        {"<p/>", {a.left, a.bottom - fullH, fullW, fullH}},
        {"<p halign='left' valign='top' width='80'/>", {a.left, a.top, 80 + l + r, fullH}},
        {"<p halign='center' valign='center' width='80' height='32'/>",
         {a.left + (a.width() - (80 + l + r)) / 2, a.top + (a.height() - (32 + t + b)) / 2,
          80 + l + r, 32 + t + b}},
        {"<p halign='right' valign='bottom' width='60'/>",
         {a.right - (60 + l + r), a.bottom - fullH, 60 + l + r, fullH}},
        // Two rows shown of the four.
        {"<p menu-row-count='2'/>",
         {a.left, a.bottom - (2 * NqSoftKeyPopup::kRowHeight + t + b), fullW,
          2 * NqSoftKeyPopup::kRowHeight + t + b}},
        // Wider than the area: limited to it.
        {"<p halign='left' width='1000'/>", {a.left, a.bottom - fullH, fullW, fullH}},
    };
    for (const Case& c : cases) {
        describe(c.xml);
        NqSoftKeyPopup* p = open();
        ASSERT_NE(p, nullptr) << c.xml;
        EXPECT_EQ(screenBox(p->frame()), c.expected) << c.xml;
        // The list fills the frame inside its edges.
        Box inner = screenBox(p->menu());
        EXPECT_EQ(inner, (Box{c.expected.x + l, c.expected.y + t, c.expected.w - l - r,
                              c.expected.h - t - b}))
            << c.xml;
        press(224, 400);
        ASSERT_EQ(ac_->skDialogCount(), 0) << c.xml;
    }
    // At its preferred size the list is narrower than the area and sits at the right.
    describe("<p use-preferred-size='true'/>");
    NqSoftKeyPopup* p = open();
    ASSERT_NE(p, nullptr);
    Box box = screenBox(p->frame());
    EXPECT_LT(box.w, fullW);
    EXPECT_GT(box.w, l + r);
    EXPECT_EQ(box.x + box.w, a.right);
    press(224, 400);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(PopupDesc, TheLayerTakesTheDictionaryAndTheKeysTheDescribedIntentsAndLabels) {
    describe("<p ok-intent='7' close-intent='2' close-label-text-id='101'>"
             "<view-dict name='answer' value='42'/><view-dict name='zero'/>"
             "<view-dict value='9'/></p>");
    NqSoftKeyPopup* p = open();
    ASSERT_NE(p, nullptr);
    NqViewLayer* layer = p->popupLayer();
    int32_t v = -1;
    EXPECT_TRUE(layer->GetProperty("answer", &v));
    EXPECT_EQ(v, 42);
    EXPECT_TRUE(layer->GetProperty("zero", &v));
    EXPECT_EQ(v, 0);
    NqSoftKeys* keys = layer->getSoftKeys();
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->countCmds(), 2);
    EXPECT_EQ(keys->itemAt(0)->getIntent(), 7);
    EXPECT_STREQ(keys->itemAt(0)->getLabel(), NqSoftKeys::GetStandardLabel(7));
    EXPECT_EQ(keys->itemAt(1)->getIntent(), 2);
    EXPECT_STREQ(keys->itemAt(1)->getLabel(), NqSoftKeys::GetStandardLabel(2));
    press(224, 400);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(PopupDesc, TheTitleBarStandsAboveTheListInItsColourWithItsText) {
    const uint32_t bg = 0xFF183060;
    describe("<p><titlebar bg-color='#ff183060' font-color='#ffffffff' font-size='12'"
             " static-text-id='102' spacer='3'/></p>");
    NqSoftKeyPopup* p = open();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->titleView(), nullptr);
    int32_t l, t, r, b;
    insets(&l, &t, &r, &b);
    Box frame = screenBox(p->frame()), title = screenBox(p->titleView()),
        list = screenBox(p->menu());
    EXPECT_EQ(title.x, frame.x + l);
    EXPECT_EQ(title.y, frame.y + t);
    EXPECT_EQ(title.w, frame.w - l - r);
    EXPECT_GT(title.h, 8);
    EXPECT_EQ(list.y, title.y + title.h + 3);
    EXPECT_EQ(frame.h, t + title.h + 3 + 4 * NqSoftKeyPopup::kRowHeight + b);
    hsGIRect tr = onScreen(p->titleView());
    // Mostly the bar's colour, with the ink of its text.
    EXPECT_GE(share(tr, tr.top, tr.bottom, bg), 50);
    EXPECT_GT(ink(tr, tr.top, tr.bottom), 20);
    // The gap below it is no title colour.
    EXPECT_EQ(share(tr, tr.bottom, tr.bottom + 3, bg), 0);
    press(224, 400);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(PopupDesc, WithoutItsOwnTextTheTitleBarShowsTheApplicationsTitleAsItChanges) {
    const uint32_t bg = 0xFF183060;
    describe("<p><titlebar bg-color='#ff183060' font-color='#ffffffff'/></p>");
    app_->setTitle("Inbox");
    NqSoftKeyPopup* p = open();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->titleView(), nullptr);
    hsGIRect tr = onScreen(p->titleView());
    EXPECT_GT(ink(tr, tr.top, tr.bottom), 20);
    app_->setTitle("");
    uidemo::harness_run(50);
    EXPECT_EQ(ink(tr, tr.top, tr.bottom), 0);
    EXPECT_EQ(share(tr, tr.top, tr.bottom, bg), 100);
    app_->setTitle("Outbox");
    uidemo::harness_run(50);
    EXPECT_GT(ink(tr, tr.top, tr.bottom), 20);
    press(224, 400);
    EXPECT_EQ(new_asserts(), 0u);
}

// A title bar's picture is drawn at its own size at the bar's origin, without the bar's colour
// (and without a title, no text over it).
TEST_F(PopupDesc, TheTitleBarsPictureIsDrawnAtItsOwnSizeAtTheOrigin) {
    const uint32_t bg = 0xFF183060;
    describe("<p><titlebar bg-color='#ff183060' font-size='12' bg-image-id='res:900'/></p>",
             {{900, "image/png",
               test_pictures::png_rgb(12, 6, [](uint32_t, uint32_t) { return 0xF80000u; })}});
    app_->setTitle("");
    NqSoftKeyPopup* p = open();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->titleView(), nullptr);
    hsGIRect tr = onScreen(p->titleView());
    ASSERT_GE(tr.bottom - tr.top, 8);
    ASSERT_GE(tr.right - tr.left, 24);
    const uint16_t* px = uidemo::harness_pixels();
    auto red = [&](int32_t x, int32_t y) { return px[y * 176 + x] == 0xF800; };
    for (int32_t y = tr.top; y < tr.top + 8; y++) {
        EXPECT_EQ(red(tr.left, y), y < tr.top + 6) << y;
        EXPECT_EQ(red(tr.left + 11, y), y < tr.top + 6) << y;
        EXPECT_FALSE(red(tr.left + 12, y)) << y;
    }
    EXPECT_EQ(share(tr, tr.top, tr.bottom, bg), 0);
    press(224, 400);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(PopupDesc, NewSoftKeysOnTheLayerOfItsEntriesDismissThePopup) {
    std::vector<int32_t> reasons;
    static std::vector<int32_t>* seen;
    seen = &reasons;
    NqSoftKeyPopup::SetObserver([](const char* what, int32_t reason) {
        if (strcmp(what, "close") == 0) seen->push_back(reason);
    });
    NqSoftKeyPopup* p = open();
    ASSERT_NE(p, nullptr);
    uidemo::harness_run(10);
    EXPECT_EQ(ac_->skDialogCount(), 1);
    NqSoftKeys* other = new NqSoftKeys;
    other->addIntentCommand(app_->getSinkID(), 18);
    app_->setSoftKeys(other);
    other->Release();
    uidemo::harness_run(400);
    NqSoftKeyPopup::SetObserver(nullptr);
    EXPECT_EQ(reasons, (std::vector<int32_t>{1}));
    EXPECT_EQ(ac_->skDialogCount(), 0);
    EXPECT_EQ(new_asserts(), 0u);
}

class CascadingPopup : public PopupDesc {
  protected:
    void SetUp() override {
        PopupDesc::SetUp();
        NqHandsetInfo h = *nq_handset_Get();
        h.cascadingPopup = 1;
        setHandset(h);
    }
};

TEST_F(CascadingPopup, ACascadeOpensBesideItsParentOneStepUpAndLeft) {
    NqSoftKeyPopup* p = open();
    ASSERT_NE(p, nullptr);
    NqRect a;
    area(&a);
    Box first = screenBox(p->frame());
    NqMenuView* firstMenu = p->menu();
    // The parent's lowest rows, which the cascade leaves uncovered.
    const uint16_t* px = uidemo::harness_pixels();
    std::vector<uint16_t> strip(px + (first.y + first.h - 6) * 176, px + (first.y + first.h) * 176);
    press(211, 400);
    press(211, 400);
    press(244, 400); // "More"
    ASSERT_EQ(p->depth(), 2);
    NqView* box = p->levelBox(1);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getParent(), p->popupLayer());
    // Six pixels up; at the area's left edge already, so six pixels narrower instead.
    EXPECT_EQ(screenBox(box), (Box{a.left, first.y - 6, first.w - 6, first.h}));
    EXPECT_EQ(first.x, a.left);
    // The parent stays where it was, with its list.
    EXPECT_EQ(screenBox(p->frame()), first);
    EXPECT_EQ(firstMenu->getParent(), p);
    EXPECT_EQ(std::vector<uint16_t>(px + (first.y + first.h - 6) * 176,
                                    px + (first.y + first.h) * 176),
              strip);
    EXPECT_EQ(rows(p), (std::vector<std::string>{"Inner A", "Inner B"}));
    hsGIRect inner = onScreen(p->menu());
    EXPECT_GT(ink(inner, inner.top, inner.top + NqSoftKeyPopup::kRowHeight), 20);
    uint32_t bits = 0;
    ASSERT_TRUE(p->getScrollIndicator(&bits));
    EXPECT_EQ(bits & 8u, 8u);
    // Left goes back: the cascade's frame leaves the layer, the parent's selection is kept.
    press(232, 400);
    EXPECT_EQ(p->depth(), 1);
    EXPECT_EQ(p->popupLayer()->countChildren(), 1);
    EXPECT_EQ(p->menu(), firstMenu);
    EXPECT_EQ(p->selected(), 2);
    EXPECT_EQ(p->popupLayer()->getFocusView(), static_cast<NqView*>(firstMenu));
    // Again, and a choice inside the cascade closes the whole popup at once.
    cmdApp_->commands.clear();
    press(244, 400);
    ASSERT_EQ(p->depth(), 2);
    press(211, 0);
    press(244, 0);
    EXPECT_EQ(cmdApp_->commands, (std::vector<uint32_t>{41}));
    EXPECT_EQ(ac_->skDialogCount(), 0);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(CascadingPopup, EveryLevelFollowsTheContainersContentBounds) {
    NqSoftKeyPopup* p = open();
    ASSERT_NE(p, nullptr);
    press(211, 400);
    press(211, 400);
    press(244, 400); // "More"
    ASSERT_EQ(p->depth(), 2);
    NqRect before;
    area(&before);
    Box first = screenBox(p->frame());
    ASSERT_EQ(first.y + first.h, before.bottom);
    ac_->setSizePixels(176, 160); // a smaller screen: the dialog area ends higher
    uidemo::harness_run(10);
    NqRect a;
    area(&a);
    ASSERT_LT(a.bottom, before.bottom);
    Box moved = screenBox(p->frame());
    EXPECT_EQ(moved, (Box{first.x, a.bottom - first.h, first.w, first.h}));
    EXPECT_EQ(screenBox(p->levelBox(1)), (Box{a.left, moved.y - 6, moved.w - 6, moved.h}));
    int32_t l, t, r, b;
    insets(&l, &t, &r, &b);
    EXPECT_EQ(screenBox(p->menu()), (Box{a.left + l, moved.y - 6 + t, moved.w - 6 - l - r,
                                         moved.h - t - b}));
    press(224, 0);
    EXPECT_EQ(ac_->skDialogCount(), 0);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(CascadingPopup, DeeperLevelsStepOnUntilTheAreasTopStopsThem) {
    // Placement alone: a box of the area's height cannot move up, it gets shorter.
    NqSoftKeyPopupDesc d;
    NqRect area;
    area.set(0, 16 << 16, 176 << 16, 192 << 16);
    NqView* v = new NqView(NqView::kVisible_Flag);
    struct Case {
        int32_t w, h, depth;
        Box expected;
    } cases[] = {
        {100, 40, 0, {76, 152, 100, 40}},
        {100, 40, 1, {70, 146, 100, 40}},
        {100, 40, 3, {58, 134, 100, 40}},
        {176, 176, 2, {0, 16, 164, 164}},
        {300, 300, 1, {0, 16, 170, 170}},
    };
    for (const Case& c : cases) {
        v->setSize(c.w << 16, c.h << 16);
        NqSoftKeyPopup::Place(d, area, v, c.depth);
        EXPECT_EQ((Box{v->getX() >> 16, v->getY() >> 16, v->getWidth() >> 16,
                       v->getHeight() >> 16}),
                  c.expected)
            << c.w << "x" << c.h << " at depth " << c.depth;
    }
    v->Release();
}

} // namespace
