// The system manager's copies between FAT files and NOR flash areas. A NOR area is named by a byte
// offset that runs across all NOR devices in order and is written one partition at a time.
#pragma once

#include "ruda/port/errors/errors.h"

struct FatEntry;
struct FatFile;

constexpr ErrorCode kFlashAreaTooSmall = 0x807e2000u;

// Looks name (NUL-terminated UTF-16) up in the root of the default FAT volume and opens it for
// reading: the entry (the caller releases it) and the handle in *file, or an ErrorCode.
FatEntry* fat_open_for_read(const u16* name, FatFile** file);

// Copies the NOR area [offset, offset + length) of the first NOR device into the FAT file name
// (NUL-terminated UTF-16, "/" separating directories; created when missing, overwritten after a
// confirmation). Flag bit 0: the area starts with a 32-bit length word, and when that is below
// length, only that many bytes after it are copied. 0, -1 when there is no NOR flash, or an
// ErrorCode.
s32 flash_to_fat(u32 offset, u32 length, const u16* name, s32 flags);

// Writes the FAT file name over the NOR area [offset, offset + area_size): partitions that already
// hold the data are left alone, the rest of the area is left erased. Flag bit 0: the file's length
// as a 32-bit word in front of its data; negative flags: a missing file is a silent no-op (0).
// 0, -1 when there is no NOR flash, or an ErrorCode.
s32 fat_to_flash(u32 offset, const u16* name, u32 area_size, s32 flags);

// Writes a kernel image file over two NOR areas: its head (a 32-bit count n and n words) over the
// head area, the rest over the body area; flags as for fat_to_flash. 0, -1 when there is no NOR
// flash, or an ErrorCode (0x807e2000 when a part does not fit its area).
s32 fat_to_flash_kernel(s32 flags, const u16* name, u32 head_offset, u32 head_size, u32 body_offset,
                        u32 body_size);

// The whole file (NUL-terminated UTF-16 name in the default FAT volume's root) in a new heap
// buffer and its size in *size, or an ErrorCode.
void* readFatFile(const u16* name, u32* size);
// Returns once the default FAT volume is there, asking for the SD card after 5 s.
void wait_for_fat_volume();
