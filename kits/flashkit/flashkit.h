// The flash driver kit: the calls through which the system reaches the DiskOnChip device. One
// entry takes a function code and an I/O request and returns a status (0 for success).
#pragma once

#include "ruda/port/types.h"

struct FlIoReq {
    u32 irHandle; // bits 0-3 socket (0), bits 4-7 partition
    u32 irFlags;  // in: deep power-down flag; out: partition count
    u32 irPath;
    u32 irData;   // buffer (word) or info record
    u32 irLength; // sector number
    u32 irCount;  // sector count
};

// The information record of flVolumeInfo: its first word is the partition's logical sectors.
struct FlVolumeInfoRecord {
    u32 logicalSectors;
    u32 bootAreaSize;
    u32 sectorSize;
    u32 reserved[5];
};

enum FlFunction : u32 {
    flDeepSleepPowerDownMode = 706,
    flCountVolumes = 807,
    flAbsMountVolume = 810,
    flAbsWrite = 816,
    flAbsDelete = 817,
    flAbsRead = 818,
    flVolumeInfo = 822,
    flFormatPhysicalDrive = 830,
    flWriteIPL = 831,
    flReadIPL = 832,
    bdkPartitionInfo = 840,
    bdkErase = 841,
    bdkWriteInit = 842,
    bdkWriteBlock = 843,
};

// The binary-partition record that the bdk calls take in irData (the partition in irHandle):
// bdkPartitionInfo checks the signature (kept at signOffset 8 of the partition's record) and
// gives the partition's bytes in length; bdkErase erases length units of 64 KB from startUnit;
// bdkWriteInit opens a write of length bytes from startUnit (flags as given); bdkWriteBlock
// writes length bytes (whole sectors) from buffer at the open write's place and moves on.
constexpr u32 kBdkBlock = 0x10000u;
struct BdkRecord {
    char oldSign[4];
    char newSign[4];
    u32 signOffset;
    u32 startUnit;
    u32 length;
    u32 flags;
    u32 buffer;
};

// The physical format (irData the request): the volumes {length (0: the rest of the device),
// spare units, flags, identifier}, the binary partitions {length, signature, flags}, and a
// progress callback given the units formatted so far. The device has one layout, the board's
// (doc_regs.h): any other is refused with flBadParameter before anything is erased.
struct FlBdtlFormat {
    u32 length;
    u32 spareUnits;
    u32 flags;
    char id[4];
};
struct FlBinaryFormat {
    u32 length;
    char signature[4];
    u32 flags;
};
struct FlFormatRequest {
    u32 percentUse;
    u32 bdtlCount;
    u32 binaryCount;
    const FlBdtlFormat* bdtl;
    const FlBinaryFormat* binary;
    u32 (*progress)(u32 units);
    u32 reserved[4];
};
// flWriteIPL: irData the IPL's bytes, irLength their count (at most DOC_IPL_SIZE). The IPL goes
// into the place that does not hold the current one, its trailer last, so that a cut leaves the
// old IPL in force. flReadIPL: the IPL in force into irData (DOC_IPL_SIZE bytes, erased past its
// length) and its length in irLength; flSectorNotFound when there is none.

// Kit status values.
enum FlStatus : u32 {
    flOK = 0,
    flBadFunction = 1,
    flBadDriveHandle = 20,
    flNotMounted = 24,
    flSectorNotFound = 29,
    flHWProtection = 30,
    flReadFault = 64,
    flWriteFault = 65,
    flGeneralFailure = 66,
    flBadParameter = 67,
};

u32 flCall(u32 function, FlIoReq* req);
inline u32 flHandle(u32 partition) {
    return partition << 4;
}

// Component registration the board's hook calls, in this order, before the first access.
u32 flRegisterDocSocket(u32 window);
u32 flRegisterDocG3();
u32 flRegisterTranslationLayer();

// Hooks that the board supplies to the kit.
u32 mdoc_register_components();
void mdoc_read16(u32 source, void* destination, u32 length);
void mdoc_write16(u32 destination, const void* source, u32 length);
void* gsbPop(u32 size);
void gsbPush(u32 size);
void flkit_init_hook();
u32 flkit_mutex_create();
u32 flkit_mutex_take(u32 mutex);
void flkit_mutex_free(u32 mutex);
void flkit_mutex_delete(u32 mutex);
u32 flkit_exit_hook(u32 value);
void flkit_delay_ms(u32 ms);
void flkit_delay_ready_ms(u32 ms);
