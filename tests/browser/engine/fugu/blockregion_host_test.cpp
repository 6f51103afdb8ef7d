// Block regions of the base card: one per block element and none for inline ones or lists
// that keep the mechanism off, their parents, and the relayout after a late picture that moves
// the unchanged blocks' drawables by exactly the picture's height, compared with a layout
// made from scratch; a previous layout whose list was cut short is laid out afresh.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "browser/engine/browser/show/show.h"
#include "browser/engine/fugu/blockregion.h"
#include "browser/framework/prov/config/nq_config.h"
#include "tests/browser/engine/fugu/layout_fixture.h"
#include "tests/browser/engine/test_pictures.h"

namespace {

std::map<std::string, std::string>& served() {
    static std::map<std::string, std::string> m;
    return m;
}

// Pictures: those served arrive, the others are still on their way.
uint32_t fetch(const char* url, int32_t* status, char* type, int32_t room) {
    auto it = served().find(url);
    if (it == served().end()) {
        *status = 3;
        return 0;
    }
    *status = 2;
    snprintf(type, size_t(room), "image/png");
    NqMID* m = GlueMemNewFromBytes(it->second.data(), int32_t(it->second.size()));
    return m ? ptr_word(m) : 0;
}

int32_t gReused = -1, gFresh = -1;
void note(int32_t reused, int32_t fresh) {
    gReused = reused;
    gFresh = fresh;
}

class BlockRegions : public Layout {
  protected:
    void SetUp() override {
        Layout::SetUp();
        NqConfigAdminStart();
        served().clear();
        ShowHostOpen(nullptr);
        ShowHostSetImageSource(fetch);
        layout_standin_set_base("http://h/d/");
        BlockRegionsSetListener(note);
        gReused = gFresh = -1;
    }
    void TearDown() override {
        BlockRegionsSetListener(nullptr);
        release();
        ShowHostClose();
        NqConfigAdminStop();
        Layout::TearDown();
    }
    // Lays the open document out again into the same list (mode 0), reusing its blocks.
    void relayout(int32_t reuse) {
        LayoutRequest r{};
        r.mode = 0;
        r.width = list_->width;
        r.reuseBlocks = uint16_t(reuse);
        LayoutDocument(list_, &root_, &doc_, &r);
        for (int i = 0; i < kMaxRegions && !ProgressiveDone(list_); i++)
            ProgressiveLayout(list_, nullptr);
    }
    std::vector<BlockRegion> regions() {
        std::vector<BlockRegion> out;
        const auto* r = list_->blocks.regions ? static_cast<const BlockRegion*>(NqMidGetPtr(
                                                    word_ptr<NqMID>(list_->blocks.regions)))
                                              : nullptr;
        for (int32_t i = 0; r && i < list_->blocks.numRegions; i++)
            out.push_back(r[i]);
        return out;
    }
    std::vector<uint32_t> handles() {
        std::vector<uint32_t> out;
        const auto* items =
            static_cast<const uint32_t*>(NqMidGetPtr(word_ptr<NqMID>(list_->items)));
        for (int32_t i = 0; i < list_->count; i++)
            out.push_back(items[i]);
        return out;
    }
};

TEST_F(BlockRegions, OnePerBlockElementNeverForInlineOnesOrListsThatKeepItOff) {
    ASSERT_EQ(
        lay_out(page("<p>a</p><span>b</span><div>c<p>d</p></div><b>e</b><ul><li>f</li></ul>"), 0),
        1);
    std::vector<BlockRegion> r = regions();
    std::vector<uint32_t> kinds;
    for (const BlockRegion& x : r)
        kinds.push_back(x.kind);
    // The document's own region (the root), body, p, div and its p, ul; span and b make none.
    ASSERT_EQ(kinds,
              (std::vector<uint32_t>{kKindRoot, kKindBody, kKindP, kKindDiv, kKindP, kKindUl}));
    EXPECT_EQ(r[0].parent, -1);
    EXPECT_EQ(r[1].parent, 0);
    EXPECT_EQ(r[2].parent, 1);
    EXPECT_EQ(r[3].parent, 1);
    EXPECT_EQ(r[4].parent, 3); // inside the div
    EXPECT_EQ(r[5].parent, 1);
    EXPECT_EQ(r[3].count, 2); // the div's subtree: itself and its p
    EXPECT_EQ(r[1].count, 5);
    EXPECT_EQ(r[0].count, 6);
    for (const BlockRegion& x : r)
        EXPECT_EQ(x.flags & 1, 1);
    // Each region's drawables lie inside its parent's, in order.
    for (size_t i = 1; i < r.size(); i++) {
        const BlockRegion& p = r[size_t(r[i].parent)];
        EXPECT_GE(r[i].drawableIndex, p.drawableIndex) << i;
        EXPECT_LE(r[i].drawableIndex + r[i].drawables, p.drawableIndex + p.drawables) << i;
        EXPECT_GE(r[i].y, p.y) << i;
    }
    // Every list but the base card's keeps the mechanism off (flag 0x4000): no regions.
    for (uint16_t mode : {1, 2, 3, 6}) {
        ASSERT_EQ(lay_out(page("<p>a</p><div>c</div>"), mode), 1) << mode;
        EXPECT_TRUE(list_->flags & kDrawListNonProgressive) << mode;
        EXPECT_EQ(list_->blocks.numRegions, 0) << mode;
        EXPECT_EQ(list_->blocks.regions, 0u) << mode;
    }
}

TEST_F(BlockRegions, ALatePictureMovesTheBlocksBelowByItsHeightAndReusesTheRest) {
    const std::string markup =
        page("<p>first block</p><div>second block</div><p><img src=\"late.png\"/></p>"
             "<p>third block</p><div>fourth <b>bold</b> block</div>");
    ASSERT_EQ(lay_out(markup, 0), 1);
    std::vector<Box> before = boxes();
    std::vector<uint32_t> oldHandles = handles();
    int16_t placeholder = of_kind(kKindImg).at(0).h;
    // The picture arrives: 40 x 70.
    served()["http://h/d/late.png"] = test_pictures::png(40, 70);
    relayout(1);
    EXPECT_EQ(gReused, 4); // the four text blocks
    EXPECT_EQ(gFresh, 2);  // the body holding the picture and the picture's block
    std::vector<Box> after = boxes();
    std::vector<uint32_t> newHandles = handles();
    ASSERT_EQ(after.size(), before.size());
    const int16_t dy = int16_t(of_kind(kKindImg).at(0).h - placeholder);
    ASSERT_GT(dy, 0);
    int32_t img = -1;
    for (size_t i = 0; i < after.size(); i++)
        if (after[i].kind == kKindImg) img = int32_t(i);
    for (size_t i = 0; i < after.size(); i++) {
        if (after[i].kind != kKindText) continue;
        // The same drawables, in their order: above the picture in place, below it moved.
        EXPECT_EQ(newHandles[i], oldHandles[i]) << i;
        EXPECT_EQ(after[i].text, before[i].text) << i;
        EXPECT_EQ(after[i].x, before[i].x) << i;
        EXPECT_EQ(after[i].y, before[i].y + (int32_t(i) > img ? dy : 0)) << i;
    }
    // The result is the layout made from scratch.
    relayout(0);
    EXPECT_EQ(gReused, 4); // no relayout reported
    std::vector<Box> scratch = boxes();
    ASSERT_EQ(scratch.size(), after.size());
    for (size_t i = 0; i < scratch.size(); i++) {
        EXPECT_EQ(scratch[i].kind, after[i].kind) << i;
        EXPECT_EQ(scratch[i].y, after[i].y) << i;
        EXPECT_EQ(scratch[i].x, after[i].x) << i;
        EXPECT_EQ(scratch[i].h, after[i].h) << i;
    }
}

TEST_F(BlockRegions, APreviousLayoutCutShortIsLaidOutAfreshNotCopiedFromFreedHandles) {
    ASSERT_EQ(lay_out(page("<p>one</p><p>two</p><p>three</p><p>four</p>"), 0), 1);
    std::vector<Box> whole = boxes();
    // A failed layout took back the last drawables; the regions still name them, and the
    // slots past the cut now hold the handle of a drawable the list does not own.
    DrawListTruncate(list_, 2);
    uint32_t decoy = DrawableNew(nullptr, kKindText, 0);
    auto* slots = static_cast<uint32_t*>(NqMidGetPtr(word_ptr<NqMID>(list_->items)));
    slots[2] = slots[3] = decoy;
    relayout(1);
    std::vector<uint32_t> now = handles();
    EXPECT_EQ(std::count(now.begin(), now.end(), decoy), 0);
    DrawableFree(decoy);
    std::vector<Box> after = boxes();
    ASSERT_EQ(after.size(), whole.size());
    for (size_t i = 0; i < whole.size(); i++) {
        EXPECT_EQ(after[i].text, whole[i].text) << i;
        EXPECT_EQ(after[i].y, whole[i].y) << i;
    }
    EXPECT_GE(gFresh, 2); // the cut blocks
    EXPECT_LE(gReused, 2);
}

TEST_F(BlockRegions, ALongPageLaidOutAgainComesOutWholeWhetherItsRegionsWerePendingOrNot) {
    std::string body;
    for (int i = 0; i < 60; i++)
        body += "<p>paragraph " + std::to_string(i) + "</p>";
    for (bool served : {false, true}) {
        // Not served, the events 100 leave the later regions pending at the relayout, whose
        // handles it gives back (the fixture's tear-down counts them).
        Layout::regions = served;
        ASSERT_EQ(lay_out(page(body), 0), 1);
        EXPECT_EQ(ProgressiveDone(list_), served);
        relayout(1);
        EXPECT_TRUE(ProgressiveDone(list_)) << served;
        std::vector<Box> reused = boxes();
        relayout(0);
        std::vector<Box> scratch = boxes();
        ASSERT_EQ(reused.size(), scratch.size()) << served;
        EXPECT_EQ(of_kind(kKindText).size(), 60u) << served;
        for (size_t i = 0; i < scratch.size(); i++) {
            EXPECT_EQ(reused[i].text, scratch[i].text) << served << " " << i;
            EXPECT_EQ(reused[i].y, scratch[i].y) << served << " " << i;
        }
    }
    Layout::regions = true;
}

TEST_F(BlockRegions, AnotherCardOrDocumentReusesNothing) {
    ASSERT_EQ(lay_out(page("<p>one</p><p>two</p>"), 0), 1);
    std::string other = compile_markup(page("<p>one</p><p>two</p><p>more</p>"));
    ASSERT_TRUE(open(other));
    root_ = LayoutNode{start_node(&doc_), 0, 0, 0};
    relayout(1);
    EXPECT_EQ(gReused, -1); // not a relayout of the same document
    EXPECT_EQ(of_kind(kKindText).size(), 3u);
}

} // namespace
