// Path scan conversion with hostile geometry: any 32-bit coordinates (far beyond the bitmap, at
// the ends of the 16.16 range), one-row and zero-height shapes, and the input's path repeated
// into tens of thousands of edges. The path is filled through a clip inside a 565 bitmap
// whose pixels are exactly its size, so a write past it is caught by AddressSanitizer, and the
// results are checked against each other:
// - nothing is drawn outside the clip, nor outside the bounds of the path's walk (a far-off
//   shape must not wrap into the bitmap);
// - the even-odd pixels are a subset of the non-zero pixels;
// - the region built from the path with the clip (the region builder) holds exactly the pixels
//   the fill drew;
// - the convex-quadrilateral road and the anti-aliased fill stay inside the clip and the bounds.
#include <cstdint>
#include <cstring>
#include <vector>

#include "browser/framework/agl/impulse/HSScan.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/agl/impulse/hsGBlitter.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

namespace {

constexpr int32_t kW = 64, kH = 48;

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
}

class Input {
  public:
    Input(const uint8_t* p, size_t n) : fP(p), fN(n) {}
    bool More() const { return fAt < fN; }
    uint8_t Byte() { return fAt < fN ? fP[fAt++] : 0; }
    int32_t Word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++)
            v |= uint32_t(Byte()) << (8 * i);
        return int32_t(v);
    }
    // A wide coordinate is any 16.16 value; a narrow one an 8.8 value around the bitmap.
    hsGFixed Coord(bool wide) {
        if (wide) return Word();
        uint8_t lo = Byte();
        int16_t v = int16_t(lo | Byte() << 8);
        return hsGFixed(int32_t(v) * 256);
    }

  private:
    const uint8_t* fP;
    size_t fN, fAt = 0;
};

struct Canvas {
    std::vector<uint16_t> pixels;
    hsGBitmap bitmap;
    Canvas() : pixels(size_t(kW) * kH, 0) {
        bitmap.SetConfigAndSize(hsGBitmap::kConfig565, kW, kH);
        bitmap.SetPixels(pixels.data());
    }
    bool Set(int32_t x, int32_t y) const { return pixels[size_t(y) * kW + x] != 0; }
};

// Runs a drawing under a frame of its own: an engine failure (out of memory for the edges) is
// an answer, not a crash.
template <typename F> bool guarded(F f) {
    bool ok = true;
    NQ_TRY(frame) {
        f();
    }
    NQ_CATCH(frame) {
        ok = false;
    }
    NQ_END_TRY
    return ok;
}

// The pixels a shape with these 16.16 bounds may touch: rows and columns whose centres the
// bounds reach, with two pixels of slack for the curve steppers' rounding and the drift of
// 16.16 slopes along edges tens of thousands of rows long.
hsGIRect reach(const hsGRect& b) {
    auto lo = [](hsGFixed v) { return int32_t(int64_t(v) >> 16) - 2; };
    auto hi = [](hsGFixed v) { return int32_t((int64_t(v) + 0xFFFF) >> 16) + 2; };
    return {lo(b.left), lo(b.top), hi(b.right), hi(b.bottom)};
}

