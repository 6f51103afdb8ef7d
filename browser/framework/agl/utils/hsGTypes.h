// The engine's point and rectangle in 16.16 fixed point, and the engine's exception codes.
#pragma once

#include <cstdint>

#include "browser/framework/agl/utils/nq_math.h"

// Sums and differences of coordinates wrap like the 32-bit words they are.
inline hsGFixed hsGAdd(hsGFixed a, hsGFixed b) {
    return hsGFixed(uint32_t(a) + uint32_t(b));
}
inline hsGFixed hsGSub(hsGFixed a, hsGFixed b) {
    return hsGFixed(uint32_t(a) - uint32_t(b));
}

struct hsGPoint {
    hsGFixed x, y;
    void Set(hsGFixed nx, hsGFixed ny) {
        x = nx;
        y = ny;
    }
    bool operator==(const hsGPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const hsGPoint& o) const { return !(*this == o); }
};

struct hsGRect {
    hsGFixed left, top, right, bottom;
    void Set(hsGFixed l, hsGFixed t, hsGFixed r, hsGFixed b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    hsGFixed Width() const { return right - left; }
    hsGFixed Height() const { return bottom - top; }
    bool operator==(const hsGRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    // The bounds of count points (count > 0).
    void SetBounds(const hsGPoint points[], int32_t count);
};

// Suite exception values thrown by the engine (type kNqExceptionType).
enum : int32_t {
    kAglErrBadVerb = 4,    // an unknown verb met while iterating a path
    kAglErrBadState = 5000 // a null required argument or a state the engine cannot handle
};

[[noreturn]] void hsGThrowBadState();
