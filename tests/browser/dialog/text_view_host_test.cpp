// The static text view beside FreeType driven on its own (Python's binding, unhinted DejaVu
// Sans, the face the host build draws with): where lines break, where each line's ink lies for
// each alignment, the ellipsis, the sizes the flags give, and a dialog's text on the screen.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "browser/framework/graphics/NqBitmap.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/dialog/NqDialog.h"
#include "browser/framework/view/dialog/NqDialogView.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "browser/framework/widgets/NqProgressWidget.h"
#include "browser/framework/widgets/NqRadioGroupWidget.h"
#include "browser/framework/widgets/NqTextView.h"
#include "tests/browser/view/view_fixture.h"

namespace {

struct Box {
    int32_t left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    bool empty() const { return left > right; }
    void add(int32_t x, int32_t y) {
        left = std::min(left, x), right = std::max(right, x + 1);
        top = std::min(top, y), bottom = std::max(bottom, y + 1);
    }
};

struct PeerLine {
    Box ink;
    int32_t advance64 = 0;
    std::string text;
};

struct Peer {
    int32_t ascent = 0, descent = 0;
    std::vector<PeerLine> lines;
};

Peer peer(int32_t sizePx, int32_t widthPx, const std::string& text) {
    Peer p;
    std::string cmd = "/usr/bin/python3 " NQ_TEST_DIR "/dialog/text_lines_peer.py "
                      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf " +
                      std::to_string(sizePx) + " " + std::to_string(widthPx) + " '" + text + "'";
    FILE* in = popen(cmd.c_str(), "r");
    if (!in) return p;
    char buf[512];
    while (fgets(buf, sizeof buf, in)) {
        PeerLine l;
        char words[256] = "";
        if (sscanf(buf, "metrics %d %d", &p.ascent, &p.descent) == 2) continue;
        if (sscanf(buf, "line %d %d %d %d %d %255[^\n]", &l.ink.left, &l.ink.top, &l.ink.right,
                   &l.ink.bottom, &l.advance64, words) >= 5) {
            l.text = words;
            p.lines.push_back(l);
        }
    }
    pclose(in);
    return p;
}

// A 565 bitmap the view draws itself into, white first.
class Target {
  public:
    Target(int32_t w, int32_t h) : fW(w), fH(h) {
        fBitmap.setConfig(NqBitmap::kRGB16Config, w, h);
        fBitmap.allocPixels(kNqMemSeverityFatal);
        fCanvas = new NqCanvas(&fBitmap);
    }
    ~Target() { delete fCanvas; }
    void draw(NqView* v) {
        fCanvas->drawARGB(255, 255, 255, 255);
        v->onDraw(fCanvas);
    }
    // Where this and another drawing of the same size differ by more than a quarter of green.
    Box diff(Target& other) {
        Box b;
        for (int32_t y = 0; y < fH; y++)
            for (int32_t x = 0; x < fW; x++)
                if (std::abs(((at(x, y) >> 5) & 0x3F) - ((other.at(x, y) >> 5) & 0x3F)) > 16)
                    b.add(x, y);
        return b;
    }
    uint16_t at(int32_t x, int32_t y) {
        auto* p = static_cast<uint16_t*>(fBitmap.lockPixels());
        uint16_t v = p[y * (fBitmap.rowBytes() / 2) + x];
        fBitmap.unlockPixels();
        return v;
    }
    // Ink: more than a quarter of black on white (green below 48 of 63), in rows top..bottom.
    Box ink(int32_t top = 0, int32_t bottom = INT_MAX) {
        Box b;
        for (int32_t y = std::max(top, 0); y < std::min(bottom, fH); y++)
            for (int32_t x = 0; x < fW; x++)
                if (((at(x, y) >> 5) & 0x3F) < 48) b.add(x, y);
        return b;
    }

  private:
    int32_t fW, fH;
    NqBitmap fBitmap;
    NqCanvas* fCanvas;
};

class TextViews : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        launch();
        uidemo::harness_run(10);
    }
    // A view of the face at size px, no margins, black text.
    NqTextView* make(int32_t sizePx, uint32_t flags, int32_t widthPx) {
        NqTextView* v = NqTextView::Create(NqView::kVisible_Flag);
        v->setMargins(0, 0);
        v->setTextColor(0xFF000000);
        v->setTextSize(sizePx << 16);
        v->setSize(widthPx << 16, 0);
        v->setFlags(flags);
        return v;
    }
    int32_t lineHeightPx(NqTextView* v) { return (v->getHeight() >> 16) / v->countLines(); }
};

void expect_near(const Box& got, const Box& want, int32_t dx, int32_t dy, const char* what) {
    EXPECT_NEAR(got.left, want.left + dx, 1) << what;
    EXPECT_NEAR(got.right, want.right + dx, 1) << what;
    EXPECT_NEAR(got.top, want.top + dy, 1) << what;
    EXPECT_NEAR(got.bottom, want.bottom + dy, 1) << what;
}

