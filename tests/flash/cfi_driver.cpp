#include "tests/flash/cfi_driver.h"

#include "sim/testing/harness.h"

namespace {

u32 wait_ready(FlashDevice* d, u32 index) {
    s32 s;
    while ((s = flash_status_check(d, index, 0x3a)) == 1) {
    }
    flash_write_cmd(d, index, 0x50);
    flash_write_cmd(d, index, 0xFF);
    return s < 0 ? 1 : 0;
}
void drv_init(FlashDevice*) {}
void drv_read_array(FlashDevice* d, u32 index) {
    flash_write_cmd(d, index, 0xFF);
}
u32 drv_program(FlashDevice* d, u32 index, u32 value) {
    flash_write_cmd(d, index, 0x40);
    flash_write_val(d, index, value);
    return wait_ready(d, index);
}
u32 drv_erase_chip(FlashDevice*) {
    return 1;
}
u32 block_index(FlashPartition* b) {
    return b->offset / flash_bus_bytes(b->device);
}
u32 drv_erase_block(FlashPartition* b) {
    flash_write_cmd(b->device, block_index(b), 0x20);
    flash_write_cmd(b->device, block_index(b), 0xD0);
    return wait_ready(b->device, block_index(b));
}
void drv_set_lock(FlashPartition* b, u32 state) {
    flash_write_cmd(b->device, block_index(b), 0x60);
    flash_write_cmd(b->device, block_index(b), state ? 0x01 : 0xD0);
    wait_ready(b->device, block_index(b));
}
u32 drv_lock_status(FlashPartition* b) {
    flash_write_cmd(b->device, block_index(b), 0x90);
    u32 v = flash_read_word(b->device, block_index(b) + 2) & 3;
    flash_write_cmd(b->device, block_index(b), 0xFF);
    return v;
}
const FlashDeviceOps kDriverOps = {drv_init,        drv_read_array, drv_program,    drv_erase_chip,
                                   drv_erase_block, drv_set_lock,   drv_lock_status};
bool drv_accept(FlashDevice* d) {
    if (d->primary_id != 1) return false;
    d->ops = &kDriverOps;
    return true;
}
const FlashCommandSet kDriver = {drv_accept};

} // namespace

const FlashConfig kCfiConfig[1] = {{"nor0", kCfiBankPhys, 0}};

FlashDevice* cfi_probe(CfiBank** bank, const CfiBankConfig& config, u32 boot_bytes) {
    *bank = cfi_bank_map(kCfiBankPhys, config);
    flash_register_command_set(&kDriver);
    FlashConfig table[1] = {kCfiConfig[0]};
    table[0].boot_bytes = boot_bytes;
    KCHECK(flash_probe(table, 1) == 0);
    return flash_device(0);
}
