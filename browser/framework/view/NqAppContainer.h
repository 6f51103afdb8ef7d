// The application container: the root view of one application context. It holds the
// application (the bottom layer), the dialog layers above it with the dimmer under the first
// dialog, the title and soft-key views and a host of progress views; it routes the context's
// key and pen input through its layers, turns invalidations into throttled screen redraws and
// carries out the application's end.
#pragma once

#include <cstdint>

#include "browser/framework/apps/NqAppTable.h"
#include "browser/framework/view/NqView.h"
#include "browser/framework/view/skin/NqUISkinBackground.h"

class NqApplication;
class NqViewLayer;
class NqEventQ;
class NqSKHandler;
class NqTransitionSet;

// The container machinery's private event types.
enum : uint16_t { kACRedraw_EventType = 28, kACActivate_EventType = 29, kACClose_EventType = 30 };

class NqAppContainer : public NqView {
  public:
    enum LayerType : int32_t { kApp_LayerType = 0, kDialog_LayerType = 1, kLayerTypeCount = 2 };
    enum : int32_t { APP_LAYER_INDEX = 1, APP_FLOAT_INDEX = 2 };

    // Builds the container around an application made in the current context (which the
    // container's queue serves); throws ("S32", 5000) without a title or soft-key view.
    NqAppContainer(NqApplication* app, const char* name);
    ~NqAppContainer() override;
    // A new context with its queue, the factory's application made in it and the container
    // around it: the container's id, or 0 (no free context, no application) with everything
    // given back. The new context stays current.
    static uint32_t Create(const char* name, NqApplicationFactory factory);

    bool HandleEvent(NqEvent* event) override;
    void onDraw(NqCanvas* canvas) override;
    void sizeChanged() override;
    void invalidateTop(const NqRect& r) override;

    NqApplication* getApp() const { return fApp; }
    NqViewLayer* getTopLayer(bool* isDialog) const;
    void pushLayer(NqViewLayer* layer, int32_t type);
    void popLayer(NqViewLayer* layer);
    NqViewLayer* layerAbove(NqViewLayer* layer) const;
    NqViewLayer* layerBelow(NqViewLayer* layer) const;
    NqViewLayer* getDimmer() const { return fDimmerLayer; }
    void refreshSoftKeys(NqViewLayer* layer);
    void notifyListeners(NqViewLayer* layer, uint32_t bits);
    void getMinContentBounds(NqRect* out) const;
    void relayout();
    void relayoutIfTop(NqViewLayer* layer);
    void requestRedraw();
    bool end(NqEvent* quitEvent);
    bool takeEvent(NqEvent** event);
    // Carries out one event of the context (ownership passes).
    void dispatch(NqEvent* event);
    // One event of this container's queue, then the redraw it asked for; 0 when none waited.
    int32_t dispatchOne();
    NqView* getTitleView() const { return fTitleView; }
    // The view whose children are the progress views, laid out above the soft-key bar.
    NqView* getProgressHost() const { return fProgressHost; }
    NqView* getSoftKeyView() const { return fSKView; }
    bool needsFullDraw() const { return fFullDraw; }
    NqSKHandler* getSKHandler() const { return fSKHandler; }
    NqTransitionSet* transitions() const { return fTransitions; }
    int32_t skDialogCount() const { return fSKDialogCount; }
    void addSKDialog(int32_t delta) { fSKDialogCount += delta; }
    int32_t penState() const { return fPenState; }
    // The application background as prepared for the application's skin; the application
    // prepares it again when it changes skin.
    const NqUISkinBackground& background() const { return fBackground; }
    void prepareBackground();

    static void SetNeedsFullDraw(NqView* view);
    static void FreeOpaqueViewList(NqOpaqueNode* list);
    static uint32_t GetFrontACID();
    void notifyDevice(int32_t code);

  private:
    void updateCoveredArea();
    int32_t topLayerIndex() const { return countChildren() - 4; }
    bool routeClick(NqEvent* e);
    bool routeKey(NqEvent* e);
    void onAppMessage(NqEvent* e, bool handled);
    NqView* hitTest(NqView* v, NqPoint p, NqPoint* local);
    void drawRedraw();

    NqApplication* fApp;
    NqSKHandler* fSKHandler = nullptr;
    NqTransitionSet* fTransitions = nullptr;
    int32_t fSKDialogCount = 0;
    NqView* fSKView = nullptr;
    NqView* fTitleView = nullptr;
    NqView* fProgressHost = nullptr;
    NqViewLayer* fDimmerLayer = nullptr;
    NqOpaqueNode* fOpaqueList = nullptr;
    NqUISkinBackground fBackground; // the application background, prepared for the container
    NqRect fMinContentBounds = {0, 0, 0, 0};
    uint32_t fGeneration = 0;
    uint32_t fPenTarget = 0;
    int16_t fPenState = -1;
    int16_t fTopAppLayerIndex = 1;
    bool fRedrawRequested = false;
    bool fDestroying = false;
    bool fRedrawPending = false;
    bool fFullDraw = true;
    uint16_t fHeldSoftKey = 0;
    uint32_t fHeldSoftKeyLayer = 0;
};
