// Register blocks that only store what is written: the MPU I/O block, the pin configuration
// block, the SDRAM controller (whose configuration word at 0x20 describes the fitted SDRAM), the
// third UART's register window, the three single-word board bits set at early start, the LED
// pulse generator, the power-control blocks the board file writes, the board's own block and the
// USB configuration words that the board's USB power switch sets.
#include <cstring>

#include "ruda/omap/board/board_regs.h"
#include "sim/devices/devices.h"
#include "sim/internal.h"

namespace sim {

namespace {

struct RegFile {
    uint32_t base, size;
    const char* name;
    uint8_t bytes[0x120];
};

RegFile g_files[] = {
    {regblock::mpu_io.phys, 0x1C, "MPU I/O", {}},
    {regblock::pinconf.phys, 0x110, "pin configuration", {}},
    {regblock::sdram_ctrl.phys, 0x60, "SDRAM controller", {}},
    {regblock::uart3.phys, 0x40, "UART 3", {}},
    {regblock::conf_4000.phys + 0x30, 4, "board bit 4030", {}},
    {regblock::conf_4800.phys + 0x60, 4, "board bit 4860", {}},
    {regblock::conf_5000.phys + 0x40, 4, "board bit 5040", {}},
    {regblock::led_pulse.phys, 0x20, "LED pulse generator", {}},
    {regblock::pwl.phys, 0x8, "PWL backlight", {}},
    {regblock::mmc.phys, 0x100, "power control 7800", {}},
    {regblock::power_ca00.phys, 0x100, "power control CA00", {}},
    {regblock::power_d300.phys, 0x100, "power control D300", {}},
    {regblock::board.phys, 0x1C, "board block 6800", {}},
    {regblock::usb_conf.phys, 0x100, "USB configuration 0400", {}},
};

uint32_t rf_read(void* ctx, uint32_t off, unsigned size) {
    auto* f = static_cast<RegFile*>(ctx);
    uint32_t v = 0;
    if (off + size <= f->size) memcpy(&v, f->bytes + off, size);
    return v;
}

void rf_write(void* ctx, uint32_t off, uint32_t value, unsigned size) {
    auto* f = static_cast<RegFile*>(ctx);
    if (off + size <= f->size) memcpy(f->bytes + off, &value, size);
}

const DeviceOps kOps = {rf_read, rf_write};

// The controller's SDRAM type for a size: bits 5:4 of the type in bits 29:28 of the word, bits
// 3:0 in bits 7:4.
uint32_t sdram_config_word(uint32_t size) {
    uint32_t type = 0x0D; // 64 MB
    switch (size >> 20) {
    case 2:
        type = 0x02;
        break;
    case 4:
        type = 0x00;
        break;
    case 8:
        type = 0x06;
        break;
    case 16:
        type = 0x04;
        break;
    case 32:
        type = 0x09;
        break;
    case 64:
        type = 0x0D;
        break;
    case 128:
        type = 0x10;
        break;
    }
    return ((type >> 4) & 3) << 28 | (type & 0xF) << 4;
}

} // namespace

void regfiles_init() {
    for (auto& f : g_files) {
        memset(f.bytes, 0, sizeof f.bytes);
        map_device(f.base, f.size, &kOps, &f, f.name);
    }
    uint32_t w = sdram_config_word(sdram_size());
    memcpy(g_files[2].bytes + 0x20, &w, 4);
    // The die identification: configuration registers 0x08 (high word) and 0x0C (low word).
    uint32_t die[2] = {uint32_t(g_options.die_id >> 32), uint32_t(g_options.die_id)};
    memcpy(g_files[1].bytes + 0x08, die, 8);
}

uint32_t regfile_peek(uint32_t pa) {
    uint32_t v;
    if (uart_model_peek(pa, &v)) return v;
    if (keypad_model_peek(pa, &v)) return v;
    for (auto& f : g_files)
        if (pa >= f.base && pa + 4 <= f.base + f.size) return rf_read(&f, pa - f.base, 4);
    return 0;
}

} // namespace sim
