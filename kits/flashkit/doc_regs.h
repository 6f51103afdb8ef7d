// The DiskOnChip's register window (32-bit registers), as the flash kit drives it and the model
// answers: a command with its partition, sector, count and buffer (a physical SDRAM address for
// the device's DMA), then the status (0 done) and the result. The device's linear byte space
// holds the layout below; the last partition runs to the end of the device. The window's address is the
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
// The board's one layout of the device's linear byte space, as the physical format lays it out
// and nandimg makes it: the media unit (two places for the IPL, then the layout record), the
// binary partition "sipl" (the boot area), and the volumes "lodr" (the loader image), "kern"
// (the kernel) and "tffs" (the flash file systems, to the end of the device); the first two
// volumes are each followed by their spare unit.
constexpr u32 DOC_UNIT = 0x10000u;
constexpr u32 DOC_IPL_SIZE = 2048;
constexpr u32 DOC_IPL_SLOT[2] = {0x0000u, 0x1000u}; // the IPL's bytes, then a trailer sector
constexpr u32 DOC_LAYOUT_AT = 0x8000u;              // the layout record (DocLayout)
constexpr u32 DOC_BINARY_START = 0x10000u;
constexpr u32 DOC_BINARY_SIZE = 0x60000u;
constexpr u32 DOC_BINARY_FLAGS = 0xB0u;
constexpr u32 DOC_PART_SIZE[DOC_PARTITIONS - 1] = {0x40000u, 0x590000u};
constexpr u32 DOC_PART_SPARE[DOC_PARTITIONS] = {1, 1, 0};
// Where each partition starts in the linear byte space.
constexpr u32 DOC_PART_START[DOC_PARTITIONS] = {
    DOC_BINARY_START + DOC_BINARY_SIZE,
    DOC_BINARY_START + DOC_BINARY_SIZE + DOC_PART_SIZE[0] + DOC_UNIT,
    DOC_BINARY_START + DOC_BINARY_SIZE + DOC_PART_SIZE[0] + DOC_PART_SIZE[1] + 2 * DOC_UNIT};
static_assert(DOC_PART_START[1] == 0xC0000u && DOC_PART_START[2] == 0x660000u);
// The kernel volume (partition 1) as the updater writes it: the kernel file's pages from its
// first sector, its page directory from this byte of the volume.
constexpr u32 DOC_KERNEL_DIRECTORY = 0x580000u;

// The partition number that reaches the whole linear byte space (the kit's boot-area, IPL and
// format calls), sectors counted from its start.
constexpr u32 DOC_RAW = 15;

// The layout record the physical format writes at DOC_LAYOUT_AT: the binary partitions, then
// the volumes, each with its place in the linear byte space. Little-endian words.
constexpr u32 DOC_LAYOUT_MAGIC = 0x59414C44u; // "DLAY"
struct DocBinaryRecord {
    u32 length;
    u32 flags;
    char signature[4]; // at byte 8, the offset the kit's binary-partition calls name
    u32 start;
};
struct DocVolumeRecord {
    u32 length;
    u32 spareUnits;
    u32 flags;
    char id[4];
    u32 start;
};
struct DocLayout {
    u32 magic;
    u32 binaryCount;
    u32 volumeCount;
    DocBinaryRecord binary[1];
    DocVolumeRecord volume[DOC_PARTITIONS];
};
// The IPL trailer, in the sector after an IPL place's bytes: the newer of the places whose
// trailer matches its bytes holds the IPL.
constexpr u32 DOC_IPL_MAGIC = 0x314C5049u; // "IPL1"
struct DocIplTrailer {
    u32 magic;
    u32 sequence;
    u32 length;
    u32 check; // Fletcher-32 of the IPL's bytes
};
