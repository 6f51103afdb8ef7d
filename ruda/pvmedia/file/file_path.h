// Media paths: counted UTF-16 strings made of a volume name, '/', and a path on that volume.
// "cf..." names the default FAT volume's root, "ramfs" the RAM file system, "ffs" and decimal
// digits a flash volume; a path without '/' is a name in the FAT root.
#pragma once

#include "ruda/port/types.h"

enum : s32 { VFILE_FFS = 1, VFILE_FAT = 2, VFILE_RAM = 3, VFILE_DELEGATED = 5 };

// The longest media path taken, in UTF-16 units; longer ones (and negative lengths) are refused
// before any buffer is made.
constexpr s32 VFILE_PATH_MAX = 1024;

struct VeltraPath {
    s32 kind;            // VFILE_FFS, VFILE_FAT, VFILE_RAM, or 0: not a media path
    u32 volume;          // the flash volume number (kind 1)
    u16* text;           // the whole path, "cf0/" put in front of a bare name
    u32 length;          // units of text
    const u16* relative; // the part after the first '/'
    u32 relative_length;
};

// The bytes the split's buffer needs for a path of length units (2 × length + 12).
constexpr u32 veltra_path_buffer_bytes(u32 length) {
    return 2 * length + 12;
}

// Splits path (length units) into buffer (at least veltra_path_buffer_bytes(length) bytes).
// False, with kind 0, for a bad length or a volume name that is not a media volume.
bool veltra_path_parse(const u16* path, s32 length, u16* buffer, u32 buffer_bytes, VeltraPath* out);
// The flash volume number of a volume name "ffs" + digits, or -1.
s32 veltra_file_ffs_volume(const u16* name, u32 length);
