// The application container: construction, the layer stack with the dimmer, the layout of
// the bars, and the container's end.
#include "browser/framework/apps/NqAppContainerList.h"
#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/NqRootView.h"
#include "browser/framework/view/nq_skin.h"
#include "browser/framework/view/softkeys/NqSKHandler.h"
#include "browser/framework/view/transition/NqTransition.h"
#include "browser/framework/view/view_attachments.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {
// The dimmer under the first dialog: the skin's dimmer colour everywhere but under its dialog.
class DimmerLayer : public NqViewLayer {
  public:
    DimmerLayer(NqViewLayer* dialog, uint32_t colour, bool magic)
        : NqViewLayer(kVisible_Flag), fDialog(dialog), fColour(colour), fMagic(magic) {}
    void onDraw(NqCanvas* canvas) override {
        if (fMagic) return;
        NqRect all;
        getLocalBounds(&all);
        NqRect hole = {0, 0, 0, 0};
        if (fDialog && fDialog->getParent() == getParent() && fDialog->isVisible()) {
            fDialog->getBounds(&hole);
            constexpr int32_t kInset = 2 << 16;
            hole.set(hole.left + kInset, hole.top + kInset, hole.right - kInset,
                     hole.bottom - kInset);
        }
        if (!hole.intersect(all)) {
            canvas->drawRect(all, fColour);
            return;
        }
        NqRect band;
        band.set(all.left, all.top, all.right, hole.top);
        if (!band.isEmpty()) canvas->drawRect(band, fColour);
        band.set(all.left, hole.bottom, all.right, all.bottom);
        if (!band.isEmpty()) canvas->drawRect(band, fColour);
        band.set(all.left, hole.top, hole.left, hole.bottom);
        if (!band.isEmpty()) canvas->drawRect(band, fColour);
        band.set(hole.right, hole.top, all.right, hole.bottom);
        if (!band.isEmpty()) canvas->drawRect(band, fColour);
    }
    NqViewLayer* fDialog;
    uint32_t fColour;
    bool fMagic;
};

// What the container list's dispatch pass calls of a container.
void dispatch_for_list(NqAppContainer* ac, NqEvent* e) {
    ac->dispatch(e);
    NqEvent::ReportPostResult(e, kNqEventHandled);
}
void end_for_list(NqAppContainer* ac) {
    ac->end(nullptr);
}
const NqAppContainerOps kContainerOps = {dispatch_for_list, end_for_list};
} // namespace

// Takes over the creator's reference on the application.
NqAppContainer::NqAppContainer(NqApplication* app, const char* name) : NqView(0), fApp(app) {
    NQ_ASSERT((getPrivFlags() & (kIsLayer_PrivFlag | kIsAC_PrivFlag)) == 0);
    setPrivFlag(kIsAC_PrivFlag, true);
    if (!app) NqThrow(kNqExceptionType, 5000);
    fSKView = app->createWidget(kNqSoftKeyView_WidgetType, 0);
    fTitleView = app->createWidget(kNqTitleBar_WidgetType, 0);
    if (!fSKView || !fTitleView) {
        if (fSKView) fSKView->Release();
        if (fTitleView) fTitleView->Release();
        fSKView = fTitleView = nullptr;
        NqThrow(kNqExceptionType, 5000);
    }
    fSKHandler = new NqSKHandler(this);
    NqTransitionSet::Create(&fTransitions);
    fProgressHost = new NqView(kVisible_Flag);
    adoptChild(fProgressHost, -1);
    adoptChild(app, -1); // the creator's reference becomes the child list's
    addChild(app->getFloater(), -1);
    adoptChild(fTitleView, -1);
    adoptChild(fSKView, -1);
    fTopAppLayerIndex = APP_LAYER_INDEX;
    AddListener(app, fTitleView);
    AddListener(app, fSKView);
    refreshSoftKeys(app);
    notifyListeners(nullptr, NqViewLayer::kTitle_Status);
    prepareBackground();
    NQ_ASSERT(app->getSkin()->getBGFlags(NqUISkin::kApp_BGType) & NqUISkin::kOpaque_BGFlag);
    setOpaque(true);
    NqAppContainerList::SetOps(&kContainerOps);
    NqAppContainerList::Add(this, name);
}

