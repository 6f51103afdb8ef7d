// The image operations over the library's filters: convolution, affine transform and lookup
// into RGB565 and xRGB pictures. The pictures' pixel arrays must be of the element size their
// formats say, and the destination of the operation's own; otherwise the answer is 0.
#include "native/com/veltra/grl/renderer_calls.h"
#include "native/stub_preamble.h"
#include "ruda/grl/draw/filters.h"
#include "ruda/grl/pixfmt.h"

namespace {

GrlImage* image(u32 word) {
    return native_fields<GrlImage>(native_object(word));
}

// Whether a picture's pixels are an array whose elements are of its format's size (and, for a
// destination, of the operation's pixel size).
bool usable(u32 word, u32 want_bytes) {
    if (!word) {
        vm_throwNullPointerException("image");
        return false;
    }
    const GrlImage* im = image(word);
    if (!im->pixels || im->format >= PIXFMT_COUNT) return false;
    u32 bits = grl_pixel_formats[im->format].container_bits;
    u32 bytes = array_element_bytes(native_object(im->pixels));
    if (bits < 8 || bytes != bits / 8) return false;
    return want_bytes == 0 || bytes == want_bytes;
}

u32* convolve(u32* p, bool wide) {
    s32 kw = s32(p[2]), kh = s32(p[3]);
    if (!usable(p[0], 0) || !usable(p[1], wide ? 4 : 2)) return native_return(p, 0);
    if (!p[4]) {
        vm_throwNullPointerException("kernel");
        return native_return(p, 0);
    }
    // The kernel's weights must all be there.
    if (kw <= 0 || kh <= 0 || s64(kw) * kh > handle_array_length(native_object(p[4])))
        return native_return(p, 0);
    const s32* kernel = native_fields<const s32>(native_object(p[4]));
    u32 (*op)(const GrlImage*, GrlImage*, s32, s32, const s32*, u32) =
        wide ? fbr_32RGB_convolve : fbr_16_convolve;
    return native_return(p, op(image(p[0]), image(p[1]), kw, kh, kernel, p[5]));
}

// Java gives m00 m01 m02 m10 m11 m12; the filter takes the columns {m00 m10 m01 m11 m02 m12}.
u32* transform(u32* p, bool wide) {
    if (!usable(p[0], 0) || !usable(p[1], wide ? 4 : 2)) return native_return(p, 0);
    const s32 matrix[6] = {s32(p[2]), s32(p[5]), s32(p[3]), s32(p[6]), s32(p[4]), s32(p[7])};
    const s32 rect[4] = {s32(p[8]), s32(p[9]), s32(p[10]), s32(p[11])};
    auto op = wide ? fbr_32RGB_transform : fbr_16_transform;
    return native_return(p, op(image(p[0]), image(p[1]), matrix, rect));
}

// tables: an array of one or three arrays of entries of entry_bytes each.
bool tables_usable(u32 word, u32 entry_bytes) {
    const ObjHandle* tables = native_object(word);
    if ((tables->method_table & 0x1F) != kTypeObject) return false;
    u32 n = handle_array_length(tables);
    if (n != 1 && n != 3) return false;
    for (u32 i = 0; i < n; i++) {
        u32 t = native_fields(tables)[i];
        if (!t || (native_object(t)->method_table & 0x1F) == kTypeObject ||
            array_element_bytes(native_object(t)) != entry_bytes)
            return false;
    }
    return true;
}

u32* lookup(u32* p, bool wide, u32 entry_bytes, u32 (*op)(const GrlImage*, GrlImage*, u32, s32)) {
    if (!usable(p[0], 0) || !usable(p[1], wide ? 4 : 2)) return native_return(p, 0);
    if (!p[2]) {
        vm_throwNullPointerException("tables");
        return native_return(p, 0);
    }
    if (!tables_usable(p[2], entry_bytes)) return native_return(p, 0);
    return native_return(p, op(image(p[0]), image(p[1]), p[2], s32(p[3])));
}

} // namespace

NATIVE_METHOD("com/veltra/awt/image/ImageOps", "convolve16",
              "(Lcom/veltra/grl/Bitmap;Lcom/veltra/grl/Bitmap;II[II)I", imageops_convolve16) {
    return convolve(p, false);
}

NATIVE_METHOD("com/veltra/awt/image/ImageOps", "convolve32",
              "(Lcom/veltra/grl/Bitmap;Lcom/veltra/grl/Bitmap;II[II)I", imageops_convolve32) {
    return convolve(p, true);
}

NATIVE_METHOD("com/veltra/awt/image/ImageOps", "transform16",
              "(Lcom/veltra/grl/Bitmap;Lcom/veltra/grl/Bitmap;IIIIIIIIII)I", imageops_transform16) {
    return transform(p, false);
}

NATIVE_METHOD("com/veltra/awt/image/ImageOps", "transform32",
              "(Lcom/veltra/grl/Bitmap;Lcom/veltra/grl/Bitmap;IIIIIIIIII)I", imageops_transform32) {
    return transform(p, true);
}

NATIVE_METHOD("com/veltra/awt/image/ImageOps", "lookup16",
              "(Lcom/veltra/grl/Bitmap;Lcom/veltra/grl/Bitmap;Ljava/lang/Object;I)I",
              imageops_lookup16) {
    return lookup(p, false, 1, fbr_16_lookup8);
}

NATIVE_METHOD("com/veltra/awt/image/ImageOps", "lookup16b",
              "(Lcom/veltra/grl/Bitmap;Lcom/veltra/grl/Bitmap;Ljava/lang/Object;I)I",
              imageops_lookup16b) {
    return lookup(p, false, 2, fbr_16_lookup);
}

NATIVE_METHOD("com/veltra/awt/image/ImageOps", "lookup32",
              "(Lcom/veltra/grl/Bitmap;Lcom/veltra/grl/Bitmap;Ljava/lang/Object;I)I",
              imageops_lookup32) {
    return lookup(p, true, 1, fbr_32RGB_lookup8);
}

NATIVE_METHOD("com/veltra/awt/image/ImageOps", "lookup32b",
              "(Lcom/veltra/grl/Bitmap;Lcom/veltra/grl/Bitmap;Ljava/lang/Object;I)I",
              imageops_lookup32b) {
    return lookup(p, true, 2, fbr_32RGB_lookup);
}
