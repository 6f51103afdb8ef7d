// The progress bar widget: determinate from the skin's progress-line parts (37-39), activity
// from the skin's progress parts (9-11) moved by ticks on delayed events.
#include <cstring>
#include <initializer_list>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/widgets/NqProgressWidget.h"
#include "browser/framework/widgets/NqTextView.h"
#include "browser/framework/widgets/nq_widget_skin.h"

namespace {
constexpr int32_t kLeftCap = 37, kMiddle = 38, kRightCap = 39;
constexpr int32_t kActLeft = 9, kActMiddle = 10, kActRight = 11;
constexpr int32_t kFull = 1, kEmpty = 2;
} // namespace

NqProgressWidget::NqProgressWidget(uint32_t flags) : NqWidget(flags & ~0xAu & kViewFlagsMask) {
    NqWidgetSkin skin(this);
    if (skin) {
        fDelay = skin->progress().fAnimationDelay;
        setSize(getPreferredWidth(), skin->progress().fHeight << 16);
    }
    measureCover();
}

// The determinate bar covers the whole box, every pixel in one opaque colour, when its caps and
// middle are each one colour in both states, as tall as the box and the box is whole pixels:
// then nothing under the widget needs drawing where it stands.
void NqProgressWidget::measureCover() {
    NqWidgetSkin skin(this);
    bool covers = skin && fMode == kDeterminate_Mode;
    int32_t W = getWidth(), H = getHeight();
    if (covers && ((W | H) & 0xFFFF || W <= 0 || H <= 0)) covers = false;
    for (int32_t part : {kLeftCap, kMiddle, kRightCap}) {
        if (!covers) break;
        const NqUISkin::Part& p = skin->part(part);
        covers = p.fSolid[kFull] != 0 && p.fSolid[kEmpty] != 0 && int32_t(p.fHeight) << 16 == H;
    }
    setOpaque(covers);
}

void NqProgressWidget::sizeChanged() {
    NqWidget::sizeChanged();
    measureCover();
}

NqProgressWidget::~NqProgressWidget() {
    if (fTick) NqEvent::CancelDelayed(fTick);
}

NqProgressWidget* NqProgressWidget::Create(uint32_t flags) {
    return new NqProgressWidget(flags);
}

int32_t NqProgressWidget::getPreferredWidth() const {
    NqWidgetSkin skin(this);
    if (!skin) return 0;
    int32_t w = (skin->part(kLeftCap).fWidth + skin->part(kRightCap).fWidth) << 16;
    w += 2 * skin->progress().fTextOffset;
    if (fFlags & kShowText_Flag) {
        int32_t size = int32_t(skin->progress().fFont.fSize) << 16;
        if (fFlags & kPercent_Flag) {
            w += NqTextView_MeasureText("100 %", 5, size);
        } else {
            NqString t;
            t.appendInt(fRange);
            t.append("/");
            t.appendInt(fRange);
            w += NqTextView_MeasureText(t.text(), t.length(), size);
        }
    }
    return w;
}

void NqProgressWidget::resizeIfAuto() {
    if (fFlags & kAutosize_Flag) setSize(getPreferredWidth(), getHeight());
}

void NqProgressWidget::setRange(int32_t range) {
    NQ_ASSERT_MSG(range > 0, "range > 0");
    if (range == fRange) return;
    fRange = range;
    if (fMode == kDeterminate_Mode && fProgress > fRange) fProgress = fRange > 0 ? fRange : 0;
    resizeIfAuto();
    invalidate();
}

void NqProgressWidget::setProgress(int32_t progress) {
    NQ_ASSERT_MSG(progress >= 0, "progress >= 0");
    if (progress < 0) progress = 0;
    if (fMode == kDeterminate_Mode && progress > fRange) progress = fRange > 0 ? fRange : 0;
    if (progress == fProgress) return;
    if (fMode == kActivity_Mode && progress == 0) stopTicks();
    fProgress = progress;
    invalidate();
}

void NqProgressWidget::setMode(int32_t mode) {
    if (mode == fMode || (mode != kDeterminate_Mode && mode != kActivity_Mode)) return;
    stopTicks();
    fMode = mode;
    if (mode == kDeterminate_Mode && fProgress > fRange) fProgress = fRange > 0 ? fRange : 0;
    resizeIfAuto();
    measureCover();
    invalidate();
}

void NqProgressWidget::setFlag(uint8_t flag, bool on) {
    uint8_t flags = on ? uint8_t(fFlags | flag) : uint8_t(fFlags & ~flag);
    if (flags == fFlags) return;
    fFlags = flags;
    if (flag != kShowText_Flag || (fFlags & kAutosize_Flag)) resizeIfAuto();
    invalidate();
}