NqAppContainer::~NqAppContainer() {
    NqAppContainerList::Remove(this);
    NqTransitionSet::Destroy(fTransitions);
    fTransitions = nullptr;
    fDestroying = true;
    FreeOpaqueViewList(fOpaqueList);
    fOpaqueList = nullptr;
    // The layers go as plain children, silently.
    while (NqView* c = firstChild()) {
        c->setPrivFlag(kBeingPopped_PrivFlag, true);
        if (c->isLayer()) {
            NqViewLayer* l = static_cast<NqViewLayer*>(c);
            for (NqView* v = l->fFocusView; v && v != l; v = v->getParent())
                v->setPrivFlag(kFocus_PrivFlag, false);
            l->setPrivFlag(kFocus_PrivFlag, false);
            l->fFocusView = nullptr;
        }
        unlink(c);
        c->Release();
    }
    delete fSKHandler;
    fSKHandler = nullptr;
    fBackground.release();
}

// --- layers ----------------------------------------------------------------------------------

NqViewLayer* NqAppContainer::getTopLayer(bool* isDialog) const {
    int32_t i = topLayerIndex();
    NQ_ASSERT(i >= 0);
    if (isDialog) *isDialog = i > fTopAppLayerIndex;
    NqView* v = i >= 0 ? getChild(i) : nullptr;
    return v && v->isLayer() ? static_cast<NqViewLayer*>(v) : nullptr;
}

NqViewLayer* NqAppContainer::layerAbove(NqViewLayer* layer) const {
    NQ_ASSERT(layer->getAC() == this);
    NQ_ASSERT(layer != fDimmerLayer);
    int32_t i = indexOfChild(layer) + 2, top = topLayerIndex();
    if (i < 0 || i > top) return nullptr;
    NqView* v = getChild(i);
    if (v == fDimmerLayer) {
        i += 2;
        if (i > top) return nullptr;
        v = getChild(i);
    }
    return static_cast<NqViewLayer*>(v);
}

NqViewLayer* NqAppContainer::layerBelow(NqViewLayer* layer) const {
    NQ_ASSERT(layer->getAC() == this);
    NQ_ASSERT(layer != fDimmerLayer);
    int32_t i = indexOfChild(layer) - 2;
    if (i < APP_LAYER_INDEX) return nullptr;
    NqView* v = getChild(i);
    if (v == fDimmerLayer) {
        i -= 2;
        if (i < APP_LAYER_INDEX) return nullptr;
        v = getChild(i);
    }
    return static_cast<NqViewLayer*>(v);
}

void NqAppContainer::pushLayer(NqViewLayer* layer, int32_t type) {
    if (!NQ_CHECK(layer != nullptr) || !NQ_CHECK((unsigned)type < (unsigned)kLayerTypeCount))
        return;
    int32_t a;
    DimmerLayer* dimmer = nullptr;
    if (type == kDialog_LayerType) {
        a = topLayerIndex();
        if (!fDimmerLayer) {
            NQ_ASSERT(a == fTopAppLayerIndex);
            dimmer =
                new DimmerLayer(layer, fApp->getSkin()->getColor(NqUISkin::kDimmer_Color),
                                getSinkID() == NqAppLauncher::GetMagicACID() && getSinkID() != 0);
            dimmer->setBounds(0, 0, getWidth(), getHeight());
        }
    } else {
        a = fTopAppLayerIndex;
        fTopAppLayerIndex += 2;
    }
    NqView* prev = getChild(a);
    NQ_ASSERT(prev && prev->isLayer());
    NQ_ASSERT(prev != layer);
    if (prev && prev->isLayer()) static_cast<NqViewLayer*>(prev)->activate(false);
    if (dimmer) {
        NQ_ASSERT(fDimmerLayer == nullptr);
        fDimmerLayer = dimmer;
        addChild(dimmer, a + 2);
        addChild(dimmer->getFloater(), a + 3);
        dimmer->Release(); // the container's reference is the one left
        a += 2;
    }
    NqApplication* app = fApp;
    layer->getFloater()->setBounds(app->getX(), app->getY(), app->getWidth(), app->getHeight());
    addChild(layer, a + 2);
    addChild(layer->getFloater(), a + 3);
    layer->activate(true);
    notifyListeners(layer, NqViewLayer::kLayers_Status);
    layer->takeFocus(true);
    refreshSoftKeys(layer);
}

