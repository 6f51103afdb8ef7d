// Where nearest sampling of device pixel (x, y) starts: the source pixel under the device
// pixel's centre. The centre (x + 1/2, y + 1/2) is mapped through the inverse matrix and half a
// source pixel taken off, so that the samplers' rounding (add 1/2, take the integer part) picks
// the source pixel that holds the mapped centre. Mapping the corner (x, y) and rounding instead
// shifts every enlarged picture by up to half a source pixel: at 2x the second device column
// of each source column would take the next one.
#pragma once

#include <cstdint>

#include "browser/framework/agl/utils/hsGMatrix.h"

inline hsGPoint hsGNearestStart(const hsGMatrix& inverse, uint32_t inverseType, int32_t x,
                                int32_t y) {
    hsGPoint p = {hsGFixed((uint32_t(x) << 16) + 0x8000), hsGFixed((uint32_t(y) << 16) + 0x8000)};
    inverse.MapPoints(1, &p, &p, inverseType);
    p.x = hsGFixed(int32_t(int64_t(p.x) - 0x8000 < INT32_MIN ? INT32_MIN : int64_t(p.x) - 0x8000));
    p.y = hsGFixed(int32_t(int64_t(p.y) - 0x8000 < INT32_MIN ? INT32_MIN : int64_t(p.y) - 0x8000));
    return p;
}
