// Small pictures of content objects from whoever can make them: thumbnail makers register
// provider factories; a request goes to the providers from the last registered to the first
// until one takes it, and that provider later posts the reply event it was given with the
// thumbnail set in it. The sizes the handset wants come from "thumbnail-cache" in handset.xml.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"

class NqContent;
class NqEvent;
class NqImage;
class NqRODom;
struct NqRODomNode;

class NqThumbnailProvider : public NqRefCnt {
  public:
    using Factory = NqThumbnailProvider* (*)(NqContent* content);
    static constexpr int32_t kNumThumbnailSizes = 4;
    struct Size {
        int32_t fWidth, fHeight; // 16.16
    };

    // True when the provider takes the request: it then owns the reply event and posts it,
    // with the thumbnail set by SetResult, when done.
    virtual bool request(NqContent* content, NqEvent* reply, int32_t width, int32_t height,
                         uint32_t flags) = 0;
    // True when it cancelled requests for the content.
    virtual bool cancel(NqContent* content) = 0;

    // The handler of "thumbnail-cache": each "std-sizes" child with "width", "height" and
    // "type" (small, medium, large) fills slot 0, 1 or 2; a child missing one is reported and
    // passed over.
    static void ParseSizes(NqRODom* dom, const NqRODomNode* element);
    // The slot's configured size, else its default (16, 32 and 64 pixels square for slots 1 to
    // 3; nothing is written for slot 0 without one, nor for a slot above 3).
    static void GetSize(int32_t slot, Size* out);
    // Forgets the configured sizes (a new handset description).
    static void ResetSizes();

    static void RegisterProvider(Factory factory);
    static void UnregisterProvider(Factory factory);
    // The reply's parameter that says whether a thumbnail came (1) or the request ended
    // without one (0).
    static constexpr char kOKParam[] = "thumb-ok";
    static constexpr int32_t kDefaultTimeout = 30000;
    // False when no provider took it: the reply event is then deleted. A provider that takes
    // it gets an answer event to set the thumbnail in and post; the reply goes to the requester
    // with the thumbnail when the answer comes, or without one (thumb-ok 0) after timeout ms.
    static bool RequestThumbnail(NqContent* content, NqEvent* reply, int32_t width,
                                 int32_t height, uint32_t flags,
                                 int32_t timeout = kDefaultTimeout);
    static bool RequestThumbnailOfSize(NqContent* content, NqEvent* reply, int32_t slot,
                                       uint32_t flags);
    static void CancelThumbnails(NqContent* content);
    // The thumbnail of a reply (no new reference), nil (reported) when it has none.
    static NqImage* GetResult(NqEvent* reply);
    static void SetResult(NqEvent* reply, NqImage* image);

    // The provider list's start (empty) and stop (freed, with the replies still waiting).
    static void Start();
    static void Stop();
};
