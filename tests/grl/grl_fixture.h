// Records for graphics tests, all in the test heap (below 4 GB, each block ending at an unmapped
// page, so that a read or write past a block faults at once): references, regions, images and
// renderers over small canvases.
#pragma once

#include <cstring>
#include <vector>

#include "ruda/grl/fbr/fbr.h"
#include "ruda/grl/region.h"
#include "ruda/port/mem/heap.h"
#include "tools/grlscene/region_build.h"

namespace grltest {

class Arena {
  public:
    ~Arena() {
        for (void* p : blocks_)
            efree(p);
    }
    template <typename T> T* make(size_t n = 1) {
        void* p = emallocz(u32(n * sizeof(T)));
        blocks_.push_back(p);
        return static_cast<T*>(p);
    }
    template <typename T> T* copy(const std::vector<T>& v) {
        T* p = make<T>(v.size());
        memcpy(p, v.data(), v.size() * sizeof(T));
        return p;
    }
    // A reference to data; length (elements) 0 when the reference should not tell.
    u32 ref(const void* data, u32 length) {
        GrlRef* r = make<GrlRef>();
        r->data = ptr_word(data);
        r->meta = length ? (length << 5 | 10) : 0;
        return ptr_word(r);
    }
    u32 region(const std::vector<GrlBox>& boxes) {
        std::vector<s16> v = region_from_boxes(boxes);
        return ref(copy(v), u32(v.size()));
    }
    u32 raw_region(const std::vector<s16>& v) { return ref(copy(v), u32(v.size())); }
    u32 rect(s32 x0, s32 y0, s32 x1, s32 y1) { return region({{x0, y0, x1, y1}}); }

  private:
    std::vector<void*> blocks_;
};

// A canvas of W x H pixels of type T with a renderer clipped to all of it and a damage box.
template <typename T> struct Canvas {
    s32 w, h;
    T* px;
    Fbr* r;
    GrlDamage* damage;
    Canvas(Arena& a, s32 w_, s32 h_, T fill = 0) : w(w_), h(h_) {
        px = a.make<T>(size_t(w) * h);
        for (s32 i = 0; i < w * h; i++)
            px[i] = fill;
        r = a.make<Fbr>();
        r->base = ptr_word(px);
        r->stride = w;
        r->alpha = r->bg_alpha = 255;
        r->clip = a.rect(0, 0, w, h);
        damage = a.make<GrlDamage>();
        damage_reset(damage);
        r->damage = a.ref(damage, 0);
    }
    T& at(s32 x, s32 y) { return px[y * w + x]; }
    std::vector<T> pixels() const { return std::vector<T>(px, px + w * h); }
};

// An image over pixels of type T (w x h, scanline w unless given); key: colour-model word 0.
template <typename T>
GrlImage* image(Arena& a, s32 w, s32 h, const std::vector<T>& pixels, u32 format,
                u32 key = 0xFFFFFFFFu, s32 scanline = 0) {
    GrlImage* im = a.make<GrlImage>();
    im->width = w;
    im->height = h;
    im->scanline = scanline ? scanline : w;
    im->format = format;
    im->bounds = a.rect(0, 0, w, h);
    im->pixels = a.ref(a.copy(pixels), u32(pixels.size()));
    u32* model = a.make<u32>(3);
    model[0] = key;
    model[2] = 0xFFFFFFFFu;
    im->colour_model = a.ref(model, 3);
    return im;
}

// An 8-bit indexed image with its palette and transparent index.
inline GrlImage* indexed(Arena& a, s32 w, s32 h, const std::vector<u8>& pixels,
                         const std::vector<u32>& palette, u32 transparent) {
    GrlImage* im = image<u8>(a, w, h, pixels, 3);
    u32* model = grl_deref<u32>(im->colour_model);
    model[0] = a.ref(a.copy(palette), u32(palette.size()));
    model[2] = transparent;
    return im;
}

inline std::vector<GrlBox> boxes(std::initializer_list<GrlBox> b) {
    return b;
}

} // namespace grltest
