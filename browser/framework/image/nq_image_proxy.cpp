// Image proxies and the image cache: one list of decoded images, most recently used first,
// under one recursive lock, with the reclaimer that purges frames before it drops images.
#include "browser/framework/image/NqImageProxy.h"

#include "browser/framework/apps/NqService.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

NqMutex gCacheLock;
NqImageCacheNode* gImageCache = nullptr;
NqReclaimer* gReclaimer = nullptr;

class Locked {
  public:
    Locked() : fGuard(&gCacheLock) { gCacheLock.lock(); }
    ~Locked() { gCacheLock.unlock(); }

  private:
    NqAutoMutex fGuard;
};

NqImageCacheNode* reversed(NqImageCacheNode* list) {
    NqImageCacheNode* out = nullptr;
    while (list) {
        NqImageCacheNode* next = list->fNext;
        list->fNext = out;
        out = list;
        list = next;
    }
    return out;
}

bool has_cycle(NqImageCacheNode* list) {
    NqImageCacheNode *slow = list, *fast = list;
    while (fast && fast->fNext) {
        slow = slow->fNext;
        fast = fast->fNext->fNext;
        if (slow == fast) return true;
    }
    return false;
}

// Forwards what the decoded image learns to its proxy, so the proxy always shows the decoded
// image's properties and the proxy's own listener hears of them.
class NqImageProxyListener : public NqImageListener {
  public:
    explicit NqImageProxyListener(NqImageProxy* proxy) : fProxy(proxy) {}
    void sizeChanged(NqImage*, const NqImageSize& size) override {
        if (NQ_CHECK(fProxy)) fProxy->setSize(size);
    }
    void durationChanged(NqImage*, uint32_t ms) override {
        if (NQ_CHECK(fProxy)) fProxy->setDuration(ms);
    }
    void loopTimeChanged(NqImage*, uint32_t ms) override {
        if (NQ_CHECK(fProxy)) fProxy->setLoopTime(ms);
    }
    void contentChanged(NqImage*) override {
        if (NQ_CHECK(fProxy)) fProxy->notifyContentChanged();
    }
    void frameChanged(NqImage*, int32_t value) override {
        if (NQ_CHECK(fProxy)) fProxy->notifyFrameChanged(value);
    }
    void opaqueChanged(bool value, uint8_t) override {
        if (NQ_CHECK(fProxy)) fProxy->setOpaque(value);
    }
    void userFlagChanged(bool value, uint8_t) override {
        if (NQ_CHECK(fProxy)) fProxy->setUserFlag(value);
    }

  private:
    NqImageProxy* fProxy;
};

// The type the first bytes of the source show; status 1 also when the source ends before the
// sniffers have their bytes.
const char* sniffed_type(NqSeekableSource* source, int32_t* status) {
    uint8_t head[kNqImageSniffBytes];
    int32_t got = 0;
    if (source->seek(0, 0) == 0) {
        while (got < kNqImageSniffBytes) {
            int32_t n = source->read(head + got, kNqImageSniffBytes - got);
            if (n <= 0) break;
            got += n;
        }
        source->seek(0, 0);
    }
    *status = 1;
    if (got == 0) return nullptr;
    const char* type = NqService::DetectContentType(head, got, status);
    return *status == 0 ? type : nullptr;
}

// The decoder of the proxy's content: the declared type's (the content's, else the one its
// source reports: a file's by its name, a resource's by its entry); when that has none, the
// type its first bytes show. 0 found, 2 no data yet, 3 no decoder.
int32_t find_decoder(NqImageProxy* proxy, NqImageFactory* out) {
    NqContent* content = proxy->getContent();
    const char* declared = content ? content->getMimeType() : nullptr;
    if (NqImageFactory f = FindImageDecoder(declared)) {
        *out = f;
        return NqImage::kResultDone;
    }
    NqSeekableSource* source = proxy->openSource();
    if (!source) return NqImage::kResultNoData;
    if (!declared || !*declared) {
        NqString reported;
        source->getMimeType(&reported);
        if (NqImageFactory f = FindImageDecoder(reported.text())) {
            source->Release();
            *out = f;
            return NqImage::kResultDone;
        }
    }
    int32_t status = 2;
    const char* type = sniffed_type(source, &status);
    int32_t size = source->getSize();
    source->Release();
    if (status == 1) return size > 0 && size < kNqImageSniffBytes ? NqImage::kResultBadData
                                                                  : NqImage::kResultNoData;
    NqImageFactory f = FindImageDecoder(type);
    NQ_ASSERT_MSG(f != nullptr || type == nullptr, "fDecoder != nil");
    if (!f) return NqImage::kResultBadData;
    *out = f;
    return NqImage::kResultDone;
}

} // namespace

