// The root view: the screen, its dirty and magic regions, and the drawing of a container
// into the frame buffer between the device layer's begin and end of a drawing.
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqRootView.h"
#include "browser/framework/view/view_attachments.h"
#include "ruda/klvn/devlayer/devlayer.h"

namespace {
NqRootView* gScreenMgr;
NqMutex gScreenMutex;
uint32_t gLastDrawTime;

// Holds the screen lock for a scope, also when an exception passes.
struct ScreenLock : NqStackCleanup {
    ScreenLock() { gScreenMutex.lock(); }
    ~ScreenLock() override { gScreenMutex.unlock(); }
};

hsGFixed vector_length(hsGFixed x, hsGFixed y) {
    return NqPoint{x, y}.length();
}

void post_to(uint32_t acID, uint16_t type) {
    if (acID) NqEvent::PostTo(new NqEvent(type, acID), acID);
}
} // namespace

NqRootView::NqRootView() {
    fMatrix.Reset();
}

NqRootView::~NqRootView() = default;

void NqRootView::Start() {
    NQ_ASSERT(gScreenMgr == nullptr);
    if (!gScreenMgr) gScreenMgr = new NqRootView;
    gLastDrawTime = NqTimer_Now() - 0x40000000u; // no drawing yet
}

void NqRootView::Stop() {
    NQ_ASSERT(gScreenMgr != nullptr);
    delete gScreenMgr;
    gScreenMgr = nullptr;
}

NqRootView* NqRootView::Get() {
    return gScreenMgr;
}

bool NqRootView::SetScreen(int32_t width, int32_t height, int32_t rowBytes, const hsGMatrix* matrix,
                           int32_t pixelType, uint32_t value) {
    NqRootView* rv = gScreenMgr;
    if (!rv) return false;
    if (width == 0 || height == 0) {
        ClearScreen();
        rv->fScreenValue = value;
        return true;
    }
    uint8_t config;
    switch (pixelType) {
    case kIndex8_Pixels:
        config = hsGBitmap::kConfigIndex8;
        break;
    case kRGB565_Pixels:
        config = hsGBitmap::kConfig565;
        break;
    default:
        // 24-bit pixels included: the engine has no blitter for them, so every drawing into
        // such a screen would fail. The screen in use stays.
        NqAssertFailed("!\"Unsupported color format.\"", __FILE__, __LINE__);
        return false;
    }
    if (width < 0 || height < 0 || width > 32767 || height > 32767 ||
        rowBytes < hsGBitmap::ComputeRowBytes(config, width))
        return false;
    hsGMatrix m;
    if (matrix)
        m = *matrix;
    else
        m.Reset();
    hsGPoint v[2] = {{width << 16, 0}, {0, height << 16}}, mv[2];
    m.MapVectors(2, v, mv);
    ScreenLock lock;
    if (++rv->fGeneration == 0) rv->fGeneration = 1;
    rv->fWidth = width;
    rv->fHeight = height;
    rv->fRowBytes = rowBytes;
    rv->fConfig = config;
    rv->fSizeW = vector_length(mv[0].x, mv[0].y);
    rv->fSizeH = vector_length(mv[1].x, mv[1].y);
    rv->fScreenRgn.SetRect(0, 0, width, height);
    rv->fDirty.SetRect(0, 0, width, height);
    rv->fMagicRgn.SetEmpty();
    rv->fMatrix = m;
    rv->fHasScreen = true;
    post_to(NqAppLauncher::GetFrontACID(), kACActivate_EventType);
    post_to(NqAppLauncher::GetMagicACID(), kACActivate_EventType);
    RequestRedraw();
    rv->fScreenValue = value;
    return true;
}

void NqRootView::ClearScreen() {
    NqRootView* rv = gScreenMgr;
    if (!rv) return;
    ScreenLock lock;
    rv->fSizeW = rv->fSizeH = 0;
    rv->fWidth = rv->fHeight = 0;
    rv->fHasScreen = false;
    rv->fCanvas.setBitmap(nullptr);
    rv->fDirty.SetEmpty();
    rv->fScreenRgn.SetEmpty();
    rv->fMatrix.Reset();
}

