// The file finder: the application started as the service "finder". It fetches the URL it is
// given ("resource:home" by default) through the services and shows what comes back as a stack
// of full-screen layers (a folder's own view, or an image viewer); a selection in a shown view
// sends the finder the next URL, "back" pops a layer and, at the bottom, closes the finder and
// answers the caller. "file:" URLs that climb out of the suite's files are refused.
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/content/nq_plugin_event.h"
#include "browser/framework/view/NqApplication.h"

class NqContent;
class NqServiceEvent;

// A full-screen layer of the finder: one content view, a fill layout, the soft-key delegate the
// view registered, and the view told when the layer gains or loses the front.
class NqFinderLayer : public NqViewLayer {
  public:
    NqFinderLayer();
    void activated(bool active) override;
    bool filterSoftKey(NqEvent* softKeyEvent) override;
    void setSoftKeyDelegate(NqPluginEvent::SoftKeyDelegate procedure, void* data);
    bool querySoftKeyDelegate(NqEvent* event, int32_t argument);
    NqView* getContentView() const;

  private:
    void* fDelegateData = nullptr;
    NqPluginEvent::SoftKeyDelegate fDelegate = nullptr;
};

class NqFinder : public NqApplication {
  public:
    static const char* AppName();
    static NqApplication* Factory();
    // A request with the content (or the URL) to the service "finder"; the response may be nil.
    static void RequestService(NqContent* content, NqEvent* response);
    static void RequestServiceURL(const char* url, NqEvent* response);
    // Whether a URL may be opened: "file:" URLs must name a path below the suite's files root
    // without "." or ".." components; the finder's own services' and pickers' URLs never;
    // other schemes are the services' to judge.
    static bool IsOpenableURL(const char* url);
    // A URL of the finder's own service or of a picker's (finder:, picker-files:, ...).
    static bool IsOwnServiceURL(const char* url);

    explicit NqFinder(uint32_t flags = 0);
    ~NqFinder() override;
    bool HandleEvent(NqEvent* event) override;
    bool handleAppEvent(uint16_t message, NqEvent* event) override;
    bool filterSoftKey(NqEvent* softKeyEvent) override;
    void sizeChanged() override;

    // Called for every outgoing URL request before it is dispatched.
    virtual void prepareRequest(NqServiceEvent* request);
    // Called for every view that is pushed.
    virtual void configureView(NqView* view);

    void openURL(const char* url);
    void showContent(NqContent* content);
    void goBack();
    int32_t countLayers() const { return fStack.count(); }
    NqFinderLayer* getTopFinderLayer() const;
    NqView* getTopView() const;
    bool isRequestActive() const { return fRequestActive != 0; }
    // The pending response of the request that started the finder (still the finder's).
    NqEvent* getResponse() const { return fResponse; }
    // Asks the finder to close; the pending response goes when it does.
    void close();

  protected:
    // Told after a layer was pushed for the content's view, and after the top layer was popped.
    virtual void layerPushed(NqView*, NqContent*) {}
    virtual void layerPopped() {}
    // Sends the top view plug-in message 0 with the value (and "host" = "finder" for 0).
    void tellTop(uint32_t value);
    void showNotice(uint32_t textID);
    // Posts the pending response (once).
    void answer();

  private:
    void layoutLayers();

    NqTArray<NqFinderLayer*> fStack;
    NqEvent* fResponse = nullptr;
    uint8_t fRequestActive = 0;
    uint8_t fFloatTitle = 0;
};
