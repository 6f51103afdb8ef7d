// The zoom balloon: shown in the layer's floater for the selected item after the zoom delay,
// fading in and, after the zoom time, out again.
#include "browser/framework/view/menu/nq_menu_zoom.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/view/NqViewLayer.h"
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
    fFading = false;
    fFadeGeneration++;
    setVisible(false);
    if (fShown) {
        if (NqViewLayer* layer = fMenu->getLayer()) layer->removeFloater(this);
        fShown = false;
    }
}

bool NqMenuZoomView::HandleEvent(NqEvent* e) {
    if (e->getType() != kZoomEvent) return NqView::HandleEvent(e);
    fPending = 0;
    fFading = false;
    fFadeGeneration++;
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

void NqMenuZoomView::startFade(int32_t from, int32_t to) {
    fFadeFrom = from;
    fFadeTo = to;
    fFadeElapsed = 0;
    fFading = true;
    setBuffered(true, uint8_t(from));
    NqEvent* step = new NqRPCEvent(FadeProc, getSinkID());
    step->setFast32(fFadeGeneration);
    NqEvent::PostDelayedTo(step, kFadeStep, getSinkID());
}

void NqMenuZoomView::FadeProc(NqEventSink* sink, NqEvent* e) {
    auto* z = static_cast<NqMenuZoomView*>(sink);
    if (!z->fFading || e->getFast32() != z->fFadeGeneration) return;
    z->fFadeElapsed += kFadeStep;
    int32_t t = z->fFadeElapsed >= kFadeDuration ? kFadeDuration : z->fFadeElapsed;
    int32_t alpha = z->fFadeFrom + (z->fFadeTo - z->fFadeFrom) * t / kFadeDuration;
    z->setBuffered(true, uint8_t(alpha));
    z->invalidate();
    if (t >= kFadeDuration) {
        z->fFading = false;
        if (z->fFadeTo == 0) z->hide();
        return;
    }
    NqEvent* step = new NqRPCEvent(FadeProc, z->getSinkID());
    step->setFast32(z->fFadeGeneration);
    NqEvent::PostDelayedTo(step, kFadeStep, z->getSinkID());
}

void NqMenuZoomView::onDraw(NqCanvas* canvas) {
    const NqMenuBoxElement* zoomed = fMenu->getSkin().find(&NqMenuViewSkin::fZoomed);
    if (!zoomed || fItem == 0xFFFF) return;
    NqRect r{0, 0, getWidth(), getHeight()};
    fMenu->core()->drawItem(canvas, *zoomed, r, fItem);
}
