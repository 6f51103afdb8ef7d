// The dialogs' progress line: a label and either its own determinate bar or an embedded
// activity widget, between the skin's top and bottom rules.
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/widgets/NqProgressWidget.h"
#include "browser/framework/widgets/NqTextView.h"
#include "browser/framework/widgets/nq_widget_skin.h"

namespace {
constexpr int32_t kLeftCap = 37, kMiddle = 38, kRightCap = 39;

// One bar segment from fraction a to b (16.16 of the width): the caps where it reaches the
// ends, the middle between.
void draw_segment(const NqUISkin* skin, NqCanvas* canvas, int32_t W, int32_t top, int32_t a,
                  int32_t b, int32_t state) {
    int32_t x0 = int32_t(int64_t(W) * a >> 16), x1 = int32_t(int64_t(W) * b >> 16);
    int32_t wl = skin->part(kLeftCap).fWidth << 16, wr = skin->part(kRightCap).fWidth << 16;
    int32_t h = skin->part(kMiddle).fHeight << 16;
    if (a == 0) {
        skin->drawPartAt(canvas, 0, top, kLeftCap, state);
        x0 = wl;
    }
    if (b == 0x10000) {
        skin->drawPartAt(canvas, W - wr, top, kRightCap, state);
        x1 = W - wr;
    }
    if (x1 > x0) {
        NqRect d;
        d.set(x0, top, x1, top + h);
        skin->drawPart(canvas, d, kMiddle, state);
    }
}
} // namespace

NqProgressView::NqProgressView(uint32_t flags) : NqWidget(flags & kViewFlagsMask) {
    fLabel = NqTextView::Create(kVisible_Flag);
    NqWidgetSkin skin(this);
    if (skin) {
        const NqUISkinFont& f = skin->progressViewFont();
        if (f.fSize) fLabel->setTextSize(int32_t(f.fSize) << 16);
        fLabel->setFontStyle(f.fStyle);
        if (f.fColor) fLabel->setTextColor(f.fColor);
    }
    adoptChild(fLabel);
    fRange = -1;
    setRange(0);
}

NqProgressView* NqProgressView::Create(uint32_t flags) {
    return new NqProgressView(flags);
}

void NqProgressView::setRange(int32_t range) {
    bool modeChanged = (fRange == 0) != (range == 0);
    fRange = range;
    bool changed = false;
    if (range == 0 && !fActivity) {
        fActivity = NqProgressWidget::Create(kVisible_Flag);
        fActivity->setMode(NqProgressWidget::kActivity_Mode);
        fActivity->setProgress(1);
        adoptChild(fActivity);
        changed = true;
    } else if (range != 0 && fActivity) {
        removeChild(fActivity);
        fActivity = nullptr;
        changed = true;
    }
    if (changed || modeChanged) layoutChildren();
    invalidate();
}

void NqProgressView::setValue(int32_t value) {
    if (value == fValue) return;
    fValue = value;
    if (fRange != 0) invalidate();
}

void NqProgressView::setText(const char* text) {
    fLabel->setText(text, 0);
}

bool NqProgressView::setSize(int32_t width, int32_t) {
    NqWidgetSkin skin(this);
    int32_t h = 0;
    if (skin)
        h = skin->progressViewLine(0)[0] + skin->progressViewLine(1)[0] +
            (skin->part(kLeftCap).fHeight << 16);
    return NqView::setSize(width, h);
}

void NqProgressView::sizeChanged() {
    NqView::sizeChanged();
    layoutChildren();
}

void NqProgressView::layoutChildren() {
    NqWidgetSkin skin(this);
    if (!skin) return;
    int32_t top = skin->progressViewLine(0)[0], bottom = skin->progressViewLine(1)[0];
    int32_t h = getHeight() - top - bottom;
    if (h < 0) h = 0;
    if (!fActivity) {
        fLabel->setBounds(0, top, getWidth(), h);
        return;
    }
    NqSize size;
    NqSize avail = {getWidth(), h};
    fLabel->getPreferredSize(&size, &avail);
    int32_t lw = size.fWidth < getWidth() ? size.fWidth : getWidth();
    fLabel->setBounds(0, top, lw, h);
    fActivity->setBounds(lw, top, getWidth() - lw, h);
}

void NqProgressView::onDraw(NqCanvas* canvas) {
    NqWidgetSkin skin(this);
    if (!skin) return;
    int32_t W = getWidth(), H = getHeight();
    const int32_t* topRule = skin->progressViewLine(0);
    const int32_t* bottomRule = skin->progressViewLine(1);
    NqRect r;
    if (topRule[0] > 0) {
        r.set(0, 0, W, topRule[0]);
        canvas->drawRect(r, uint32_t(topRule[1]));
    }
    if (bottomRule[0] > 0) {
        r.set(0, H - bottomRule[0], W, H);
        canvas->drawRect(r, uint32_t(bottomRule[1]));
    }
    if (fRange == 0) {
        draw_segment(skin, canvas, W, topRule[0], 0, 0x10000, 0);
        return;
    }
    uint32_t v = uint32_t(fValue), range = uint32_t(fRange);
    if (v > range) v = range;
    if (range >= 0x80000000u) {
        v >>= 1;
        range >>= 1;
    }
    int32_t f = int32_t((uint64_t(v) << 16) / range);
    if (f > 0) draw_segment(skin, canvas, W, topRule[0], 0, f, 1);
    if (f < 0x10000) draw_segment(skin, canvas, W, topRule[0], f, 0x10000, 2);
}
