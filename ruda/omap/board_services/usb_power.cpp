// The USB transceiver's power and clock, switched for the USB driver; the "USB" device is held at
// full power while it is on and at level 10 while it is off. The board's bus-power line.
#include "ruda/arm/regs.h"
#include "ruda/omap/board/clock_regs.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/board_services/board_services.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/omap/usb/usb_regs.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u32 kUsbDeviceId = 150;
constexpr u64 kClockSettleTicks = 65000; // 10 ms
constexpr u32 kXcvrPowerDown = 1u << 13, kPadMask = 0x3Fu, kPadLowPower = 0x16u;

bool g_on;
bool g_holding; // this file holds one state lock of the "USB" device

u32 clock_enable() { // 16 bits
    return dev_base(DEV_CLOCKS) + CLK_PERIPHERAL_ENABLE;
}
u32 ulpd_usb() { // 0xFFFE0834, 16 bits
    return dev_base(DEV_ULPD) + 0x34;
}
u32 conf_0404() { // 0xFFFB0404
    return dev_base(DEV_USB_CONF) + 0x04;
}
u32 conf_0408() { // 0xFFFB0408
    return dev_base(DEV_USB_CONF) + 0x08;
}
u32 transceiver() { // 16 bits
    return dev_base(DEV_USB) + USB_SYSCON1;
}

// One hold at a time: each switch replaces the previous one instead of piling locks up.
void hold(s32 level) {
    Device* d = deviceLookup(kUsbDeviceId);
    if (!d) return;
    if (g_holding) unlockDeviceState(d);
    g_holding = lockDeviceState(d, level, "board usb power") != 0;
}

} // namespace

void board_usb_power_on() {
    if (g_on) return;
    if (!(reg_read16(clock_enable()) & CLK_USB_ENABLE)) {
        reg_set16(clock_enable(), CLK_USB_ENABLE);
        sleep_ticks(kClockSettleTicks);
    }
    reg_set16(ulpd_usb(), 1u << 4);
    reg_clear32(conf_0404(), kXcvrPowerDown);
    reg_clear32(conf_0408(), kPadMask);
    reg_set16(transceiver(), USB_SYSCON1_XCVR);
    g_on = true;
    hold(100);
}

void board_usb_power_off() {
    if (!g_on) return;
    reg_clear16(transceiver(), USB_SYSCON1_XCVR);
    reg_write32(conf_0408(), (reg_read32(conf_0408()) & ~kPadMask) | kPadLowPower);
    reg_set32(conf_0404(), kXcvrPowerDown);
    reg_clear16(ulpd_usb(), 1u << 4);
    g_on = false;
    hold(10);
}

u32 board_usb_power_present() {
    return gpio_read(gpio_read(USB_BOARD_REVISION_GPIO) ? USB_BUS_POWER_GPIO
                                                        : USB_BUS_POWER_GPIO_OTHER);
}

void board_usb_transceiver_suspend(u32 saved[2]) {
    saved[0] = reg_read32(conf_0404());
    saved[1] = reg_read32(conf_0408());
    reg_write32(conf_0404(), saved[0] | kXcvrPowerDown);
    reg_write32(conf_0408(), (saved[1] & ~kPadMask) | kPadLowPower);
}

void board_usb_transceiver_resume(const u32 saved[2]) {
    reg_write32(conf_0404(), saved[0]);
    reg_write32(conf_0408(), saved[1]);
}
