#include "tests/support/fat_ramdisk.h"

#include <cstring>

#include "ruda/port/mem/heap.h"

namespace {

RamDisk* of(BlockDevice* d) {
    return reinterpret_cast<RamDisk*>(d);
}

ErrorCode rd_read(BlockDevice* dev, u32 sector, void* out) {
    RamDisk* d = of(dev);
    if (sector >= d->sectors) return 0x80513000u;
    d->reads++;
    memcpy(out, d->data + u64(sector) * 512, 512);
    return 0;
}

ErrorCode rd_write(BlockDevice* dev, u32 sector, const void* in) {
    RamDisk* d = of(dev);
    if (sector >= d->sectors) return 0x80513000u;
    if (d->fail_after_writes == 0) return 0x80521000u;
    if (d->fail_after_writes > 0) d->fail_after_writes--;
    d->writes++;
    memcpy(d->data + u64(sector) * 512, in, 512);
    return 0;
}

u32 rd_count(BlockDevice* dev) {
    return of(dev)->sectors;
}
u32 rd_size(BlockDevice*) {
    return 512;
}
u32 rd_id(BlockDevice* dev) {
    return of(dev)->id;
}

void put16(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
void put32(u8* p, u32 v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

} // namespace

void ramdisk_init(RamDisk* d, u8* data, u32 sectors) {
    static u32 next_id = 1;
    memset(d, 0, sizeof *d);
    d->device.read = rd_read;
    d->device.write = rd_write;
    d->device.sector_count = rd_count;
    d->device.sector_size = rd_size;
    d->device.media_id = rd_id;
    d->data = data;
    d->sectors = sectors;
    d->fail_after_writes = -1;
    d->id = next_id++;
}

void ramdisk_format(RamDisk* d, u32 start, u32 sectors, bool wide) {
    memset(d->data + u64(start) * 512, 0, u64(sectors) * 512);
    const u32 reserved = 1, root_entries = 512, root_sectors = 32;
    u32 spf = 1;
    for (;;) {
        u32 clusters = sectors - reserved - 2 * spf - root_sectors;
        u32 bytes = wide ? (clusters + 2) * 2 : (clusters + 2) * 3 / 2 + 1;
        u32 need = (bytes + 511) / 512;
        if (need <= spf) break;
        spf = need;
    }
    u8* b = d->data + u64(start) * 512;
    b[0] = 0xEB;
    b[1] = 0x3C;
    b[2] = 0x90;
    memcpy(b + 3, "TESTFMT ", 8);
    put16(b + 11, 512);
    b[13] = 1;
    put16(b + 14, reserved);
    b[16] = 2;
    put16(b + 17, root_entries);
    if (sectors < 65536)
        put16(b + 19, sectors);
    else
        put32(b + 32, sectors);
    b[21] = 0xF8;
    put16(b + 22, spf);
    b[38] = 0x29;
    memcpy(b + 54, wide ? "FAT16   " : "FAT12   ", 8);
    b[510] = 0x55;
    b[511] = 0xAA;
    for (u32 f = 0; f < 2; f++) {
        u8* fat = b + (reserved + f * spf) * 512;
        fat[0] = 0xF8;
        fat[1] = 0xFF;
        fat[2] = 0xFF;
        if (wide) fat[3] = 0xFF;
    }
    if (start) {
        u8* mbr = d->data;
        memset(mbr, 0, 512);
        u8* e = mbr + 446;
        e[4] = 0x06;
        put32(e + 8, start);
        put32(e + 12, sectors);
        mbr[510] = 0x55;
        mbr[511] = 0xAA;
    }
}

namespace {
RamDisk disk;
u8* disk_data;
u32 disk_sectors;
bool mounted;

// The directory entry of the path's parent (directories made as needed) and the last name.
FatEntry* parent_of(const char* path, const char** name) {
    FatEntry* d = fat_root(fat_volume_at(0));
    const char* at = path;
    for (const char* slash; !is_error_ptr(d) && (slash = strchr(at, '/'));) {
        u16 units[256];
        u32 n = u32(slash - at);
        for (u32 i = 0; i < n; i++)
            units[i] = u8(at[i]);
        FatEntry* next = fat_lookup(d, units, n);
        if (is_error_ptr(next)) next = fat_mkdir(d, units, n);
        fat_entry_put(d);
        d = next;
        at = slash + 1;
    }
    *name = at;
    return d;
}
} // namespace

RamDisk* fat_test_disk() {
    return &disk;
}

ErrorCode fat_test_volume(const FatTestFile* files, u32 count, u32 sectors) {
    if (mounted) {
        fat_lock_device(&disk.device);
        fat_unmount_device(&disk.device);
        block_device_gone(&disk.device);
        mounted = false;
    }
    if (!count) return 0;
    if (!disk_data || disk_sectors < sectors) {
        if (disk_data) efree(disk_data);
        disk_data = static_cast<u8*>(emalloc(sectors * 512));
        if (is_error_ptr(disk_data)) {
            disk_data = nullptr;
            return 0x80114000u;
        }
        disk_sectors = sectors;
    }
    ramdisk_init(&disk, disk_data, sectors);
    ramdisk_format(&disk, 0, sectors, sectors > 8192);
    if (ErrorCode e = fat_mount(&disk.device, 0, sectors, 1)) return e;
    mounted = true;
    for (u32 i = 0; i < count; i++) {
        const char* name;
        FatEntry* d = parent_of(files[i].path, &name);
        if (is_error_ptr(d)) return ptr_word(d);
        u16 units[256];
        u32 n = u32(strlen(name));
        for (u32 k = 0; k < n; k++)
            units[k] = u8(name[k]);
        FatEntry* e = fat_create(d, units, n);
        fat_entry_put(d);
        if (is_error_ptr(e)) return ptr_word(e);
        FatFile* f = fat_entry_open(e, kFatWrite);
        fat_entry_put(e);
        if (is_error_ptr(f)) return ptr_word(f);
        s32 w = files[i].size ? fat_write(f, files[i].data, s32(files[i].size)) : 0;
        fat_file_release(f);
        if (w < 0) return u32(w);
        if (u32(w) != files[i].size) return kFatFull;
    }
    return 0;
}
