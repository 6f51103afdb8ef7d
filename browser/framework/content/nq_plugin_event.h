// Plug-in events (type 15) between a plug-in view and its host, and the plug-in view base. The
// host sends the view its parameters (message 0) and its mode (1); the view tells the host the
// URL to open (4), the URLs picked (5), its title (6), that the user went back (7), an error
// (11), and registers a soft-key delegate (8).
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_metadata.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/text/nq_string_bag.h"
#include "browser/framework/view/NqView.h"

// A string bag shared by reference (the picked URLs of a pick event).
class NqSharedStringBag : public NqRefCnt {
  public:
    NqStringBag fBag;
    // The string at index (a copy in *out); false past the end.
    bool get(int32_t index, NqString* out) const;
};

class NqPluginEvent : public NqEvent {
  public:
    static constexpr uint16_t kPlugin = 15;
    enum Message : uint16_t {
        kParams_Message = 0,
        kMode_Message = 1,
        kMultiSelect_Message = 2,
        kInitialSelection_Message = 3,
        kURL_Message = 4,
        kPickURL_Message = 5,
        kTitle_Message = 6,
        kBack_Message = 7,
        kRegisterSoftKeyDelegate_Message = 8,
        kError_Message = 11,
    };
    // (context, the soft-key event or nil, argument) → handled.
    using SoftKeyDelegate = bool (*)(void* context, NqEvent* event, int32_t argument);

    // Any message with a 32-bit value; the list (taken) goes in as "gPluginParams".
    NqPluginEvent(uint16_t message, uint32_t value, NqMetaData* params, uint32_t target);
    // kMode_Message with the mode.
    NqPluginEvent(uint16_t message, int32_t mode, uint32_t target);
    // A string message (3, 4, 5, 6, 11); 5 also makes a bag of the one text.
    NqPluginEvent(uint16_t message, const char* text, uint32_t target);
    // kPickURL_Message with a bag (one more reference held) or nil.
    NqPluginEvent(uint16_t message, NqSharedStringBag* urls, uint32_t target);
    // kBack_Message.
    NqPluginEvent(uint16_t message, uint32_t target);
    // kMultiSelect_Message.
    NqPluginEvent(uint16_t message, bool allow, uint32_t target);
    // kRegisterSoftKeyDelegate_Message, no target.
    NqPluginEvent(uint16_t message, SoftKeyDelegate delegate, void* context);
    void init(uint16_t message, uint32_t value, uint32_t target);

    uint16_t getMessage() const { return getFast16(); }
    uint32_t getValue() const { return getFast32(); }
    int32_t getMode() const;
    const char* getURL() const;
    NqSharedStringBag* getURLs() const; // one more reference, or nil
    const char* getTitle() const;
    const char* getError() const;
    const char* getInitialSelection() const;
    bool getAllowMultiSelect() const;
    bool getParams(NqMetaData** out) const;
    SoftKeyDelegate getSoftKeyDelegate() const;
    void* getSoftKeyContext() const;
    static NqPluginEvent* FromEvent(NqEvent* event);
};

// A view run inside a host that talks to it through plug-in events.
class NqPluginView : public NqView {
  public:
    explicit NqPluginView(uint32_t flags);
    bool HandleEvent(NqEvent* event) override;
    virtual void setParams(NqMetaData* params) = 0;
    virtual bool handleSoftKey(NqEvent* event, int32_t argument);

    int32_t getMode() const { return fMode; }
    void sendURL(const char* url);
    void sendTitle(const char* title);
    void sendPickedURL(const char* url);
    void sendPickedURLs(NqSharedStringBag* urls);
    void sendBack();
    void registerSoftKeyDelegate();

  protected:
    int32_t fMode = 1;

  private:
    void send(NqPluginEvent* event);
};
