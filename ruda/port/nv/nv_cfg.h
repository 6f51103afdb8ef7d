// NV configuration records: small named records appended to one 512-byte NAND sector.
#pragma once

#include "ruda/port/types.h"

// A record, in the sector and in the caller's buffer (own length bytes in all).
struct NvItem {
    u32 next_length; // length of the record just below (newer); 0 for the newest
    u32 length;      // own length including this header, 13 to 255
    u32 crc;         // CRC-32 of key and data
    char key[8];     // NUL-terminated when shorter than 8
    u8 data[];
};

constexpr u32 kNvSector = 512;
constexpr u32 kNvTop = 508;

using NvReadFn = bool (*)(NvItem* item);
using NvWriteFn = bool (*)(NvItem* item);
extern NvReadFn nv_read_hook;
extern NvWriteFn nv_write_hook;

bool nv_cfg_read(NvItem* item);
// The same with a key area of key_area bytes from offset 12 (8 for nv_cfg_read): records whose
// keys share their first 8 bytes are told apart by the rest of the area.
bool nv_cfg_read_key(NvItem* item, u32 key_area);
bool nv_cfg_write(NvItem* item);
void nv_cfg_select(u32 end_address);
void nv_cfg_none();
u32 nv_cfg_address();