void check_inside(const Canvas& c, const hsGRegion& clip, const hsGIRect& reach) {
    for (int32_t y = 0; y < kH; y++)
        for (int32_t x = 0; x < kW; x++) {
            if (!c.Set(x, y)) continue;
            if (!clip.Contains(x, y)) __builtin_trap();
            if (x < reach.left || x >= reach.right || y < reach.top || y >= reach.bottom)
                __builtin_trap();
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size < 6) return 0;
    Input in(data, size);
    uint8_t mode = in.Byte();
    // A few copies of the path, or (one input in sixteen) as many as a path holds.
    uint8_t copies = in.Byte();
    int32_t repeat = copies < 0xF0 ? 1 + (copies & 7) : hsPath::kMaxPoints;
    // The clip: a rectangle inside the bitmap, or two rectangles' union, difference or xor.
    auto rect = [&in] {
        int32_t l = in.Byte() % (kW + 1);
        int32_t t = in.Byte() % (kH + 1);
        int32_t r = in.Byte() % (kW + 1);
        int32_t b = in.Byte() % (kH + 1);
        return hsGIRect{l, t, r, b};
    };
    hsGRegion clip(rect());
    if (mode & 0x60) {
        hsGRegion other(rect());
        if ((mode & 0x60) == 0x20) clip.Union(clip, other);
        if ((mode & 0x60) == 0x40) clip.Difference(clip, other);
        if ((mode & 0x60) == 0x60) clip.Xor(clip, other);
    }
    const hsGIRect& cb = clip.Bounds();
    if (!clip.IsEmpty() && (cb.left < 0 || cb.top < 0 || cb.right > kW || cb.bottom > kH))
        __builtin_trap();

    hsPathTemp one;
    hsGPoint quad[4] = {};
    int32_t quadPoints = 0;
    while (in.More()) {
        uint8_t verb = in.Byte();
        bool wide = verb & 8;
        hsGFixed v[6];
        int32_t n = (verb & 3) == 0 || (verb & 3) == 1 ? 2 : (verb & 3) == 2 ? 4 : 6;
        for (int32_t i = 0; i < n; i++)
            v[i] = in.Coord(wide);
        switch (verb & 3) {
        case 0:
            one.path.MoveTo(v[0], v[1]);
            break;
        case 1:
            one.path.LineTo(v[0], v[1]);
            break;
        case 2:
            one.path.QuadTo(v[0], v[1], v[2], v[3]);
            break;
        default:
            one.path.CubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
            break;
        }
        for (int32_t i = 0; i + 1 < n && quadPoints < 4; i += 2)
            quad[quadPoints++] = {v[i], v[i + 1]};
        if (verb & 4) one.path.Close();
    }
    if (one.path.IsEmpty()) return 0;
    // At most half the points a path holds (some 30 000 edges), so that the edges fit the heap.
    constexpr int32_t kMostPoints = hsPath::kMaxPoints / 2;
    int32_t points = one.path.CountPoints();
    if (int64_t(repeat) * (points + 1) > kMostPoints) repeat = kMostPoints / (points + 1);
    hsPathTemp many;
    if (!guarded([&] {
            for (int32_t i = 0; i < repeat; i++)
                many.path.AddPath(one.path);
        }))
        return 0;
    hsPath& path = many.path;
    hsGRect bounds;
    HSScan::WalkBounds(path, &bounds);

    hsGAttribute attr(0);
    attr.SetColor(hsGColor::FromARGB(0xFFFFFFFF));
    Canvas nonZero, evenOdd;
    // One blitter at a time: the attribute's cached blitter moves to the next device asked for.
    auto fill = [&attr, &clip, mode, &path](uint16_t rule, Canvas& canvas) {
        path.SetFlags(rule);
        hsGBlitter* b = attr.GetBlitter(canvas.bitmap, 0, nullptr, nullptr);
        bool ok = guarded([&] { HSScan::FillPath(path, &clip, b, (mode & 1) != 0); });
        b->Release();
        return ok;
    };
    bool drawn = fill(1, evenOdd) && fill(0, nonZero);
    if (!drawn) return 0;
    hsGIRect near = reach(bounds);
    check_inside(nonZero, clip, near);
    check_inside(evenOdd, clip, near);
    for (int32_t y = 0; y < kH; y++)
        for (int32_t x = 0; x < kW; x++)
            if (evenOdd.Set(x, y) && !nonZero.Set(x, y)) __builtin_trap();

    // The region of the path within the clip holds the filled pixels, no more, no fewer.
    if (mode & 2) {
        hsGRegion r(clip);
        path.SetFlags((mode & 4) ? 1 : 0);
        const Canvas& filled = (mode & 4) ? evenOdd : nonZero;
        if (guarded([&] { r.SetPath(path, true); })) {
            for (int32_t y = 0; y < kH; y++)
                for (int32_t x = 0; x < kW; x++)
                    if (r.Contains(x, y) != filled.Set(x, y)) __builtin_trap();
        }
    }
    // The convex-quadrilateral road on the path's first four points, and the anti-aliased fill.
    if (mode & 8) {
        Canvas q;
        hsGRect qb;
        qb.SetBounds(quad, quadPoints < 1 ? 1 : quadPoints);
        for (int32_t i = quadPoints; i < 4; i++)
            quad[i] = quad[i ? i - 1 : 0];
        hsGBlitter* b = attr.GetBlitter(q.bitmap, 0, nullptr, nullptr);
        bool ok = guarded([&] { HSScan::FillQuad(quad, &clip, b, (mode & 1) != 0); });
        b->Release();
        if (ok) check_inside(q, clip, reach(qb));
    }
    if (mode & 16) {
        Canvas a;
        hsGAttribute second(0);
        second.SetColor(hsGColor::FromARGB(0xFFFFFFFF));
        hsGBlitter* cov = attr.GetBlitter(a.bitmap, 1, nullptr, nullptr);
        hsGBlitter* opaque = second.GetBlitter(a.bitmap, 0, nullptr, nullptr);
        bool ok = guarded([&] { HSScan::AntiFillPath(path, &clip, cov, opaque); });
        cov->Release();
        opaque->Release();
        if (ok) check_inside(a, clip, near);
    }
    return 0;
}
