// The engine's PNG service: a whole PNG file in memory through libpng, its memory on the kernel
// heap, into rows of grey, grey and alpha, RGB or RGBA bytes. libpng's errors return here through
// its jump buffer; nothing between the jump and here owns anything.
#include <png.h>
#include <setjmp.h>

#include "nlib/swerve2/swerveglue.h"
#include "ruda/port/mem/heap.h"

namespace {

struct Source {
    const u8* at;
    u32 left;
};

void read_bytes(png_structp png, png_bytep out, size_t count) {
    Source* s = static_cast<Source*>(png_get_io_ptr(png));
    if (count > s->left) png_error(png, "truncated");
    for (size_t i = 0; i < count; i++)
        out[i] = s->at[i];
    s->at += count;
    s->left -= u32(count);
}

void on_error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

png_voidp heap_alloc(png_structp, png_alloc_size_t bytes) {
    if (bytes > 0xFFFFFFFFu) return nullptr;
    void* p = emalloc(u32(bytes));
    return is_error_ptr(p) ? nullptr : p;
}

void heap_free(png_structp, png_voidp p) {
    if (p) efree(p);
}

// Everything the decoding allocates, released together whether it ended well or not.
struct Decoding {
    png_structp png;
    png_infop info;
    u8* pixels;
    png_bytep* rows;
};

void release(Decoding* d, bool keep_pixels) {
    if (d->rows) efree(d->rows);
    if (d->pixels && !keep_pixels) efree(d->pixels);
    if (d->png) png_destroy_read_struct(&d->png, d->info ? &d->info : nullptr, nullptr);
}

// The decoding itself; false when libpng gave up or the picture breaks a limit.
bool decode(Decoding* d, Source* source, M3gPicture* out) {
    if (setjmp(png_jmpbuf(d->png))) return false;
    png_set_read_fn(d->png, source, read_bytes);
    png_set_user_limits(d->png, kSwervePngMaxSide, kSwervePngMaxSide);
    png_read_info(d->png, d->info);
    u32 width = png_get_image_width(d->png, d->info);
    u32 height = png_get_image_height(d->png, d->info);
    int type = png_get_color_type(d->png, d->info);
    int depth = png_get_bit_depth(d->png, d->info);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(d->png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(d->png);
    if (png_get_valid(d->png, d->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(d->png);
    if (depth == 16) png_set_strip_16(d->png);
    png_set_interlace_handling(d->png);
    png_read_update_info(d->png, d->info);
    u32 channels = png_get_channels(d->png, d->info);
    u32 row_bytes = u32(png_get_rowbytes(d->png, d->info));
    if (channels < 1 || channels > 4 || row_bytes != width * channels) return false;
    d->pixels = static_cast<u8*>(heap_alloc(d->png, png_alloc_size_t(row_bytes) * height));
    d->rows = static_cast<png_bytep*>(heap_alloc(d->png, sizeof(png_bytep) * height));
    if (!d->pixels || !d->rows) return false;
    for (u32 y = 0; y < height; y++)
        d->rows[y] = d->pixels + size_t(y) * row_bytes;
    png_read_image(d->png, d->rows);
    png_read_end(d->png, nullptr);
    *out = M3gPicture{width, height, channels, d->pixels};
    return true;
}

} // namespace

bool swerveglue_decodePng(const u8* data, u32 length, M3gPicture* out) {
    *out = M3gPicture{};
    if (!data || length < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
    Source source{data, length};
    Decoding d{};
    d.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning, nullptr,
                                     heap_alloc, heap_free);
    if (!d.png) return false;
    d.info = png_create_info_struct(d.png);
    bool ok = d.info && decode(&d, &source, out);
    if (!ok) *out = M3gPicture{};
    release(&d, ok);
    return ok;
}
