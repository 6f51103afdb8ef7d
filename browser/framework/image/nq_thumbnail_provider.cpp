// The thumbnail provider registry, the size slots read from handset.xml and the reply helpers.
#include "browser/framework/image/NqThumbnailProvider.h"

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

constexpr char kThumbImg[] = "kThumbImg";

NqThumbnailProvider::Size gSizes[NqThumbnailProvider::kNumThumbnailSizes];
const NqThumbnailProvider::Size kDefaults[NqThumbnailProvider::kNumThumbnailSizes] = {
    {0, 0}, {16 << 16, 16 << 16}, {32 << 16, 32 << 16}, {64 << 16, 64 << 16}};

// The factories in registration order; the storage doubles when full and goes with the last.
NqThumbnailProvider::Factory* gFactories = nullptr;
int32_t gCount = 0, gCapacity = 0;

// A request a provider took: the requester's reply waits here until the provider's answer or
// the time-out, whichever comes first; the other then finds nothing and does nothing.
struct Pending {
    Pending* fNext;
    int32_t fID;
    NqEvent* fReply; // owned
    uint32_t fTimer;
};
Pending* gPending = nullptr;
int32_t gNextID = 1;
constexpr char kRequestParam[] = "thumb-request";

Pending* take_pending(NqEvent* event) {
    int32_t id = 0;
    if (!event || !event->findInt(kRequestParam, &id)) return nullptr;
    for (Pending** at = &gPending; *at; at = &(*at)->fNext) {
        if ((*at)->fID != id) continue;
        Pending* p = *at;
        *at = p->fNext;
        return p;
    }
    return nullptr;
}

void finish(Pending* p, NqImage* image) {
    NqEvent* reply = p->fReply;
    if (image) NqThumbnailProvider::SetResult(reply, image);
    reply->addInt(NqThumbnailProvider::kOKParam, image ? 1 : 0);
    delete p;
    NqEvent::Post(reply);
}

// The provider's answer: the thumbnail goes into the requester's reply.
void answered(NqEventSink*, NqEvent* answer) {
    Pending* p = take_pending(answer);
    if (!p) return; // timed out already: the reply went without a picture
    if (p->fTimer) NqEvent::CancelDelayed(p->fTimer);
    finish(p, static_cast<NqImage*>(answer->findRefCnt(kThumbImg)));
}

void timed_out(NqEventSink*, NqEvent* event) {
    Pending* p = take_pending(event);
    if (!p) return;
    p->fTimer = 0;
    finish(p, nullptr);
}

} // namespace

void NqThumbnailProvider::ParseSizes(NqRODom* dom, const NqRODomNode* element) {
    ResetSizes();
    if (!dom || !element) return;
    for (const NqRODomNode* n = NqRODom::FirstChild(element, "std-sizes"); n;
         n = NqRODom::NextSibling(n, "std-sizes")) {
        int32_t w = 0, h = 0;
        int32_t type = NqRODom::findAttrList(n, "type", "small,medium,large", ',');
        if (dom->getAttrInts(n, "width", &w, 1) != 1 || dom->getAttrInts(n, "height", &h, 1) != 1 ||
            type < 0) {
            NqAssertFailed("Error - could not parse thumbnail-cache size from handset.xml",
                           __FILE__, __LINE__);
            continue;
        }
        gSizes[type].fWidth = w << 16;
        gSizes[type].fHeight = h << 16;
    }
}

void NqThumbnailProvider::ResetSizes() {
    for (Size& s : gSizes)
        s = Size{0, 0};
}

void NqThumbnailProvider::GetSize(int32_t slot, Size* out) {
    if (!NQ_CHECK_MSG(slot >= 0 && slot < kNumThumbnailSizes,
                      "index < NqThumbnailProvider::kNumThumbnailSizes") ||
        !out)
        return;
    if (gSizes[slot].fWidth > 0 && gSizes[slot].fHeight > 0) {
        *out = gSizes[slot];
    } else if (slot > 0) {
        *out = kDefaults[slot];
    }
}

