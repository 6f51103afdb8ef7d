// The natives of FreeTypeSize: a face at one pixel size, its glyph caches and its metrics over the
// chain of fallback sizes.
#include "native/com/veltra/grl/freetype/ft_glyphs.h"
#include "native/com/veltra/grl/freetype/ft_shared.h"
#include "native/java/lang/strings.h"
#include "native/stub_preamble.h"

namespace {

enum FaceWord : u32 { kFaceHandle = 1 };

u32* fields(u32 object) {
    return native_fields(native_object(object));
}

bool null_check(u32 word) {
    if (word) return true;
    vm_throwByClassName(nullptr, "java/lang/NullPointerException", nullptr);
    return false;
}

enum Metric { kAscender, kDescender, kMaxAdvance };

// The largest (smallest for the descender) metric of the sizes of the chain, starting from 0.
s32 chain_metric(u32 size_ref, Metric which) {
    s32 value = 0;
    for (u32 s = size_ref; s; s = fields(s)[kFallback]) {
        u32 handle = fields(s)[kSizeHandle];
        if (!handle) continue;
        const FT_Size_Metrics& m = word_ptr<FT_SizeRec_>(handle)->metrics;
        s32 v = s32(which == kAscender    ? m.ascender
                    : which == kDescender ? m.descender
                                          : m.max_advance);
        if (which == kDescender ? v < value : v > value) value = v;
    }
    return value;
}

} // namespace

NATIVE_METHOD("com/veltra/grl/freetype/FreeTypeSize", "init",
              "(Lcom/veltra/grl/freetype/FreeTypeFace;I)V", ftsize_init) {
    if (!null_check(p[1])) return p;
    FT_Face face = word_ptr<FT_FaceRec_>(fields(p[1])[kFaceHandle]);
    s32 pixels = s32(p[2]);
    u32* f = fields(p[0]);
    f[kSizeLock] = ptr_word(&ft_lock);
    auto* lock = word_ptr<volatile LockWord>(f[kSizeLock]);
    lock_acquire(lock);
    FT_Size size = nullptr;
    FT_Error e = face ? FT_New_Size(face, &size) : FT_Err_Invalid_Face_Handle;
    if (e == FT_Err_Out_Of_Memory) {
        // Dead sizes and faces keep their memory until their finalizers run.
        lock_release(lock);
        ft_reclaim_dead();
        lock_acquire(lock);
        e = FT_New_Size(face, &size);
    }
    bool ok = e == 0;
    ok = ok && FT_Activate_Size(size) == 0 &&
         FT_Set_Char_Size(face, FT_F26Dot6(pixels) * 64, FT_F26Dot6(pixels) * 64, 72, 72) == 0;
    lock_release(lock);
    if (!ok) {
        ft_internal_error("Error Returned from FreeType");
        return p;
    }
    fields(p[0])[kSizeHandle] = ptr_word(size);
    return p;
}

NATIVE_METHOD("com/veltra/grl/freetype/FreeTypeSize", "finalize", "()V", ftsize_finalize) {
    ftsize_free_caches(p[0]);
    return p;
}

NATIVE_METHOD("com/veltra/grl/freetype/FreeTypeSize", "getStringWidth", "(Ljava/lang/String;II)I",
              ftsize_getStringWidth) {
    if (!null_check(p[1])) return native_return(p, 0);
    const ObjHandle* s = native_object(p[1]);
    return native_return(
        p, u32(ftsize_chars_width(p[0], string_chars(s), string_count(s), s32(p[2]), s32(p[3]))));
}

NATIVE_METHOD("com/veltra/grl/freetype/FreeTypeSize", "getCharArrayWidth", "([CII)I",
              ftsize_getCharArrayWidth) {
    if (!null_check(p[1])) return native_return(p, 0);
    const ObjHandle* a = native_object(p[1]);
    return native_return(
        p, u32(ftsize_chars_width(p[0], native_fields<u16>(a), s32(handle_array_length(a)),
                                  s32(p[2]), s32(p[3]))));
}

NATIVE_METHOD("com/veltra/grl/freetype/FreeTypeSize", "getAdvanceWidth", "(C)I",
              ftsize_getAdvanceWidth) {
    GlyphRecord* g = ftsize_mono_glyph(p[0], p[1] & 0xFFFF);
    return native_return(p, g ? u32(s32(g->advance_x)) : 0);
}

NATIVE_METHOD("com/veltra/grl/freetype/FreeTypeSize", "getLeftSideBearing", "(C)I",
              ftsize_getLeftSideBearing) {
    GlyphRecord* g = ftsize_mono_glyph(p[0], p[1] & 0xFFFF);
    return native_return(p, g ? u32(s32(g->left)) : 0);
}

NATIVE_METHOD("com/veltra/grl/freetype/FreeTypeSize", "getAscender", "()I", ftsize_getAscender) {
    return native_return(p, u32((chain_metric(p[0], kAscender) + 32) >> 6));
}

NATIVE_METHOD("com/veltra/grl/freetype/FreeTypeSize", "getDescender", "()I", ftsize_getDescender) {
    return native_return(p, u32(-((chain_metric(p[0], kDescender) + 32) >> 6)));
}

NATIVE_METHOD("com/veltra/grl/freetype/FreeTypeSize", "getMaxAdvance", "()I",
              ftsize_getMaxAdvance) {
    return native_return(p, u32((chain_metric(p[0], kMaxAdvance) + 32) >> 6));
}

NATIVE_METHOD("com/veltra/grl/freetype/FreeTypeSize", "getLeading", "()I", ftsize_getLeading) {
    return native_return(p, 1);
}

// FontCheck's view of a cached glyph: advance x, left, top, width, rows, pitch and pixel mode
// into info, the bitmap into bits; answers the bitmap's length, or -1 for no glyph or too small
// an array.
NATIVE_METHOD("com/veltra/grl/freetype/FontCheck", "glyph",
              "(Lcom/veltra/grl/freetype/FreeTypeSize;CZ[I[B)I", fontcheck_glyph) {
    if (!null_check(p[0]) || !null_check(p[3]) || !null_check(p[4])) return native_return(p, 0);
    GlyphRecord* g =
        p[2] ? ftsize_gray_glyph(p[0], p[1] & 0xFFFF) : ftsize_mono_glyph(p[0], p[1] & 0xFFFF);
    const ObjHandle* info = native_object(p[3]);
    const ObjHandle* bits = native_object(p[4]);
    if (!g || handle_array_length(info) < 7) return native_return(p, u32(-1));
    u32 n = u32(g->pitch) * g->rows;
    if (n > handle_array_length(bits)) return native_return(p, u32(-1));
    s32* out = native_fields<s32>(info);
    out[0] = g->advance_x;
    out[1] = g->left;
    out[2] = g->top;
    out[3] = g->width;
    out[4] = g->rows;
    out[5] = g->pitch;
    out[6] = g->pixel_mode;
    memcpy(native_fields<u8>(bits), g->bitmap(), n);
    return native_return(p, n);
}