TEST_F(TextViews, WrappedLinesBreakAndInkAsFreeTypeLaysThemOut) {
    const std::string text = "The quick brown fox jumps over the lazy dog";
    for (int32_t width : {100, 150}) {
        Peer want = peer(16, width, text);
        ASSERT_GE(want.lines.size(), 2u) << "the peer ran";
        NqTextView* v = make(16, NqTextView::kWrap_Flag | NqTextView::kAutoSize_Flag, width);
        v->setText(text.c_str(), 0);
        // The width stays, the height follows the lines; the line pitch is the face's.
        EXPECT_EQ(v->getWidth(), width << 16);
        ASSERT_EQ(v->countLines(), int32_t(want.lines.size())) << width;
        int32_t pitch = lineHeightPx(v);
        EXPECT_NEAR(pitch, want.ascent + want.descent, 1);
        EXPECT_EQ(v->getHeight() % pitch, 0);
        Target t(width + 8, int32_t(want.lines.size()) * pitch + 8);
        t.draw(v);
        for (size_t i = 0; i < want.lines.size(); i++) {
            int32_t top = int32_t(i) * pitch;
            Box got = t.ink(top, top + pitch);
            ASSERT_FALSE(got.empty()) << want.lines[i].text;
            // The baseline lies the ascent below the line's top.
            int32_t baseline = top + pitch - want.descent;
            expect_near(got, want.lines[i].ink, 0, baseline, want.lines[i].text.c_str());
        }
        v->Release();
    }
}

TEST_F(TextViews, AlignmentPlacesTheLineInItsWidth) {
    const std::string text = "Wig";
    Peer want = peer(16, 1000, text);
    ASSERT_EQ(want.lines.size(), 1u);
    const PeerLine& line = want.lines[0];
    struct Case {
        int32_t align, marginX;
        double origin; // the line's x for a 120-pixel view
    } cases[] = {
        {NqTextView::kStart_Align, 0, 0},
        {NqTextView::kStart_Align, 7, 7},
        {NqTextView::kMiddle_Align, 0, (120 - line.advance64 / 64.0) / 2},
        {NqTextView::kEnd_Align, 0, 120 - line.advance64 / 64.0},
        {NqTextView::kEnd_Align, 7, 113 - line.advance64 / 64.0},
    };
    for (const Case& c : cases) {
        NqTextView* v = make(16, 0, 120);
        v->setSize(120 << 16, 24 << 16);
        v->setMargins(c.marginX << 16, 2 << 16);
        v->setTextAlign(c.align);
        v->setText(text.c_str(), 0);
        Target t(128, 28);
        t.draw(v);
        Box got = t.ink();
        int32_t dx = int32_t(c.origin + (c.origin < 0 ? -0.5 : 0.5));
        expect_near(got, line.ink, dx, 2 + want.ascent,
                    ("align " + std::to_string(c.align)).c_str());
        v->Release();
    }
}

TEST_F(TextViews, EllipsisEndsACutLineInDotsWithinTheWidth) {
    const std::string text = "Connecting to the network";
    Peer want = peer(16, 1000, text);
    ASSERT_EQ(want.lines.size(), 1u);
    ASSERT_GT(want.lines[0].ink.right, 80) << "the text is wider than the view";
    for (bool ellipsis : {false, true}) {
        NqTextView* v = make(16, ellipsis ? uint32_t(NqTextView::kEllipsis_Flag) : 0u, 80);
        v->setSize(80 << 16, 20 << 16);
        v->setText(text.c_str(), 0);
        Target t(120, 20);
        t.draw(v);
        Box all = t.ink();
        ASSERT_FALSE(all.empty());
        // The last inked column: dots sit on the baseline, letters rise above it.
        Box last;
        for (int32_t y = 0; y < 20; y++)
            if (((t.at(all.right - 1, y) >> 5) & 0x3F) < 48) last.add(all.right - 1, y);
        int32_t baseline = want.ascent;
        if (ellipsis) {
            EXPECT_LE(all.right, 80);
            EXPECT_GE(last.top, baseline - 3) << "a dot ends the line";
        } else {
            EXPECT_GT(all.right, 80) << "without the flag the line runs on";
        }
        v->Release();
    }
}

