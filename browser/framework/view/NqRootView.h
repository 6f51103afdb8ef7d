// The root view stands between the application containers and the frame buffer shared with
// the Java side: the screen's description, a canvas over it, the dirty region and the area the
// magic container's dialogs cover. Containers add what they invalidate; a redraw request makes
// the front container draw the dirty area, hand the rectangles to the device layer and ask for
// a repaint. A minimum interval between two screen accesses throttles the drawing.
//
// The scroll parameters are the three speeds at which held keys scroll and move the focus.
#pragma once

#include <cstdint>

#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/memory/nq_heap_object.h"

class NqRODom;
struct NqRODomNode;
class NqAppContainer;
struct NqOpaqueNode;
struct NqSize;

// A rectangle handed to the device layer.
struct NqDeviceRect {
    int16_t x, y, width, height;
};

class NqRootView : public NqHeapObject {
  public:
    enum PixelType : int32_t { kIndex8_Pixels = 0, kRGB565_Pixels = 2, kRGB24_Pixels = 3 };

    static void Start();
    static void Stop();
    static NqRootView* Get();
    // False, the previous screen kept, for a pixel type the engine cannot draw into.
    static bool SetScreen(int32_t width, int32_t height, int32_t rowBytes, const hsGMatrix* matrix,
                          int32_t pixelType, uint32_t value);
    static void ClearScreen();
    static bool GetScreen(NqSize* size, uint32_t* generation);
    static void InvalidateRect(const NqRect& r);
    // A rectangle of the containers' coordinates as whole screen pixels (empty without a screen).
    static void MapToDevice(const NqRect& r, hsGIRect* out);
    static void InvalidateDeviceRect(const hsGIRect* r);
    static void InvalidateDeviceRects(const NqDeviceRect* rects, int32_t count);
    static void SetMagicRegion(const hsGRegion& region);
    static void GetMagicRegion(hsGRegion* out);
    static void RequestRedraw();
    static int32_t GetDrawDelay();
    static bool Draw(NqAppContainer* ac, NqOpaqueNode** savedList, bool full, uint32_t generation);
    static void ParseHandsetSettings(NqRODom* dom, const NqRODomNode* element);
    // The minimum access interval in force (ms).
    static int32_t MinAccessInterval();
    static void SetMinAccessInterval(int32_t ms);

    // For tests: the dirty region and the screen's pixels description.
    static bool GetDirtyRegion(hsGRegion* out);
    static int32_t GetPixelConfig();

  private:
    NqRootView();
    ~NqRootView();
    bool draw(NqAppContainer* ac, NqOpaqueNode** savedList, bool full, uint32_t generation);
    void paint(NqAppContainer* ac, NqOpaqueNode** savedList, bool full, const hsGRegion& area,
               void* pixels);

    NqCanvas fCanvas;
    uint32_t fScreenValue = 0;
    hsGRegion fDirty;
    hsGRegion fScreenRgn;
    hsGRegion fMagicRgn;
    hsGMatrix fMatrix;
    int32_t fSizeW = 0, fSizeH = 0; // 16.16 view units
    int32_t fWidth = 0, fHeight = 0, fRowBytes = 0;
    uint8_t fConfig = 0;
    bool fHasScreen = false;
    uint32_t fGeneration = 1;
};

// One scroll speed.
struct NqScrollSpeed {
    int32_t fAmount; // 16.16 pixels
    int32_t fInitialDelay;
    int32_t fNormalDelay;
    int32_t fFastDelay;
    int32_t fPulses;
};

class NqScrollParameters {
  public:
    enum Speed : int32_t { kSlow = 0, kMedium = 1, kFast = 2, kSpeedCount = 3 };
    static void Reset();
    static void ParseHandsetSettings(NqRODom* dom, const NqRODomNode* element);
    static int32_t Current();
    static const NqScrollSpeed& CurrentSpeed();
    static const NqScrollSpeed& Get(int32_t speed);
    // Reads "ui:scroll.speed": "slow", "medium" or "fast"; anything else selects medium.
    static void ReadConfig();
    static void StartConfigListener();
    static void StopConfigListener();
};
