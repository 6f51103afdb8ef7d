// The storage calls as the file natives' contract names them, over the FAT, flash and RAM file
// systems' own calls (some with their arguments in the contract's order).
#pragma once

#include "ruda/fs/ffs/ffs.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/new_ramfs/ramfs.h"
#include "ruda/port/threads/rwlock.h"

// --- FAT -------------------------------------------------------------------------------------

// 1 when the entry's volume is write-protected, else 0.
inline u32 fat_volume_readonly(FatEntry* entry) {
    return fat_medium_read_only(entry);
}
// Seconds since 1970 of an entry's time and date words, and back.
inline u32 fat_unpack_time(u16 time, u16 date) {
    return fat_time_decode(date, time);
}
inline void fat_pack_time(u32 seconds, u16* time, u16* date) {
    fat_time_encode(seconds, date, time);
}
// The entry under a new name in directory (of the same volume), or an ErrorCode pointer.
inline FatEntry* fat_rename(FatEntry* directory, FatEntry* entry, const u16* name, u32 length) {
    return fat_move(directory, name, length, entry);
}
// Writes the attribute byte to the medium.
inline ErrorCode fat_set_attributes(FatEntry* entry, u8 attributes) {
    return fat_set_attr(entry, attributes);
}
// One more reference to an open handle ("incorrect permissions for write" when a write reference
// is asked of a read handle).
inline ErrorCode fat_file_addref(FatFile* file, u32 for_writing) {
    return fat_file_dup(file, for_writing);
}
inline s32 fat_file_length(FatFile* file) {
    return fat_size(file);
}
// Shortens or extends a file open for writing.
inline ErrorCode fat_truncate(FatFile* file, s32 length) {
    return fat_set_length(file, length);
}

// --- flash file system -----------------------------------------------------------------------

// 1 file, 2 directory, 0 absent.
inline u32 ffs_type_w(u32 volume, const u16* path, u32 count) {
    return ffs_exists_w(volume, path, count);
}
inline ErrorCode ffs_mtime_w(u32 volume, const u16* path, u32 count, u32* seconds) {
    return ffs_getmtime_w(volume, path, count, seconds);
}
inline ErrorCode ffs_set_mtime_w(u32 volume, const u16* path, u32 count, u32 seconds) {
    return ffs_setmtime_w(volume, path, count, seconds);
}
// Replaces the attribute bits of mask with those of *value.
inline ErrorCode ffs_chattr_w(u32 volume, const u16* path, u32 count, u32 mask, const u32* value) {
    return ffs_setattr_w(volume, path, count, mask, value);
}
inline ErrorCode ffs_fchattr(u32 mask, const u32* value, FfsFile* file) {
    return ffs_fsetattr(mask, value, file);
}
inline ErrorCode ffs_file_addref(FfsFile* file) {
    return ffs_addref(file);
}
// Drops a reference; the last one closes the file.
inline ErrorCode ffs_file_release(FfsFile* file) {
    return ffs_release(file);
}

// --- RAM file system -------------------------------------------------------------------------

inline void ramfs_node_put(RamfsNode* node) {
    ramfs_unref(node);
}
inline u32 ramfs_mtime(RamfsNode* node) {
    return ramfs_get_mtime(node);
}
inline RamfsNode* ramfs_makedir(const u16* path, u32 length) {
    return ramfs_mkdir(path, length);
}
inline u32 ramfs_file_addref(RamfsFile* file, bool for_writing) {
    return ramfs_dup(file, for_writing);
}
// Non-zero ("File not open") on a closed file.
inline u32 ramfs_flush(RamfsFile* file) {
    return ramfs_fsync(file);
}
inline void ramfs_file_release(RamfsFile* file) {
    ramfs_release(file);
}
inline s32 ramfs_truncate(RamfsFile* file, s32 length) {
    return ramfs_set_length(file, length);
}
// A directory's reader lock: 0 when taken.
inline ErrorCode rwlock_read_enter(RwLock* lock) {
    return rw_read_lock(lock);
}
inline void rwlock_read_leave(RwLock* lock) {
    rw_read_unlock(lock);
}
