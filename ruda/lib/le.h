// Little-endian fields of on-disk records (zip, packed archives), read byte by byte so that no
// alignment is assumed.
#pragma once

#include "ruda/port/types.h"

inline u32 le16_at(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8;
}
inline u32 le32_at(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}