bool NqRootView::GetScreen(NqSize* size, uint32_t* generation) {
    NqRootView* rv = gScreenMgr;
    if (!rv) {
        if (size) *size = NqSize{0, 0};
        if (generation) *generation = 0;
        return false;
    }
    ScreenLock lock;
    if (size) *size = NqSize{rv->fSizeW, rv->fSizeH};
    if (generation) *generation = rv->fGeneration;
    return true;
}

void NqRootView::MapToDevice(const NqRect& r, hsGIRect* out) {
    NqRootView* rv = gScreenMgr;
    *out = hsGIRect{0, 0, 0, 0};
    if (!rv || !rv->fHasScreen) return;
    hsGRect dev;
    rv->fMatrix.MapRect(hsGRect{r.left, r.top, r.right, r.bottom}, &dev);
    *out = hsGIRect{dev.left >> 16, dev.top >> 16, (dev.right + 0xFFFF) >> 16,
                    (dev.bottom + 0xFFFF) >> 16};
}

void NqRootView::InvalidateRect(const NqRect& r) {
    NqRootView* rv = gScreenMgr;
    if (!rv || !rv->fHasScreen) return;
    hsGIRect ir;
    MapToDevice(r, &ir);
    InvalidateDeviceRect(&ir);
}

void NqRootView::InvalidateDeviceRect(const hsGIRect* r) {
    NqRootView* rv = gScreenMgr;
    if (!rv) return;
    ScreenLock lock;
    if (r && rv->fDirty.IsEmpty()) {
        // Nothing is dirty yet (the common case: one change between two redraws): the cut
        // rectangle is the dirty area, as a union with the empty area would make it.
        rv->fDirty.SetRectIntersect(*r, rv->fScreenRgn.Bounds());
        return;
    }
    hsGRegion add;
    if (r)
        add.SetRectIntersect(*r, rv->fScreenRgn.Bounds());
    else
        add = rv->fScreenRgn;
    if (add.IsEmpty()) return;
    rv->fDirty.Union(rv->fDirty, add);
}

void NqRootView::InvalidateDeviceRects(const NqDeviceRect* rects, int32_t count) {
    NQ_ASSERT(count == 0 || rects != nullptr);
    for (int32_t i = 0; rects && i < count; i++) {
        hsGIRect r = {rects[i].x, rects[i].y, rects[i].x + rects[i].width,
                      rects[i].y + rects[i].height};
        InvalidateDeviceRect(&r);
    }
    RequestRedraw();
}

void NqRootView::SetMagicRegion(const hsGRegion& region) {
    NqRootView* rv = gScreenMgr;
    if (!rv) return;
    {
        ScreenLock lock;
        rv->fMagicRgn = region;
        rv->fDirty.Union(rv->fDirty, region);
    }
    RequestRedraw();
}

void NqRootView::GetMagicRegion(hsGRegion* out) {
    NqRootView* rv = gScreenMgr;
    if (!rv) {
        out->SetEmpty();
        return;
    }
    ScreenLock lock;
    *out = rv->fMagicRgn;
}

void NqRootView::RequestRedraw() {
    post_to(NqAppLauncher::GetFrontACID(), kACRedraw_EventType);
    if (NqAppLauncher::MagicHoldsKeys())
        post_to(NqAppLauncher::GetMagicACID(), kACRedraw_EventType);
}

int32_t NqRootView::GetDrawDelay() {
    uint32_t since = NqTimer_Now() - gLastDrawTime;
    int32_t interval = MinAccessInterval();
    if (interval > 0 && since < uint32_t(interval)) return interval - int32_t(since);
    return 0;
}

bool NqRootView::GetDirtyRegion(hsGRegion* out) {
    if (!gScreenMgr) return false;
    *out = gScreenMgr->fDirty;
    return true;
}

int32_t NqRootView::GetPixelConfig() {
    return gScreenMgr && gScreenMgr->fHasScreen ? gScreenMgr->fConfig : 0;
}

