// View layers: full-screen views that an application container stacks. A layer owns the focus
// of the views inside it, its soft keys, its title, a floater view for pop-ups, and the records
// of the keys held down, which turn a held key into repeat and long-press events.
#pragma once

#include <cstdint>

#include "browser/framework/view/NqView.h"

class NqKeyEvent;

// The key timing in force (milliseconds and a count); the defaults until the configuration is read.
struct NqKeyTiming {
    int32_t fFirstRepeatDelay;
    int32_t fNthRepeatDelay;
    int32_t fLongPressRepeatCount;
};

class NqViewLayer : public NqView {
  public:
    enum ScrollMode : int32_t { kPrevFocus = 0, kNextFocus = 1 };
    enum StatusBits : uint32_t {
        kTitle_Status = 1,
        kLayers_Status = 2,
        kFocus_Status = 4,
        kIndicator_Status = 8,
        kLayerMode_Status = 16,
        kInputCase_Status = 32,
        kAll_Status = 63,
    };

    explicit NqViewLayer(uint32_t flags = kVisible_Flag);
    ~NqViewLayer() override;

    bool HandleEvent(NqEvent* event) override;
    void inflateChildren(const NqRODom* dom, const NqRODomNode* node) override;
    virtual bool setTitle(const char* title);
    virtual bool filterSoftKey(NqEvent* softKeyEvent);
    virtual bool handleBack();
    virtual void focusChanging(NqView* lose, NqView* gain);
    virtual void activated(bool active);

    NqAppContainer* getAC() const;
    bool isTopLayer() const;
    NqViewLayer* nextLayerUp() const;
    NqViewLayer* nextLayerDown() const;
    NqView* getFocusView() const { return fFocusView; }
    void setFocus(NqView* view, int32_t reason);
    void setSoftKeys(NqSoftKeys* keys);
    // The layer's own soft keys from the "softkeys" child of its mark-up node (none: unchanged);
    // a layer's inflate reads them, as the view's inflate leaves them to the layer.
    void inflateSoftKeys(const NqRODom* dom, const NqRODomNode* node);
    NqSoftKeys* getSoftKeys() const { return fSoftKeys; }
    // An entry of a set this layer shows changed: the soft keys are shown again.
    void softKeysChanged() { refreshSoftKeys(); }
    void setFocusViewSoftKeys(NqSoftKeys* keys, bool exclusive);
    NqSoftKeys* getFocusViewSoftKeys(bool* exclusive) const;
    bool setContextualSoftKeys(uint16_t key, NqSoftKeys* keys);
    NqSoftKeys* getContextualSoftKeys(uint16_t key) const;
    int32_t countContextualSoftKeys() const;
    NqSoftKeys* takeContextualSoftKeys(uint16_t key);
    uint32_t getIndicatorBits();
    void markIndicatorStale();
    const char* getTitle() const { return fTitle ? fTitle : ""; }
    bool setSoftKeyBarVisible(bool on);
    bool isSoftKeyBarVisible() const { return fSoftKeyBarVisible; }
    void setLayerMode(uint8_t mode);
    void setInputCase(uint8_t inputCase);
    uint8_t getLayerMode() const { return fLayerMode; }
    uint8_t getInputCase() const { return fInputCase; }
    NqView* getFloater() const { return fFloater; }
    void addFloater(NqView* view);
    void removeFloater(NqView* view);
    void activate(bool active);
    bool dispatchKey(NqEvent* keyEvent);
    bool keyUp(uint16_t key);
    void addKeyRecord(uint16_t key, uint32_t targetID);
    void flushKeys(bool stopScrolling);
    bool startFocusScroll(NqView* view, int32_t mode);
    bool isFocusScrolling() const { return fScrollState != nullptr; }
    // Focus scrolling driven by a view that leaves the tree stops.
    void stopScrollIfIn(NqView* view);
    int32_t countKeyRecords() const;

    static void StartKeyConfig();
    static void StopKeyConfig();
    static const NqKeyTiming& KeyTiming();
    static int32_t GetLongPressCount() { return KeyTiming().fLongPressRepeatCount; }

  protected:
    void notifyAC(uint32_t bits);

  private:
    struct KeyRecord;
    struct ScrollState;
    static void RepeatProc(NqEventSink* sink, NqEvent* e);
    static void ScrollProc(NqEventSink* sink, NqEvent* e);
    void stopFocusScroll();
    void refreshSoftKeys();
    void removeRecord(KeyRecord* rec);

    NqSoftKeys* fSoftKeys = nullptr;
    NqView* fFocusView = nullptr;
    NqSoftKeys* fFocusViewSoftKeys = nullptr;
    NqMID* fContextualSK = nullptr;
    KeyRecord* fKeyRecs = nullptr;
    char* fTitle = nullptr;
    NqView* fFloater = nullptr;
    uint8_t fSoftKeyBarVisible = 1;
    uint8_t fFocusSKExclusive = 0;
    uint8_t fIndicatorBits = 0;
    uint8_t fIndicatorStale = 1;
    uint8_t fRecomputePosted = 0;
    uint8_t fLayerMode = 0;
    uint8_t fInputCase = 0;
    uint8_t fScrollGeneration = 0;
    ScrollState* fScrollState = nullptr;
    uint16_t fScrollKey = 0;

    friend class NqAppContainer;
};
