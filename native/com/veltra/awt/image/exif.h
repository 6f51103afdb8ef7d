// The EXIF text fields of a camera picture's APP1 block: byte-order readers and the entry
// reader, every offset and count checked against the block.
#pragma once

#include "ruda/port/types.h"

// Big-endian when motorola is set, else little-endian.
u32 exif_read16(const u8* p, bool motorola);
u32 exif_read32(const u8* p, bool motorola);

struct ExifText {
    const u8* bytes; // inside the block
    u32 count;       // trailing NULs dropped
};

// The fields wanted of an APP1 block that begins "Exif\0\0".
struct ExifFields {
    ExifText description, make, model, date_time, date_original, date_digitized;
};

enum : u32 { EXIF_OK = 0, EXIF_NOT_EXIF = 1, EXIF_BAD_ENTRY = 2 };

// Reads IFD0 and the Exif IFD of the block. EXIF_NOT_EXIF for a block that is not EXIF or has
// neither byte order mark (nothing read), EXIF_BAD_ENTRY when a wanted entry's count, type or
// offset does not lie inside the block (the fields found before it are kept).
u32 exif_read_fields(const u8* block, u32 length, ExifFields* out);
