// The DiskOnChip's linear address map over the kit's three partitions, and the kit mount.
#include "ruda/omap/3.2/flcustom/mdoc.h"

#include "kits/flashkit/flashkit.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/print/print.h"

u8 mdoc_mounting;

namespace {

volatile LockWord g_doc_lock;
u32 g_end_block;

// Partition and sector of a linear address; false below the IPL's end.
bool locate(u32 a, u32* part, u32* sector) {
    if (a >= kMdocPart2) {
        *part = 2;
        *sector = (a - kMdocPart2) / kMdocPage;
    } else if (a >= kMdocPart1) {
        *part = 1;
        *sector = (a - kMdocPart1) / kMdocPage;
    } else if (a >= kMdocPart0) {
        *part = 0;
        *sector = (a - kMdocPart0) / kMdocPage;
    } else
        return false;
    return true;
}

u32 request(u32 function, u32 part, u32 sector, u32 count, const void* buffer) {
    FlIoReq req{};
    req.irHandle = flHandle(part);
    req.irData = buffer ? ptr_word(buffer) : 0;
    req.irLength = sector;
    req.irCount = count;
    lock_acquire(&g_doc_lock);
    u32 st = flCall(function, &req);
    lock_release(&g_doc_lock);
    return st;
}

} // namespace

u32 mdoc_end_block() {
    return g_end_block;
}

void mount_tffs_volumes() {
    kprintf("%s\n", "mount_tffs_volumes");
    mdoc_mounting = 1;
    FlIoReq req{};
    u32 st = flCall(flCountVolumes, &req);
    if (st != flOK) {
        kprintf("ERROR: flCountVolumes() failed with return status %d\n", int(st));
        return;
    }
    if (req.irFlags != 3) {
        kprintf("discrepancy in flash: volume count is wrong, expecting %d but have %d\n", 3,
                int(req.irFlags));
        return;
    }
    for (u32 p = 0; p < 3; p++) {
        req = FlIoReq{};
        req.irHandle = flHandle(p);
        st = flCall(flAbsMountVolume, &req);
        if (st != flOK) {
            kprintf("ERROR: flAbsMountVolume(%d) failed with return status %d\n", int(p), int(st));
            return;
        }
    }
    FlVolumeInfoRecord info{};
    req = FlIoReq{};
    req.irHandle = flHandle(2);
    req.irData = ptr_word(&info);
    st = flCall(flVolumeInfo, &req);
    if (st != flOK) {
        kprintf("ERROR: flVolumeInfo() failed with return status %d\n", int(st));
        return;
    }
    u32 capacity = info.logicalSectors * kMdocPage;
    mdoc_mounting = 0;
    kprintf("TFFS volume has %d bytes of storage capacity\n", int(capacity));
    g_end_block = mdoc_end_block_for(capacity);
    ffs_board_set_nv_end_block(g_end_block);
    for (u32 v = 0; v < 2; v++) {
        const FfsBoardVolume& bv = ffs_board_volumes[v];
        kprintf("MDOC Config hints volume %d:\n", int(v));
        kprintf("startBlock: %d (addr: %08ux)\n", int(bv.start), bv.start * kMdocBlock);
        kprintf("endBlock:   %d (addr: %08ux)\n", int(bv.end), bv.end * kMdocBlock);
        kprintf("capacity:   %d bytes\n", int((bv.end - bv.start) * kMdocBlock));
    }
    nv_cfg_select(0);
    nv_cfg_select(g_end_block * kMdocBlock);
}

u32 mdoc_read_pages(u32 a, void* buffer, u32 count) {
    u32 part, sector;
    if (!locate(a, &part, &sector)) {
        kprintf("ERROR in mdoc_read_pages: Cannot read below the IPL (0x%08ux)\n", a);
        return 3;
    }
    u32 st = request(flAbsRead, part, sector, count, buffer);
    if (st != flOK) {
        kprintf("flAbsRead() returned %s %d\n", "ERROR", int(st));
        return 3;
    }
    return 0;
}

u32 mdoc_write_sectors(u32 a, const void* buffer, u32 count) {
    if (a < kMdocPart2) {
        kprintf("writing to the kernel partition is not implemented yet\n");
        return 3;
    }
    u32 st = request(flAbsWrite, 2, (a - kMdocPart2) / kMdocPage, count, buffer);
    if (st != flOK) {
        kprintf("flAbsWrite() returned %s %d\n", "ERROR", int(st));
        return 3;
    }
    return 0;
}

u32 mdoc_delete_sectors(u32 a, u32 count) {
    if (a < kMdocPart2) {
        kprintf("writing to the kernel partition is not implemented yet\n");
        return 3;
    }
    u32 st = request(flAbsDelete, 2, (a - kMdocPart2) / kMdocPage, count, nullptr);
    if (st != flOK) {
        kprintf("flAbsDelete() returned %s %d\n", "ERROR", int(st));
        return 3;
    }
    return 0;
}

void mdoc_power_down(u32 enter) {
    FlIoReq req{};
    req.irFlags = (enter & 0xFF) ? 1 : 0;
    u32 st = flCall(flDeepSleepPowerDownMode, &req);
    if (st != flOK) kprintf("flDeepSleepPowerDownMode ERROR %d\n", int(st));
}

// The board's layout (doc_regs.h) as the physical format asks for it.
const FlBdtlFormat kMdocVolumes[DOC_PARTITIONS] = {
    {DOC_PART_SIZE[0], DOC_PART_SPARE[0], 0, {'l', 'o', 'd', 'r'}},
    {DOC_PART_SIZE[1], DOC_PART_SPARE[1], 0, {'k', 'e', 'r', 'n'}},
    {0, DOC_PART_SPARE[2], 0, {'t', 'f', 'f', 's'}},
};
const FlBinaryFormat kMdocBinary[1] = {{DOC_BINARY_SIZE, {'s', 'i', 'p', 'l'}, DOC_BINARY_FLAGS}};

u32 mdoc_format_board(u32 (*progress)(u32 units)) {
    FlFormatRequest f{};
    f.percentUse = 0;
    f.bdtlCount = DOC_PARTITIONS;
    f.binaryCount = 1;
    f.bdtl = kMdocVolumes;
    f.binary = kMdocBinary;
    f.progress = progress;
    FlIoReq req{};
    req.irData = ptr_word(&f);
    lock_acquire(&g_doc_lock);
    u32 st = flCall(flFormatPhysicalDrive, &req);
    lock_release(&g_doc_lock);
    // An empty NV sector is all zero (an erased one refuses every record).
    if (st == flOK)
        if (u32 end = nv_cfg_address()) {
            static u8 zero[kMdocPage];
            st = mdoc_write_sectors(end - kMdocPage, zero, 1);
        }
    return st;
}
