// The container's background, straight or through its cached 16-bit copy.
#include "browser/framework/view/nq_app_background.h"

#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/common/nq_global_cache_list.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/view/skin/NqUISkinBackground.h"

namespace {
struct Key {
    uint32_t serial;
    int32_t type, width, height;
    bool operator==(const Key& o) const {
        return serial == o.serial && type == o.type && width == o.width && height == o.height;
    }
};

NqAppBackground::PixelAllocator gAllocate = NqMallocEx;

class BackgroundEntry;
// The entries of this file, so that the list's other entries are never taken for ours.
BackgroundEntry* gMine;
NqCriticalSection gMineLock;

class BackgroundEntry : public NqGlobalCacheEntry {
  public:
    explicit BackgroundEntry(const Key& key) : fKey(key) {
        gMineLock.enter();
        fNextMine = gMine;
        gMine = this;
        gMineLock.leave();
    }
    ~BackgroundEntry() override {
        gMineLock.enter();
        for (BackgroundEntry** p = &gMine; *p; p = &(*p)->fNextMine)
            if (*p == this) {
                *p = fNextMine;
                break;
            }
        gMineLock.leave();
        if (fPixels) NqFree(fPixels); // none when their allocation failed
    }
    int32_t purge() override { return int32_t(sizeof(*this)) + int32_t(fBitmap.ByteSize()); }

    // The bitmap's pixels (configuration 565); false when they cannot be had.
    bool allocate() {
        if (fKey.width <= 0 || fKey.height <= 0 ||
            !fBitmap.SetConfigAndSize(hsGBitmap::kConfig565, fKey.width, fKey.height))
            return false;
        int64_t bytes = fBitmap.ByteSize();
        if (bytes <= 0 || bytes > 0x7FFFFFFF) return false;
        fPixels = gAllocate(int32_t(bytes), 2);
        if (!fPixels) return false;
        fBitmap.SetPixels(fPixels);
        return true;
    }

    static bool IsMine(NqGlobalCacheEntry* e) {
        gMineLock.enter();
        BackgroundEntry* m = gMine;
        while (m && m != e)
            m = m->fNextMine;
        gMineLock.leave();
        return m != nullptr;
    }
    static bool Matches(NqGlobalCacheEntry* e, void* key) {
        return IsMine(e) && static_cast<BackgroundEntry*>(e)->fKey == *static_cast<Key*>(key);
    }

    Key fKey;
    hsGBitmap fBitmap;
    void* fPixels = nullptr;
    BackgroundEntry* fNextMine = nullptr;
};

// The background over opaque white when it may let anything through.
bool draw_opaque(const NqUISkin* skin, int32_t type, const NqUISkinBackground& background,
                 NqCanvas* canvas, NqView* view, const NqRect& r) {
    if (!background.isOpaque(skin, type)) canvas->drawRect(r, 0xFFFFFFFF);
    return background.draw(skin, type, canvas, view, r);
}
} // namespace

bool NqAppBackground::Draw(const NqUISkin* skin, int32_t type, const NqUISkinBackground& background,
                           NqCanvas* canvas, NqView* view, const NqRect& r) {
    if (!skin || !canvas) return false;
    NqGlobalCacheList& list = NqGlobalCacheList::Shared();
    // Without a running list nothing would free an entry: the background is drawn straight.
    if (!(skin->getBGFlags(type) & NqUISkin::kCacheable_BGFlag) || !list.isRunning())
        return draw_opaque(skin, type, background, canvas, view, r);
    Key key = {skin->serial(), type, (r.width() + 0x8000) >> 16, (r.height() + 0x8000) >> 16};
    auto* entry = static_cast<BackgroundEntry*>(list.removeFirst(BackgroundEntry::Matches, &key));
    if (!entry) {
        entry = new BackgroundEntry(key);
        if (!entry->allocate()) {
            delete entry;
            return draw_opaque(skin, type, background, canvas, view, r);
        }
        NqCanvas into;
        into.setBitmap(&entry->fBitmap);
        NqRect all;
        all.set(0, 0, key.width << 16, key.height << 16);
        bool drawn = draw_opaque(skin, type, background, &into, view, all);
        into.setBitmap(nullptr);
        if (!drawn) {
            delete entry;
            return false;
        }
    }
    canvas->drawBitmap(entry->fBitmap, r.left, r.top, 255);
    list.add(entry);
    return true;
}

NqAppBackground::PixelAllocator NqAppBackground::SetPixelAllocator(PixelAllocator allocator) {
    PixelAllocator old = gAllocate;
    gAllocate = allocator ? allocator : NqMallocEx;
    return old;
}

int32_t NqAppBackground::CachedCount() {
    int32_t n = 0;
    gMineLock.enter();
    for (BackgroundEntry* m = gMine; m; m = m->fNextMine)
        n++;
    gMineLock.leave();
    return n;
}

uint16_t* NqAppBackground::CachedPixels(uint32_t skinSerial, int32_t type, int32_t width,
                                        int32_t height) {
    Key key = {skinSerial, type, width, height};
    uint16_t* out = nullptr;
    gMineLock.enter();
    for (BackgroundEntry* m = gMine; m; m = m->fNextMine)
        if (m->fKey == key) out = static_cast<uint16_t*>(m->fPixels);
    gMineLock.leave();
    return out;
}
