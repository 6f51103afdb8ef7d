// What the views use of the UI skin (built with the skin): its colours by index and the
// application background.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/graphics/NqGeometry.h"

class NqCanvas;

class NqUISkin : public NqRefCnt {
  public:
    enum : int32_t { kDimmer_Color = 2 };
    enum BGType : int32_t { kApp_BGType = 0 };
    enum BGFlags : uint32_t { kOpaque_BGFlag = 1, kCacheable_BGFlag = 2 };
    static NqUISkin* GetCurrent();
    uint32_t getColor(int32_t index) const;
    uint32_t getBGFlags(int32_t type) const;
    // Draws a background into a local rectangle; false when it could not.
    bool drawBackground(int32_t type, NqCanvas* canvas, const NqRect& r) const;
};

// The stand-in skin's colours, set by the demo tool until skins can be read.
void nq_skin_standin_set_color(int32_t index, uint32_t argb);
void nq_skin_standin_reset();
