// The engine's integer pixel rectangle: right and bottom exclusive.
#pragma once

#include <cstdint>

struct hsGIRect {
    int32_t left, top, right, bottom;
    void Set(int32_t l, int32_t t, int32_t r, int32_t b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    bool IsEmpty() const { return left >= right || top >= bottom; }
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool Contains(const hsGIRect& r) const {
        return left <= r.left && top <= r.top && right >= r.right && bottom >= r.bottom;
    }
    // Cuts this rectangle to r; false (this unchanged) when they share no pixel.
    bool Intersect(const hsGIRect& r) {
        int32_t l = left > r.left ? left : r.left, t = top > r.top ? top : r.top;
        int32_t rr = right < r.right ? right : r.right, b = bottom < r.bottom ? bottom : r.bottom;
        if (l >= rr || t >= b) return false;
        Set(l, t, rr, b);
        return true;
    }
    bool operator==(const hsGIRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// Region runs and edge rows are 16-bit: coordinates are cut to this range before they enter
// them (32767 ends run lists).
constexpr int32_t kAglCoordMin = -32767;
constexpr int32_t kAglCoordMax = 32766;
inline int32_t hsGClampCoord(int64_t v) {
    return v < kAglCoordMin ? kAglCoordMin : v > kAglCoordMax ? kAglCoordMax : int32_t(v);
}
