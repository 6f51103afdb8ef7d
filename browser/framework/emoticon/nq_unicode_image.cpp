// The private-use image registry: a list of factory registrations (newest first) and the
// allocation counter, guarded by one lock; its init object resets both when the services start
// and frees the registrations when they stop.
#include "browser/framework/emoticon/NqUnicodeImage.h"

#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/image/NqImage.h"

namespace {
struct Registration {
    Registration* next;
    uint32_t first, last;
    void* data;
    NqUnicodeImage::Factory factory;
};

NqCriticalSection gLock;
Registration* gList = nullptr;
uint32_t gNext = NqUnicodeImage::kFirstAllocated;

class Guard {
  public:
    Guard() { gLock.enter(); }
    ~Guard() { gLock.leave(); }
};

void free_list() {
    while (Registration* r = gList) {
        gList = r->next;
        delete r;
    }
}

class RegistryInit : public NqInitObject {
  public:
    RegistryInit() : NqInitObject(kFirstNonCoreService) {}
    void Init() override { NqUnicodeImage::ResetRegistry(); }
    void Terminate() override { NqUnicodeImage::ResetRegistry(); }
};
RegistryInit gInit;
} // namespace

// The ranges are read directly: the registry makes no virtual call on them.
bool NqUnicodeImage::Register(void* data, Factory factory, const NqUnicodeImage& range) {
    uint32_t first = range.fFirst, last = range.fLast;
    if (first < kFirstPrivate || last > kLastPrivate || first > last) {
        NqAssertFailed("range is not within private range for unicode", __FILE__, __LINE__);
        return false;
    }
    Guard guard;
    for (Registration* r = gList; r; r = r->next)
        if (first >= r->first && last <= r->last) {
            NqAssertFailed("Tried to register two Emoticon Image Factories with competing ranges",
                           __FILE__, __LINE__);
            return false;
        }
    gList = new Registration{gList, first, last, data, factory};
    return true;
}

void NqUnicodeImage::Unregister(Factory factory, const NqUnicodeImage& range) {
    uint32_t first = range.fFirst, last = range.fLast;
    Guard guard;
    for (Registration** p = &gList; *p;) {
        Registration* r = *p;
        if (r->factory == factory && r->first <= first && last <= r->last) {
            *p = r->next;
            delete r;
        } else {
            p = &r->next;
        }
    }
}

NqImage* NqUnicodeImage::CreateImage(uint32_t code, uint8_t pointSize, NqUnicodeImageInfo* info) {
    Factory factory = nullptr;
    void* data = nullptr;
    {
        Guard guard;
        for (Registration* r = gList; r; r = r->next)
            if (r->first <= code && code <= r->last) {
                factory = r->factory;
                data = r->data;
                break;
            }
    }
    // The factory runs outside the lock: it may load images, which may allocate.
    return factory ? factory(data, code, pointSize, info) : nullptr;
}

uint32_t NqUnicodeImage::AllocateRange(uint32_t count) {
    Guard guard;
    uint32_t first = gNext;
    gNext += count;
    return first;
}

uint8_t NqUnicodeImage::PointSizeFor(hsGFixed textSize) {
    int32_t points = (textSize + 0x8000) >> 16;
    if (points < 1) return 1;
    return points > 255 ? 255 : uint8_t(points);
}

bool NqUnicodeImage::GetAdvance(uint32_t code, hsGFixed textSize, hsGFixed* advance) {
    if (code < kFirstPrivate || code > kLastPrivate || textSize <= 0) return false;
    NqUnicodeImageInfo info = {};
    NqImage* image = CreateImage(code, PointSizeFor(textSize), &info);
    if (!image) return false;
    image->Release();
    int64_t scaled = int64_t(info.fAdvance) << 16;
    if (info.fFlags & NqUnicodeImageInfo::kFixedSize_Flag)
        *advance = hsGFixed((scaled << 16) / textSize);
    else
        *advance = info.fPointSize ? hsGFixed(scaled / info.fPointSize) : 0;
    return true;
}

void NqUnicodeImage::ResetRegistry() {
    Guard guard;
    free_list();
    gNext = kFirstAllocated;
}
