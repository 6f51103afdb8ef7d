// What the canvas's drawing files share: the pixel lock of one drawing call, the save depth
// guard and the fresh attribute of one paint layer, each undone when its scope ends or an
// exception passes.
#pragma once

#include <new>

#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/graphics/NqCanvas.h"

// Locks the canvas's pixels for one drawing call. Pixels in a memory handle are unlocked when
// the scope ends or an exception passes; pixels at a fixed address (the screen's) have nothing
// to undo and take no cleanup record.
class NqCanvasPixelLock {
  public:
    explicit NqCanvasPixelLock(NqCanvas* canvas) : fDevice(canvas->prepareDevice()) {
        if (canvas->getTargetBitmap().pixelHandle()) fUnlock = new (fRoom) Unlock(canvas);
    }
    ~NqCanvasPixelLock() {
        if (fUnlock) fUnlock->~Unlock();
    }
    NqCanvasPixelLock(const NqCanvasPixelLock&) = delete;
    NqCanvasPixelLock& operator=(const NqCanvasPixelLock&) = delete;
    hsGRasterDevice* device() const { return fDevice; }

  private:
    class Unlock : public NqStackCleanup {
      public:
        explicit Unlock(NqCanvas* canvas) : fCanvas(canvas) {}
        ~Unlock() override { fCanvas->unlockBitmap(); }

      private:
        NqCanvas* fCanvas;
    };
    hsGRasterDevice* fDevice;
    Unlock* fUnlock = nullptr;
    alignas(Unlock) unsigned char fRoom[sizeof(Unlock)];
};

// A fresh attribute filled from a paint, released at the end of its scope.
class NqPaintAttribute : public NqStackCleanup {
  public:
    // The attribute is made in the body: an allocation that throws finds the cleanup already
    // registered, and its destructor then has nothing to release.
    explicit NqPaintAttribute(const NqPaint* paint) {
        fAttr = new hsGAttribute(0);
        if (paint) paint->toAttribute(fAttr);
    }
    ~NqPaintAttribute() override {
        if (fAttr) fAttr->Release();
    }
    hsGAttribute* get() const { return fAttr; }

  private:
    hsGAttribute* fAttr = nullptr;
};

// Runs a drawing once per layer of the paint (each in a saved state translated by the layer's
// offset), or once with the paint itself when it has none; the save depth is kept.
template <typename Draw>
void nq_canvas_for_each_layer(NqCanvas* canvas, const NqPaint& paint, Draw draw) {
    int32_t n = paint.getLayerCount();
    if (n == 0) {
        draw(paint);
        return;
    }
    NqAutoCanvasRestore keep(canvas);
    for (int32_t i = 0; i < n; i++) {
        if (i > 0) {
            canvas->restore();
            canvas->save();
        }
        hsGPoint offset;
        const NqPaint* layer = paint.getLayer(i, &offset);
        canvas->translate(offset.x, offset.y);
        draw(*layer);
    }
}
