// The argument shapes of the renderer natives. The renderer operations clip to the renderer's
// clip region and to its target; what is checked here is what the operations cannot see: null
// references and the bounds of the arrays whose elements they are handed.
#include "native/com/veltra/grl/renderer_calls.h"

#include "jvm/runtime/exceptions.h"
#include "native/java/lang/strings.h"
#include "native/native_args.h"

namespace {

Fbr* self(const u32* p) {
    return native_fields<Fbr>(native_object(p[0]));
}

// False with NullPointerException raised when a reference is null.
bool present(u32 word, const char* what) {
    if (word) return true;
    vm_throwNullPointerException(what);
    return false;
}

// Whether [offset, offset + count) lies inside an array of length n; else raises.
bool inside(s32 offset, s32 count, u32 n) {
    if (offset >= 0 && count >= 0 && s64(offset) + count <= s64(n)) return true;
    vm_throwArrayIndexOutOfBounds(nullptr);
    return false;
}

const GrlImage* image(u32 word) {
    return native_fields<const GrlImage>(native_object(word));
}

// Whether the picture's pixels are missing (nothing is drawn) or an array of the element size
// the operation reads; else raises IllegalArgumentException.
bool readable(u32 word, u32 element_bytes) {
    u32 pixels = image(word)->pixels;
    if (!pixels || array_element_bytes(native_object(pixels)) == element_bytes) return true;
    vm_throwIllegalArgumentException("picture pixels of another size");
    return false;
}

} // namespace

u32* call_span(u32* p, SpanOp op) {
    op(self(p), s32(p[1]), s32(p[2]), s32(p[3]));
    return p;
}

u32* call_line(u32* p, FiveOp op) {
    op(self(p), s32(p[1]), s32(p[2]), s32(p[3]), s32(p[4]), p[5]);
    return p;
}

u32* call_rect(u32* p, FiveOp op) {
    return call_line(p, op);
}

u32* call_polygon(u32* p, PolygonOp op) {
    if (!present(p[1], "xs") || !present(p[2], "ys")) return p;
    const ObjHandle* xs = native_object(p[1]);
    const ObjHandle* ys = native_object(p[2]);
    s32 offset = s32(p[3]), count = s32(p[4]);
    if (!inside(offset, count, handle_array_length(xs)) ||
        !inside(offset, count, handle_array_length(ys)))
        return p;
    op(self(p), native_fields<const s32>(xs) + offset, native_fields<const s32>(ys) + offset, count,
       s32(p[6]), s32(p[7]));
    return p;
}

u32* call_six(u32* p, SixOp op) {
    op(self(p), s32(p[1]), s32(p[2]), s32(p[3]), s32(p[4]), s32(p[5]), s32(p[6]));
    return p;
}

u32* call_ellipse(u32* p, EllipseOp op) {
    op(self(p), s32(p[1]), s32(p[2]), s32(p[3]), s32(p[4]), s32(p[5]), s32(p[6]), p[7]);
    return p;
}

// font, char[] data, offset, length, x, y, anti-alias, rotation flags, underline
u32* call_chars(u32* p, TextOp op) {
    if (!present(p[1], "font") || !present(p[2], "data")) return p;
    const ObjHandle* data = native_object(p[2]);
    s32 offset = s32(p[3]), length = s32(p[4]);
    if (!inside(offset, length, handle_array_length(data))) return p;
    op(self(p), p[1], native_fields<const u16>(data) + offset, length,
       grl_pack(s32(p[5]), s32(p[6])), p[7] != 0, p[8], p[9] != 0);
    return p;
}

// font, String, x, y, anti-alias, rotation flags, underline
u32* call_string(u32* p, TextOp op) {
    if (!present(p[1], "font") || !present(p[2], "string")) return p;
    const ObjHandle* s = native_object(p[2]);
    op(self(p), p[1], string_chars(s), string_count(s), grl_pack(s32(p[3]), s32(p[4])), p[5] != 0,
       p[6], p[7] != 0);
    return p;
}

