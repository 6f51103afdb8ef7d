// NOR flash devices found through the Common Flash Interface query, and their erase blocks
// (partitions). The chip-specific program, erase and lock steps come from a command-set driver.
#pragma once

#include "ruda/port/errors/errors.h"
#include "ruda/port/threads/rwlock.h"

struct FlashDevice;
struct FlashPartition;

// Operations of a command-set driver. Addresses are bus-word indexes from the device start.
struct FlashDeviceOps {
    void (*init)(FlashDevice* device);
    void (*read_array)(FlashDevice* device, u32 index);
    u32 (*program_word)(FlashDevice* device, u32 index, u32 value); // 0 or an error
    u32 (*erase_chip)(FlashDevice* device);
    u32 (*erase_block)(FlashPartition* block);
    void (*set_block_lock)(FlashPartition* block, u32 state);
    u32 (*lock_status)(FlashPartition* block); // bit 0 locked, bit 1 locked down
};

// A command-set driver: accept installs its operations in the device and answers true when the
// device's command set (primary_id) is one it drives.
struct FlashCommandSet {
    bool (*accept)(FlashDevice* device);
};

struct FlashRegion {
    u32 block_size; // bytes per chip
    u32 block_count;
};

struct FlashGeometry {
    u32 interface;        // interface description
    u32 max_buffer_bytes; // per chip
    u32 region_count;
    u32 device_size;
    FlashRegion* regions;
};

enum FlashOrganisation : u32 {
    kFlashTwo8 = 1,  // two 8-bit chips, 16-bit bus
    kFlashOne16 = 2, // one 16-bit chip, 16-bit bus
    kFlashFour8 = 3, // four 8-bit chips, 32-bit bus
    kFlashTwo16 = 4, // two 16-bit chips, 32-bit bus
    kFlashOne32 = 5, // one 32-bit chip, 32-bit bus
};

struct FlashDevice {
    RwLock lock; // shared: reads and mapped access; exclusive: writes, erases, lock changes
    const char* name;
    u32 driver_words[2]; // the command-set driver's own
    u32 primary_id;
    const FlashDeviceOps* ops;
    u32 organisation;
    u32 (*replicate)(u32 value);
    u32 chips; // chips per bus word
    u32 block_count;
    FlashPartition* blocks;
    u32 phys;
    u32 size;
    u32 cached;   // virtual address of the cached mapping
    u32 uncached; // virtual address of the uncached mapping
    u32 vcc_min, vcc_max, vpp_min, vpp_max;
    u32 word_program_us, buffer_write_us, block_erase_ms, chip_erase_ms;
    u32 word_program_max, buffer_write_max, block_erase_max, chip_erase_max;
    FlashGeometry* geometry;
    u32 extended_query;
    u32 boot_bytes; // of the boot image from the device's start, from the configuration table
};

struct FlashPartition {
    FlashDevice* device;
    u32 offset; // bytes from the device start
    u32 size;
    u32 state; // 0 writable; bit 0: locked
};

// A device of the board's configuration table. boot_bytes: how much of the device, from its
// start, the boot image takes (0: none of it).
struct FlashConfig {
    const char* name;
    u32 phys;
    u32 boot_bytes;
};

s32 flash_probe(const FlashConfig* config, u32 count);
void flash_register_command_set(const FlashCommandSet* set);

u32 flash_device_count();
FlashDevice* flash_device(u32 index);
u32 flash_partition_count(FlashDevice* device);
FlashPartition* flash_partition(FlashDevice* device, u32 index);
u32 flash_partition_size(FlashPartition* block);
u32 flash_partition_offset(FlashPartition* block);
u32 flash_device_size(FlashDevice* device);

s32 flash_read(FlashPartition* block, u32 offset, void* buffer, u32 length);
s32 flash_write(FlashPartition* block, u32 offset, const void* data, u32 length);
s32 flash_erase_partition(FlashPartition* block);
void flash_set_partition_lock(FlashPartition* block, u32 state);
u32 flash_device_map(FlashDevice* device);
u32 flash_device_unmap(FlashDevice* device);
void flash_partition_read_mode(FlashPartition* block);
// Whether the block holds part of the boot image, as the configuration table places it; when no
// device of the table names one, the boot image is the first block of the first device.
bool flash_partition_is_boot(FlashPartition* block);

// 1 busy, -1 error (a bit of mask set), 0 ready.
s32 flash_status_check(FlashDevice* device, u32 index, u32 mask);
s32 flash_buffer_write(FlashDevice* device, u32 index, const void* data, u32 words);

// Bus access for command-set drivers: a command replicated for every chip, a raw bus word, and
// a bus word read, at a bus-word index of the uncached mapping.
void flash_write_cmd(FlashDevice* device, u32 index, u32 command);
void flash_write_val(FlashDevice* device, u32 index, u32 value);
u32 flash_read_word(FlashDevice* device, u32 index);
u32 flash_bus_bytes(const FlashDevice* device);

// Whether the kernel's compressed pages come from NOR flash (never on this board).
u32 nor_boot_flash();
// The system manager's line when no device is present.
constexpr const char* kNoNorFlash = "No NOR flash present";

// Reads length bytes at offset of the NOR flash seen as one run of bytes: the devices in order,
// each as its erase blocks in address order. 0, or -1 when the range is not all there (as with
// no device at all) or a read fails.
s32 flash_read_linear(u32 offset, void* buffer, u32 length);
