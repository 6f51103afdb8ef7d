// The base of every suite application: the bottom layer of its container and the first
// object of a new application context. It keeps the skin it draws with and answers what the
// container asks: the title and soft-key widgets, application events, the quit keys,
// exceptions and its activity priority.
#pragma once

#include <cstdint>

#include "browser/framework/view/NqViewLayer.h"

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
    static NqViewLayer* getTopLayer(NqView* view);
    static void pushLayer(NqView* view, NqViewLayer* layer, int32_t type);
    static void popLayer(NqView* view, NqViewLayer* layer);
    static bool getMinContentBounds(NqView* view, NqRect* bounds);
    static bool isTitleVisible(NqView* view);
    static void setTitleVisible(NqView* view, bool on);
    static void setSkin(NqApplication* app, NqUISkin* skin);
    static void requestQuit(NqView* view, bool close, bool forced);
    static void GetScreenResolution(NqSize* out);

  private:
    uint8_t fAppCtx;
    NqUISkin* fSkin;
    NqMID* fEventHandlers = nullptr;
};

// Widget types the container asks its application for.
enum : int32_t { kNqSoftKeyView_WidgetType = 10, kNqTitleBar_WidgetType = 15 };
