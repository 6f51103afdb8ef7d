// The frame cache: one list of decoded frames, newest first, under one critical section, with
// a reclaimer that frees the oldest frames first.
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/image/NqFrameImage.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

NqCriticalSection gLock;
NqFrame* gFrames = nullptr;
NqReclaimer* gReclaimer = nullptr;

class Locked {
  public:
    Locked() : fGuard(&gLock) { gLock.enter(); }
    ~Locked() { gLock.leave(); }

  private:
    NqAutoCriticalSection fGuard;
};

NqFrame* reversed(NqFrame* list) {
    NqFrame* out = nullptr;
    while (list) {
        NqFrame* next = list->fNext;
        list->fNext = out;
        out = list;
        list = next;
    }
    return out;
}

int32_t frame_bytes(const NqFrame* f) {
    return f->fBitmap.height() * f->fBitmap.rowBytes() + 104;
}

} // namespace

void NqFrameCache::Free(NqFrame* frame) {
    delete frame;
}

void NqFrameCache::Start() {
    Locked lock;
    if (!gReclaimer) gReclaimer = NqMemAddReclaimer(Reclaim, nullptr);
}

void NqFrameCache::Stop() {
    NqFrame* list;
    {
        Locked lock;
        if (gReclaimer) NqMemRemoveReclaimer(gReclaimer);
        gReclaimer = nullptr;
        list = gFrames;
        gFrames = nullptr;
    }
    while (list) {
        NqFrame* next = list->fNext;
        Free(list);
        list = next;
    }
}

void NqFrameCache::Attach(NqFrame* frame) {
    NQ_ASSERT_MSG(frame->fNext == nullptr, "frame->fNext == nil");
    if (!gReclaimer) Start();
    Locked lock;
    frame->fNext = gFrames;
    gFrames = frame;
}

void NqFrameCache::RemoveFramesOf(NqFrameImage* image) {
    NQ_ASSERT_MSG(image != nullptr, "id != nil");
    NqFrame* doomed = nullptr;
    {
        Locked lock;
        NqFrame** link = &gFrames;
        while (NqFrame* f = *link) {
            if (f->fID == image) {
                *link = f->fNext;
                f->fNext = doomed;
                doomed = f;
            } else {
                link = &f->fNext;
            }
        }
    }
    while (doomed) {
        NqFrame* next = doomed->fNext;
        Free(doomed);
        doomed = next;
    }
}

NqFrame* NqFrameCache::FindFrame(NqFrameImage* image, const NqRect& r) {
    NQ_ASSERT_MSG(image != nullptr, "id != nil");
    Locked lock;
    NqFrame** best = nullptr;
    for (NqFrame** link = &gFrames; *link; link = &(*link)->fNext) {
        NqFrame* f = *link;
        if (f->fID != image) continue;
        const NqRect& s = f->srcRect;
        if (s.left > r.left || s.top > r.top || s.right < r.right || s.bottom < r.bottom) continue;
        if (!best || f->level < (*best)->level) best = link;
    }
    if (!best) return nullptr;
    NqFrame* f = *best;
    *best = f->fNext;
    f->fNext = nullptr;
    return f;
}

int32_t NqFrameCache::Purge(int32_t bytes) {
    NqFrame* doomed = nullptr;
    int32_t counted = 0;
    {
        Locked lock;
        gFrames = reversed(gFrames);
        while (gFrames && counted < bytes) {
            NqFrame* f = gFrames;
            gFrames = f->fNext;
            counted += frame_bytes(f);
            f->fNext = doomed;
            doomed = f;
        }
        gFrames = reversed(gFrames);
    }
    // Freed outside the lock: freeing may itself run the memory manager.
    while (doomed) {
        NqFrame* next = doomed->fNext;
        Free(doomed);
        doomed = next;
    }
    return counted;
}

int32_t NqFrameCache::Reclaim(int32_t bytes, int32_t severity, void*) {
    return severity > 1 ? Purge(bytes) : 0;
}

int32_t NqFrameCache::Count() {
    Locked lock;
    int32_t n = 0;
    for (NqFrame* f = gFrames; f; f = f->fNext)
        n++;
    return n;
}
