// The base of every suite application: the bottom layer of its container and the first
// object of a new application context. It keeps the skin it draws with and answers what the
// container asks: the title and soft-key widgets, application events, the quit keys,
// exceptions and its activity priority.
#pragma once

#include <cstdint>

#include "browser/framework/view/NqViewLayer.h"

class NqTransitionSet;
class NqUISkin;

class NqApplication : public NqViewLayer {
  public:
    explicit NqApplication(uint32_t flags = 0);
    ~NqApplication() override;

    bool HandleEvent(NqEvent* event) override;
    void ListenerChanged(uint32_t listener, bool added) override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;
    bool onKey(NqEvent* keyEvent) override;
    bool setTitle(const char* title) override;
    virtual NqView* createWidget(int32_t type, uint32_t flags);
    virtual NqView* createWidgetByName(const char* name, uint32_t flags);
    virtual void notifyDeviceActive();
    virtual bool allowQuitKeys();
    virtual bool handleAppEvent(uint16_t message, NqEvent* event);
    virtual void dismissDialogs();
    virtual bool handleException(int32_t value);
    virtual const char* getActivityPriority();

    int32_t getAppCtx() const { return fAppCtx; }
    // The application's own list of named event handlers.
    NqMID** eventHandlerList() { return &fEventHandlers; }
    NqUISkin* getSkin() const { return fSkin; }

    static NqApplication* GetCurrApp();
    // The launcher's front application, its quit request, and the return to the idle screen
    // (then every download listener and sink is told to quit).
    static uint32_t GetFrontAppID();
    static void RequestQuitFront();
    static void ReturnToIdle();
    // Asks every stacked application, through a procedure event, whether it should quit
    // (predicate: application, out close, out forced); each one that answers true requests
    // its own quit with the flags it gave.
    using QuitPredicate = bool (*)(NqApplication* app, bool* close, bool* forced);
    static void QuitWhere(QuitPredicate predicate);
    static NqViewLayer* getTopLayer(NqView* view);
    static void pushLayer(NqView* view, NqViewLayer* layer, int32_t type);
    static void popLayer(NqView* view, NqViewLayer* layer);
    static bool isSoftKeyMenuOpen(NqView* view);
    // Carries out the soft key for the top layer of the view's container; handled (may be nil)
    // tells whether the handler took it.
    static bool performSoftKey(NqView* view, uint16_t key, bool* handled);
    static bool getMinContentBounds(NqView* view, NqRect* bounds);
    static NqTransitionSet* getTransitions(NqView* view);
    static bool isTitleVisible(NqView* view);
    static void setTitleVisible(NqView* view, bool on);
    static void setSkin(NqApplication* app, NqUISkin* skin);
    static void requestQuit(NqView* view, bool close, bool forced);
    // Keeps the text (the pointer: it must outlive its use; nil removes it) as the
    // application's activity priority, told to the alert service when it is in front.
    static void setActivityPriority(NqApplication* app, const char* priority);
    static void bringToFront(NqView* view);
    // True when an event waiting in the queue of the view's container satisfies the predicate
    // (searched under the queue's lock).
    using QueuedPredicate = bool (*)(void* data, const NqEvent* queued);
    static bool hasQueuedEvent(NqView* view, QueuedPredicate predicate, void* data);
    static void GetScreenResolution(NqSize* out);

  private:
    uint8_t fAppCtx;
    NqUISkin* fSkin;
    NqMID* fEventHandlers = nullptr;
    const char* fActivityPriority = nullptr;
};

// The application module's start and stop in the suite's life cycle: nothing to set up or give
// back (each application and its context come and go with the launcher).
void NqApplication_Start();
void NqApplication_Stop();

// Widget types the container asks its application for.
enum : int32_t { kNqSoftKeyView_WidgetType = 10, kNqTitleBar_WidgetType = 15 };
