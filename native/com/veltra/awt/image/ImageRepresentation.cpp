// The pixel stores of the AWT image pipeline: indexed pixels through their colour map into an
// int raster, byte pixels into a byte raster, and byte pixels through a colour map merged into
// the picture's own. Every store is checked against the arrays it reads and writes: an area
// that does not fit raises ArrayIndexOutOfBoundsException and stores nothing.
#include "native/com/veltra/grl/renderer_calls.h"
#include "native/stub_preamble.h"

namespace {

enum RasterWord : u32 { kDataOffsets = 12, kScanlineStride = 13, kPixelStride = 14, kData = 15 };
enum ModelWord : u32 { kMap = 12, kMapSize = 13 };
enum RepresentationWord : u32 { kTransparent = 14, kEntries = 15 };

u32* fields(u32 word) {
    return native_fields(native_object(word));
}

u32 length(u32 array_word) {
    return array_word ? handle_array_length(native_object(array_word)) : 0;
}

void null_pointer(const char* message) {
    vm_throwByClassName(nullptr, "java/lang/NullPointerException", "%s", message);
}

// The w x h area read from offset off with rows scansize apart, and written from dst with rows
// stride apart and pixels step apart: whether every index lies inside both arrays.
bool area_fits(s32 w, s32 h, s64 off, s64 scansize, u32 src_length, s64 dst, s64 stride, s64 step,
               u32 dst_length) {
    if (w < 0 || h < 0) return false;
    if (w == 0 || h == 0) return true;
    auto span = [](s64 start, s64 rows, s64 row_step, s64 cols, s64 col_step, u32 n) {
        s64 last_row = start + (rows - 1) * row_step;
        s64 lo = start < last_row ? start : last_row, hi = start < last_row ? last_row : start;
        s64 end = (cols - 1) * col_step;
        lo += end < 0 ? end : 0;
        hi += end > 0 ? end : 0;
        return lo >= 0 && hi < s64(n);
    };
    if (!span(off, h, scansize, w, 1, src_length) || !span(dst, h, stride, w, step, dst_length)) {
        vm_throwArrayIndexOutOfBounds("area outside the pixel arrays");
        return false;
    }
    return true;
}

struct Raster {
    u32 data;
    s64 stride, step, start;
};

// The raster's data array and the element index of (x, y) from base (its first data offset, or
// the channel offset given).
Raster raster_at(u32 raster, s32 x, s32 y, s64 base) {
    const u32* r = fields(raster);
    Raster out{r[kData], s32(r[kScanlineStride]), s32(r[kPixelStride]), 0};
    out.start = base + s64(x) * out.step + s64(y) * out.stride;
    return out;
}

} // namespace

// (x, y, w, h, lut, pix, off, scansize, raster)
NATIVE_METHOD("com/veltra/awt/image/ImageRepresentation", "setICMpixels",
              "(IIII[I[BIILsun/awt/image/IntegerComponentRaster;)V", repr_setICMpixels) {
    s32 x = s32(p[1]), y = s32(p[2]), w = s32(p[3]), h = s32(p[4]);
    u32 lut = p[5], pix = p[6], raster = p[9];
    s32 off = s32(p[7]), scansize = s32(p[8]);
    if (!lut) return null_pointer("Null IndexColorModel LUT"), p;
    if (!pix) return null_pointer("Null data array"), p;
    if (!raster) return null_pointer("Null tile data array"), p;
    u32 offsets = fields(raster)[kDataOffsets];
    if (!offsets || length(offsets) == 0) return null_pointer("Null channel offset array"), p;
    if (!fields(raster)[kData]) return null_pointer("Null tile data array"), p;
    Raster d = raster_at(raster, x, y, s32(native_fields(native_object(offsets))[0]));
    if (!area_fits(w, h, off, scansize, length(pix), d.start, d.stride, d.step, length(d.data)))
        return p;
    const u32* map = native_fields(native_object(lut));
    u32 map_length = length(lut);
    const u8* src = native_fields<u8>(native_object(pix));
    u32* dst = native_fields(native_object(d.data));
    for (s32 j = 0; j < h; j++) {
        s64 si = off + s64(j) * scansize, di = d.start + s64(j) * d.stride;
        for (s32 i = 0; i < w; i++, di += d.step) {
            u32 index = src[si + i];
            // A pixel beyond a short map is transparent black.
            dst[di] = index < map_length ? map[index] : 0;
        }
    }
    return p;
}

