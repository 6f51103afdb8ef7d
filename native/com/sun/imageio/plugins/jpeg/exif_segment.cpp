#include "native/com/sun/imageio/plugins/jpeg/exif_segment.h"

#include <cstring>

namespace {

constexpr u32 kTiff = 6;        // the TIFF header's offset in the segment
constexpr u32 kIfd0 = 14;       // segment offsets of the IFDs and of the value area
constexpr u32 kExifIfd = 128;
constexpr u32 kValues = 272;
constexpr u16 kAscii = 2, kLong = 4;
constexpr u32 kDateBytes = 20;

void put16(u8* p, u32 v) {
    p[0] = u8(v), p[1] = u8(v >> 8);
}
void put32(u8* p, u32 v) {
    put16(p, v), put16(p + 2, v >> 16);
}

struct Ifd {
    u8* base;  // the IFD's entry count
    u32 count; // entries written
};

struct Builder {
    u8* out;
    u32 values; // next free byte of the value area (segment offset)

    // An ASCII entry of n bytes (given in full in v): inline when it fits four bytes, else in the
    // value area, padded to an even length; false when the area is full.
    bool ascii(Ifd& ifd, u16 tag, const u8* v, u32 n) {
        u8* e = ifd.base + 2 + 12 * ifd.count;
        put16(e, tag);
        put16(e + 2, kAscii);
        put32(e + 4, n);
        if (n <= 4) {
            memcpy(e + 8, v, n);
        } else {
            u32 room = n + (n & 1);
            if (values + room > EXIF_SEGMENT_BYTES) return false;
            memcpy(out + values, v, n);
            put32(e + 8, values - kTiff);
            values += room;
        }
        ifd.count++;
        return true;
    }
    void pointer(Ifd& ifd, u16 tag, u32 tiff_offset) {
        u8* e = ifd.base + 2 + 12 * ifd.count;
        put16(e, tag);
        put16(e + 2, kLong);
        put32(e + 4, 1);
        put32(e + 8, tiff_offset);
        ifd.count++;
    }
};

// A date as 20 bytes: its first 19 characters (up to a zero byte) and zeros.
void date_bytes(const char* d, u32 n, u8* out) {
    memset(out, 0, kDateBytes);
    for (u32 i = 0; i < n && i < kDateBytes - 1 && d[i]; i++)
        out[i] = u8(d[i]);
}

// A text's length up to its first zero, plus the zero, within at most most bytes.
u32 text_bytes(const char* t, u32 n, u32 most) {
    u32 k = 0;
    while (k < n && t[k])
        k++;
    if (k + 1 > most) k = most - 1;
    return k + 1;
}

void finish(Ifd& ifd) {
    put16(ifd.base, ifd.count);
    put32(ifd.base + 2 + 12 * ifd.count, 0); // no next IFD
}

} // namespace

u32 exif_segment_build(const ExifFields& f, u8* out) {
    memset(out, 0, EXIF_SEGMENT_BYTES);
    memcpy(out, "Exif\0\0", 6);
    out[kTiff] = 'I', out[kTiff + 1] = 'I';
    put16(out + kTiff + 2, 42);
    put32(out + kTiff + 4, kIfd0 - kTiff);
    Builder b{out, kValues};
    Ifd ifd0{out + kIfd0, 0}, exif{out + kExifIfd, 0};
    // Three dates take 60 bytes of the value area; make and model share the rest.
    u32 dates = (f.date_time ? 1 : 0) + (f.date_time_original ? 1 : 0) + (f.date_time_digitized ? 1 : 0);
    u32 room = EXIF_SEGMENT_BYTES - kValues - dates * kDateBytes;
    u8 text[EXIF_SEGMENT_BYTES];
    if (f.make) {
        u32 n = text_bytes(f.make, f.make_length, (f.model ? room / 2 : room) & ~1u);
        memcpy(text, f.make, n - 1);
        text[n - 1] = 0;
        b.ascii(ifd0, 271, text, n);
    }
    if (f.model) {
        u32 n = text_bytes(f.model, f.model_length, (EXIF_SEGMENT_BYTES - b.values -
                                                     dates * kDateBytes) & ~1u);
        memcpy(text, f.model, n - 1);
        text[n - 1] = 0;
        b.ascii(ifd0, 272, text, n);
    }
    u8 d[kDateBytes];
    if (f.date_time) {
        date_bytes(f.date_time, f.date_time_length, d);
        b.ascii(ifd0, 306, d, kDateBytes);
    }
    b.pointer(ifd0, 34665, kExifIfd - kTiff);
    if (f.date_time_original) {
        date_bytes(f.date_time_original, f.date_time_original_length, d);
        b.ascii(exif, 36867, d, kDateBytes);
    }
    if (f.date_time_digitized) {
        date_bytes(f.date_time_digitized, f.date_time_digitized_length, d);
        b.ascii(exif, 36868, d, kDateBytes);
    }
    finish(ifd0);
    finish(exif);
    return b.values;
}
