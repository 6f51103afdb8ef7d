// The progressive PNG decoder: libpng's push reader fed with the Java side's chunks, the
// header and its transformations, the palette and transparency, and rows into a Java byte[]
// (palette), short[] (RGB565) or int[] (ARGB), optionally stepped down to a requested size.
// libpng allocates on the kernel heap; its errors return to the call that fed the data.
#include <png.h>

#include "native/com/veltra/awt/image/codec_escape.h"
#include "native/stub_preamble.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

// The stream libpng's own default handlers print to in the image's copy of its archive; they
// are never reached (the decoder's handlers replace them and its error handler never returns).
extern "C" {
void* png_console = nullptr;
}

namespace {

enum Word : u32 {
    kHeaderDone = 12,
    kComplete = 13,
    kHeaderOnly = 14,
    kWidth = 16,
    kHeight = 17,
    kWantWidth = 18,
    kWantHeight = 19,
    kKeepAspect = 20,
    kNoClamp = 21,
    kAspectWidth = 22,
    kRowAccumulator = 23,
    kRowLength = 24,
    kRowCount = 25,
    kLastRow = 26,
    kMinusOne = 27,
    kBackground = 28,
    kTransparent = 29,
    kFormat = 30,
    kBytes = 31,
    kShorts = 32,
    kInts = 33,
    kPalette = 34,
    kError = 36,
    kRecord = 37,
};
enum : u32 {
    kErrLibrary = 3,
    kErrUnsupported = 4,
    kErrMemory = 5,
    kErrNotPng = 9,
    kErrHeaderOnly = 99
};
enum : u32 { kFormatIndexed = 3, kFormat565 = 6, kFormatArgb = 11 };

struct Record {
    png_structp png;
    png_infop info;
    bool interlaced;
    bool has_alpha;
    u32 row_bytes;
    u32 channels;
    u8* image; // interlaced pictures: every row, combined pass by pass
    u32 target_w, target_h;
    u32 object; // the decoder object's handle, for the handlers
    CodecEscape escape;
};

u32* fields(u32 object) {
    return native_fields(native_object(object));
}

png_voidp heap_alloc(png_structp, png_alloc_size_t n) {
    void* p = n <= 0x7FFFFFFF ? emalloc(u32(n)) : nullptr;
    return is_error_ptr(p) ? nullptr : p;
}

void heap_free(png_structp, png_voidp p) {
    if (p) efree(p);
}

Record* record_of(png_structp png) {
    return static_cast<Record*>(png_get_error_ptr(png));
}

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
    Record* r = record_of(png);
    u32* w = fields(r->object);
    if (strcmp(message, "Not a PNG file") == 0) {
        w[kError] = kErrNotPng;
    } else if (strcmp(message, "zlib memory error") == 0 ||
               strcmp(message, "Insufficient memory") == 0) {
        vm_throwOutOfMemoryError();
        w[kError] = kErrMemory;
    } else {
        w[kError] = kErrLibrary;
    }
    kprintf("ERROR reading png %s\n", message);
    CODEC_LONGJMP(r->escape);
}

void on_warning(png_structp, png_const_charp message) {
    kprintf("WARNING reading png %s\n", message);
}

// The size rows are stepped down to (as the JPEG decoder's).
void target_size(const u32* w, u32 width, u32 height, u32* tw, u32* th) {
    s32 rw = s32(w[kWantWidth]), rh = s32(w[kWantHeight]);
    if (!w[kNoClamp]) {
        if (rw > s32(width)) rw = s32(width);
        if (rh > s32(height)) rh = s32(height);
    }
    if (w[kKeepAspect]) {
        s64 aspect = s64(width) * 1000 / (height ? height : 1);
        if (w[kAspectWidth])
            rh = s32(s64(rw) * 1000 / (aspect ? aspect : 1));
        else
            rw = s32(s64(rh) * aspect / 1000);
    }
    *tw = u32(rw < 1 ? 1 : rw);
    *th = u32(rh < 1 ? 1 : rh);
}

bool scaled(const u32* w) {
    return s32(w[kWantWidth]) > 0 && s32(w[kWantHeight]) > 0;
}

ObjHandle* new_array(u32 type, u64 n) {
    return n <= 0x3FFFFFFF ? gc_newArray(type, u32(n)) : nullptr;
}

