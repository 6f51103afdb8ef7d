// Writing a FAT file over a NOR flash area, one partition at a time through a buffer of the
// partition's size that is erased (0xFF) before the file's bytes are read into it.
#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/flash/flash.h"
#include "ruda/port/lib/utf.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/sysmgr/condialog.h"
#include "ruda/sysmgr/flash-fat/flash_fat.h"

namespace {

// The boot sector at NOR offset 0 has a writer of its own, which this image does not carry; the
// bytes written.
s32 write_boot_sector(const u8*, u32) {
    return 0;
}

// Whether the partition already holds the bytes from its start (read in pieces through the
// layer's reads, which take the device's shared lock).
bool flash_holds(FlashPartition* p, const u8* bytes, u32 n) {
    u8 piece[256];
    for (u32 at = 0; at < n; at += sizeof piece) {
        u32 len = n - at < sizeof piece ? n - at : sizeof piece;
        if (flash_read(p, at, piece, len) != 0 || memcmp(piece, bytes + at, len) != 0) return false;
    }
    return true;
}

// Programs one partition with the bytes read into buffer (n of them; all erased when none) unless
// the flash already holds them.
s32 program_partition(FlashPartition* p, const u8* buffer, u32 n) {
    bool same = flash_holds(p, buffer, n ? n : flash_partition_size(p));
    if (same) return 0;
    flash_set_partition_lock(p, 0);
    con_progress_show("Erasing sector ...", -1, -1);
    s32 rc = flash_erase_partition(p);
    if (rc) {
        con_error("unable to erase sector");
        return rc;
    }
    if (!n) return 0;
    con_progress_show("Writing sector ...", -1, -1);
    rc = flash_write(p, 0, buffer, n);
    if (rc) con_error("flash write error");
    return rc;
}

// Writes the area [offset, offset + size) from the file's position; with a length word the first
// partition starts with the file's size.
s32 write_area(u32 offset, u32 size, FatFile* file, bool length_word) {
    u32 base = 0;
    for (u32 di = 0; di < flash_device_count() && size; di++) {
        FlashDevice* d = flash_device(di);
        for (u32 pi = 0; pi < flash_partition_count(d) && size; pi++) {
            FlashPartition* p = flash_partition(d, pi);
            u32 start = base + flash_partition_offset(p), psize = flash_partition_size(p);
            if (offset < start || offset - start >= psize) continue;
            if (offset != start || size < psize)
                panic(__FILE__, __LINE__, "partial sectors not yet supported");
            u8* buffer = static_cast<u8*>(emalloc(psize));
            if (is_error_ptr(buffer)) {
                con_error("Out of memory");
                return s32(ptr_word(buffer));
            }
            memset(buffer, 0xFF, psize);
            u32 head = 0;
            if (length_word) {
                s32 total = fat_size(file);
                memcpy(buffer, &total, 4);
                head = 4;
                length_word = false;
            }
            con_progress_show("Reading file ...", fat_tell(file), -1);
            s32 n = fat_read_upto(file, buffer + head, psize - head);
            s32 rc = n < 0 ? n : program_partition(p, buffer, n || head ? u32(n) + head : 0);
            if (n < 0) con_error("FAT read error");
            efree(buffer);
            if (rc) return rc;
            offset += psize;
            size -= psize;
        }
        base += flash_device_size(d);
    }
    return 0;
}

// The file's name as 8-bit units, for the debug channel.
void narrow(char* out, u32 size, const u16* name) {
    u32 i = 0;
    for (; name[i] && i + 1 < size; i++)
        out[i] = char(name[i]);
    out[i] = 0;
}

s32 write_boot(FatFile* file, s32 size) {
    u8* data = static_cast<u8*>(emalloc(u32(size) + 1));
    if (is_error_ptr(data)) {
        con_error("Out of memory");
        return s32(ptr_word(data));
    }
    s32 rc = 0;
    if (fat_read_upto(file, data, u32(size)) != size) {
        con_error("Read failed");
        rc = -1;
    } else {
        con_progress_show("Rewriting boot sector", -1, -1);
        s32 written = write_boot_sector(data, u32(size));
        if (written < 1) {
            char text[32];
            ksnprintf(text, sizeof text, "Write failed: %d", written);
            con_error(text);
            rc = -1;
        }
    }
    efree(data);
    return rc;
}

// The FAT file a copy reads: its entry with *file open, or null with *rc the copy's result (-1
// without NOR flash; for a file that does not open, 0 when flags < 0, else its error, reported).
FatEntry* open_source(const u16* name, s32 flags, FatFile** file, s32* rc) {
    if (flash_device_count() == 0) {
        con_error(kNoNorFlash);
        *rc = -1;
        return nullptr;
    }
    FatEntry* entry = fat_open_for_read(name, file);
    if (is_error_ptr(entry)) {
        if (flags >= 0) con_error("Unable to find FAT file to read from");
        *rc = flags < 0 ? 0 : s32(ptr_word(entry));
        return nullptr;
    }
    return entry;
}

} // namespace

