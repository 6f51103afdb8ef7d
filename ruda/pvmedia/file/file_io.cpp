// Reading, writing, positioning and flushing media files.
#include "ruda/arm/cpu.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/new_ramfs/ramfs.h"
#include "ruda/pvmedia/file/veltra_file.h"

namespace {

// size × count, or 0 when it does not fit a signed 32-bit count of bytes.
u32 total_bytes(u32 size, u32 count) {
    u64 t = u64(size) * u64(count);
    return t > 0x7FFFFFFFu ? 0 : u32(t);
}

bool native(const VeltraFile* f) {
    return veltra_file_is_open(f) && f->kind >= VFILE_FFS && f->kind <= VFILE_RAM;
}

void flush_writer(VeltraFile* f) {
    if (f->writer) veltra_writer_flush(f->writer);
}

FfsFile* ffs(VeltraFile* f) {
    return static_cast<FfsFile*>(f->handle);
}
RamfsFile* ram(VeltraFile* f) {
    return static_cast<RamfsFile*>(f->handle);
}
FatEntry* entry(VeltraFile* f) {
    return static_cast<FatEntry*>(f->handle);
}

// The size of the FAT file as its handle sees it (the entry's size lags behind open writes).
s32 fat_length(VeltraFile* f) {
    s32 n = fat_size(f->fat_file);
    return n < 0 ? s32(fat_entry_size(entry(f))) : n;
}

} // namespace

u32 veltra_file_write(const void* data, u32 size, u32 count, VeltraFile* f) {
    if (!native(f)) return 0;
    f->write_calls++;
    u32 total = total_bytes(size, count);
    f->bytes_requested += s32(total);
    if (f->writer) return veltra_writer_write(data, size, count, f->writer);
    return veltra_file_write_direct(data, size, count, f);
}

u32 veltra_file_write_direct(const void* data, u32 size, u32 count, VeltraFile* f) {
    if (!native(f) || size == 0) return 0;
    u32 total = total_bytes(size, count);
    if (total == 0) return 0;
    if ((f->kind == VFILE_FFS || f->kind == VFILE_FAT) && !f->skip_check) {
        const void* handle =
            f->kind == VFILE_FAT ? f->handle : reinterpret_cast<const void*>(uptr(f->volume));
        if (veltra_file_highwatermark_check_failed(f->kind, total, 0, handle)) return 0;
    }
    s32 bytes = 0;
    switch (f->kind) {
    case VFILE_FFS: {
        u32 n = ffs_write(data, size, count, ffs(f));
        bytes = is_error(n) ? 0 : s32(n);
        break;
    }
    case VFILE_FAT:
        bytes = fat_write(f->fat_file, data, s32(total));
        break;
    case VFILE_RAM:
        bytes = ramfs_write(ram(f), data, s32(total));
        break;
    }
    f->direct_writes++;
    if (bytes <= 0) return 0;
    f->bytes_written += bytes;
    return u32(bytes) / size;
}

u32 veltra_file_read(void* buffer, u32 size, u32 count, VeltraFile* f) {
    if (!native(f) || size == 0) return 0;
    u32 total = total_bytes(size, count);
    if (total == 0) return 0;
    flush_writer(f);
    s32 bytes = 0;
    switch (f->kind) {
    case VFILE_FFS: {
        u32 n = fs_read(buffer, 1, total, ffs(f));
        bytes = is_error(n) ? 0 : s32(n);
        break;
    }
    case VFILE_FAT:
        bytes = fat_read_upto(f->fat_file, buffer, total);
        break;
    case VFILE_RAM:
        bytes = ramfs_read(ram(f), buffer, s32(total));
        break;
    }
    return bytes > 0 ? u32(bytes) / size : 0;
}

s32 veltra_file_seek(VeltraFile* f, s32 offset, s32 whence) {
    if (!native(f)) return -1;
    flush_writer(f);
    s64 position;
    switch (f->kind) {
    case VFILE_FFS: {
        if (whence == 0)
            position = offset;
        else if (whence == 1)
            position = s64(offset) + s64(ffs_tell(ffs(f)));
        else if (whence == 2)
            position = s64(offset) + s64(ffs_size(ffs(f)));
        else
            return -1;
        if (position < 0 || position > 0x7FFFFFFF) return -1;
        return s32(ffs_seek(ffs(f), offset, u32(whence)));
    }
    case VFILE_FAT: {
        if (whence == 0)
            position = offset;
        else if (whence == 1)
            position = s64(offset) + fat_tell(f->fat_file);
        else if (whence == 2)
            position = s64(offset) + fat_length(f);
        else
            return -1;
        if (position < 0 || position > 0x7FFFFFFF) return -1;
        s32 r = fat_seek(f->fat_file, s32(position));
        return is_error(u32(r)) ? r : 0;
    }
    case VFILE_RAM: {
        if (whence == 0)
            position = offset;
        else if (whence == 1)
            position = s64(offset) + ramfs_tell(ram(f));
        else if (whence == 2)
            position = s64(offset) + ramfs_size(ram(f));
        else
            return -1;
        if (position < 0 || position > 0x7FFFFFFF) return -1;
        s32 r = ramfs_seek(ram(f), s32(position));
        return is_error(u32(r)) ? r : 0;
    }
    }
    return -1;
}

s32 veltra_file_tell(VeltraFile* f) {
    if (!native(f)) return 0;
    flush_writer(f);
    return veltra_file_tell_direct(f);
}

s32 veltra_file_tell_direct(VeltraFile* f) {
    if (!native(f)) return 0;
    switch (f->kind) {
    case VFILE_FFS:
        return s32(ffs_tell(ffs(f)));
    case VFILE_FAT:
        return fat_tell(f->fat_file);
    case VFILE_RAM:
        return ramfs_tell(ram(f));
    }
    return 0;
}

s32 veltra_file_flush_direct(VeltraFile* f) {
    if (!native(f)) return -1;
    if (f->kind == VFILE_FFS) return s32(ffs_flush(ffs(f)));
    return 0;
}

s32 veltra_file_flush(VeltraFile* f) {
    if (veltra_file_is_open(f) && f->writer) return veltra_writer_flush(f->writer);
    return veltra_file_flush_direct(f);
}

s32 veltra_file_flush_unbuffered(VeltraFile* f) {
    if (veltra_file_is_open(f) && f->writer) return -1;
    return veltra_file_flush_direct(f);
}

u32 veltra_file_eof(VeltraFile* f) {
    if (!native(f)) return VFILE_E_NOT_OPEN;
    flush_writer(f);
    switch (f->kind) {
    case VFILE_FFS:
        return ffs_eof(ffs(f)) ? 1 : 0;
    case VFILE_FAT:
        return fat_tell(f->fat_file) >= fat_length(f) ? 1 : 0;
    case VFILE_RAM:
        return ramfs_tell(ram(f)) >= ramfs_size(ram(f)) ? 1 : 0;
    }
    return VFILE_E_NOT_OPEN;
}