void info_handler(png_structp png, png_infop info) {
    Record* r = record_of(png);
    u32* w = fields(r->object);
    png_uint_32 width, height;
    int depth, colour, interlace;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    w[kWidth] = width;
    w[kHeight] = height;
    w[kHeaderDone] = 1;
    if (w[kHeaderOnly]) {
        w[kError] = kErrHeaderOnly;
        CODEC_LONGJMP(r->escape);
    }
    // No requested size is 0 by 0; one with a side of 0 or below is refused.
    s32 rw = s32(w[kWantWidth]), rh = s32(w[kWantHeight]);
    if ((rw != 0 || rh != 0) && (rw <= 0 || rh <= 0)) {
        w[kError] = kErrUnsupported;
        CODEC_LONGJMP(r->escape);
    }
    if (depth == 16) png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (depth < 8) png_set_packing(png);
    if (colour == PNG_COLOR_TYPE_RGB_ALPHA || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_swap_alpha(png);
    r->interlaced = interlace != PNG_INTERLACE_NONE;
    if (r->interlaced) png_set_interlace_handling(png);
    png_read_update_info(png, info);
    r->row_bytes = u32(png_get_rowbytes(png, info));
    r->channels = png_get_channels(png, info);
    u32 out_depth = png_get_bit_depth(png, info);
    u32 tw = width, th = height;
    if (scaled(w)) target_size(w, width, height, &tw, &th);
    r->target_w = tw;
    r->target_h = th;
    w[kRowLength] = tw;
    w[kRowAccumulator] = 0;
    w[kRowCount] = 0;
    png_color_16p background;
    if (png_get_bKGD(png, info, &background))
        w[kBackground] = colour == PNG_COLOR_TYPE_PALETTE
                             ? background->index
                             : 0xFF000000u | u32(background->red & 0xFF) << 16 |
                                   u32(background->green & 0xFF) << 8 | (background->blue & 0xFF);
    png_bytep trans_alpha = nullptr;
    int trans_count = 0;
    png_color_16p trans_colour = nullptr;
    png_get_tRNS(png, info, &trans_alpha, &trans_count, &trans_colour);
    u64 pixels = u64(tw) * th;
    if (colour == PNG_COLOR_TYPE_PALETTE) {
        ObjHandle* palette = gc_newArray(kTypeInt, 256);
        ObjHandle* bytes = palette ? new_array(kTypeByte, pixels) : nullptr;
        if (!bytes) {
            vm_throwOutOfMemoryError();
            w[kError] = kErrMemory;
            CODEC_LONGJMP(r->escape);
        }
        png_colorp entries;
        int n = 0;
        png_get_PLTE(png, info, &entries, &n);
        u32* pal = native_fields(palette);
        for (int i = 0; i < n && i < 256; i++) {
            u32 a = trans_alpha && i < trans_count ? trans_alpha[i] : 0xFF;
            pal[i] =
                a << 24 | u32(entries[i].red) << 16 | u32(entries[i].green) << 8 | entries[i].blue;
            if (a == 0) w[kTransparent] = u32(i);
        }
        w[kPalette] = ptr_word(palette);
        w[kBytes] = ptr_word(bytes);
        w[kFormat] = kFormatIndexed;
    } else if (r->channels == 4 && out_depth == 8) {
        ObjHandle* ints = new_array(kTypeInt, pixels);
        if (!ints) {
            vm_throwOutOfMemoryError();
            w[kError] = kErrMemory;
            CODEC_LONGJMP(r->escape);
        }
        r->has_alpha = colour & PNG_COLOR_MASK_ALPHA;
        w[kInts] = ptr_word(ints);
        w[kFormat] = kFormatArgb;
        if (trans_colour)
            w[kTransparent] = 0xFF000000u | u32(trans_colour->red & 0xFF) << 16 |
                              u32(trans_colour->green & 0xFF) << 8 | (trans_colour->blue & 0xFF);
    } else if (r->channels == 3 && out_depth == 8) {
        ObjHandle* shorts = new_array(kTypeShort, pixels);
        if (!shorts) {
            vm_throwOutOfMemoryError();
            w[kError] = kErrMemory;
            CODEC_LONGJMP(r->escape);
        }
        w[kShorts] = ptr_word(shorts);
        w[kFormat] = kFormat565;
        if (trans_colour && colour == PNG_COLOR_TYPE_RGB)
            w[kTransparent] = (trans_colour->red & 0xF8) << 8 | (trans_colour->green & 0xFC) << 3 |
                              (trans_colour->blue & 0xFF) >> 3;
    } else {
        w[kError] = kErrUnsupported;
        CODEC_LONGJMP(r->escape);
    }
    if (r->interlaced) {
        u64 bytes = u64(r->row_bytes) * height;
        r->image = bytes <= 0x7FFFFFFF ? static_cast<u8*>(emallocz(u32(bytes))) : nullptr;
        if (is_error_ptr(r->image) || !r->image) {
            r->image = nullptr;
            vm_throwOutOfMemoryError();
            w[kError] = kErrMemory;
            CODEC_LONGJMP(r->escape);
        }
    }
}

// Pixel x of a libpng row in the target's format.
u32 pixel(const Record* r, const u8* row, u32 x, u32 format) {
    const u8* p = row + x * r->channels;
    if (format == kFormatIndexed) return p[0];
    if (format == kFormat565) return u32(p[0] >> 3) << 11 | u32(p[1] >> 2) << 5 | p[2] >> 3;
    u32 a = r->has_alpha ? p[0] : 0xFF;
    const u8* rgb = r->has_alpha ? p + 1 : p;
    return a << 24 | u32(rgb[0]) << 16 | u32(rgb[1]) << 8 | rgb[2];
}

// Target row t from libpng row row, its columns stepped when the size is a requested one.
void store_row(Record* r, u32* w, const u8* row, u32 t) {
    u32 format = w[kFormat];
    u32 array = format == kFormatIndexed ? w[kBytes] : format == kFormat565 ? w[kShorts] : w[kInts];
    if (!array) return;
    ObjHandle* a = native_object(array);
    u32 tw = r->target_w;
    if (u64(t + 1) * tw > handle_array_length(a)) return;
    u32 width = w[kWidth];
    u32 step = (width << 16) / tw;
    bool stepped = scaled(w);
    for (u32 x = 0; x < tw; x++) {
        u32 sx = stepped ? u32((u64(x) * step) >> 16) : x;
        if (sx >= width) sx = width - 1;
        u32 v = pixel(r, row, sx, format);
        if (format == kFormatIndexed)
            native_fields<u8>(a)[t * tw + x] = u8(v);
        else if (format == kFormat565)
            native_fields<u16>(a)[t * tw + x] = u16(v);
        else
            native_fields<u32>(a)[t * tw + x] = v;
    }
}

// libpng row n, complete: into its target row, or the target rows it steps to.
void take_row(Record* r, u32* w, const u8* row, u32 n) {
    w[kLastRow] = n;
    if (!scaled(w)) {
        store_row(r, w, row, n);
        return;
    }
    u32 step_y = (w[kHeight] << 16) / r->target_h;
    while (n >= (w[kRowAccumulator] >> 16) && w[kRowCount] < r->target_h) {
        store_row(r, w, row, w[kRowCount]);
        w[kRowCount]++;
        w[kRowAccumulator] += step_y;
    }
}

void row_handler(png_structp png, png_bytep row, png_uint_32 n, int) {
    Record* r = record_of(png);
    u32* w = fields(r->object);
    if (w[kError] || n >= w[kHeight]) return;
    if (r->interlaced) {
        // Passes are combined into the picture; its rows are taken once all have arrived.
        if (row) png_progressive_combine_row(png, r->image + u64(n) * r->row_bytes, row);
        return;
    }
    if (row) take_row(r, w, row, n);
}

void end_handler(png_structp png, png_infop) {
    Record* r = record_of(png);
    u32* w = fields(r->object);
    if (!w[kError] && r->interlaced)
        for (u32 n = 0; n < w[kHeight]; n++)
            take_row(r, w, r->image + u64(n) * r->row_bytes, n);
    w[kComplete] = 1;
}

void dispose(u32* w) {
    Record* r = word_ptr<Record>(w[kRecord]);
    if (!r) return;
    if (r->png) png_destroy_read_struct(&r->png, r->info ? &r->info : nullptr, nullptr);
    if (r->image) efree(r->image);
    efree(r);
    w[kRecord] = 0;
}

} // namespace