void NqAppContainer::popLayer(NqViewLayer* layer) {
    int32_t index = indexOfChild(layer), top = topLayerIndex();
    if (!NQ_CHECK(layer && index > APP_FLOAT_INDEX && (index & 1) && index <= top)) return;
    NqViewLayer* topLayer = getTopLayer(nullptr);
    if (!NQ_CHECK(topLayer != nullptr)) return;
    bool wasTop = layer == topLayer;
    if (wasTop) layer->activate(false);
    layer->AddRef();
    if (index == fTopAppLayerIndex + 4 && fDimmerLayer) {
        if (wasTop) {
            NqViewLayer* d = fDimmerLayer;
            NQ_ASSERT(d->RefCount() == 1);
            fDimmerLayer = nullptr;
            NqView* floater = d->getFloater();
            d->setPrivFlag(kBeingPopped_PrivFlag, true);
            d->AddRef();
            removeChild(d);
            removeChild(floater);
            d->Release();
        } else {
            DimmerLayer* d = static_cast<DimmerLayer*>(fDimmerLayer);
            d->fDialog = layerAbove(layer);
            if (!d->fMagic) d->invalidate();
        }
        index = indexOfChild(layer);
    }
    NQ_ASSERT(index == indexOfChild(layer));
    layer->setPrivFlag(kBeingPopped_PrivFlag, true);
    NqView* floater = layer->getFloater();
    removeChild(layer);
    removeChild(floater);
    layer->setPrivFlag(kBeingPopped_PrivFlag, false);
    if (index <= fTopAppLayerIndex) {
        fTopAppLayerIndex -= 2;
        NQ_ASSERT(fTopAppLayerIndex >= APP_LAYER_INDEX);
    }
    if (wasTop) {
        NqViewLayer* newTop = getTopLayer(nullptr);
        NQ_ASSERT(newTop != nullptr && newTop != layer);
        if (newTop) {
            newTop->activate(true);
            notifyListeners(newTop, NqViewLayer::kLayers_Status);
            refreshSoftKeys(newTop);
        }
    }
    layer->Release();
}

void NqAppContainer::refreshSoftKeys(NqViewLayer* layer) {
    // Only the top layer's soft keys show; the next key or query rebuilds them.
    if (!fSKHandler || fDestroying || (layer && layer != getTopLayer(nullptr))) return;
    fSKHandler->reset();
}

void NqAppContainer::notifyListeners(NqViewLayer* layer, uint32_t bits) {
    if (fDestroying) return;
    constexpr uint32_t kTopOnly = NqViewLayer::kFocus_Status | NqViewLayer::kIndicator_Status |
                                  NqViewLayer::kLayerMode_Status | NqViewLayer::kInputCase_Status;
    if (bits & kTopOnly) {
        NQ_ASSERT(layer);
        if (!layer || layer != getTopLayer(nullptr)) bits &= ~kTopOnly;
    }
    if (!bits) return;
    NqAppStatusEvent e(bits, 0);
    SendToListeners(fApp, &e);
    if (bits & NqViewLayer::kLayers_Status) notifyDevice(3);
    relayout();
}

void NqAppContainer::notifyDevice(int32_t code) {
    if (getSinkID() != NqAppLauncher::GetMagicACID() || getSinkID() == 0)
        DevAppStateChanged(code, fApp);
}

// --- layout ----------------------------------------------------------------------------------

void NqAppContainer::getMinContentBounds(NqRect* out) const {
    NQ_ASSERT(out);
    if (out) *out = fMinContentBounds;
}

void NqAppContainer::relayoutIfTop(NqViewLayer* layer) {
    if (!fDestroying && layer == getTopLayer(nullptr)) relayout();
}

void NqAppContainer::relayout() {
    if (fDestroying || !fTitleView || !fSKView) return;
    int32_t W = getWidth(), H = getHeight();
    int32_t T = 0;
    if (fTitleView->isVisible()) {
        fTitleView->setSize(W, fTitleView->getHeight());
        T = fTitleView->getHeight();
    }
    int32_t S = fSKView->getHeight();
    fSKView->setSize(W, S);
    fSKView->setLocation(0, H - S);
    NqViewLayer* top = getTopLayer(nullptr);
    bool showSK = top && top->isSoftKeyBarVisible();
    fSKView->setVisible(showSK);
    int32_t B = showSK ? H - S : H;
    if (NqView* last = fProgressHost->lastChild()) {
        last->setSize(W, last->getHeight());
        int32_t P = last->getHeight();
        B -= P;
        fProgressHost->setLocation(0, B);
        fProgressHost->setSize(W, P);
    } else {
        fProgressHost->setSize(0, 0);
    }
    int32_t n = countChildren();
    fApp->setBounds(0, T, W, B - T);
    for (int32_t i = APP_FLOAT_INDEX; i <= n - 3; i += 2)
        getChild(i)->setBounds(0, T, W, B - T);
    // Application layers above the first sit where the application does.
    for (int32_t i = APP_LAYER_INDEX + 2; i <= fTopAppLayerIndex; i += 2)
        getChild(i)->setBounds(0, T, W, B - T);
    if (fDimmerLayer) fDimmerLayer->setBounds(0, 0, W, H);
    NqSize size = {W, H}, titleSize = {0, 0}, skSize = {0, 0};
    NQ_ASSERT(fTitleView->getPreferredSize(&titleSize, &size));
    NQ_ASSERT(fSKView->getPreferredSize(&skSize, &size));
    NQ_ASSERT(titleSize.fHeight > 0);
    NQ_ASSERT(skSize.fHeight > 0);
    NqRect bounds;
    bounds.set(0, titleSize.fHeight, W, H - skSize.fHeight);
    if (bounds.left != fMinContentBounds.left || bounds.top != fMinContentBounds.top ||
        bounds.right != fMinContentBounds.right || bounds.bottom != fMinContentBounds.bottom) {
        fMinContentBounds = bounds;
        NqEvent e(kNotify_NqEvent, 0);
        e.addString("info", "NqAppContainer::MinContentBoundsChanged");
        SendToListeners(this, &e);
    }
}

