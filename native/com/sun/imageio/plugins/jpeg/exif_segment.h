// The EXIF APP1 segment of the JPEG writer: "Exif" and two zero bytes, a little-endian TIFF
// header, IFD0 (make, model, date-time, the Exif IFD's pointer) at segment offset 14, the Exif
// IFD (date-time original and digitised) at 128, values longer than four bytes from 272, each
// padded to an even length. Host-built, so that its layout is tested without the VM.
#pragma once

#include "ruda/port/types.h"

constexpr u32 EXIF_SEGMENT_BYTES = 488;

// The values as the Java arrays hold them: a pointer and the array's length, null when not
// given. Make and model are read up to their first zero byte (the zero is written too); a date
// is written as 20 bytes (19 characters of the EXIF form and a zero byte).
struct ExifFields {
    const char *date_time, *date_time_original, *date_time_digitized, *make, *model;
    u32 date_time_length, date_time_original_length, date_time_digitized_length, make_length,
        model_length;
};

// Builds the segment into out (EXIF_SEGMENT_BYTES); its length, up to the value area's end.
// Make and model are cut so that everything fits the segment.
u32 exif_segment_build(const ExifFields& fields, u8* out);