void NqProgressWidget::setAutosize(bool on) {
    setFlag(kAutosize_Flag, on);
}
void NqProgressWidget::setPercent(bool on) {
    setFlag(kPercent_Flag, on);
}
void NqProgressWidget::setShowText(bool on) {
    setFlag(kShowText_Flag, on);
}

void NqProgressWidget::getText(NqString* out) const {
    char text[kTextRoom];
    formatText(text);
    out->set(text);
}

int32_t NqProgressWidget::formatText(char out[kTextRoom]) const {
    out[0] = 0;
    if (fMode != kDeterminate_Mode || !(fFlags & kShowText_Flag) || fRange <= 0) return 0;
    char* end;
    if (fFlags & kPercent_Flag) {
        int32_t r = fRange, p = fProgress;
        while (r > 128) {
            r >>= 1;
            p >>= 1;
        }
        end = NqStringFormatInt(100 * p / r, out);
        *end++ = '%';
    } else {
        // Two numbers of at most 11 characters and the slash.
        end = NqStringFormatInt(fProgress, out);
        *end++ = '/';
        end = NqStringFormatInt(fRange, end);
    }
    *end = 0;
    return int32_t(end - out);
}

void NqProgressWidget::inflate(const NqRODom* dom, const NqRODomNode* node) {
    NqWidget::inflate(dom, node);
    int32_t value;
    bool on;
    if (dom->getAttrInts(node, "range", &value, 1) == 1) {
        setMode(kDeterminate_Mode);
        setRange(value);
        setPercent(!dom->findBool(node, "percent", &on) || on);
        setShowText(!dom->findBool(node, "text", &on) || on);
        if (dom->getAttrInts(node, "progress", &value, 1) == 1) setProgress(value);
    } else {
        setMode(kActivity_Mode);
        bool running = !dom->findBool(node, "progress", &on) || on;
        setProgress(running ? 1 : 0);
    }
}

// --- ticks -----------------------------------------------------------------------------------

void NqProgressWidget::stopTicks() {
    if (fTick) NqEvent::CancelDelayed(fTick);
    fTick = 0;
    fTickSeq++;
}

void NqProgressWidget::scheduleTick() {
    if (fTick) return;
    NqEvent* e = new NqEvent(kCustom_NqEvent, getSinkID());
    e->setFast32(fTickSeq);
    fTick = NqEvent::PostDelayedTo(e, fDelay, getSinkID());
    NQ_ASSERT_MSG(fTick != 0, "tick posted");
}

bool NqProgressWidget::HandleEvent(NqEvent* event) {
    if (event->getType() != kCustom_NqEvent) return NqView::HandleEvent(event);
    if (event->getFast32() != fTickSeq || fMode != kActivity_Mode || fProgress == 0) {
        if (event->getFast32() == fTickSeq) fTick = 0;
        return true;
    }
    fTick = 0;
    fProgress = fProgress > 0x7FFFFFFF - 2 ? 1 : fProgress + 2;
    invalidate();
    return true;
}

// --- drawing ---------------------------------------------------------------------------------

void NqProgressWidget::onDraw(NqCanvas* canvas) {
    NqWidgetSkin skin(this);
    if (!skin) return;
    if (fMode == kActivity_Mode)
        drawActivity(canvas, skin);
    else
        drawDeterminate(canvas, skin);
}

