// The service-proxy application: an application that stands in for a service. The framework
// starts it for a service request or a URL; it keeps the first request's URL and turns the
// application life cycle (start, suspend, resume, quit, gaining and losing the front) into a
// few virtual operations with a small state machine, so that a concrete proxy only writes those.
#pragma once

#include <cstdint>

#include "browser/framework/text/nq_string.h"
#include "browser/framework/view/NqApplication.h"

class NqServiceEvent;

class NqProxyApplication : public NqApplication {
  public:
    enum State : int32_t { kNotStarted = 0, kRunning = 1, kSuspended = 2, kQuitting = 3 };

    explicit NqProxyApplication(uint32_t flags = 0);
    ~NqProxyApplication() override;

    bool HandleEvent(NqEvent* event) override;
    bool handleAppEvent(uint16_t message, NqEvent* event) override;
    // The layer's in-front notification.
    void activated(bool active) override;
    void onDraw(NqCanvas* canvas) override;

    // What a concrete proxy writes; the defaults do nothing.
    virtual bool handleKey(uint16_t key);
    virtual bool handleServiceRequest(NqServiceEvent* event);
    // May change *quit (written back into the quit request) and answers whether to quit.
    virtual bool canQuit(bool* quit);
    virtual void start(const char* name, bool nameIsEmpty);
    virtual void resume();
    virtual void suspend();
    virtual void deactivate(bool active, uint8_t* activeFlag);
    virtual void activate(bool active, uint8_t* activeFlag);
    using NqViewLayer::activate;
    virtual void draw(NqCanvas* canvas);

    // Posts a quit request carrying the flag to the application itself.
    void requestQuit(bool flag);
    using NqApplication::requestQuit;

    const NqString& getName() const { return fName; }
    int32_t getState() const { return fState; }
    bool isActive() const { return fActive != 0; }
    bool isDeactivated() const { return fDeactivated != 0; }

  private:
    NqString fName;
    int32_t fState = kNotStarted;
    uint8_t fActive = 0;
    uint8_t fDeactivated = 0;
};
