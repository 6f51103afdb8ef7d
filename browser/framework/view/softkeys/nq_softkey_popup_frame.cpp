// The popup's dialog frame: the skin's dialog frame of intent 5 around the list. Where the
// skin's pieces cover the whole box with opaque pixels, the frame is an opaque view: what lies
// under it is left out of the drawing, and its slides move it as a buffered picture.
#include <cstring>

#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/view/softkeys/NqSoftKeyPopup.h"

namespace {

constexpr int32_t kDialogIntent = 5;
constexpr int32_t kWhole = 0xFFFF;

// Whether the skin's dialog frame covers a box of w x h pixels with opaque pixels: drawn once
// into a transparent 32-bit bitmap and read back. False when the bitmap cannot be had.
bool frame_covers(const NqUISkin* skin, int32_t w, int32_t h) {
    hsGBitmap bitmap;
    if (w <= 0 || h <= 0 || !bitmap.SetConfigAndSize(hsGBitmap::kConfigARGB32, w, h)) return false;
    int64_t bytes = bitmap.ByteSize();
    if (bytes <= 0 || bytes > 0x7FFFFFFF) return false;
    uint32_t* pixels = static_cast<uint32_t*>(NqMallocEx(int32_t(bytes), 2));
    if (!pixels) return false;
    memset(pixels, 0, size_t(bytes));
    bitmap.SetPixels(pixels);
    volatile bool drawn = false;
    NQ_TRY(frame) {
        NqCanvas canvas;
        canvas.setBitmap(&bitmap);
        NqRect r;
        r.set(0, 0, w << 16, h << 16);
        skin->drawDialogFrame(&canvas, r, kDialogIntent);
        canvas.setBitmap(nullptr);
        drawn = true;
    }
    NQ_CATCH(frame) {
        (void)frame; // not known to cover
    }
    NQ_END_TRY
    bool covers = drawn;
    const int32_t stride = int32_t(bitmap.RowBytes() / 4);
    for (int32_t y = 0; covers && y < h; y++)
        for (int32_t x = 0; x < w; x++)
            if (hsGGetA32(pixels[intptr_t(y) * stride + x]) != 0xFF) {
                covers = false;
                break;
            }
    bitmap.SetPixels(nullptr);
    NqFree(pixels);
    return covers;
}

// The last box measured: popups open again and again at the same size in the same skin.
struct Measured {
    uint32_t serial; // of the skin; 0 for none
    int32_t w, h;
    bool covers;
};
Measured g_last = {0, 0, 0, false};

bool frame_covers_again(const NqUISkin* skin, int32_t w, int32_t h) {
    if (g_last.serial == skin->serial() && g_last.w == w && g_last.h == h) return g_last.covers;
    g_last = Measured{skin->serial(), w, h, frame_covers(skin, w, h)};
    return g_last.covers;
}

class PopupFrame : public NqView {
  public:
    PopupFrame() : NqView(kVisible_Flag) {}
    void onDraw(NqCanvas* canvas) override {
        NqUISkin* skin = skinNow();
        if (!skin) return;
        // A skin given to the application since the frame was measured: measured again, and
        // drawn again once the screen knows.
        if (skin != fMeasuredSkin && measure()) postInvalidate(nullptr);
        NqRect r;
        getLocalBounds(&r);
        skin->drawDialogFrame(canvas, r, kDialogIntent);
    }
    void sizeChanged() override {
        NqView::sizeChanged();
        measure();
    }

  private:
    // The skin of the frame's application; before the popup's layer is pushed, that of the
    // current application, which the popup is made in.
    NqUISkin* skinNow() const {
        NqApplication* app = getApplication();
        if (!app) app = NqApplication::GetCurrApp();
        return app ? app->getSkin() : nullptr;
    }
    // Opaque when the frame covers its box (in whole pixels, as the screen draws it); true
    // when that changed.
    bool measure() {
        NqUISkin* skin = skinNow();
        fMeasuredSkin = skin;
        int32_t w = getWidth(), h = getHeight();
        bool covers = skin && !(w & kWhole) && !(h & kWhole) &&
                      frame_covers_again(skin, w >> 16, h >> 16);
        if (covers == bool(getPrivFlags() & kOpaque_PrivFlag)) return false;
        setOpaque(covers);
        return true;
    }
    NqUISkin* fMeasuredSkin = nullptr;
};

} // namespace

NqView* NqSoftKeyPopup_CreateFrame() {
    return new PopupFrame;
}