void NqProgressWidget::drawDeterminate(NqCanvas* canvas, const NqUISkin* skin) {
    int32_t W = getWidth(), H = getHeight();
    int32_t wl = skin->part(kLeftCap).fWidth << 16, wr = skin->part(kRightCap).fWidth << 16;
    int32_t ph = skin->part(kMiddle).fHeight << 16;
    NqRect d;
    // A range of 0 or less shows the empty bar: nothing divides by it.
    int32_t R = fRange, P = fProgress;
    if (R <= 0 || W <= 0) {
        R = 1;
        P = 0;
    }
    while (R > 128) {
        R >>= 1;
        P >>= 1;
    }
    // The part of the range each cap spans, in 16.16 like the progress it is compared with.
    int64_t p16 = int64_t(P) << 16, r16 = int64_t(R) << 16;
    int64_t leftSpan = r16 * wl / (W > 0 ? W : 1);
    int64_t rightSpan = r16 * wr / (W > 0 ? W : 1);
    int32_t y = (H - ph) / 2;
    int32_t leftState = p16 > leftSpan / 2 ? kFull : kEmpty;
    int32_t rightState = p16 < r16 - rightSpan / 2 ? kEmpty : kFull;
    int32_t x = wl, end = W - wr;
    int32_t fill = x;
    if (wl + wr < W && p16 > leftSpan) {
        fill = int32_t(int64_t(P) * W / R);
        if (fill > end) fill = end;
        if (fill < x) fill = x;
    }
    int32_t emptyFrom = P < R && fill < end ? fill : end;
    if (!drawSolidBar(canvas, skin, y, ph, leftState, fill, emptyFrom, rightState)) {
        skin->drawPartAt(canvas, 0, y, kLeftCap, leftState);
        if (fill > x) {
            d.set(x, y, fill, y + ph);
            drawMiddle(canvas, skin, d, kFull);
        }
        if (emptyFrom < end) {
            d.set(emptyFrom, y, end, y + ph);
            drawMiddle(canvas, skin, d, kEmpty);
        }
        skin->drawPartAt(canvas, end, y, kRightCap, rightState);
    }
    // The percentage or "value/range", centred over the bar on the skin's text line.
    if (!skin->progress().fShowText) return;
    char text[kTextRoom];
    int32_t length = formatText(text);
    if (length == 0) return;
    NqPaint paint;
    NqWidgetSkin_FontPaint(skin->progress().fFont, &paint);
    // Centred by the text's own alignment, which places it from the glyphs it draws.
    paint.setTextAlign(NqPaint::kCenterAlign);
    canvas->drawText(text, length, W / 2, skin->progress().fTextY, paint,
                     NqCanvas::kLeftAnchor | NqCanvas::kBaselineAnchor);
}

// A covering bar's caps and middle segments are each one rectangle of one colour: they go to
// the canvas together, with one set-up for the four. False (nothing drawn) when a cap is not
// such a rectangle on this canvas.
bool NqProgressWidget::drawSolidBar(NqCanvas* canvas, const NqUISkin* skin, int32_t y, int32_t ph,
                                    int32_t leftState, int32_t fill, int32_t emptyFrom,
                                    int32_t rightState) {
    if (!(getPrivFlags() & kOpaque_PrivFlag) || !NqUISkin::DrawsSolidPartsAsRects(canvas)) return false;
    int32_t wl = skin->part(kLeftCap).fWidth << 16, end = getWidth() - (skin->part(kRightCap).fWidth << 16);
    NqRect rects[4];
    uint32_t colours[4];
    int32_t n = 0;
    if (!skin->solidPartAt(0, y, kLeftCap, leftState, &rects[n], &colours[n])) return false;
    n++;
    if (fill > wl) {
        rects[n].set(wl, y, fill, y + ph);
        colours[n++] = skin->part(kMiddle).fSolid[kFull];
    }
    if (emptyFrom < end) {
        rects[n].set(emptyFrom, y, end, y + ph);
        colours[n++] = skin->part(kMiddle).fSolid[kEmpty];
    }
    if (!skin->solidPartAt(end, y, kRightCap, rightState, &rects[n], &colours[n])) return false;
    canvas->drawRects(rects, colours, n + 1);
    return true;
}

// A widget that covers its box fills the middle's colour over exactly the segment: a scaled
// picture ends a fraction of a pixel short, which could leave a column of the box unpainted.
void NqProgressWidget::drawMiddle(NqCanvas* canvas, const NqUISkin* skin, const NqRect& d,
                                  int32_t state) {
    if (getPrivFlags() & kOpaque_PrivFlag)
        canvas->drawRect(d, skin->part(kMiddle).fSolid[state]);
    else
        skin->drawPart(canvas, d, kMiddle, state);
}

void NqProgressWidget::drawActivity(NqCanvas* canvas, const NqUISkin* skin) {
    int32_t W = getWidth(), H = getHeight();
    int32_t wl = skin->part(kActLeft).fWidth << 16, wr = skin->part(kActRight).fWidth << 16;
    int32_t tile = skin->part(kActMiddle).fWidth << 16;
    int32_t ph = skin->part(kActMiddle).fHeight << 16;
    int32_t y = (H - ph) / 2;
    skin->drawPartAt(canvas, 0, y, kActLeft, 0);
    skin->drawPartAt(canvas, W - wr, y, kActRight, 0);
    if (tile > 0 && W - wr > wl) {
        NqAutoCanvasRestore keep(canvas);
        NqRect clip;
        clip.set(wl, 0, W - wr, H);
        canvas->clipRect(clip);
        int32_t tilePixels = tile >> 16;
        int32_t x = wl + ((fProgress % tilePixels) << 16) - tile;
        for (; x < W - wr; x += tile)
            skin->drawPartAt(canvas, x, y, kActMiddle, 0);
    }
    if (fProgress != 0) scheduleTick();
}