FatEntry* fat_open_for_read(const u16* name, FatFile** file) {
    FatEntry* root = fat_lookup(nullptr, name, 0);
    if (is_error_ptr(root)) {
        con_error_code("No FAT filesystems present", ptr_word(root));
        return root;
    }
    FatEntry* entry = fat_lookup(root, name, wstrlen(name));
    fat_entry_put(root);
    if (is_error_ptr(entry)) return entry;
    *file = fat_entry_open(entry, kFatRead);
    if (is_error_ptr(*file)) {
        con_error("filename is a directory");
        ErrorCode code = ptr_word(*file);
        fat_entry_put(entry);
        return word_ptr<FatEntry>(code);
    }
    return entry;
}

s32 fat_to_flash_kernel(s32 flags, const u16* name, u32 head_offset, u32 head_size, u32 body_offset,
                        u32 body_size) {
    FatFile* file = nullptr;
    s32 opened;
    FatEntry* entry = open_source(name, flags, &file, &opened);
    if (!entry) return opened;
    s32 size = fat_size(file);
    u32 count = 0;
    s32 rc = 0;
    char text[64];
    narrow(text, sizeof text, name);
    // The file begins with a count n and n words (the head); the body follows them.
    if (size < 4 || fat_read_upto(file, &count, 4) != 4 || u64(count) * 4 + 4 > u64(size)) {
        con_error("FAT read error");
        rc = s32(kFlashAreaTooSmall);
    } else {
        u32 head = count * 4 + 4, body = u32(size) - head;
        if (body > body_size) {
            con_error_code("Kernel too big for flash partition", kFlashAreaTooSmall);
            kprintf("Kernel in file %s is too big for flash partition %d > %d\n", text, int(body),
                    int(body_size));
            rc = s32(kFlashAreaTooSmall);
        } else if (head > head_size) {
            con_error_code("Directory too big for flash partition", kFlashAreaTooSmall);
            kprintf("Directory in file %s is too big for flash partition %d > %d\n", text,
                    int(head), int(head_size));
            rc = s32(kFlashAreaTooSmall);
        } else {
            con_progress_show("Initialising ...", 0, size);
            fat_seek(file, 0);
            rc = write_area(head_offset, head_size, file, false);
            if (rc == 0) {
                fat_seek(file, s32(head));
                rc = write_area(body_offset, body_size, file, false);
            }
            con_progress_done();
        }
    }
    fat_file_close(file);
    fat_file_release(file);
    fat_entry_put(entry);
    return rc;
}

s32 fat_to_flash(u32 offset, const u16* name, u32 area_size, s32 flags) {
    FatFile* file = nullptr;
    s32 opened;
    FatEntry* entry = open_source(name, flags, &file, &opened);
    if (!entry) return opened;
    s32 size = fat_size(file);
    bool length_word = flags >= 0 && (flags & 1);
    s32 rc;
    if (u64(size) + (length_word ? 4 : 0) > area_size) {
        char text[64];
        narrow(text, sizeof text, name);
        con_error_code("File too big for flash partition", kFlashAreaTooSmall);
        kprintf("File %s is too big for flash partition %d > %d\n", text, size, int(area_size));
        rc = s32(kFlashAreaTooSmall);
    } else {
        con_progress_show("Initialising ...", 0, size);
        rc =
            offset == 0 ? write_boot(file, size) : write_area(offset, area_size, file, length_word);
        con_progress_done();
    }
    fat_file_close(file);
    fat_file_release(file);
    fat_entry_put(entry);
    return rc;
}
