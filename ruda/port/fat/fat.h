// The FAT file system on block devices: FAT12, FAT16 and FAT32 volumes (mount, check, unmount)
// and their entries, directories and open files.
#pragma once

#include "ruda/port/block/block.h"
#include "ruda/port/errors/errors.h"

struct FatVolume;
struct FatEntry;
struct FatFile;

constexpr ErrorCode kFatMountFailed = 0x80700000u;  // "Generic filesystem errors"
constexpr ErrorCode kFatExists = 0x80710000u;       // "File exists"
constexpr ErrorCode kFatNoVolume = 0x80510000u;     // "hard drive error": no volume, medium gone
constexpr ErrorCode kFatNotFound = 0x80720000u;     // "No such file or directory"
constexpr ErrorCode kFatIsDirectory = 0x80730000u;  // "Is a directory"
constexpr ErrorCode kFatNotDirectory = 0x80740000u; // "Not a directory"
constexpr ErrorCode kFatNotEmpty = 0x80760000u;     // "Directory not empty"
constexpr ErrorCode kFatFull = 0x80770000u;         // "No space left on device"
constexpr ErrorCode kFatInvalid = 0x80780000u;      // "Invalid Argument"
constexpr ErrorCode kFatBadName = 0x80785000u;      // "Invalid file name (bad characters ...)"
constexpr ErrorCode kFatNotPermitted = 0x80790000u; // "Operation not permitted"
constexpr ErrorCode kFatNoWrite = 0x80791000u;      // "incorrect permissions for write"
constexpr ErrorCode kFatNotOpen = 0x807A0000u;      // "File not open"

enum : u32 { kFatRead = 1, kFatWrite = 2 };
enum : u8 {
    kFatAttrReadOnly = 0x01,
    kFatAttrHidden = 0x02,
    kFatAttrLabel = 0x08,
    kFatAttrDirectory = 0x10,
    kFatAttrArchive = 0x20,
    kFatAttrLongName = 0x0F,
};

// Volumes.
ErrorCode fat_mount(BlockDevice* device, u32 first_sector, u32 sector_count, u32 type);
void fat_unmount_device(BlockDevice* device);
void fat_lock_device(BlockDevice* device);
void fat_unlock_device(BlockDevice* device);
// The n-th volume of the list that has a device (0: the default volume), or null.
FatVolume* fat_volume_at(u32 n);
u32 fat_cluster_bytes(const FatVolume* volume);

// Entries and directories. Entries and handles returned carry one reference for the caller.
FatEntry* fat_root(FatVolume* volume);
// From directory (null: the root of the default volume) along "/"-separated components,
// compared with the names without regard to the case of ASCII letters (as other systems read
// the medium); length 0 gives the directory itself.
FatEntry* fat_lookup(FatEntry* directory, const u16* path, u32 length);
FatEntry* fat_lookup_utf8(FatEntry* directory, const char* path, u32 length);
FatFile* fat_opendir(FatEntry* directory, u32 mode);
FatEntry* fat_readdir(FatFile* handle); // null at the end
void fat_closedir(FatFile* handle);
void fat_dir_rewind(FatFile* handle);
FatEntry* fat_create(FatEntry* directory, const u16* name, u32 length);
FatEntry* fat_mkdir(FatEntry* directory, const u16* name, u32 length);
FatEntry* fat_move(FatEntry* directory, const u16* name, u32 length, FatEntry* entry);
ErrorCode fat_remove(FatEntry* entry);
ErrorCode fat_set_attr(FatEntry* entry, u8 attributes);
void fat_entry_put(FatEntry* entry);
u32 fat_medium_read_only(FatEntry* entry);
// The free clusters and the bytes of one cluster of the entry's volume.
u32 fat_volume_free_clusters(const FatEntry* entry);
u32 fat_volume_cluster_bytes(const FatEntry* entry);
// Seconds since 1970 of a directory entry's date and time words, and back (two-second steps,
// clamped to 1980-2107).
u32 fat_time_decode(u16 date, u16 time);
void fat_time_encode(u32 seconds, u16* date, u16* time);
// Writes the entry's modification date and time words.
ErrorCode fat_set_write_time(FatEntry* entry, u16 date, u16 time);
// The root of a volume known only by its address (a handle kept across card changes):
// kFatNoVolume once the volume is gone, its record freed or not.
FatEntry* fat_volume_root(FatVolume* volume);
// The volume's figures; kFatNoVolume once its medium is gone.
ErrorCode fat_volume_space(const FatVolume* volume, u32* sectors_per_cluster, u32* clusters,
                           u32* free_clusters);
// The medium's identification (0 when the device has none).
ErrorCode fat_volume_media_id(const FatVolume* volume, u32* id);

// What callers may read of an entry.
u8 fat_entry_attributes(const FatEntry* entry);
u32 fat_entry_size(const FatEntry* entry);
// The entry's name (UTF-16, zero-terminated) and its length in units.
const u16* fat_entry_name(const FatEntry* entry, u32* length);
u16 fat_entry_write_date(const FatEntry* entry);
u16 fat_entry_write_time(const FatEntry* entry);
u8 fat_entry_is_dot(const FatEntry* entry);
// Set once the entry was deleted (its cached record outlives it).
u8 fat_entry_removed(const FatEntry* entry);

// Files: an open handle on entry (mode bit 0 read, bit 1 write), holding a reference to it.
FatFile* fat_entry_open(FatEntry* entry, u32 mode);
// Bytes read; -1 at the end of the file; 0 for a count of 0.
s32 fat_read(FatFile* file, void* buffer, s32 count);
s32 fat_write(FatFile* file, const void* buffer, s32 count);
// The new position. Past the end, a write handle extends the file with zeros; a read handle
// is refused (0x80790000).
s32 fat_seek(FatFile* file, s32 position);
s32 fat_skip(FatFile* file, s32 count);
s32 fat_tell(FatFile* file);
s32 fat_available(FatFile* file);
s32 fat_size(FatFile* file);
ErrorCode fat_set_length(FatFile* file, s32 length);
// Ends the open; the handle stays allocated until its last reference is released.
ErrorCode fat_file_close(FatFile* file);
ErrorCode fat_file_dup(FatFile* file, u32 for_writing);
void fat_file_release(FatFile* file);

// Reads until length bytes or the end of the file from the file's position, whatever the
// pieces fat_read returns; the bytes read, or a negative error code.
s32 fat_read_upto(FatFile* file, void* buffer, u32 length);