void NqAppContainer::sizeChanged() {
    relayout();
    NqView::sizeChanged();
}

// --- drawing ---------------------------------------------------------------------------------

void NqAppContainer::prepareBackground() {
    fBackground.release();
    fBackground.prepare(fApp->getSkin(), NqUISkin::kApp_BGType, this);
}

void NqAppContainer::onDraw(NqCanvas* canvas) {
    if (getSinkID() == NqAppLauncher::GetMagicACID()) return;
    NqRect r;
    getLocalBounds(&r);
    if (!fBackground.draw(fApp->getSkin(), NqUISkin::kApp_BGType, canvas, this, r)) invalidate();
}

namespace {
// The screen area of a view in the containers' coordinates.
void add_device_bounds(const NqView* v, hsGRegion* to) {
    NqRect local;
    v->getLocalBounds(&local);
    hsGMatrix m;
    v->rootTransform(&m);
    hsGRect top;
    m.MapRect(hsGRect{local.left, local.top, local.right, local.bottom}, &top);
    NqRect r;
    r.set(top.left, top.top, top.right, top.bottom);
    hsGIRect dev;
    NqRootView::MapToDevice(r, &dev);
    if (dev.right > dev.left && dev.bottom > dev.top) to->Union(*to, dev);
}

// Every visible view marked as a covering surface (dialog views) under v.
void add_covering(const NqView* v, hsGRegion* to) {
    if (!v->isVisible()) return;
    if (v->getPrivFlags() & NqView::kCoverSurface_PrivFlag) add_device_bounds(v, to);
    for (int32_t i = 0, n = v->countChildren(); i < n; i++)
        add_covering(v->getChild(i), to);
}
} // namespace

// The magic container covers the screen only where its dialogs are, with its soft-key bar and
// title then: it holds the keys while it covers anything.
void NqAppContainer::updateCoveredArea() {
    hsGRegion covered;
    add_covering(this, &covered);
    if (!covered.IsEmpty()) {
        if (fSKView && fSKView->isVisibleInTree()) add_device_bounds(fSKView, &covered);
        if (fTitleView && fTitleView->isVisibleInTree()) add_device_bounds(fTitleView, &covered);
    }
    NqAppLauncher::SetMagicAppKeys(!covered.IsEmpty());
    NqRootView::SetMagicRegion(covered);
}

void NqAppContainer::invalidateTop(const NqRect& r) {
    if (fDestroying || !isVisible()) return;
    if (getSinkID() == NqAppLauncher::GetMagicACID()) updateCoveredArea();
    NqRootView::InvalidateRect(r);
    if (!fRedrawPending) fRedrawRequested = true;
}

void NqAppContainer::requestRedraw() {
    NqEvent::PostTo(new NqEvent(kACRedraw_EventType, getSinkID()), getSinkID());
    fRedrawRequested = false;
    fRedrawPending = true;
}

void NqAppContainer::SetNeedsFullDraw(NqView* view) {
    if (NqAppContainer* ac = view ? view->getRootAC() : nullptr) ac->fFullDraw = true;
}

void NqAppContainer::FreeOpaqueViewList(NqOpaqueNode* list) {
    NqFreeOpaqueViewList(list);
}

uint32_t NqAppContainer::GetFrontACID() {
    return NqAppLauncher::GetFrontACID();
}

void NqAppContainer::drawRedraw() {
    fRedrawPending = false;
    bool full = fFullDraw;
    if (NqRootView::Draw(this, &fOpaqueList, full, fGeneration) && full) fFullDraw = false;
}

// --- the end ---------------------------------------------------------------------------------

bool NqAppContainer::end(NqEvent* quitEvent) {
    fApp->dismissDialogs();
    if (NqViewLayer* top = getTopLayer(nullptr)) top->activate(false);
    setVisible(false);
    return NqAppLauncher::ContainerEnded(getSinkID(), quitEvent);
}