void NqRootView::paint(NqAppContainer* ac, NqOpaqueNode** savedList, bool full,
                       const hsGRegion& area, void* pixels) {
    hsGBitmap bitmap(fConfig);
    bitmap.SetConfigAndSize(fConfig, fWidth, fHeight);
    bitmap.SetRowBytes(fRowBytes);
    bitmap.SetPixels(pixels);
    NQ_TRY(frame) {
        fDirty.Difference(fDirty, area);
        fCanvas.setBitmap(&bitmap);
        NqAutoCanvasRestore restore(&fCanvas);
        fCanvas.concat(fMatrix);
        if (full) {
            NqFreeOpaqueViewList(*savedList);
            *savedList = nullptr;
            NqOpaqueNode* list = nullptr;
            ac->collectOpaque(&fCanvas, &list);
            *savedList = list;
        }
        fCanvas.setOpaqueViewList(*savedList);
        fCanvas.setClipRgns(&area, *savedList ? &(*savedList)->region : nullptr);
        ac->draw(&fCanvas);
    }
    NQ_CATCH(frame) {
        (void)frame; // the drawing ends here; the guard restored the canvas
    }
    NQ_END_TRY
}

bool NqRootView::Draw(NqAppContainer* ac, NqOpaqueNode** savedList, bool full,
                      uint32_t generation) {
    NqRootView* rv = gScreenMgr;
    if (!rv || !ac) return false;
    ScreenLock lock;
    return rv->draw(ac, savedList, full, generation);
}

bool NqRootView::draw(NqAppContainer* ac, NqOpaqueNode** savedList, bool full,
                      uint32_t generation) {
    if (!ac->isVisible() || !fHasScreen || fDirty.IsEmpty() || fScreenRgn.IsEmpty() ||
        generation != fGeneration)
        return false;
    NQ_ASSERT(fCanvas.getOpaqueViewList() == nullptr);
    NQ_ASSERT(fCanvas.getClipRgn() == nullptr);
    // The area: the dirty region within the screen and the container's frame.
    hsGRegion area;
    area.Intersect(fDirty, fScreenRgn);
    hsGMatrix toScreen;
    ac->rootTransform(&toScreen);
    toScreen.SetConcat(fMatrix, toScreen);
    hsGRect acFrame;
    toScreen.MapRect(hsGRect{0, 0, ac->getWidth(), ac->getHeight()}, &acFrame);
    hsGIRect acRect = {acFrame.left >> 16, acFrame.top >> 16, (acFrame.right + 0xFFFF) >> 16,
                       (acFrame.bottom + 0xFFFF) >> 16};
    area.Intersect(area, acRect);
    if (ac->getSinkID() == NqAppLauncher::GetMagicACID())
        area.Intersect(area, fMagicRgn);
    else
        area.Difference(area, fMagicRgn);
    if (area.IsEmpty()) return false;

    // The rectangles for the device layer: eight on the stack, more grown on the heap by
    // doubling.
    constexpr int32_t kInlineRects = 8;
    NqDeviceRect inlineRects[kInlineRects];
    int32_t room = kInlineRects, count = 0;
    NqDeviceRect* rects = inlineRects;
    hsGRegion::RectIter it(area);
    hsGIRect r;
    while (it.Next(&r)) {
        if (count == room) {
            NqDeviceRect* bigger = new NqDeviceRect[room * 2];
            for (int32_t i = 0; i < count; i++)
                bigger[i] = rects[i];
            if (rects != inlineRects) delete[] rects;
            rects = bigger;
            room *= 2;
        }
        rects[count++] = NqDeviceRect{int16_t(r.left), int16_t(r.top), int16_t(r.right - r.left),
                                      int16_t(r.bottom - r.top)};
    }
    gLastDrawTime = NqTimer_Now();
    void* pixels = DevScreenBeginDraw(rects, count);
    if (!pixels) {
        if (rects != inlineRects) delete[] rects;
        return false;
    }
    paint(ac, savedList, full, area, pixels);
    fCanvas.setClipRgns(nullptr, nullptr);
    fCanvas.setOpaqueViewList(nullptr);
    fCanvas.setBitmap(nullptr);
    DevScreenEndDraw(rects, count);
    if (rects != inlineRects) delete[] rects;
    return true;
}