// --- the cache ----------------------------------------------------------------------------------

void NqImageCache::Start() {
    Locked lock;
    if (!gReclaimer) gReclaimer = NqMemAddReclaimer(Reclaim, nullptr);
}

void NqImageCache::Stop() {
    {
        Locked lock;
        if (gReclaimer) NqMemRemoveReclaimer(gReclaimer);
        gReclaimer = nullptr;
    }
    RemoveAll();
}

void NqImageCache::Free(NqImageCacheNode* node) {
    if (!node) return;
    if (node->fImage) node->fImage->Release();
    delete node;
}

void NqImageCache::Attach(NqImageCacheNode* node) {
    NQ_ASSERT_MSG(node->fNext == nullptr, "node->fNext == nil");
    Locked lock;
    node->fNext = gImageCache;
    gImageCache = node;
    NQ_ASSERT_MSG(!has_cycle(gImageCache), "!hasCycle(gImageCache)");
}

NqImageCacheNode* NqImageCache::Detach(NqImageProxy* proxy) {
    NQ_ASSERT_MSG(proxy != nullptr, "id != 0");
    Locked lock;
    for (NqImageCacheNode** at = &gImageCache; *at; at = &(*at)->fNext) {
        if ((*at)->fID == proxy) {
            NqImageCacheNode* node = *at;
            *at = node->fNext;
            node->fNext = nullptr;
            return node;
        }
    }
    return nullptr;
}

int32_t NqImageCache::Load(NqImageProxy* proxy, NqImageCacheNode* node) {
    NQ_ASSERT_MSG(proxy->getContent() != nullptr, "fFactory != nil");
    NqImageCacheNode* stale = Detach(proxy);
    NQ_ASSERT_MSG(stale == nullptr, "NqImageCache::Detach(this) == nil");
    Free(stale);
    if (!proxy->getContent()) return NqImage::kResultBadData;
    if (!proxy->fDecoder) {
        int32_t r = find_decoder(proxy, &proxy->fDecoder);
        if (r != NqImage::kResultDone) return r;
    }
    // Data not there yet: the image loads when it is first drawn.
    NqSeekableSource* source = proxy->openSource();
    if (!source) return NqImage::kResultNoData;
    source->Release();
    NqImage* decoded = proxy->fDecoder();
    if (!decoded) return NqImage::kResultBadData;
    NqImageProxyListener* listener = new NqImageProxyListener(proxy);
    decoded->setListener(listener);
    listener->Release();
    int32_t result = decoded->attachContent(proxy->getContent());
    if (result > NqImage::kResultPartial) {
        decoded->setListener(nullptr);
        decoded->Release();
        return result;
    }
    node->fImage = decoded;
    node->fID = proxy;
    return result;
}

int32_t NqImageCache::Purge(int32_t wanted) {
    Locked lock;
    int32_t sum = 0;
    if (wanted > 0) {
        for (NqImageCacheNode* n = gImageCache; n; n = n->fNext) {
            sum += n->fImage->purge(wanted - sum);
            if (n->fNext && sum >= wanted) return sum;
        }
    }
    if (sum < wanted) {
        gImageCache = reversed(gImageCache);
        while (gImageCache && sum < wanted) {
            NqImageCacheNode* kill = gImageCache;
            gImageCache = kill->fNext;
            NQ_ASSERT_MSG(kill->fImage, "kill->fImage");
            NQ_ASSERT_MSG(kill->fImage->RefCount() == 1, "kill->fImage->refcnt() == 1");
            sum += kill->fImage->getMemoryUsage();
            Free(kill);
        }
        gImageCache = reversed(gImageCache);
    }
    return sum;
}

