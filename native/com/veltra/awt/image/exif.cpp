#include "native/com/veltra/awt/image/exif.h"

u32 exif_read16(const u8* p, bool motorola) {
    return motorola ? u32(p[0]) << 8 | p[1] : u32(p[1]) << 8 | p[0];
}

u32 exif_read32(const u8* p, bool motorola) {
    return motorola ? u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]
                    : u32(p[3]) << 24 | u32(p[2]) << 16 | u32(p[1]) << 8 | p[0];
}

namespace {

enum : u32 {
    kDescription = 270,
    kMake = 271,
    kModel = 272,
    kDateTime = 306,
    kExifIfd = 34665,
    kDateOriginal = 36867,
    kDateDigitized = 36868,
};

struct Tiff {
    const u8* base; // the TIFF header: offsets count from here
    u32 size;
    bool motorola;
};

// An ASCII entry's text: up to 4 bytes in the entry itself, else at its offset. False when it
// does not lie inside the block.
bool read_text(const Tiff& t, const u8* entry, ExifText* out) {
    u32 count = exif_read32(entry + 4, t.motorola);
    if (count > t.size) return false;
    const u8* at;
    if (count <= 4) {
        at = entry + 8;
    } else {
        u32 offset = exif_read32(entry + 8, t.motorola);
        if (offset > t.size || count > t.size - offset) return false;
        at = t.base + offset;
    }
    while (count && at[count - 1] == 0)
        count--;
    *out = ExifText{at, count};
    return true;
}

// The entries of the IFD at offset; sub receives the Exif IFD's offset when asked for.
u32 read_ifd(const Tiff& t, u32 offset, ExifFields* out, u32* sub) {
    if (offset > t.size || t.size - offset < 2) return EXIF_BAD_ENTRY;
    u32 n = exif_read16(t.base + offset, t.motorola);
    if (u64(n) * 12 > t.size - offset - 2) return EXIF_BAD_ENTRY;
    for (u32 i = 0; i < n; i++) {
        const u8* e = t.base + offset + 2 + i * 12;
        u32 tag = exif_read16(e, t.motorola);
        ExifText* field = nullptr;
        switch (tag) {
        case kDescription:
            field = sub ? &out->description : nullptr;
            break;
        case kMake:
            field = sub ? &out->make : nullptr;
            break;
        case kModel:
            field = sub ? &out->model : nullptr;
            break;
        case kDateTime:
            field = sub ? &out->date_time : nullptr;
            break;
        case kDateOriginal:
            field = sub ? nullptr : &out->date_original;
            break;
        case kDateDigitized:
            field = sub ? nullptr : &out->date_digitized;
            break;
        case kExifIfd:
            if (sub) *sub = exif_read32(e + 8, t.motorola);
            break;
        }
        if (field && !read_text(t, e, field)) return EXIF_BAD_ENTRY;
    }
    return EXIF_OK;
}

} // namespace

u32 exif_read_fields(const u8* block, u32 length, ExifFields* out) {
    *out = ExifFields{};
    if (length < 16 || block[0] != 'E' || block[1] != 'x' || block[2] != 'i' || block[3] != 'f' ||
        block[4] != 0 || block[5] != 0)
        return EXIF_NOT_EXIF;
    Tiff t{block + 6, length - 6, false};
    if (t.base[0] == 'M' && t.base[1] == 'M')
        t.motorola = true;
    else if (!(t.base[0] == 'I' && t.base[1] == 'I'))
        return EXIF_NOT_EXIF;
    u32 sub = 0;
    u32 r = read_ifd(t, exif_read32(t.base + 4, t.motorola), out, &sub);
    if (r != EXIF_OK || sub == 0) return r;
    return read_ifd(t, sub, out, nullptr);
}
