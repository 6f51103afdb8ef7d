// The EXIF block of camera JPEGs: "Exif", two zero bytes, then a little-endian TIFF structure
// with IFD0 at offset 8, the Exif IFD at 122 and the Interoperability IFD at 236 (offsets from
// the "II"); values longer than 4 bytes go into the data area from offset 266 on.
#pragma once

#include "ruda/port/types.h"

constexpr u32 EXIF_AREA = 492, EXIF_TIFF_AT = 6;
constexpr u32 EXIF_IFD0_AT = 8, EXIF_EXIF_IFD_AT = 122, EXIF_INTEROP_AT = 236, EXIF_DATA_AT = 266;
constexpr u32 EXIF_MAX_WIDTH = 1280;

enum : u32 {
    EXIF_BYTE = 1,
    EXIF_ASCII = 2,
    EXIF_SHORT = 3,
    EXIF_LONG = 4,
    EXIF_RATIONAL = 5,
    EXIF_UNDEFINED = 7,
    EXIF_SLONG = 9,
    EXIF_SRATIONAL = 10,
};

struct ExifBuilder {
    u8 area[EXIF_AREA];
    u32 pos[3]; // next entry of each IFD (TIFF offsets)
    u32 data;   // end of the data area (TIFF offset)
};

void cam_exif_init(ExifBuilder* builder);
u32 exif_type_size(u32 type);
// One entry: a one-count BYTE, SHORT, LONG or SLONG takes value; other data comes from data.
void cam_exif_add_entry(ExifBuilder* builder, u32 ifd, u32 tag, u32 type, u32 count, u32 value,
                        const void* data);
// The whole block for a picture; returns the APP1 payload length (from "Exif" to the data end).
u32 cam_exif_build(ExifBuilder* builder, u32 width, u32 height, const char* dates[3]);