int32_t NqImageCache::Reclaim(int32_t wanted, int32_t severity, void*) {
    return severity > 1 ? Purge(wanted) : 0;
}

void NqImageCache::RemoveAll() {
    NqImageCacheNode* list;
    {
        Locked lock;
        list = gImageCache;
        gImageCache = nullptr;
    }
    while (list) {
        NqImageCacheNode* next = list->fNext;
        Free(list);
        list = next;
    }
}

int32_t NqImageCache::List(NqImageProxy** out, int32_t max) {
    Locked lock;
    int32_t n = 0;
    for (NqImageCacheNode* node = gImageCache; node; node = node->fNext, n++)
        if (n < max) out[n] = node->fID;
    return n;
}

// --- the proxy ----------------------------------------------------------------------------------

NqImageProxy::~NqImageProxy() {
    NqImageCache::Free(NqImageCache::Detach(this));
    if (fPixels) NqFree(fPixels);
}

bool NqImageProxy::seekTo(uint32_t ms, uint32_t* nextDelay) {
    Locked lock;
    for (NqImageCacheNode* n = gImageCache; n; n = n->fNext)
        if (n->fID == this) return n->fImage->seekTo(ms, nextDelay);
    return true; // changed: the owner repaints and the next draw loads again
}

int32_t NqImageProxy::drawImage(NqCanvas* canvas, const NqPaint& paint, bool preview) {
    if (fSize.isEmpty()) return kResultNoData;
    volatile int32_t result = kResultFailed;
    NQ_TRY(frame) {
        NqAutoCanvasRestore keep(canvas);
        NqRect r;
        r.set(0, 0, fSize.width, fSize.height);
        canvas->clipRect(r);
        NqRect clip;
        if (!canvas->getClipBounds(&clip))
            result = kResultDone;
        else
            result = drawScaled(canvas, r, r, paint, preview);
    }
    NQ_CATCH(frame) {
        result = kResultFailed;
    }
    NQ_END_TRY
    return result;
}

namespace {

// The node of a draw: the proxy's own taken out of the cache, or a new one loaded. The node
// goes back at the head when the draw is over; an exception frees a node just made.
template <typename Draw> int32_t draw_through_cache(NqImageProxy* proxy, Draw draw) {
    NqImageCacheNode* volatile node = nullptr;
    volatile bool made = false;
    volatile int32_t result = NqImage::kResultFailed;
    NQ_TRY(frame) {
        node = NqImageCache::Detach(proxy);
        if (!node) {
            node = new NqImageCacheNode;
            made = true;
            int32_t r = NqImageCache::Load(proxy, node);
            if (r > NqImage::kResultPartial) {
                NqImageCache::Free(node);
                node = nullptr;
                result = r;
            }
        }
        if (node) {
            NQ_ASSERT_MSG(node->fImage, "node->fImage");
            result = draw(node->fImage);
            NqImageCache::Attach(node);
            node = nullptr;
        }
    }
    NQ_CATCH(frame) {
        result = NqImage::kResultFailed;
        if (node) {
            if (made)
                NqImageCache::Free(node);
            else
                NqImageCache::Attach(node);
        }
    }
    NQ_END_TRY
    return result;
}

} // namespace

int32_t NqImageProxy::drawTiled(NqCanvas* canvas, const NqRect& bounds, bool mode,
                                const NqPaint& paint, bool preview) {
    return draw_through_cache(this, [&](NqImage* image) {
        return image->drawTiled(canvas, bounds, mode, paint, preview);
    });
}

int32_t NqImageProxy::drawScaled(NqCanvas* canvas, const NqRect& src, const NqRect& dst,
                                 const NqPaint& paint, bool preview) {
    return draw_through_cache(this, [&](NqImage* image) {
        int32_t r = image->drawScaled(canvas, src, dst, paint, preview);
        if (r == kResultFailed) image->purge(int32_t(0xFFFFFFFF));
        return r;
    });
}

int32_t NqImageProxy::load(NqMID*) {
    NqImageCacheNode* node = new NqImageCacheNode;
    int32_t result = NqImageCache::Load(this, node);
    if (result > kResultPartial)
        NqImageCache::Free(node);
    else
        NqImageCache::Attach(node);
    return result;
}