NATIVE_METHOD("com/veltra/awt/image/PngRowDecoder", "pngInit", "()Z", png_init) {
    u32* w = fields(p[0]);
    if (w[kRecord]) dispose(w);
    auto* r = static_cast<Record*>(emallocz(sizeof(Record)));
    if (is_error_ptr(r)) return native_return(p, 0);
    w[kRecord] = ptr_word(r);
    w[kMinusOne] = w[kBackground] = w[kTransparent] = 0xFFFFFFFFu;
    r->object = p[0];
    r->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, r, on_error, on_warning, nullptr,
                                      heap_alloc, heap_free);
    r->info = r->png ? png_create_info_struct(r->png) : nullptr;
    if (!r->info) {
        dispose(w);
        return native_return(p, 0);
    }
    if (w[kHeaderOnly])
        png_set_progressive_read_fn(r->png, nullptr, info_handler, nullptr, nullptr);
    else
        png_set_progressive_read_fn(r->png, nullptr, info_handler, row_handler, end_handler);
    return native_return(p, 1);
}

NATIVE_METHOD("com/veltra/awt/image/PngRowDecoder", "pngProcess", "([BI)V", png_process) {
    u32* w = fields(p[0]);
    Record* r = word_ptr<Record>(w[kRecord]);
    if (!r || w[kError]) return p;
    if (!p[1]) {
        vm_throwNullPointerException("data");
        return p;
    }
    ObjHandle* data = native_object(p[1]);
    s32 n = s32(p[2]);
    if (n < 0 || u32(n) > handle_array_length(data)) {
        vm_throwArrayIndexOutOfBounds("length");
        return p;
    }
    r->object = p[0];
    if (CODEC_SETJMP(r->escape)) return p;
    png_process_data(r->png, r->info, native_fields<u8>(data), size_t(n));
    return p;
}

NATIVE_METHOD("com/veltra/awt/image/PngRowDecoder", "pngDispose", "()V", png_dispose) {
    dispose(fields(p[0]));
    return p;
}