TEST_F(TextViews, FlagsSizeTheViewAndRefusedValuesChangeNothing) {
    Peer want = peer(12, 1000, "Menu");
    ASSERT_EQ(want.lines.size(), 1u);
    NqTextView* v = NqTextView::Create(NqView::kVisible_Flag | NqView::kCanFocus_Flag |
                                       NqView::kClickable_Flag);
    EXPECT_EQ(v->getFlags(), 0u);
    v->setMargins(3 << 16, 2 << 16);
    v->setTextSize(12 << 16);
    v->setFlags(NqTextView::kAutoSize_Flag);
    v->setText("Menu", 0);
    // The text's own size plus the margins on both sides.
    EXPECT_NEAR(v->getWidth() / 65536.0, want.lines[0].advance64 / 64.0 + 6, 0.5);
    int32_t one = v->getHeight();
    EXPECT_NEAR((one >> 16) - 4, want.ascent + want.descent, 1);
    // A hard line break adds a line; a trailing one an empty line.
    v->setText("Menu\nBack", 0);
    EXPECT_EQ(v->countLines(), 2);
    EXPECT_EQ(v->getHeight() - (4 << 16), 2 * (one - (4 << 16)));
    v->setText("Menu\n", 0);
    EXPECT_EQ(v->countLines(), 2);
    // Values out of range are refused.
    v->setFlags(8);
    v->setTextSize(0);
    v->setTextAlign(3);
    v->setFontStyle(64);
    EXPECT_EQ(v->getFlags(), uint32_t(NqTextView::kAutoSize_Flag));
    EXPECT_EQ(v->getTextSize(), 12 << 16);
    EXPECT_EQ(v->getTextAlign(), 0);
    EXPECT_EQ(v->getFontStyle(), 0u);
    // The back colour fills the view.
    v->setText("", 0);
    v->setSize(10 << 16, 10 << 16);
    v->setBackColor(0xFF0000FF);
    Target t(12, 12);
    t.draw(v);
    EXPECT_EQ(t.at(5, 5), 0x001F);
    EXPECT_EQ(t.at(11, 11), 0xFFFF);
    v->Release();
}

// A notice's text entry shows its text on the screen.
TEST_F(TextViews, DialogTextEntryDrawsItsText) {
    NqDialog* d = new NqDialog(NqDialog::kNotice_Intent);
    d->addText("Hello");
    uint32_t id = NqDialog::show(d, app_, nullptr);
    uidemo::harness_run(50);
    NqView* content = NqDialogMgr::DialogIDToLayer(id)->getContentView();
    ASSERT_GE(content->countChildren(), 1);
    auto* text = static_cast<NqTextView*>(content->getChild(content->countChildren() - 1));
    NqString shown;
    text->getText(&shown);
    ASSERT_STREQ(shown.text(), "Hello");
    int32_t x = 0, y = 0;
    for (NqView* v = text; v; v = v->getParent())
        x += v->getX(), y += v->getY();
    int32_t x0 = x >> 16, y0 = y >> 16, w = text->getWidth() >> 16, h = text->getHeight() >> 16;
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    // The ink's width is the face's "Hello" at the view's size, whatever the skin's colours.
    Peer want = peer(text->getTextSize() >> 16, 1000, "Hello");
    ASSERT_EQ(want.lines.size(), 1u);
    const uint16_t* px = uidemo::harness_pixels();
    uint16_t back = px[(y0 + h - 1) * 176 + x0 + w - 1];
    Box got;
    for (int32_t yy = y0; yy < y0 + h; yy++)
        for (int32_t xx = x0; xx < x0 + w; xx++)
            if (px[yy * 176 + xx] != back) got.add(xx, yy);
    ASSERT_FALSE(got.empty()) << "the entry draws its text";
    EXPECT_NEAR(got.right - got.left, want.lines[0].ink.right - want.lines[0].ink.left, 2);
    EXPECT_NEAR(got.bottom - got.top, want.lines[0].ink.bottom - want.lines[0].ink.top, 2);
}

