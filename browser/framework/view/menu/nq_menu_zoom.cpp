// The zoom balloon: shown in the layer's floater for the selected item after the zoom delay,
// fading in and, after the zoom time, out again.
#include "browser/framework/view/menu/nq_menu_zoom.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/animate/NqAnimate.h"
#include "browser/framework/view/menu/NqMenuView.h"

namespace {
constexpr int32_t kGap = 4 << 16;
}

void NqMenuViewCore::updateZoom() {
    if (!fVisibleRows || fSkin.fZoomStyle != NqMenuViewSkin::kZoomOverlay) return;
    if (!fZoom) fZoom = new NqMenuZoomView(fView);
    bool show = false;
    NqRect r;
    if (fView->getLayerFocus() == fView && fSelection < fCount && hasField(kZoomedField) &&
        itemRect(fSelection, &r))
        show = !fCache.GetString(fSelection, fFields[kZoomedField]).isEmpty();
    if (show)
        fZoom->show(fSelection, r);
    else
        fZoom->hide();
}

NqMenuZoomView::NqMenuZoomView(NqMenuView* menu)
    : NqView(0), fMenu(menu), fZoomDelay(menu->getSkin().fZoomDelay),
      fZoomTime(menu->getSkin().fZoomTime) {}

NqMenuZoomView::~NqMenuZoomView() {
    if (fPending) NqEvent::CancelDelayed(fPending);
    stopFade();
}

void NqMenuZoomView::show(uint16_t item, const NqRect& itemRect) {
    hide();
    fItem = item;
    NqViewLayer* layer = fMenu->getLayer();
    if (!layer || layer->getWidth() <= 0 || !layer->getFloater()) return;
    layer->addFloater(this);
    fShown = true;
    NqMenuViewCore* core = fMenu->core();
    const NqMenuBoxElement* zoomed = fMenu->getSkin().find(&NqMenuViewSkin::fZoomed);
    int32_t w = 0, h = 0;
    if (zoomed) core->measureBox(*zoomed, item, &w, &h);
    if (w > layer->getWidth()) w = layer->getWidth();
    int32_t x = (layer->getWidth() - w) / 4 * 3;
    NqPoint top{0, 0}, bottom{0, 0};
    fMenu->localToFloater(NqPoint{itemRect.left, itemRect.top}, &top);
    fMenu->localToFloater(NqPoint{itemRect.left, itemRect.bottom}, &bottom);
    int32_t floaterHeight = layer->getFloater()->getHeight();
    if (floaterHeight <= 0) floaterHeight = layer->getHeight();
    int32_t y;
    if (floaterHeight - bottom.y < h) {
        y = top.y + kGap - h;
        core->fBalloonAbove = true;
    } else {
        y = bottom.y - kGap;
        core->fBalloonAbove = false;
    }
    setBounds(x, y, w, h);
    setVisible(false);
    NqEvent* e = new NqEvent(kZoomEvent, getSinkID());
    fPending = NqEvent::PostDelayedTo(e, fZoomDelay, getSinkID());
}

void NqMenuZoomView::hide() {
    if (fPending) NqEvent::CancelDelayed(fPending);
    fPending = 0;
    stopFade();
    setVisible(false);
    if (fShown) {
        if (NqViewLayer* layer = fMenu->getLayer()) layer->removeFloater(this);
        fShown = false;
    }
}

bool NqMenuZoomView::HandleEvent(NqEvent* e) {
    if (e->getType() != kZoomEvent) return NqView::HandleEvent(e);
    if (e->getFast16() == kFadedOut) {
        if (e->getFast32() == fFadeGeneration) hide();
        return true;
    }
    fPending = 0;
    if (!isVisible()) {
        setVisible(true);
        startFade(0, 250);
        if (fZoomTime != 0) {
            NqEvent* next = new NqEvent(kZoomEvent, getSinkID());
            fPending = NqEvent::PostDelayedTo(next, kFadeDuration + fZoomTime, getSinkID());
        }
    } else {
        startFade(250, 0);
    }
    return true;
}

// The balloon's fade: the toolkit's fade, which on its last step of a fade-out tells the
// balloon to hide (by an event, as the animation is still in its call then).
class NqMenuBalloonFade : public NqFadeAnimate {
  public:
    NqMenuBalloonFade(NqMenuZoomView* balloon, uint8_t from, uint8_t to, uint32_t generation)
        : NqFadeAnimate(balloon, from, to, 0), fOut(to == 0), fGeneration(generation) {}
    void apply(uint32_t elapsed) override {
        NqFadeAnimate::apply(elapsed);
        if (!fOut || !fView || !isRunning() || elapsed < uint32_t(getDuration())) return;
        NqEvent* e = new NqEvent(NqMenuZoomView::kZoomEvent, fView->getSinkID());
        e->setFast16(NqMenuZoomView::kFadedOut);
        e->setFast32(fGeneration);
        NqEvent::PostTo(e, fView->getSinkID());
    }

  private:
    bool fOut;
    uint32_t fGeneration;
};

void NqMenuZoomView::stopFade() {
    fFadeGeneration++;
    if (!fFade) return;
    fFade->stop();
    fFade->Release();
    fFade = nullptr;
}

void NqMenuZoomView::startFade(uint8_t from, uint8_t to) {
    stopFade();
    setBuffered(true, from);
    fFade = new NqMenuBalloonFade(this, from, to, fFadeGeneration);
    fFade->setDuration(kFadeDuration);
    fFade->setInterval(kFadeStep);
    fFade->start();
}

void NqMenuZoomView::onDraw(NqCanvas* canvas) {
    const NqMenuBoxElement* zoomed = fMenu->getSkin().find(&NqMenuViewSkin::fZoomed);
    if (!zoomed || fItem == 0xFFFF) return;
    NqRect r{0, 0, getWidth(), getHeight()};
    fMenu->core()->drawItem(canvas, *zoomed, r, fItem);
}
