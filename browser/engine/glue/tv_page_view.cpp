// The page view: the draw of the card with the painter's canvas, the resize notice and the
// scroll state.
#include "browser/engine/glue/tv_page_view.h"

#include "browser/engine/glue/tv_app.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/framework/graphics/NqCanvas.h"

namespace {
TVPageView* gCurrent = nullptr; // the newest page view alive
} // namespace

TVPageView::TVPageView() : NqView(kVisible_Flag | kCanFocus_Flag), fPainter(this) {
    TVDrawSetPageView(this, &fPainter);
    gCurrent = this;
}

TVPageView::~TVPageView() {
    if (TVDrawPageView() == this) TVDrawSetPageView(nullptr, nullptr);
    if (gCurrent == this) gCurrent = nullptr;
}

void TVDrawScrollChanged(int16_t total, int16_t position, int16_t visible) {
    if (gCurrent) gCurrent->scrollChanged(total, position, visible);
}

void TVPageView::setCardDrawer(CardDrawer drawer, void* context) {
    fDrawer = drawer;
    fDrawerContext = context;
}

int32_t TVPageView::contentWidth() const {
    int32_t w = (getWidth() + 0xFFFF) >> 16;
    return fTotal > fVisible && fVisible >= 0 ? w - 4 : w; // the scroll bar's strip
}

void TVPageView::onDraw(NqCanvas* canvas) {
    fPainter.setCanvas(canvas);
    fDrawCanvas = canvas;
    NqRect clip;
    if (canvas->getClipBounds(&clip)) {
        int32_t width = (getWidth() + 0xFFFF) >> 16, content = contentWidth();
        int32_t x = clip.left >> 16, y = clip.top >> 16;
        int32_t w = (clip.right + 0xFFFF) >> 16, h = (clip.bottom + 0xFFFF) >> 16;
        if (x < content && fDrawer) fDrawer(fDrawerContext, x, y, w - x, h - y);
        if (content < width) fPainter.fillRectOpaque(0xFFFFFF, content, 0, width - content, (getHeight() + 0xFFFF) >> 16);
    }
    fDrawCanvas = nullptr;
    fPainter.setCanvas(nullptr);
    NqView::onDraw(canvas);
}

bool TVPageView::setSize(int32_t width, int32_t height) {
    bool same = width == getWidth() && height == getHeight();
    bool r = NqView::setSize(width, height);
    if (!same && TVEngineStarted()) TVGetEngineOps()->post(46, 0); // the view was resized
    return r;
}

bool TVPageView::scrollChanged(int16_t total, int16_t position, int16_t visible) {
    if (total == fTotal && position == fPosition && visible == fVisible) return false;
    fTotal = total;
    fPosition = position;
    fVisible = visible;
    invalidateScrollbar();
    return true;
}

void TVPageView::scrollState(int16_t* total, int16_t* position, int16_t* visible) const {
    if (total) *total = fTotal;
    if (position) *position = fPosition;
    if (visible) *visible = fVisible;
}

void TVPageView::getScrollRange(int32_t* position, int32_t* contentHeight, int32_t* visibleHeight) {
    int32_t total = fTotal < 0 ? 0 : fTotal, pos = fPosition < 0 ? 0 : fPosition;
    int32_t visible = fVisible < 0 ? 0 : fVisible;
    if (position) *position = pos << 16;
    if (contentHeight) *contentHeight = total << 16;
    if (visibleHeight) *visibleHeight = visible << 16;
}

void TVPageView::invalidate(int32_t x, int32_t y, int32_t w, int32_t h) {
    NqRect r;
    r.set(x << 16, y << 16, (x + w) << 16, (y + h) << 16);
    invalidateRect(&r);
}
