// The pageable kernel into the DiskOnChip's kernel volume (volume 1): the kernel file's pages from
// sector 0, zeros up to the directory's place, and the directory last, so that a volume whose
// writing stopped holds no directory.
#include <cstring>

#include "images/updater/umain.h"
#include "kits/flashkit/flashkit.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u32 kSector = 512, kPiece = 0x10000, kPieceSectors = kPiece / kSector;
constexpr u32 kKernelHandle = 0x10;

u32 kit(u32 function, u32 handle, u32 first, u32 count, const void* data) {
    FlIoReq req{};
    req.irHandle = handle;
    req.irData = ptr_word(data);
    req.irLength = first;
    req.irCount = count;
    return flCall(function, &req);
}

} // namespace

ErrorCode writePagingKernel(const u8* data, u32 size) {
    // The transfer buffer also takes the kit's answer about the volume.
    u8* buffer = static_cast<u8*>(emalloc(kPiece));
    if (is_error_ptr(buffer) || !buffer) {
        stdio_printf("Insufficient memory for the transfer buffer\n");
        return buffer ? ptr_word(buffer) : kFfsErrNoMemory;
    }
    FlVolumeInfoRecord info{};
    u32 st = kit(flVolumeInfo, kKernelHandle, 0, 0, buffer);
    memcpy(&info, buffer, sizeof info);
    if (st) {
        kprintf("ERROR: flVolumeInfo() failed with return status %d\n", int(st));
        efree(buffer);
        return kUpdaterFlashFault | st;
    }
    u64 volume = u64(info.logicalSectors) * kSector;
    u32 n = size >= 4 ? u32(data[0]) | u32(data[1]) << 8 | u32(data[2]) << 16 | u32(data[3]) << 24
                      : 0;
    u64 dir = u64(n) * 4 + 24;
    u64 dir_size = (dir + kSector - 1) / kSector * kSector;
    if (dir > size) {
        kprintf("kernel file of %d bytes: its directory of %u entries does not fit\n", int(size), n);
        stdio_printf("Kernel file corrupt\n");
        efree(buffer);
        return kUpdaterBadKernel;
    }
    u64 pages = size - dir;
    // The pages end below the directory's place, and the directory fits behind it.
    if (size > volume || pages > kKernelDirectoryAt || kKernelDirectoryAt + dir_size > volume) {
        stdio_printf("File too big\n");
        kprintf("File too big size is %d partition size is %d\n", int(size), int(volume));
        efree(buffer);
        return kUpdaterTooLarge;
    }
    kprintf("Writing file size %d bytes into volume %d of size %d bytes\n", int(size), 1,
            int(volume));
    kprintf("dir_buffer_size is %d, 0x%x entries\n", int(dir_size), n);
    ErrorCode result = 0;
    showProgress(0, "Initialising ...", 0, s32(kKernelDirectoryAt + dir_size));
    st = kit(flAbsDelete, kKernelHandle, 0, info.logicalSectors, nullptr);
    if (st) {
        kprintf("ERROR: flAbsDelete() failed with return status %d\n", int(st));
        stdio_printf("Flash ERROR: flAbsDelete() failed\n");
        result = kUpdaterFlashFault | st;
    }
    // The pages from sector 0, the last piece zero-padded to whole sectors.
    u32 sector = 0;
    for (u64 at = 0; !result && at < pages;) {
        u32 piece = pages - at < kPiece ? u32(pages - at) : kPiece;
        memcpy(buffer, data + dir + at, piece);
        u32 sectors = (piece + kSector - 1) / kSector;
        memset(buffer + piece, 0, sectors * kSector - piece);
        st = kit(flAbsWrite, kKernelHandle, sector, sectors, buffer);
        if (st) {
            kprintf("FLash: flAbsWrite() returned ERROR %d\n", int(st));
            stdio_printf("FLash: flAbsWrite() returned ERROR\n");
            result = kUpdaterFlashFault | st;
            break;
        }
        sector += sectors;
        at += piece;
        showProgress(0, "Writing ...", s32(at), -1);
    }
    if (!result) kprintf("wrote %d bytes worth of pages, directory at %d\n", int(pages),
                         int(kKernelDirectoryAt));
    // Filler up to the directory.
    memset(buffer, 0, kPiece);
    while (!result && sector < kKernelDirectoryAt / kSector) {
        u32 left = kKernelDirectoryAt / kSector - sector;
        u32 sectors = left < kPieceSectors ? left : kPieceSectors;
        st = kit(flAbsWrite, kKernelHandle, sector, sectors, buffer);
        if (st) {
            kprintf("flAbsWrite() returned %s %d\n", "ERROR", int(st));
            result = kUpdaterFlashFault | st;
        }
        sector += sectors;
    }
    // The directory last: a kernel volume cut short has none.
    for (u64 at = 0; !result && at < dir_size;) {
        u32 piece = dir_size - at < kPiece ? u32(dir_size - at) : kPiece;
        u32 have = dir - at < piece ? u32(dir - at) : piece;
        if (at > dir) have = 0;
        memset(buffer, 0, kPiece);
        memcpy(buffer, data + at, have);
        st = kit(flAbsWrite, kKernelHandle, u32((kKernelDirectoryAt + at) / kSector),
                 piece / kSector, buffer);
        if (st) {
            kprintf("flAbsWrite() returned %s %d\n", "ERROR", int(st));
            result = kUpdaterFlashFault | st;
        }
        at += piece;
    }
    efree(buffer);
    if (!result) {
        kprintf("wrote %d bytes\n", int(size));
        showProgress(0, "Finished writing ", 1, 1);
    }
    con_progress_end();
    return result;
}
