// The part of its target picture that a renderer may write.
#include "ruda/grl/fbr/engine.h"
#include "ruda/grl/pixfmt.h"

namespace fbr {

FbrRect target_box(const Fbr* r) {
    constexpr s32 kAll = 0x7FFFFFFF;
    const GrlImage* image = r->target ? grl_deref<const GrlImage>(r->target) : nullptr;
    if (!image) return r->target ? FbrRect{0, 0, 0, 0} : FbrRect{-kAll, -kAll, kAll, kAll};
    s32 w = image->width, h = image->height;
    if (w <= 0 || h <= 0 || r->stride <= 0) return FbrRect{0, 0, 0, 0};
    if (w > r->stride) w = r->stride;
    s64 length = grl_ref_limit(image->pixels);
    if (length >= 0) {
        // A Java array says its element type; the library's own records go by the format.
        u32 type = word_ptr<GrlRef>(image->pixels)->meta & 0x1F;
        u32 bits = type == 9 || type == 5 ? 16 : type == 10 ? 32 : 0;
        if (type == 0 && image->format < PIXFMT_COUNT)
            bits = grl_pixel_formats[image->format].container_bits;
        if (bits != 16 && bits != 32) return FbrRect{0, 0, 0, 0};
        const u8* data = grl_deref<const u8>(image->pixels);
        s64 offset = image->offset;
        if (offset < 0 || offset > length) return FbrRect{0, 0, 0, 0};
        if (ptr_word(data + offset * (bits / 8)) != r->base) return FbrRect{0, 0, 0, 0};
        s64 room = length - offset;
        if (room < w) return FbrRect{0, 0, 0, 0};
        s64 rows = (room - w) / r->stride + 1;
        if (rows < h) h = s32(rows);
    }
    return FbrRect{0, 0, w, h};
}

} // namespace fbr