// Button and check box labels: the ink a label adds to the widget's look lies where FreeType
// puts the same text at the skin's label origin, in the skin's font; a button too narrow for
// its label cuts it with dots before its right end.
TEST_F(TextViews, WidgetLabelsInkWhereTheSkinPutsThem) {
    NqUISkin* skin = NqUISkin::GetCurrent();
    ASSERT_NE(skin, nullptr);
    const int32_t rightEnd = skin->part(NqUISkin::kButtonLeft_Part + 2).fWidth;
    const int32_t ends = skin->part(NqUISkin::kButtonLeft_Part).fWidth + rightEnd;
    struct Case {
        bool button, autosize;
        int32_t widthPx; // without autosize
        const char* label;
    } cases[] = {
        {true, true, 0, "OK"},
        {true, true, 0, "Cancel"},
        {true, false, 90, "Send"},
        {false, true, 0, "Remember me"},
    };
    for (const Case& c : cases) {
        const NqUISkinFont& font = c.button ? skin->buttonFont() : skin->checkFont(false);
        Peer want = peer(font.fSize, 1000, c.label);
        ASSERT_EQ(want.lines.size(), 1u) << c.label;
        const PeerLine& line = want.lines[0];
        auto draw = [&](const char* label, Target& t) {
            NqView* v;
            int32_t originX, baseline;
            if (c.button) {
                auto* b = new NqButtonWidget(NqView::kVisible_Flag);
                b->setAutosize(c.autosize);
                if (!c.autosize) b->setSize(c.widthPx << 16, b->getHeight());
                b->setLabel(label);
                originX = b->labelX(), baseline = skin->buttonTextY();
                v = b;
            } else {
                auto* b = new NqCheckBoxWidget(NqView::kVisible_Flag);
                b->setSize(120 << 16, b->getHeight());
                b->setAutosize(false);
                b->setLabel(label);
                originX = skin->checkText(false)[0], baseline = skin->checkText(false)[1];
                v = b;
            }
            if (c.button && c.autosize && label) {
                EXPECT_NEAR(v->getWidth() / 65536.0, ends + line.advance64 / 64.0, 0.5)
                    << "the width of the ends and the label, " << c.label;
            }
            t.draw(v);
            v->Release();
            return std::pair<int32_t, int32_t>((originX + 0x8000) >> 16, baseline >> 16);
        };
        Target with(160, 24), without(160, 24);
        auto origin = draw(c.label, with);
        // The same widget without its label, as wide as the labelled one.
        if (c.button && c.autosize) {
            auto* b = new NqButtonWidget(NqView::kVisible_Flag);
            b->setLabel(c.label);
            int32_t w = b->getWidth();
            b->setLabel(nullptr);
            b->setAutosize(false);
            b->setSize(w, b->getHeight());
            without.draw(b);
            b->Release();
        } else {
            draw(nullptr, without);
        }
        Box got = with.diff(without);
        ASSERT_FALSE(got.empty()) << c.label << " draws its label";
        expect_near(got, line.ink, origin.first, origin.second, c.label);
    }
    // Too narrow: the ink stays before the right end part and ends in a dot on the baseline.
    auto* b = new NqButtonWidget(NqView::kVisible_Flag);
    b->setAutosize(false);
    b->setSize(44 << 16, b->getHeight());
    b->setLabel("Disconnect");
    ASSERT_EQ(b->getWidth(), 44 << 16);
    Target with(160, 24), without(160, 24);
    with.draw(b);
    b->setLabel(nullptr);
    b->setSize(44 << 16, b->getHeight());
    without.draw(b);
    b->Release();
    Box got = with.diff(without);
    ASSERT_FALSE(got.empty());
    EXPECT_LE(got.right, 44 - rightEnd);
    Box last;
    for (int32_t y = 0; y < 24; y++)
        if (std::abs(((with.at(got.right - 1, y) >> 5) & 0x3F) -
                     ((without.at(got.right - 1, y) >> 5) & 0x3F)) > 16)
            last.add(got.right - 1, y);
    EXPECT_GE(last.top, (skin->buttonTextY() >> 16) - 3) << "a dot ends the label";
    NqUISkin::Release(skin);
}

} // namespace

// The bar's text: the percentage of the halved values or "value/range", its ink where FreeType
// puts the same text centred over the bar on the skin's text line, in the progress font.
TEST_F(TextViews, ProgressBarTextIsCentredOnTheSkinsTextLine) {
    NqUISkin* skin = NqUISkin::GetCurrent();
    ASSERT_NE(skin, nullptr);
    const NqUISkinFont& font = skin->progress().fFont;
    const int32_t baseline = skin->progress().fTextY >> 16;
    struct Case {
        int32_t range, progress;
        bool percent;
        const char* text;
    } cases[] = {{200, 50, true, "25%"}, {200, 50, false, "50/200"}, {100, 100, true, "100%"},
                 {1000, 999, true, "99%"}};
    for (const Case& c : cases) {
        Peer want = peer(font.fSize ? font.fSize : 12, 1000, c.text);
        ASSERT_EQ(want.lines.size(), 1u) << c.text;
        auto draw = [&](bool text, Target& t) {
            NqProgressWidget* w = NqProgressWidget::Create(NqView::kVisible_Flag);
            w->setAutosize(false);
            w->setRange(c.range);
            w->setProgress(c.progress);
            w->setPercent(c.percent);
            w->setShowText(text);
            w->setSize(168 << 16, w->getHeight());
            NqString shown;
            w->getText(&shown);
            if (text) {
                EXPECT_STREQ(shown.text(), c.text);
            }
            t.draw(w);
            w->Release();
        };
        Target with(168, 24), without(168, 24);
        draw(true, with);
        draw(false, without);
        Box got = with.diff(without);
        ASSERT_FALSE(got.empty()) << c.text << " is drawn";
        const PeerLine& line = want.lines[0];
        int32_t originX = int32_t(84 - line.advance64 / 128.0 + 0.5);
        expect_near(got, line.ink, originX, baseline, c.text);
    }
    skin->Release();
}
