// The boot sector's checks and the volume's geometry.
#include "ruda/port/block/block.h"
#include "ruda/port/fat/fat_internal.h"

s32 fat_check_bpb(FatVolume* v, u32 partition_sectors) {
    const u8* b = block_get(v->device, v->partition_start, 0);
    if (is_error_ptr(b)) return -1;
    s32 width = -1;
    u32 spc = b[13], reserved = fat_get16(b + 14), fats = b[16], root_entries = fat_get16(b + 17);
    u32 total = fat_get16(b + 19) ? fat_get16(b + 19) : fat_get32(b + 32);
    u8 media = b[21];
    u32 spf = fat_get16(b + 22);
    bool spc_ok = false;
    for (u32 s = 1; s <= 128; s <<= 1)
        if (s == spc) spc_ok = true;
    // The jump code is only a warning; everything else fails the mount. Clusters of 128
    // sectors (64 KiB) are accepted.
    if (fat_get16(b + 11) != 512 || !spc_ok || reserved == 0 || (fats != 1 && fats != 2) ||
        root_entries % 16 || total == 0 || !(media == 0xF0 || media >= 0xF8))
        goto done;
    if (spf == 0) {
        if (root_entries) goto done;
        spf = fat_get32(b + 36);
    }
    if (spf == 0) goto done;
    {
        u32 start = v->partition_start;
        u64 root_sectors = (u64(root_entries) * 32 + 511) / 512;
        u64 headers = u64(reserved) + u64(fats) * spf + root_sectors;
        if (headers > total || total > partition_sectors) goto done;
        v->sectors_per_cluster = spc;
        v->total_sectors = total;
        v->sectors_per_fat = spf;
        v->fat_active = start + reserved;
        v->fat_mirror = fats == 2 ? v->fat_active + spf : 0;
        v->root_area = u32(start + reserved + u64(fats) * spf);
        v->root_sectors = u32(root_sectors);
        v->data_start = u32(v->root_area + root_sectors);
        v->cluster_count = u32((total - headers) / spc);
        if (v->cluster_count < 4085) {
            width = 12;
            v->bad_mark = 0xFF7;
            v->end_of_chain = 0xFF8;
        } else if (v->cluster_count < 65525) {
            width = 16;
            v->bad_mark = 0xFFF7;
            v->end_of_chain = 0xFFF8;
        } else {
            v->bad_mark = 0x0FFFFFF7;
            v->end_of_chain = 0x0FFFFFF8;
            u32 flags = fat_get16(b + 40), info = fat_get16(b + 48);
            if (root_entries || info == 0 || info >= reserved || fat_get16(b + 42) != 0) goto done;
            // The table must hold an entry for every cluster.
            if (u64(spf) * 128 < u64(v->cluster_count) + 2) goto done;
            v->root_cluster = fat_get32(b + 44);
            v->fsinfo = s32(start + info);
            if (flags & 0x80) {
                u32 active = flags & 0x0F;
                if (active > 1 || active >= fats) goto done;
                if (active == 1) v->fat_active += spf;
                v->fat_mirror = 0;
            }
            width = 32;
        }
        // The table must hold an entry for every cluster.
        u64 entry_bytes = width == 12 ? (u64(v->cluster_count) + 2) * 3 / 2 + 1
                                      : (u64(v->cluster_count) + 2) * (width / 8);
        if (entry_bytes > u64(spf) * 512) width = -1;
    }
done:
    block_put(b);
    v->width = width > 0 ? u32(width) : 0;
    return width;
}
