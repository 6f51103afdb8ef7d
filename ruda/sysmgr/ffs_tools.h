// The system manager's tools over the flash file system: replacing a file with a buffer, making
// a directory, extracting a zip archive into a volume and formatting volumes around a backup of
// the platform data.
#pragma once

#include "ruda/port/errors/errors.h"

struct ZipArchive;

// Replaces the file with the buffer: the data goes to "PATH~new" first, which then takes the
// file's name, so that a failure or a power cut leaves the old file or the new one. 0 or an
// ErrorCode.
ErrorCode write_to_ffs(u32 volume, const char* path, const void* buffer, u32 length);
// After a power cut during write_to_ffs: the old file is back, or the new one took its name.
void ffs_replace_recover(u32 volume, const char* path);
ErrorCode makeFFSDirectory(u32 volume, const char* path);
// Every member into the volume, named by its path in the archive; 0 or the last failure.
ErrorCode extractZipToFFS(ZipArchive* archive, u32 volume, u32 replace);
// Whether a member's name is a path inside the volume: shorter than kZipPathMax, not empty, not
// absolute, no NUL and no ".." step.
constexpr u32 kZipPathMax = 512;
bool zipMemberPathSafe(const char* name, u32 length);
// Every member of the archive read once before anything is written: a safe name, data that
// inflate to the recorded size with the recorded CRC, directories named as such. 0 or
// kZipDamaged.
ErrorCode zipCheckArchive(ZipArchive* archive);

// The platform-data backup, the hook called after it and the restore (empty in this image).
struct FfsFormatHooks {
    ErrorCode (*backup)();
    void (*after_backup)(ErrorCode backup_result);
    ErrorCode (*restore)();
};
extern FfsFormatHooks ffs_format_hooks;
ErrorCode ffs_format_volume(u32 volume);
void ffs_format_with_backup(u32 mask, u32 run_hook);
void ffs_format_system();
void ffs_format_all();
void ffs_format_all_hook();