void NqThumbnailProvider::RegisterProvider(Factory factory) {
    if (!NQ_CHECK(factory != nullptr)) return;
    if (gCount == gCapacity) {
        int32_t capacity = gCapacity ? gCapacity * 2 : 4;
        auto* grown = static_cast<Factory*>(
            NqRealloc(gFactories, int32_t(sizeof(Factory)) * capacity));
        if (!grown) return;
        gFactories = grown;
        gCapacity = capacity;
    }
    gFactories[gCount++] = factory;
}

void NqThumbnailProvider::UnregisterProvider(Factory factory) {
    for (int32_t i = 0; i < gCount; i++) {
        if (gFactories[i] != factory) continue;
        for (int32_t j = i + 1; j < gCount; j++)
            gFactories[j - 1] = gFactories[j];
        if (--gCount == 0) {
            NqFree(gFactories);
            gFactories = nullptr;
            gCapacity = 0;
        }
        return;
    }
}

bool NqThumbnailProvider::RequestThumbnail(NqContent* content, NqEvent* reply, int32_t width,
                                           int32_t height, uint32_t flags, int32_t timeout) {
    if (!NQ_CHECK(reply != nullptr)) return false;
    // The providers are handed an answer event addressed as the reply is; the reply itself
    // stays here until the answer or the time-out.
    int32_t id = gNextID++;
    NqRPCEvent* answer = new NqRPCEvent(answered, reply->getSinkID());
    answer->addInt(kRequestParam, id);
    for (int32_t i = gCount - 1; i >= 0; i--) {
        NqThumbnailProvider* provider = gFactories[i](content);
        if (!provider) continue;
        NqAutoRefCnt hold(provider); // a throw inside the provider releases it
        if (!provider->request(content, answer, width, height, flags)) continue;
        Pending* p = new Pending{gPending, id, reply, 0};
        gPending = p;
        NqRPCEvent* expiry = new NqRPCEvent(timed_out, reply->getSinkID());
        expiry->addInt(kRequestParam, id);
        p->fTimer = NqEvent::PostDelayed(expiry, timeout > 0 ? timeout : 1);
        return true;
    }
    delete answer;
    delete reply;
    return false;
}

bool NqThumbnailProvider::RequestThumbnailOfSize(NqContent* content, NqEvent* reply,
                                                 int32_t slot, uint32_t flags) {
    Size size{0, 0};
    GetSize(slot, &size);
    return RequestThumbnail(content, reply, size.fWidth, size.fHeight, flags);
}

void NqThumbnailProvider::CancelThumbnails(NqContent* content) {
    for (int32_t i = gCount - 1; i >= 0; i--) {
        NqThumbnailProvider* provider = gFactories[i](content);
        if (!provider) continue;
        NqAutoRefCnt hold(provider);
        if (provider->cancel(content)) return;
    }
}

NqImage* NqThumbnailProvider::GetResult(NqEvent* reply) {
    NqRefCnt* image = reply ? reply->findRefCnt(kThumbImg) : nullptr;
    if (!image) {
        NqAssertFailed("Could not find return value in event", __FILE__, __LINE__);
        return nullptr;
    }
    return static_cast<NqImage*>(image);
}

void NqThumbnailProvider::SetResult(NqEvent* reply, NqImage* image) {
    if (!NQ_CHECK_MSG(image != nullptr, "img != NULL") || !reply) return;
    reply->addRefCnt(kThumbImg, image);
}

void NqThumbnailProvider::Start() {
    gCount = 0;
}

void NqThumbnailProvider::Stop() {
    while (Pending* p = gPending) {
        gPending = p->fNext;
        if (p->fTimer) NqEvent::CancelDelayed(p->fTimer);
        delete p->fReply;
        delete p;
    }
    if (gFactories) NqFree(gFactories);
    gFactories = nullptr;
    gCount = gCapacity = 0;
}
