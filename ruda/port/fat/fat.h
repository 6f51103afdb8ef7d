// The FAT file system's entries and open files: path lookup from the default volume and reading.
// (Only the calls that readers of whole files need are declared so far.)
#pragma once

#include "ruda/port/errors.h"

struct FatEntry;
struct FatFile;

constexpr ErrorCode kFatNoVolume = 0x80510000u; // "hard drive error": no volume
constexpr ErrorCode kFatNotFound = 0x80720000u; // "No such file or directory"
constexpr ErrorCode kFatIsDirectory = 0x80730000u;
constexpr ErrorCode kFatNotDirectory = 0x80740000u;
constexpr ErrorCode kFatNotPermitted = 0x80790000u;
constexpr ErrorCode kFatNoWrite = 0x80791000u;
constexpr ErrorCode kFatNotOpen = 0x807A0000u;

enum : u32 { kFatRead = 1, kFatWrite = 2 };

// The entry of a path from directory (null: the root of the default volume), with a reference;
// length 0 gives the directory itself.
FatEntry* fat_lookup(FatEntry* directory, const u16* path, u32 length);
void fat_entry_put(FatEntry* entry);

// An open handle on entry (mode bit 0 read, bit 1 write), holding a reference to the entry.
FatFile* fat_entry_open(FatEntry* entry, u32 mode);
// Bytes read; -1 at the end of the file; 0 for a count of 0.
s32 fat_read(FatFile* file, void* buffer, s32 count);
// The new position.
s32 fat_seek(FatFile* file, s32 position);
s32 fat_tell(FatFile* file);
s32 fat_size(FatFile* file);
// Ends the open; the handle stays allocated until its last reference is released.
ErrorCode fat_file_close(FatFile* file);
void fat_file_release(FatFile* file);

// Reads until length bytes or the end of the file from the file's position, whatever the
// pieces fat_read returns; the bytes read, or a negative error code.
s32 fat_read_upto(FatFile* file, void* buffer, u32 length);

// Provisional, until the FAT volumes on the SD card land: the default volume is a read-only set
// of files held in memory (names are whole paths from the root, 8-bit units). Mounting with no
// files removes the volume. The data must stay in place while the volume is mounted.
struct FatStandinFile {
    const char* path;
    const void* data;
    u32 size;
};
void fat_standin_mount(const FatStandinFile* files, u32 count);
