// The scroll bar widget and the skin's scroll-bar drawing that views with an on-screen bar use.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/widgets/NqProgressWidget.h"
#include "browser/framework/widgets/nq_widget_skin.h"

namespace {
constexpr int32_t kPoint = 18, kCap = 19, kMid = 20;
constexpr int32_t kTop = 0, kBottom = 1, kFore = 0, kBack = 1;
} // namespace

NqScrollBar::NqScrollBar(uint32_t flags) : NqWidget(flags & ~0xAu & kViewFlagsMask) {
    NqWidgetSkin skin(this);
    NqView::setSize(skin ? skin->scrollBarWidth() : 0, 0);
}

NqScrollBar* NqScrollBar::Create(uint32_t flags) {
    return new NqScrollBar(flags);
}

void NqScrollBar::setRange(int32_t minimum, int32_t maximum) {
    NQ_ASSERT_MSG(maximum >= minimum, "max >= min");
    if (maximum < minimum) maximum = minimum;
    if (minimum == fMin && maximum == fMax) return;
    fMin = minimum;
    fMax = maximum;
    invalidate();
}

void NqScrollBar::setValue(int32_t value) {
    if (value != fValue) fValue = value, invalidate();
}

void NqScrollBar::setPage(int32_t page) {
    NQ_ASSERT_MSG(page >= 0, "page >= 0");
    if (page < 0) page = 0;
    if (page != fPage) fPage = page, invalidate();
}

void NqScrollBar::setVertical(bool on) {
    if (on != fVertical) fVertical = on, invalidate();
}

bool NqScrollBar::setSize(int32_t width, int32_t height) {
    NqWidgetSkin skin(this);
    int32_t across = skin ? skin->scrollBarWidth() : 0;
    if (fVertical) return NqView::setSize(across, height < 0 ? 0 : height);
    return NqView::setSize(width < 0 ? 0 : width, across);
}

int32_t NqScrollBar::GetWidth(const NqUISkin* skin) {
    return skin ? skin->part(kPoint).fWidth << 16 : 0;
}

void NqScrollBar::ThumbSpan(int32_t trackStart, int32_t trackLength, int32_t value, int32_t range,
                            int32_t page, int32_t* start, int32_t* length) {
    *start = *length = 0;
    // A range of 0 (or less) has nothing to scroll: the thumb is the whole track.
    if (range <= 0) {
        *start = trackStart;
        *length = trackLength;
        return;
    }
    if (page >= range) return;
    int32_t v = value < 0 ? 0 : value > range ? range : value;
    int32_t s = int32_t(int64_t(trackLength) * v / range);
    int32_t l = int32_t(int64_t(trackLength) * page / range);
    if (s + l > trackLength) l = trackLength - s;
    *start = trackStart + s;
    *length = l;
}

void NqScrollBar::DrawBitmap(const NqUISkin* skin, NqCanvas* canvas, int32_t length, int32_t value,
                             int32_t range, int32_t page) {
    if (!skin) return;
    int32_t w = skin->part(kPoint).fWidth << 16, ph = skin->part(kPoint).fHeight << 16;
    int32_t ch = skin->part(kCap).fHeight << 16;
    skin->drawPartAt(canvas, 0, 0, kPoint, kTop);
    skin->drawPartAt(canvas, 0, length - ph, kPoint, kBottom);
    NqRect d;
    int32_t trackStart = ph, trackLength = length - 2 * ph;
    if (trackLength <= 0) return;
    d.set(0, trackStart, w, trackStart + trackLength);
    skin->drawPart(canvas, d, kMid, kBack);
    int32_t start, len;
    ThumbSpan(trackStart, trackLength, value, range, page, &start, &len);
    if (len <= 0) return;
    skin->drawPartAt(canvas, 0, start, kCap, kTop);
    skin->drawPartAt(canvas, 0, start + len - ch, kCap, kBottom);
    if (len > 2 * ch) {
        d.set(0, start + ch, w, start + len - ch);
        skin->drawPart(canvas, d, kMid, kFore);
    }
}

void NqScrollBar::onDraw(NqCanvas* canvas) {
    NqWidgetSkin skin(this);
    if (!skin) return;
    int32_t range = fMax - fMin;
    if (skin->hasBitmapScrollBar()) {
        DrawBitmap(skin, canvas, fVertical ? getHeight() : getWidth(), fValue - fMin, range, fPage);
        return;
    }
    NqRect r;
    getLocalBounds(&r);
    canvas->drawRect(r, 0xFFCCCCCC);
    int32_t along = fVertical ? getHeight() : getWidth();
    int32_t across = fVertical ? getWidth() : getHeight();
    if (along <= (3 << 16)) return;
    // Thumb length from the page fraction (the whole bar when the page covers the range).
    int32_t pos = range <= 0 || fValue < fMin ? 0
                  : fValue > fMax             ? 0x10000
                                              : int32_t((int64_t(fValue - fMin) << 16) / range);
    int32_t frac = range <= 0 || fPage >= range ? 0x10000 : int32_t((int64_t(fPage) << 16) / range);
    int32_t start = int32_t(int64_t(along) * pos >> 16) + (1 << 16);
    int32_t len = int32_t(int64_t(along) * frac >> 16);
    if (len < (3 << 16)) len = 3 << 16;
    if (start + len > along - (1 << 16)) start = along - (1 << 16) - len;
    if (start < (1 << 16)) start = 1 << 16;
    if (fVertical)
        r.set(1 << 16, start, across - (1 << 16), start + len);
    else
        r.set(start, 1 << 16, start + len, across - (1 << 16));
    canvas->drawRect(r, 0xFF666666);
}
