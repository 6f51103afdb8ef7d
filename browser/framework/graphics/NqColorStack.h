// A vertical stack of colour bands painted as a view background: solid bands and two-colour
// gradients (16.16 heights), read from a skin's "color-stack" element, optionally repeated
// upwards until the area is filled.
#pragma once

#include <cstdint>

#include "browser/framework/graphics/NqGeometry.h"

class NqCanvas;
class NqRODom;
struct NqRODomNode;
struct NqMID;

class NqColorStack {
  public:
    // One band: a gradient from first (top) to second (bottom) when height > 0, solid in first
    // with height -height when height < 0, solid in first over the rest of the area when 0.
    struct Band {
        uint32_t first;
        uint32_t second;
        int32_t height;
    };

    NqColorStack();
    NqColorStack(const NqColorStack& other);
    NqColorStack& operator=(const NqColorStack& other);
    ~NqColorStack();

    bool isEmpty() const { return count() == 0; }
    int32_t count() const;
    Band band(int32_t index) const;
    bool tiles() const { return fTile != 0; }

    void addSolid(uint32_t color, int32_t height);
    void addRamp(uint32_t top, uint32_t bottom, int32_t height);
    // Reads "tile" and the "solid-color" and "ramp-color" children of a "color-stack" element.
    void inflate(const NqRODom* dom, const NqRODomNode* element);
    bool isOpaque() const;
    // Paints the bands into the rectangle from the bottom up.
    void draw(NqCanvas* canvas, const NqRect& rect) const;

  private:
    void append(const Band& band);
    void copyFrom(const NqColorStack& other);

    NqMID* fBands = nullptr;
    uint8_t fTile = 0;
    mutable uint8_t fDirty = 1;
    mutable uint8_t fOpaque = 0;
};
