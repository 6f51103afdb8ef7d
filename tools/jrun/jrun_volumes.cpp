// The card image is a sector device of its own over the host file (as the card driver is over
// the SD card), so a run works on the image as the booted handset works on its card.
#include "tools/jrun/jrun_volumes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "ruda/fs/ffs/ffs.h"
#include "ruda/omap/3.2/flcustom/mdoc.h"
#include "ruda/port/block/partition.h"
#include "ruda/port/fat/fat.h"
#include "sim/sim.h"

namespace {

int g_fd = -1;
u32 g_sectors;
bool g_mounted;

// The handset's pages reach the host only when the processor touches them: transfers go
// through a buffer on the host side, each host call bracketed as blocking.
ErrorCode card_read_n(BlockDevice*, u32 sector, u32 count, void* out) {
    if (u64(sector) + count > g_sectors) return 0x80513000u;
    static u8 buffer[64 * 512];
    u8* to = static_cast<u8*>(out);
    while (count) {
        u32 n = count < 64 ? count : 64;
        memset(buffer, 0, n * 512); // mapped for the host before the read fills it
        sim::blocking_begin();
        ssize_t got = pread(g_fd, buffer, n * 512, off_t(sector) * 512);
        sim::blocking_end();
        if (got != ssize_t(n * 512)) return 0x80521100u;
        memcpy(to, buffer, n * 512);
        to += n * 512;
        sector += n;
        count -= n;
    }
    return 0;
}
ErrorCode card_write_n(BlockDevice*, u32 sector, u32 count, const void* in) {
    if (u64(sector) + count > g_sectors) return 0x80513000u;
    static u8 buffer[64 * 512];
    const u8* from = static_cast<const u8*>(in);
    while (count) {
        u32 n = count < 64 ? count : 64;
        memcpy(buffer, from, n * 512);
        sim::blocking_begin();
        ssize_t put = pwrite(g_fd, buffer, n * 512, off_t(sector) * 512);
        sim::blocking_end();
        if (put != ssize_t(n * 512)) return 0x80527000u;
        from += n * 512;
        sector += n;
        count -= n;
    }
    return 0;
}
ErrorCode card_read(BlockDevice* d, u32 sector, void* out) {
    return card_read_n(d, sector, 1, out);
}
ErrorCode card_write(BlockDevice* d, u32 sector, const void* in) {
    return card_write_n(d, sector, 1, in);
}
u32 card_count(BlockDevice*) {
    return g_sectors;
}
u32 card_sector_size(BlockDevice*) {
    return 512;
}
u32 card_id(BlockDevice*) {
    return 1;
}
BlockDevice g_card = {card_read,  card_write,       card_read_n, card_write_n,
                      card_count, card_sector_size, card_id};

} // namespace

bool jrun_open_card(const std::string& image, std::string* why) {
    g_fd = open(image.c_str(), O_RDWR | O_CLOEXEC);
    off_t size = g_fd < 0 ? -1 : lseek(g_fd, 0, SEEK_END);
    if (g_fd < 0 || size < 512 * 16) {
        *why = g_fd < 0 ? strerror(errno) : "too small for a card";
        return false;
    }
    g_sectors = u32(size / 512);
    return true;
}

void jrun_mount_volumes(bool flash) {
    if (g_fd >= 0 && partition_scan(&g_card) == 0) g_mounted = true;
    if (flash) {
        mount_tffs_volumes();
        ffs_mountall();
    }
}

void jrun_unmount_card() {
    if (!g_mounted) return;
    fat_lock_device(&g_card);
    fat_unmount_device(&g_card);
    block_device_gone(&g_card);
    g_mounted = false;
}
