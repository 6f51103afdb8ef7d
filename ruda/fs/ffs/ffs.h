// The flash file system's calls: volumes, files, listings and directories.
#pragma once

#include "ruda/port/errors/errors.h"

constexpr int kFfsVolumes = 5;

constexpr u32 kFfsErrGeneric = 0x80700000u;
constexpr u32 kFfsErrShortChain = 0x80700001u;
constexpr u32 kFfsErrNoMemory = 0x80700002u;
constexpr u32 kFfsErrExists = 0x80710000u;
constexpr u32 kFfsErrNoEntry = 0x80720000u;
constexpr u32 kFfsErrIsDir = 0x80730000u;
constexpr u32 kFfsErrNotDir = 0x80740000u;
constexpr u32 kFfsErrBusy = 0x80750000u;
constexpr u32 kFfsErrNotEmpty = 0x80760000u;
constexpr u32 kFfsErrNoSpace = 0x80770000u;
constexpr u32 kFfsErrNoMeta = 0x80771000u;
constexpr u32 kFfsErrInvalid = 0x80780000u;
constexpr u32 kFfsErrPosition = 0x80781000u;
constexpr u32 kFfsErrSeekType = 0x80782000u;
constexpr u32 kFfsErrMode = 0x80783000u;
constexpr u32 kFfsErrVolume = 0x80784000u;
constexpr u32 kFfsErrName = 0x80785000u;
constexpr u32 kFfsErrLoop = 0x80785100u;
constexpr u32 kFfsErrReadOnly = 0x80791000u;
constexpr u32 kFfsErrNotOpen = 0x807A0000u;
constexpr u32 kFfsErrFormat = 0x807B0000u;
constexpr u32 kFfsErrMounted = 0x807C0000u;

struct FfsFile;
using FfsDirList = FfsFile;

struct FfsStat {
    u32 length;
    u32 mode; // bit 0 directory; bits 1 and 2 always set
    u32 mtime;
    u32 allocated;
};

// Volumes.
ErrorCode ffs_mount_volume(u32 volume, u32 force);
u32 ffs_mountall();
void ffs_volumes_init();
// Forgets every volume (as at a restart): the slots return to "not mounted".
void ffs_volumes_reset();
ErrorCode ffs_volume_index(u32 volume);
ErrorCode ffs_volume_at(u32 position);
// 1 when the volume was mounted read-only because its metadata was found damaged.
bool ffs_volume_readonly(u32 volume);

// Files.
FfsFile* ffs_open(u32 volume, const char* path, const char* mode);
ErrorCode ffs_close(FfsFile* f);
ErrorCode ffs_fclose(FfsFile* f);
ErrorCode ffs_release(FfsFile* f);
ErrorCode ffs_addref(FfsFile* f);
u32 fs_read(void* buffer, u32 size, u32 count, FfsFile* f);
u32 ffs_write(const void* buffer, u32 size, u32 count, FfsFile* f);
u32 ffs_fwrite(const void* buffer, u32 size, u32 count, FfsFile* f);
u32 ffs_putc(int c, FfsFile* f);
u32 ffs_getc(FfsFile* f);
ErrorCode ffs_seek(FfsFile* f, s32 offset, u32 whence);
u32 ffs_tell(FfsFile* f);
u32 ffs_size(FfsFile* f);
u32 ffs_eof(FfsFile* f);
ErrorCode ffs_truncate(FfsFile* f, u32 length);
ErrorCode ffs_flush(FfsFile* f);
u32 ffs_mode(FfsFile* f);
u32 ffs_is_open(FfsFile* f);
u32 ffs_is_readable(FfsFile* f);
u32 ffs_is_writable(FfsFile* f);
ErrorCode ffs_fsetattr(u32 mask, const u32* value, FfsFile* f);

// Names and directories.
ErrorCode ffs_delete(u32 volume, const char* path);
ErrorCode ffs_mkdir(u32 volume, const char* path);
ErrorCode ffs_rmdir(u32 volume, const char* path);
ErrorCode ffs_rmdir_tree(u32 volume, const char* path);
ErrorCode ffs_rename(u32 volume, const char* from, const char* to);
ErrorCode ffs_stat(u32 volume, const char* path, FfsStat* st);
ErrorCode ffs_isdir(u32 volume, const char* path);
u32 ffs_exists(u32 volume, const char* path);
ErrorCode ffs_getattr(u32 volume, const char* path, u32* value);
ErrorCode ffs_setattr(u32 volume, const char* path, u32 mask, const u32* value);
u32 ffs_filesize(u32 volume, const char* path);     // 0 for a directory or when absent
ErrorCode ffs_create(u32 volume, const char* path); // an empty file when absent
u32 ffs_count(u32 volume, const char* path);        // entries of a directory
// Modification times in real-time clock seconds; the _w forms take and give true time.
ErrorCode ffs_getmtime(u32 volume, const char* path, u32* seconds);
ErrorCode ffs_setmtime(u32 volume, const char* path, u32 seconds);
FfsDirList* ffs_opendir(u32 volume, const char* path, FfsDirList* reuse = nullptr);
s32 ffs_readdir(char* buffer, s32 size, FfsDirList* list);
ErrorCode ffs_closedir(FfsDirList* list);
ErrorCode ffs_format(u32 volume);
ErrorCode ffs_space(u32 volume, u64* total, u64* free, u64* used);
bool ffs_check_master_reset();

// The same calls on counted UTF-16 paths (units, count), converted to UTF-8 of at most 512
// bytes first; a path that does not convert gives kFfsErrName.
FfsFile* ffs_open_w(u32 volume, const u16* path, u32 count, const char* mode);
ErrorCode ffs_delete_w(u32 volume, const u16* path, u32 count);
ErrorCode ffs_mkdir_w(u32 volume, const u16* path, u32 count);
ErrorCode ffs_rmdir_w(u32 volume, const u16* path, u32 count);
ErrorCode ffs_rename_w(u32 volume, const u16* from, u32 from_count, const u16* to, u32 to_count);
ErrorCode ffs_stat_w(u32 volume, const u16* path, u32 count, FfsStat* st);
u32 ffs_exists_w(u32 volume, const u16* path, u32 count);
u32 ffs_filesize_w(u32 volume, const u16* path, u32 count);
ErrorCode ffs_create_w(u32 volume, const u16* path, u32 count);
u32 ffs_count_w(u32 volume, const u16* path, u32 count);
ErrorCode ffs_getattr_w(u32 volume, const u16* path, u32 count, u32* value);
ErrorCode ffs_setattr_w(u32 volume, const u16* path, u32 count, u32 mask, const u32* value);
ErrorCode ffs_getmtime_w(u32 volume, const u16* path, u32 count, u32* true_seconds);
ErrorCode ffs_setmtime_w(u32 volume, const u16* path, u32 count, u32 true_seconds);
FfsDirList* ffs_opendir_w(u32 volume, const u16* path, u32 count, FfsDirList* reuse = nullptr);
// The next name in UTF-16 units (at most size - 1 and a NUL); -1 after the last.
s32 ffs_readdir_w(u16* buffer, s32 size, FfsDirList* list);

// Name checks offered to callers.
bool ffs_name_ok(const char* name);
bool ffs_name_ok_nowild(const char* name);
char ffs_toupper(char c);