// image, region, x, y, rotation flags
u32 array_element_bytes(const ObjHandle* array) {
    switch (array->method_table & 0x1F) {
    case kTypeBoolean:
    case kTypeByte:
        return 1;
    case kTypeChar:
    case kTypeShort:
        return 2;
    case kTypeInt:
    case kTypeFloat:
        return 4;
    case kTypeLong:
    case kTypeDouble:
        return 8;
    default:
        return 0;
    }
}

u32* call_blit(u32* p, BlitOp op, u32 element_bytes) {
    if (!present(p[1], "image") || !present(p[2], "region") || !readable(p[1], element_bytes))
        return p;
    op(self(p), image(p[1]), p[2], grl_pack(s32(p[3]), s32(p[4])), p[5]);
    return p;
}

// destination region, image, source region
u32* call_scaled(u32* p, ScaleOp op, u32 element_bytes) {
    if (!present(p[1], "region") || !present(p[2], "image") || !present(p[3], "region") ||
        !readable(p[2], element_bytes))
        return p;
    op(self(p), p[1], image(p[2]), p[3]);
    return p;
}

namespace {

// Whether a plane holds the bytes up to need (from its offset).
bool plane_holds(const GrlImage* plane, s64 need) {
    if (!plane->pixels || plane->offset < 0) return false;
    return plane->offset + need <= s64(handle_array_length(native_object(plane->pixels)));
}

const u8* plane_base(const GrlImage* plane) {
    return native_fields<const u8>(native_object(plane->pixels)) + plane->offset;
}

} // namespace

// Y image, U image, V image, region, x, y, rotation flags
u32* call_yuv(u32* p) {
    if (!present(p[1], "y") || !present(p[2], "u") || !present(p[3], "v") ||
        !present(p[4], "region"))
        return p;
    const GrlImage *Y = image(p[1]), *U = image(p[2]), *V = image(p[3]);
    FbrRect s = fbr_region_rect(p[4]);
    s32 scan = Y->scanline;
    if (s.x1 > s.x0 && s.y1 > s.y0) {
        // Luma rows of scan bytes; a chroma byte for each 2 x 2 block, (x + scan * (y / 2)) / 2.
        s64 luma = s64(s.y1 - 1) * scan + s.x1;
        s64 chroma = (s64(s.x1 - 1) + s64(scan) * ((s.y1 - 1) / 2)) / 2 + 1;
        if (s.x0 < 0 || s.y0 < 0 || scan < s.x1 || !plane_holds(Y, luma) ||
            !plane_holds(U, chroma) || !plane_holds(V, chroma)) {
            vm_throwArrayIndexOutOfBounds("picture smaller than its region");
            return p;
        }
    }
    fbr_16_yuv420_blit(self(p), plane_base(Y), plane_base(U), plane_base(V), scan, p[4],
                       grl_pack(s32(p[5]), s32(p[6])), p[7]);
    return p;
}

u32* refresh_base(u32* p, u32 element_bytes) {
    Fbr* r = self(p);
    const GrlImage* target = r->target ? image(r->target) : nullptr;
    const ObjHandle* pixels = target ? native_object(target->pixels) : nullptr;
    bool fits = pixels && array_element_bytes(pixels) == element_bytes && target->offset >= 0 &&
                u32(target->offset) <= handle_array_length(pixels);
    r->base = fits ? ptr_word(native_fields<u8>(pixels) + s64(target->offset) * element_bytes) : 0;
    return p;
}

u32 rgb565_of(u32 argb) {
    return (argb >> 8 & 0xF800) | (argb >> 5 & 0x07E0) | (argb >> 3 & 0x001F);
}

u32 widen_565(u32 p) {
    u32 red = (p >> 11) << 3 | p >> 13;
    u32 green = ((p >> 5) & 0x3F) << 2 | ((p >> 9) & 3);
    u32 blue = (p & 0x1F) << 3 | ((p >> 2) & 7);
    return 0xFF000000u | red << 16 | green << 8 | blue;
}
