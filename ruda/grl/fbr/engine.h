// The shared shape of every renderer operation: the walk of the clip region inside a destination
// rectangle with damage reporting, the destination kinds (how one pixel is stored or blended)
// and the sources (how one source element becomes a colour and a weight).
//
// Weights: 0 leaves the pixel, 255 stores the colour converted to the target, 256 stores the
// value as it is (a raw pixel of the target's own layout); anything between blends.
#pragma once

#include <cstring>
#include <type_traits>

#include "ruda/grl/fbr/blend_rows.h"
#include "ruda/grl/fbr/copy_rows.h"
#include "ruda/grl/fbr/geometry.h"
#include "ruda/grl/fbr/pixel.h"
#include "ruda/grl/pixfmt.h"
#include "ruda/grl/region.h"
#include "ruda/port/mem/heap.h"

namespace fbr {

constexpr u32 kRaw = 256;

inline FbrRect intersect(const FbrRect& a, const FbrRect& b) {
    return FbrRect{a.x0 > b.x0 ? a.x0 : b.x0, a.y0 > b.y0 ? a.y0 : b.y0, a.x1 < b.x1 ? a.x1 : b.x1,
                   a.y1 < b.y1 ? a.y1 : b.y1};
}
inline bool empty(const FbrRect& r) {
    return r.x1 <= r.x0 || r.y1 <= r.y0;
}

// The part of the target that the renderer may write: everything when it has no target image
// (the library's own surfaces), else the target's width and height as far as its pixel array
// reaches from the base, with rows of the renderer's stride. A base that is not where the
// target's pixel array and offset put it gives nothing.
FbrRect target_box(const Fbr* r);

// The bounding box of the renderer's clip region (empty for a region too short to have one)
// inside the target.
inline FbrRect clip_box(const Fbr* r) {
    const s16* a = grl_deref<const s16>(r->clip);
    s64 n = grl_ref_limit(r->clip);
    if (!a || (n >= 0 && n < 6) || a[0] < 6) return FbrRect{0, 0, 0, 0};
    return intersect(FbrRect{a[2], a[3], a[4], a[5]}, target_box(r));
}

// Calls span(y, x0, x1) for every span of every row of the clip inside d (and inside the
// target). Damage is reported per band (each span over the band's remaining rows) or, with
// row_damage, per row.
template <typename Span>
bool clip_walk(const Fbr* r, const FbrRect& dest, bool row_damage, Span&& span) {
    FbrRect d = intersect(dest, target_box(r));
    if (empty(d)) return false;
    Fri it;
    fri_init(&it, r->clip);
    GrlDamage* dmg = grl_deref<GrlDamage>(r->damage);
    bool any = false;
    while (fri_begin_rect(&it, d.x0, d.y0, d.x1, d.y1)) {
        any = true;
        if (dmg && !row_damage) {
            do
                damage_add(dmg, it.x0, it.y, it.x1, it.y_end);
            while (fri_span_next(&it));
            fri_row_restart(&it);
        }
        do {
            if (dmg && row_damage) {
                do
                    damage_add(dmg, it.x0, it.y, it.x1, it.y + 1);
                while (fri_span_next(&it));
                fri_row_restart(&it);
            }
            do
                span(it.y, it.x0, it.x1);
            while (fri_span_next(&it));
        } while (fri_row_next(&it));
    }
    return any;
}

// As clip_walk without row damage, but rows(y0, y1, x0, x1) takes a block of rows at once where
// a band of the clip has one span inside d; the rows of a band of several spans come one row
// high, span by span. Either way the pixels come in increasing address order, as clip_walk gives
// them (what a forward copy inside one buffer relies on).
template <typename Rows> bool clip_walk_rows(const Fbr* r, const FbrRect& dest, Rows&& rows) {
    FbrRect d = intersect(dest, target_box(r));
    if (empty(d)) return false;
    Fri it;
    fri_init(&it, r->clip);
    GrlDamage* dmg = grl_deref<GrlDamage>(r->damage);
    bool any = false;
    while (fri_begin_rect(&it, d.x0, d.y0, d.x1, d.y1)) {
        any = true;
        s32 spans = 0;
        do {
            damage_add(dmg, it.x0, it.y, it.x1, it.y_end);
            spans++;
        } while (fri_span_next(&it));
        fri_row_restart(&it);
        if (spans == 1) {
            rows(it.y, it.y_end, it.x0, it.x1);
            continue;
        }
        do {
            do
                rows(it.y, it.y + 1, it.x0, it.x1);
            while (fri_span_next(&it));
        } while (fri_row_next(&it));
    }
    return any;
}

// The spans of the clip inside d in decreasing address order (rows from the bottom, spans from
// the right): the order in which a copy inside one buffer towards higher addresses never reads
// a pixel it has already written. Allocates nothing; each row is looked up again.
template <typename Span> void clip_walk_reverse(const Fbr* r, const FbrRect& dest, Span&& span) {
    FbrRect d = intersect(dest, target_box(r));
    GrlDamage* dmg = grl_deref<GrlDamage>(r->damage);
    for (s32 y = d.y1 - 1; y >= d.y0; y--) {
        Fri it;
        fri_init(&it, r->clip);
        if (!fri_begin_rect(&it, d.x0, y, d.x1, y + 1)) continue;
        s32 n = 0;
        do {
            damage_add(dmg, it.x0, y, it.x1, y + 1);
            n++;
        } while (fri_span_next(&it));
        for (s32 k = n - 1; k >= 0; k--) {
            fri_row_restart(&it);
            for (s32 i = 0; i < k; i++)
                fri_span_next(&it);
            span(y, it.x0, it.x1);
        }
    }
}

// --- destination kinds -----------------------------------------------------------------------

// n pixels of value v: a byte fill when all bytes agree, else 16-byte stores of the repeated
// value and the last few pixels one by one.
template <typename T> void fill_pixels(T* p, s32 n, T v) {
    if (n <= 0) return;
    if (T(u8(v) * (T(-1) / 0xFF)) == v) {
        memset(p, u8(v), size_t(n) * sizeof(T));
        return;
    }
    using Block = u32 __attribute__((vector_size(16)));
    constexpr s32 kPer = 16 / sizeof(T);
    u32 word = sizeof(T) == 2 ? u32(v) * 0x10001u : u32(v);
    Block b = {word, word, word, word};
    s32 i = 0;
    for (; i + 2 * kPer <= n; i += 2 * kPer) {
        memcpy(p + i, &b, 16);
        memcpy(p + i + kPer, &b, 16);
    }
    for (; i < n; i++)
        p[i] = v;
}

// n elements of T from s to d: a vector copy where the two runs do not overlap, else memmove.
template <typename T> void copy_pixels(T* d, const T* s, s32 n) {
    if (n <= 0) return;
    size_t bytes = size_t(n) * sizeof(T);
    auto* db = reinterpret_cast<u8*>(d);
    auto* sb = reinterpret_cast<const u8*>(s);
    if (bytes < 64 || (db < sb + bytes && sb < db + bytes))
        memmove(d, s, bytes);
    else
        fbr_copy_run(d, s, bytes);
}

struct Dest16 {
    using Pixel = u16;
    u16* base;
    s32 stride;
    explicit Dest16(const Fbr* r) : base(word_ptr<u16>(r->base)), stride(r->stride) {}
    static u32 colour(u32 word) { return rgb565_to_rgb(word & 0xFFFF); }
    u16* at(s32 x, s32 y) const { return base + (s64(y) * stride + x); }
    void apply(u16* p, u32 v, u32 w) const {
        if (w == 0) return;
        if (w == kRaw)
            *p = u16(v);
        else if (w >= 255)
            *p = u16(argb_to_565(v));
        else
            *p = u16(blend565(v, *p, w));
    }
    void fill(u16* p, s32 n, u32 v) const { fill_pixels(p, n, u16(v)); }
};

struct Dest16x : Dest16 {
    u32 xor_colour;
    explicit Dest16x(const Fbr* r) : Dest16(r), xor_colour(r->xor_colour & 0xFFFF) {}
    void apply(u16* p, u32 v, u32 w) const {
        if (w == 0) return;
        u32 n = w == kRaw ? (v & 0xFFFF) : argb_to_565(v);
        u32 x = *p ^ n ^ xor_colour;
        if (w >= 255)
            *p = u16(x);
        else
            *p = u16(blend565(rgb565_to_rgb(x), *p, w));
    }
    void fill(u16* p, s32 n, u32 v) const {
        for (s32 i = 0; i < n; i++)
            apply(p + i, v, kRaw);
    }
};

struct Dest32 {
    using Pixel = u32;
    u32* base;
    s32 stride;
    explicit Dest32(const Fbr* r) : base(word_ptr<u32>(r->base)), stride(r->stride) {}
    static u32 colour(u32 word) { return word; }
    u32* at(s32 x, s32 y) const { return base + (s64(y) * stride + x); }
    void apply(u32* p, u32 v, u32 w) const {
        if (w == 0) return;
        if (w >= 255)
            *p = v;
        else
            *p = blend_argb(v, *p, w);
    }
    void fill(u32* p, s32 n, u32 v) const { fill_pixels(p, n, v); }
};

struct Dest32RGB : Dest32 {
    explicit Dest32RGB(const Fbr* r) : Dest32(r) {}
    void apply(u32* p, u32 v, u32 w) const {
        if (w == 0) return;
        if (w >= 255)
            *p = v;
        else
            *p = blend_xrgb(v, *p, w);
    }
};

// --- texture -----------------------------------------------------------------------------

inline s32 wrap(s32 n, s32 size) {
    return n >= 0 ? n % size : size - 1 - ((-n - 1) % size);
}

// The renderer's texel for destination (x, y), or false when it has no usable texture.
inline bool texel_at(const Fbr* r, s32 x, s32 y, u32* t) {
    if (r->tex_w <= 0 || r->tex_h <= 0 || !r->texels) return false;
    s32 dy = y - r->tex_y;
    s32 row = wrap(dy, r->tex_h);
    s32 band = dy / r->tex_h;
    s32 col = wrap(s32(s64(x) - r->tex_x - s64(band) * r->tex_shear), r->tex_w);
    *t = word_ptr<u32>(r->texels)[s64(row) * r->tex_w + col];
    return true;
}

// --- sources -----------------------------------------------------------------------------

// What a blit reads of its image: the pixel array with the number of elements it may be indexed
// with (0: not known), size, scanline, bit offset and colour-model words.
struct ImageView {
    // Mutable: a blit whose source shares memory with what it writes reads from a copy.
    mutable const void* pixels = nullptr;
    u32 element_bytes = 1; // bytes per element of the pixel array (1-bit images: bytes)
    s64 length = -1;       // -1: not known
    s32 width = 0, height = 0, scanline = 0, offset = 0;
    u32 key = 0xFFFFFFFFu;         // colour model word 0 (16- and 32-bit images)
    u32 transparent = 0xFFFFFFFFu; // colour model word 2 (indexed images)
    const u32* palette = nullptr;
    u32 palette_length = 0;
    template <typename T> const T* at() const { return static_cast<const T*>(pixels); }
    bool ok(s64 i) const { return pixels && i >= 0 && (length < 0 || i < length); }
};

inline ImageView view_of(const GrlImage* img) {
    ImageView v;
    v.pixels = grl_deref<const void>(img->pixels);
    v.length = grl_ref_limit(img->pixels);
    v.width = img->width;
    v.height = img->height;
    v.scanline = img->scanline;
    v.offset = img->offset;
    u32 bits = img->format < PIXFMT_COUNT ? grl_pixel_formats[img->format].container_bits : 8;
    v.element_bytes = bits >= 8 ? bits / 8 : 1;
    const u32* m = grl_deref<const u32>(img->colour_model);
    if (m) {
        v.key = m[0];
        v.transparent = m[2];
        // In an indexed image's model, word 0 is the palette's reference.
        if (img->format == 3 && m[0] && m[0] != 0xFFFFFFFFu) {
            v.palette = grl_deref<const u32>(m[0]);
            s64 n = grl_ref_limit(m[0]);
            v.palette_length = n < 0 ? 256 : u32(n);
        }
    }
    return v;
}

inline u32 full_or(u32 alpha) {
    return alpha >= 255 ? 255 : alpha;
}

// Low24: the pixel's and the key's low 24 bits; Low24Key: the pixel's low 24 bits against the
// whole key; Whole: the whole pixel against the key's low 24 bits. A key of -1 is no key.
enum class KeyRule { None, Low24, Low24Key, Whole };

struct SrcS32Key {
    const ImageView& im;
    u32 alpha, key;
    KeyRule rule;
    static constexpr bool kCache = true;
    SrcS32Key(const ImageView& v, u32 a, u32 k, KeyRule kr)
        : im(v), alpha(a), key(k), rule(k == 0xFFFFFFFFu ? KeyRule::None : kr) {}
    static constexpr bool kLinear = true;
    bool fetch(s32 ix, s32 iy, s32 x, s32 y, u32* v, u32* w) const {
        return fetch_i(s64(iy) * im.scanline + ix, x, y, v, w);
    }
    bool fetch_i(s64 i, s32, s32, u32* v, u32* w) const {
        if (!im.ok(i)) return false;
        u32 p = im.at<u32>()[i];
        if (rule == KeyRule::Low24 && (p & 0xFFFFFF) == (key & 0xFFFFFF)) return false;
        if (rule == KeyRule::Low24Key && (p & 0xFFFFFF) == key) return false;
        if (rule == KeyRule::Whole && p == (key & 0xFFFFFF)) return false;
        *v = p;
        *w = full_or(alpha);
        return *w != 0;
    }
};

struct SrcS16 {
    const ImageView& im;
    u32 alpha, key;
    static constexpr bool kCache = true;
    SrcS16(const ImageView& v, u32 a, u32 k) : im(v), alpha(a), key(k) {}
    static constexpr bool kLinear = true;
    bool fetch(s32 ix, s32 iy, s32 x, s32 y, u32* v, u32* w) const {
        return fetch_i(s64(iy) * im.scanline + ix, x, y, v, w);
    }
    bool fetch_i(s64 i, s32, s32, u32* v, u32* w) const {
        if (!im.ok(i)) return false;
        u32 p = im.at<u16>()[i];
        if (p == key) return false;
        *v = 0xFF000000u | rgb565_to_rgb(p);
        *w = full_or(alpha);
        return *w != 0;
    }
};

struct SrcS32Alpha {
    const ImageView& im;
    u32 alpha;
    static constexpr bool kCache = true;
    SrcS32Alpha(const ImageView& v, u32 a) : im(v), alpha(a) {}
    static constexpr bool kLinear = true;
    bool fetch(s32 ix, s32 iy, s32 x, s32 y, u32* v, u32* w) const {
        return fetch_i(s64(iy) * im.scanline + ix, x, y, v, w);
    }
    bool fetch_i(s64 i, s32, s32, u32* v, u32* w) const {
        if (!im.ok(i)) return false;
        u32 p = im.at<u32>()[i];
        u32 as = p >> 24;
        if (as == 0) return false;
        *v = p;
        *w = (as == 255 && alpha >= 255) ? 255 : fbr_weight(as, alpha);
        return *w != 0;
    }
};

struct SrcMask8 {
    const ImageView& im;
    u32 alpha, colour;
    bool clear;
    static constexpr bool kCache = true;
    SrcMask8(const ImageView& v, u32 a, u32 c, bool clr)
        : im(v), alpha(a), colour(clr ? 0 : c), clear(clr) {}
    static constexpr bool kLinear = true;
    bool fetch(s32 ix, s32 iy, s32 x, s32 y, u32* v, u32* w) const {
        return fetch_i(s64(iy) * im.scanline + ix, x, y, v, w);
    }
    bool fetch_i(s64 i, s32, s32, u32* v, u32* w) const {
        if (!im.ok(i)) return false;
        u32 cov = im.at<u8>()[i];
        *v = colour;
        *w = clear ? cov : fbr_weight(cov, alpha);
        return *w != 0;
    }
};

// Bit (ix, iy) of a 1-bit image, most significant bit first, the image's offset added; -1
// outside the array.
inline int bit_at(const ImageView& im, s32 ix, s32 iy) {
    s64 bit = s64(ix) + im.offset;
    if (bit < 0) return -1;
    s64 row_bytes = (s64(im.scanline) + 7) / 8;
    s64 byte = s64(iy) * row_bytes + bit / 8;
    if (!im.ok(byte)) return -1;
    return (im.at<u8>()[byte] >> (7 - bit % 8)) & 1;
}

struct SrcMask1 {
    const ImageView& im;
    u32 colour, alpha, bg, bg_alpha;
    bool with_bg;
    static constexpr bool kCache = true;
    static constexpr bool kLinear = false;
    SrcMask1(const ImageView& v, u32 c, u32 a, bool b, u32 bgc, u32 bga)
        : im(v), colour(c), alpha(a), bg(bgc), bg_alpha(bga), with_bg(b) {}
    bool fetch(s32 ix, s32 iy, s32, s32, u32* v, u32* w) const {
        int b = bit_at(im, ix, iy);
        if (b < 0) return false;
        if (b) {
            *v = colour;
            *w = full_or(alpha);
        } else {
            if (!with_bg) return false;
            *v = bg;
            *w = full_or(bg_alpha);
        }
        return *w != 0;
    }
};

struct SrcIndexed8 {
    const ImageView& im;
    u32 alpha;
    bool raw;
    static constexpr bool kCache = true;
    SrcIndexed8(const ImageView& v, u32 a, bool raw_mode) : im(v), alpha(a), raw(raw_mode) {}
    static constexpr bool kLinear = true;
    bool fetch(s32 ix, s32 iy, s32 x, s32 y, u32* v, u32* w) const {
        return fetch_i(s64(iy) * im.scanline + ix, x, y, v, w);
    }
    bool fetch_i(s64 i, s32, s32, u32* v, u32* w) const {
        if (!im.ok(i) || !im.palette) return false;
        u32 index = im.at<u8>()[i];
        if (index == im.transparent || index >= im.palette_length) return false;
        u32 e = im.palette[index];
        *v = e;
        if (raw) {
            *w = kRaw;
            return true;
        }
        u32 ae = e >> 24;
        if (ae == 0) return false;
        *w = (ae == 255 && alpha >= 255) ? 255 : fbr_weight(ae, alpha);
        return *w != 0;
    }
};

// Texture members: the image is only a mask; the colour is the texel under the pixel.
struct SrcTexMask1 {
    const ImageView& im;
    const Fbr* r;
    u32 bg;
    bool with_bg;
    static constexpr bool kCache = false;
    static constexpr bool kLinear = false;
    SrcTexMask1(const ImageView& v, const Fbr* rr, bool b)
        : im(v), r(rr), bg(Dest16::colour(rr->bg_colour)), with_bg(b) {}
    bool fetch(s32 ix, s32 iy, s32 x, s32 y, u32* v, u32* w) const {
        int b = bit_at(im, ix, iy);
        if (b < 0) return false;
        if (!b) {
            if (!with_bg) return false;
            *v = bg;
            *w = full_or(r->bg_alpha);
            return *w != 0;
        }
        u32 t;
        if (!texel_at(r, x, y, &t)) return false;
        *v = t;
        *w = fbr_weight(t >> 24, r->alpha);
        return *w != 0;
    }
};

struct SrcTexMask8 {
    const ImageView& im;
    const Fbr* r;
    static constexpr bool kCache = false;
    SrcTexMask8(const ImageView& v, const Fbr* rr) : im(v), r(rr) {}
    static constexpr bool kLinear = true;
    bool fetch(s32 ix, s32 iy, s32 x, s32 y, u32* v, u32* w) const {
        return fetch_i(s64(iy) * im.scanline + ix, x, y, v, w);
    }
    bool fetch_i(s64 i, s32 x, s32 y, u32* v, u32* w) const {
        if (!im.ok(i)) return false;
        u32 t;
        if (!texel_at(r, x, y, &t)) return false;
        *v = t;
        *w = (im.at<u8>()[i] * (fbr_weight(t >> 24, r->alpha) + 1)) >> 8;
        return *w != 0;
    }
};

// --- the blit, at and scale shapes ---------------------------------------------------------------

inline FbrRect image_extent(const ImageView& im) {
    return FbrRect{0, 0, im.width, im.height};
}

// While it lives, a source whose pixel array shares memory with the rows of d that the
// operation writes is read from a copy of the array, so the result is that of copying the source
// first whatever the direction of the overlap, the rotation or the blending.
class SourceCopy {
  public:
    template <typename Dest>
    SourceCopy(const Fbr* r, const ImageView& im, const FbrRect& dest, const Dest& dst) {
        FbrRect d = intersect(dest, target_box(r));
        if (empty(d) || !im.pixels) return;
        s64 elements = im.length >= 0 ? im.length : s64(im.offset) + s64(im.height) * im.scanline;
        if (im.element_bytes == 1 && im.length < 0 && elements > 0) elements = (elements + 7) / 8;
        s64 bytes = elements * im.element_bytes;
        if (bytes <= 0 || bytes > 0x7FFFFFFF) return;
        uptr s0 = reinterpret_cast<uptr>(im.pixels), s1 = s0 + uptr(bytes);
        uptr d0 = reinterpret_cast<uptr>(dst.at(d.x0, d.y0));
        uptr d1 = reinterpret_cast<uptr>(dst.at(d.x1, d.y1 - 1));
        if (s1 <= d0 || d1 <= s0) return;
        copy_ = emalloc(u32(bytes));
        if (is_error_ptr(copy_)) {
            copy_ = nullptr;
            failed_ = true;
            return;
        }
        memcpy(copy_, im.pixels, size_t(bytes));
        im.pixels = copy_;
        view_ = &im;
        original_ = s0;
    }
    ~SourceCopy() {
        if (!copy_) return;
        view_->pixels = reinterpret_cast<const void*>(original_);
        efree(copy_);
    }
    SourceCopy(const SourceCopy&) = delete;
    SourceCopy& operator=(const SourceCopy&) = delete;
    // No memory for the copy: the operation draws nothing rather than a smeared picture.
    bool failed() const { return failed_; }

