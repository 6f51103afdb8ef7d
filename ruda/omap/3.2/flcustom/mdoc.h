// NAND storage on the DiskOnChip: one linear byte address space over the kit's partitions.
#pragma once

#include "kits/flashkit/doc_regs.h"
#include "ruda/omap/board/board_regs.h"
#include "ruda/port/board/flash_pages.h"
#include "ruda/port/types.h"

constexpr u32 kMdocPage = DOC_SECTOR_SIZE;
constexpr u32 kMdocBlock = 16384;
constexpr u32 kMdocPart0 = DOC_PART_START[0];
constexpr u32 kMdocPart1 = DOC_PART_START[1];
constexpr u32 kMdocPart2 = DOC_PART_START[2];
constexpr u32 kMdocPart2Block = kMdocPart2 / kMdocBlock; // 408
constexpr u32 kMdocWindowPhys = regblock::doc_window.phys;
constexpr u32 kMdocWindowSize = regblock::doc_window.length;

void mount_tffs_volumes();
u32 mdoc_read_pages(u32 address, void* buffer, u32 count);
u32 mdoc_write_sectors(u32 address, const void* buffer, u32 count);
u32 mdoc_delete_sectors(u32 address, u32 count);
u32 nand_read_page(u32 address, void* buffer);
u32 nand_write_page(u32 address, const void* buffer);
u32 nand_delete_page(u32 address);
u32 nand_page_check(u32 address);
u32 nand_page_state(u32 address);
void mdoc_power_down(u32 enter);
// The physical format with the board's layout (the one nandimg makes too): 0 or the kit's status;
// progress is given the units formatted so far.
u32 mdoc_format_board(u32 (*progress)(u32 units));
// 1 while the kit mount runs, after its failure and after ffs_mountall; 0 after a good mount.
extern u8 mdoc_mounting;
// The end block derived from partition 2's capacity (0 before a good mount).
u32 mdoc_end_block();
// The end block for a partition 2 of that many bytes.
constexpr u32 mdoc_end_block_for(u32 capacity) {
    return (capacity >> 14) + kMdocPart2Block - 1;
}
