// The DiskOnChip's register window (32-bit registers), as the flash kit drives it and the model
// answers: a command with its partition, sector, count and buffer (a physical SDRAM address for
// the device's DMA), then the status (0 done) and the result. The device's linear byte space
// holds three partitions; the last runs to the end of the device. The window's address is the
// board's (regblock::doc_window).
#pragma once

#include "ruda/port/types.h"

enum : u32 {
    DOC_COMMAND = 0x00, // writing it runs the command
    DOC_PARTITION = 0x04,
    DOC_SECTOR = 0x08,
    DOC_COUNT = 0x0C,
    DOC_BUFFER = 0x10,
    DOC_STATUS = 0x14,
    DOC_RESULT = 0x18,
};

enum DocCommand : u32 {
    DOC_CMD_COUNT = 1, // result: number of partitions
    DOC_CMD_MOUNT = 2, // partition
    DOC_CMD_INFO = 3,  // partition; result: its sectors
    DOC_CMD_READ = 4,  // partition, sector, count, buffer
    DOC_CMD_WRITE = 5, // partition, sector, count, buffer (programs: the AND with what was there)
    DOC_CMD_ERASE = 6, // partition, sector, count (pages read back as 0xFF)
    DOC_CMD_SLEEP = 7, // count: 1 enter deep power-down, 0 leave
};

enum DocStatus : u32 {
    DOC_OK = 0,
    DOC_BAD_PARTITION = 1,
    DOC_BAD_RANGE = 2,
    DOC_IO_ERROR = 3,
    DOC_NO_MEDIA = 4,
    DOC_ASLEEP = 5,
    DOC_BAD_BUFFER = 6,
    DOC_BAD_COMMAND = 7,
};

constexpr u32 DOC_SECTOR_SIZE = 512;
constexpr u32 DOC_PARTITIONS = 3;
// Where each partition starts in the linear byte space.
constexpr u32 DOC_PART_START[DOC_PARTITIONS] = {0x10000u, 0x60000u, 0x5E8000u};
// The kernel volume (partition 1) as the updater writes it: the kernel file's pages from its
// first sector, its page directory from this byte of the volume.
constexpr u32 DOC_KERNEL_DIRECTORY = 0x580000u;