namespace {

// Copies the pixels, each through conv when it is given, to the byte raster.
void store_bytes(const u8* src, s64 off, s32 scansize, u8* dst, const Raster& d, s32 w, s32 h,
                 const u8* conv) {
    if (!conv && d.step == 1) {
        if (scansize == d.stride && w == scansize) {
            memmove(dst + d.start, src + off, size_t(w) * size_t(h));
            return;
        }
        for (s32 j = 0; j < h; j++)
            memmove(dst + d.start + s64(j) * d.stride, src + off + s64(j) * scansize, size_t(w));
        return;
    }
    for (s32 j = 0; j < h; j++) {
        s64 si = off + s64(j) * scansize, di = d.start + s64(j) * d.stride;
        for (s32 i = 0; i < w; i++, di += d.step)
            dst[di] = conv ? conv[src[si + i]] : src[si + i];
    }
}

} // namespace

// (x, y, w, h, pix, off, scansize, raster, channel offset)
NATIVE_METHOD("com/veltra/awt/image/ImageRepresentation", "setBytePixels",
              "(IIII[BIILsun/awt/image/ByteComponentRaster;I)V", repr_setBytePixels) {
    s32 x = s32(p[1]), y = s32(p[2]), w = s32(p[3]), h = s32(p[4]);
    u32 pix = p[5], raster = p[8];
    s32 off = s32(p[6]), scansize = s32(p[7]);
    if (!pix || !raster || !fields(raster)[kData]) return null_pointer("null data"), p;
    Raster d = raster_at(raster, x, y, s32(p[9]));
    if (!area_fits(w, h, off, scansize, length(pix), d.start, d.stride, d.step, length(d.data)))
        return p;
    store_bytes(native_fields<u8>(native_object(pix)), off, scansize,
                native_fields<u8>(native_object(d.data)), d, w, h, nullptr);
    return p;
}

// (x, y, w, h, lut, t, n, model, pix, off, scansize, raster, channel offset)
NATIVE_METHOD("com/veltra/awt/image/ImageRepresentation", "setDiffICM",
              "(IIII[IIILjava/awt/image/IndexColorModel;[BIILsun/awt/image/ByteComponentRaster;I)I",
              repr_setDiffICM) {
    s32 x = s32(p[1]), y = s32(p[2]), w = s32(p[3]), h = s32(p[4]);
    u32 lut_word = p[5], model = p[8], pix = p[9], raster = p[12];
    s32 t = s32(p[6]), n = s32(p[7]), off = s32(p[10]), scansize = s32(p[11]);
    u32 self = p[0];
    u32 map_word = model ? fields(model)[kMap] : 0;
    if (!lut_word || !map_word)
        return null_pointer("Null IndexColorModel LUT"), native_return(p, 0);
    u32* lut = native_fields(native_object(lut_word));
    const u32* map = native_fields(native_object(map_word));
    // Entries are read and written only inside both arrays, and never beyond 256.
    s64 lut_room = length(lut_word), map_room = length(map_word);
    s32 map_size = s32(fields(model)[kMapSize]);
    if (map_size > map_room) map_size = s32(map_room);
    if (n < 0) n = 0;
    if (n > lut_room) n = s32(lut_room);
    s32 m = n > map_size ? n : map_size;
    if (m > 256) m = 256;
    u8 conv[256];
    for (s32 i = 0; i < 256; i++)
        conv[i] = u8(i);
    s32 n0 = n, t0 = t;
    for (s32 i = 0; i < m; i++) {
        if (i >= map_size) break;
        u32 e = map[i];
        if (i < n && lut[i] == e) continue;
        if ((e >> 24) == 0) {
            if (t == -1) {
                if (n > 255) return native_return(p, 0);
                t = i;
                n++;
                conv[i] = u8(i);
            } else {
                conv[i] = u8(t);
            }
            continue;
        }
        s32 j = 0;
        while (j < n && lut[j] != e)
            j++;
        if (j < n) {
            conv[i] = u8(j);
            continue;
        }
        if (n > 255 || n >= lut_room) return native_return(p, 0);
        lut[n] = e;
        conv[i] = u8(n);
        n++;
    }
    u32* me = fields(self);
    if (n != n0 || t != t0) {
        if (n != s32(p[7])) me[kEntries] = u32(n);
        if (t != s32(p[6])) me[kTransparent] = u32(t);
    }
    if (!pix || !raster || !fields(raster)[kData]) return native_return(p, 0);
    Raster d = raster_at(raster, x, y, s32(p[13]));
    if (!area_fits(w, h, off, scansize, length(pix), d.start, d.stride, d.step, length(d.data)))
        return native_return(p, 0);
    store_bytes(native_fields<u8>(native_object(pix)), off, scansize,
                native_fields<u8>(native_object(d.data)), d, w, h, conv);
    return native_return(p, 1);
}
