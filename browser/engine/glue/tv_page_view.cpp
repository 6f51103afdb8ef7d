// The page view: the draw of the card with the painter's canvas, the resize notice and the
// scroll state.
#include "browser/engine/glue/tv_page_view.h"

#include "browser/engine/glue/tv_app.h"
#include "browser/engine/browser/browser.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/engine/glue/tv_icons.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/wm/uitimer.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/image/NqImageView.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"

namespace {
constexpr int32_t kSplashImage = 1041; // the engine's resource image of the splash
TVPageView* gCurrent = nullptr; // the newest page view alive

void post_engine(uint16_t type, uint32_t code) {
    if (TVEngineStarted()) TVGetEngineOps()->post(type, code);
}
} // namespace

TVPageView::TVPageView() : NqView(kVisible_Flag | kCanFocus_Flag), fPainter(this) {
    TVDrawSetPageView(this, &fPainter);
    gCurrent = this;
}

TVPageView::~TVPageView() {
    if (fSplash) fSplash->Release();
    if (TVDrawPageView() == this) TVDrawSetPageView(nullptr, nullptr);
    if (gCurrent == this) gCurrent = nullptr;
}

void TVDrawScrollChanged(int16_t total, int16_t position, int16_t visible) {
    if (gCurrent) gCurrent->scrollChanged(total, position, visible);
}

void TVShowSplash(int32_t, const char*) {
    if (!gCurrent || BrowserConfigGetBool("browser:splashdisable")) return;
    gCurrent->toggleSplash();
}

void TVPageView::toggleSplash() {
    NqViewLayer* layer = getLayer();
    if (fSplash) {
        removeChild(fSplash);
        fSplash->Release();
        fSplash = nullptr;
        if (layer) layer->setSoftKeyBarVisible(true);
    } else {
        NqImage* picture = nullptr;
        if (NqMID* data = TVResourceImageLoad(kSplashImage)) {
            picture = NqImage::CreateFromBytes(NqMidGetPtr(data), NqMidGetSize(data));
            GlueMemRelease(data);
        }
        fSplash = new NqImageView(kVisible_Flag);
        if (picture) {
            fSplash->setImage(picture, false);
            picture->Release();
        }
        fSplash->setFit(1); // stretched over the whole view
        fSplash->setLoop(true);
        fSplash->setSize(getWidth(), getHeight());
        addChildAt(fSplash, 0, 0, -1);
        if (layer) layer->setSoftKeyBarVisible(false);
    }
    invalidate(0, 0, (getWidth() + 0xFFFF) >> 16, (getHeight() + 0xFFFF) >> 16);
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
    if (fSplash) { // the splash covers the page: only the children draw
        NqView::onDraw(canvas);
        return;
    }
    fPainter.setCanvas(canvas);
    fDrawCanvas = canvas;
    NqRect clip;
    if (canvas->getClipBounds(&clip)) {
        int32_t width = (getWidth() + 0xFFFF) >> 16, content = contentWidth();
        int32_t x = clip.left >> 16, y = clip.top >> 16;
        int32_t w = (clip.right + 0xFFFF) >> 16, h = (clip.bottom + 0xFFFF) >> 16;
        if (x < content && fDrawer) fDrawer(fDrawerContext, x, y, w - x, h - y);
        if (content < width)
            fPainter.fillRectOpaque(0xFFFFFF, content, 0, width - content,
                                    (getHeight() + 0xFFFF) >> 16);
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

NqTextEditView* TVPageView::createEditView() {
    auto* view = static_cast<NqTextEditView*>(NqTextEditView::Create(0)); // hidden
    if (!view) return nullptr;
    view->setLineCount(1);
    view->setLocationPixels(0, 0);
    NqEventSink::AddListener(view, this);
    adoptChild(view, -1);
    return view;
}

bool TVPageView::HandleEvent(NqEvent* event) {
    if (event && event->getType() == kTimer_NqEvent) {
        int32_t index = 0;
        if (event->findInt("timer-data", &index)) UIImageAnimationTimer(uint32_t(index));
    } else if (event && event->getType() == kTextEdit_NqEvent) {
        uint32_t flags = NqTextEditView::GetChangeFlags(event);
        if (flags & NqTextEditView::kScrolled_Change) post_engine(104, 0);
        int32_t old = -1;
        NqTextEditView* edit = NqTextEditView::GetChangeView(event);
        if ((flags & NqTextEditView::kFocus_Change) && event->findInt("_private_oldState", &old) &&
            old == NqTextEditView::kEditing && edit &&
            edit->getFocusState() != NqTextEditView::kEditing)
            post_engine(103, 0);
    }
    return NqView::HandleEvent(event);
}

void TVPageView::postLayout() {
    post_engine(7, 0);
    NqView::postLayout();
}

bool TVPageView::focusNextChild(NqView*, bool forward) {
    if (NqViewLayer* layer = getLayer()) layer->setFocus(nullptr, kDirectFocus);
    post_engine(103, 0);
    post_engine(1, forward ? 211 : 210);
    return true;
}