  private:
    void* copy_ = nullptr;
    const ImageView* view_ = nullptr;
    uptr original_ = 0;
    bool failed_ = false;
};

// Blit of the part of the image inside the source rectangle, image origin at (px, py), turned by
// flags. The source rectangle is first limited to the image itself.
template <typename Dest, typename Src>
u32 blit_view(const Fbr* r, const ImageView& im, FbrRect s, s32 px, s32 py, u32 flags,
              const Dest& dst, const Src& src) {
    s = intersect(s, image_extent(im));
    if (empty(s)) return 0;
    FbrRect d;
    fbr_rotated_rect(&d, flags, s, px, py);
    SourceCopy detached(r, im, d, dst);
    if (detached.failed()) return 0;
    s32 sx = fbr_inv_x(flags, 1, 0), sy = fbr_inv_y(flags, 1, 0);
    return clip_walk(r, d, false, [&](s32 y, s32 x0, s32 x1) {
        s32 ix = fbr_inv_x(flags, x0 - px, y - py), iy = fbr_inv_y(flags, x0 - px, y - py);
        auto* p = dst.at(x0, y);
        if constexpr (Src::kLinear) {
            // Element sources step by one offset per pixel.
            s64 i = s64(iy) * im.scanline + ix, di = s64(sy) * im.scanline + sx;
            if constexpr (std::is_same_v<Dest, Dest32> && std::is_same_v<Src, SrcS32Alpha>) {
                // Unturned ARGB over ARGB with the whole span inside the image: by rows.
                if (di == 1 && src.alpha <= 255 && im.ok(i) && im.ok(i + (x1 - x0) - 1)) {
                    fbr_blend_argb_row(p, im.at<u32>() + i, x1 - x0, src.alpha);
                    return;
                }
            }
            for (s32 x = x0; x < x1; x++, i += di, p++) {
                u32 v, w;
                if (src.fetch_i(i, x, y, &v, &w)) dst.apply(p, v, w);
            }
        } else {
            for (s32 x = x0; x < x1; x++, ix += sx, iy += sy, p++) {
                u32 v, w;
                if (src.fetch(ix, iy, x, y, &v, &w)) dst.apply(p, v, w);
            }
        }
    });
}

// Nearest-neighbour scale of the source rectangle S onto the destination rectangle D.
template <typename Dest, typename Src>
u32 scale_view(const Fbr* r, const FbrRect& D, const ImageView& im, const FbrRect& S,
               const Dest& dst, const Src& src) {
    if (empty(D)) return 0;
    s64 stx = (s64(S.x1 - S.x0) << 16) / (D.x1 - D.x0);
    s64 sty = (s64(S.y1 - S.y0) << 16) / (D.y1 - D.y0);
    s64 ux = (s64(S.x0) << 16) - D.x0 * stx, uy = (s64(S.y0) << 16) - D.y0 * sty;
    FbrRect ext = image_extent(im);
    SourceCopy detached(r, im, D, dst);
    if (detached.failed()) return 0;
    return clip_walk(r, D, true, [&](s32 y, s32 x0, s32 x1) {
        s64 fy = (uy + y * sty) >> 16;
        if (fy < ext.y0 || fy >= ext.y1) return;
        auto* p = dst.at(x0, y);
        s64 last = -1;
        u32 v = 0, w = 0;
        bool have = false;
        for (s32 x = x0; x < x1; x++, p++) {
            s64 fx = (ux + x * stx) >> 16;
            if (fx < ext.x0 || fx >= ext.x1) continue;
            if (!Src::kCache || fx != last) {
                have = src.fetch(s32(fx), s32(fy), x, y, &v, &w);
                last = fx;
            }
            if (have) dst.apply(p, v, w);
        }
    });
}

template <typename Dest, typename Src>
u32 blit(const Fbr* r, const ImageView& im, u32 region, u32 position, u32 flags, const Dest& dst,
         const Src& src) {
    return blit_view(r, im, fbr_region_rect(region), grl_unpack_x(position), grl_unpack_y(position),
                     flags, dst, src);
}

template <typename Dest, typename Src>
u32 scale(const Fbr* r, u32 dst_region, const ImageView& im, u32 src_region, const Dest& dst,
          const Src& src) {
    return scale_view(r, fbr_region_rect(dst_region), im, fbr_region_rect(src_region), dst, src);
}

// Unrotated opaque copy of pixels of type T: block moves per span. Inside one buffer with equal
// strides, a move towards higher addresses walks the clip backwards (rows from the bottom, spans
// from the right), so that no source pixel is overwritten before it is read, whatever the clip.
template <typename Dest, typename T>
u32 copy_blocks(const Fbr* r, const GrlImage* img, u32 region, u32 position, const Dest& dst) {
    ImageView im = view_of(img);
    FbrRect s = intersect(fbr_region_rect(region), image_extent(im));
    if (empty(s) || !im.pixels) return 0;
    s32 px = grl_unpack_x(position), py = grl_unpack_y(position);
    FbrRect d{s.x0 + px, s.y0 + py, s.x1 + px, s.y1 + py};
    s32 scan = im.scanline;
    const T* src = im.at<T>();
    auto copy = [&](s32 y, s32 x0, s32 x1) {
        s64 i = s64(y - py) * scan + (x0 - px);
        if (!im.ok(i) || !im.ok(i + (x1 - x0) - 1)) return;
        copy_pixels(dst.at(x0, y), src + i, x1 - x0);
    };
    // Forwards, a block of rows that fill whole scanlines on both sides is one run.
    auto copy_rows = [&](s32 y0, s32 y1, s32 x0, s32 x1) {
        s64 i = s64(y0 - py) * scan + (x0 - px), n = s64(y1 - y0) * (x1 - x0);
        if (x1 - x0 == scan && scan == dst.stride && n <= 0x7FFFFFFF && im.ok(i) &&
            im.ok(i + n - 1)) {
            copy_pixels(dst.at(x0, y0), src + i, s32(n));
            return;
        }
        for (s32 y = y0; y < y1; y++)
            copy(y, x0, x1);
    };
    // With one layout, dest(X, Y) - source(X, Y) is one constant number of elements.
    s64 sp = s64(reinterpret_cast<uptr>(src));
    s64 dp = s64(reinterpret_cast<uptr>(dst.base));
    s64 delta = (dp - sp) / s64(sizeof(T)) + s64(py) * scan + px;
    s64 s_end = sp + s64(im.height) * scan * s64(sizeof(T));
    s64 d_lo = dp + s64(d.y0) * dst.stride * s64(sizeof(T));
    s64 d_hi = dp + s64(d.y1) * dst.stride * s64(sizeof(T));
    if (scan == dst.stride && delta > 0 && d_lo < s_end && sp < d_hi) {
        clip_walk_reverse(r, d, copy);
        return 1;
    }
    return clip_walk_rows(r, d, copy_rows);
}

} // namespace fbr
