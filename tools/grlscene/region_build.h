// Building clip regions (the library's array form) from a union of rectangles, for the scene
// tool and the tests.
#pragma once

#include <vector>

#include "ruda/port/types.h"

struct GrlBox {
    s32 x0, y0, x1, y1;
};

// The region array {count, 0, bounding box, bands} covering the union of the boxes: bands
// sorted by y and not overlapping, spans sorted by x, disjoint and not touching. Empty boxes
// are ignored; no boxes give the empty region (count 6).
std::vector<s16> region_from_boxes(const std::vector<GrlBox>& boxes);
