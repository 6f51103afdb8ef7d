// The media file layer: one record for a file on the flash file system, a FAT volume or the RAM
// file system (or, for the kit's file port, delegated to the Java file peer), with writes through
// an optional asynchronous writer and a free-space high-water mark for flash and FAT storage.
#pragma once

#include "ruda/port/types.h"
#include "ruda/pvmedia/file/file_path.h"

struct VeltraWriter;
struct FatFile;
struct PeerChannel;

struct VeltraFile {
    s32 kind;     // VFILE_FFS, VFILE_FAT, VFILE_RAM or VFILE_DELEGATED
    void* handle; // FfsFile, FatEntry (the file's entry), RamfsFile, or the file channel
    FatFile* fat_file;
    VeltraWriter* writer;
    s32 direct_writes;
    s32 write_calls;
    s32 bytes_written;
    s32 bytes_requested;
    u8 skip_check; // 1: no high-water-mark check
    u32 volume;    // the flash volume number (kind 1), for its high-water-mark slot
};

constexpr u32 VFILE_E_GENERIC = 0x80700000u;   // "Generic filesystem errors"
constexpr u32 VFILE_E_NOT_FOUND = 0x80720000u; // "No such file or directory"
constexpr u32 VFILE_E_NOT_OPEN = 0x807A0000u;  // "File not open"

// Splits into a kernel heap buffer of 2 × length + 12 bytes (false: bad length, no memory or
// not a media path; nothing to free then). veltra_file_path_free releases the buffer.
bool veltra_file_path_split(const u16* path, s32 length, VeltraPath* out);
void veltra_file_path_free(VeltraPath* path);

// The record, 0 (not a media path, no memory) or a kernel error code read as a pointer.
VeltraFile* veltra_file_open(const u16* path, s32 length, const char* mode, bool use_writer);
VeltraFile* veltra_file_open_plain(const u16* path, s32 length, const char* mode);
VeltraFile* veltra_file_open_mode(const u16* path, s32 length, const char* mode);
inline bool veltra_file_is_open(const VeltraFile* f) {
    return f && !(u32(reinterpret_cast<uptr>(f)) >= 0x80000000u &&
                  u32(reinterpret_cast<uptr>(f)) < 0x81000000u);
}

// Elements transferred (0 on failure, on a refused write and when size × count overflows).
u32 veltra_file_write(const void* data, u32 size, u32 count, VeltraFile* file);
u32 veltra_file_write_direct(const void* data, u32 size, u32 count, VeltraFile* file);
u32 veltra_file_read(void* buffer, u32 size, u32 count, VeltraFile* file);
s32 veltra_file_seek(VeltraFile* file, s32 offset, s32 whence); // 0, an error code, or -1
s32 veltra_file_tell(VeltraFile* file);
s32 veltra_file_tell_direct(VeltraFile* file); // without flushing the writer (its own thread's)
s32 veltra_file_flush(VeltraFile* file);
s32 veltra_file_flush_direct(VeltraFile* file);
s32 veltra_file_flush_unbuffered(VeltraFile* file);
u32 veltra_file_eof(VeltraFile* file);
s32 veltra_file_close(VeltraFile* file);
u32 veltra_file_delete(const u16* path, s32 length);

// True when a write of bytes (keeping reserve free) must be refused. handle: the FAT entry for
// kind 2, the flash volume number for kind 1.
bool veltra_file_highwatermark_check_failed(s32 kind, u32 bytes, u32 reserve, const void* handle);
// Forgets the slots (as at start: the next check clears them).
void veltra_file_highwatermark_reset();
constexpr u32 VFILE_HIGH_WATER_MARK = 524288, VFILE_CHECK_INTERVAL = 16384, VFILE_CHECK_SLOTS = 6;

// The asynchronous writer.
bool veltra_writer_open_init(VeltraFile* file, s32 enable);
u32 veltra_writer_write(const void* data, u32 size, u32 count, VeltraWriter* writer);
s32 veltra_writer_flush(VeltraWriter* writer);
void veltra_writer_close(VeltraWriter* writer);
constexpr u32 VWRITER_DESCS = 32, VWRITER_QUEUE = 33, VWRITER_BUFFER = 4096, VWRITER_SMALL = 256;
// The most the writer thread hands the file system at once from buffers waiting in its queue;
// while more writes wait, each of its writes ends on a 512-byte sector boundary of the file.
constexpr u32 VWRITER_GATHER = 32768, VWRITER_SECTOR = 512;
// What a test may read of a writer.
struct VeltraWriterCounts {
    s32 last_serial_used, last_serial_written, in_use, most_in_use;
    u32 pending_length; // bytes in the partly filled buffer
    u8 closed, failed;
};
VeltraWriterCounts veltra_writer_counts(VeltraWriter* writer);
// Allocation faults for tests: the n-th allocation from now of the writer's records, buffers or
// thread fails (0: none).
void veltra_writer_fail_allocation(u32 nth);
void veltra_writer_fail_thread(bool fail);

// The media framework's log file: "pvdebug.log" in the FAT root.
void fkprint_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void fkprint_close();
constexpr u32 FKPRINT_BUFFER = 32768;
u32 fkprint_buffered(); // bytes waiting in the buffer
// Sends the kit's log lines to the media log (true) or back to standard output (false).
void fkprint_attach_kit_log(bool on);
