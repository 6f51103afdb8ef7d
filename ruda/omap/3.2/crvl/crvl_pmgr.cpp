// The board's power manager (see crvl_pmgr.h).
#include "ruda/omap/3.2/crvl/crvl_pmgr.h"

#include "bluetooth/bluecore.h"

#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/regs.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/omap/3.2/crvl/crvl_battery.h"
#include "ruda/omap/3.2/crvl/crvl_board.h"
#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/omap/3.2/flcustom/mdoc.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/alarm/alarm.h"
#include "ruda/omap/board/board_name.h"
#include "ruda/omap/board/clock_regs.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/board/platform.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/board/display.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/neighbours/neighbours.h"

namespace {

// The blocks of the deep sleep, read from the register table at every use.
u32 arm_regs() {
    return dev_base(DEV_CLOCKS);
}
u32 ulpd() {
    return dev_base(DEV_ULPD);
}
u32 config_regs() {
    return dev_base(DEV_CONFIG);
}

constexpr u32 kRtcInterruptEnables = 0x12;

constexpr u32 kSleepRefused = 0xFFFFFFFFu;

Device* board_device;
Device* backlight_device;
u32 sleep_count;
u32 saved_brightness;

// One saved register: address and width (16 or 32 bits).
struct Saved {
    u32 addr;
    u8 wide;
    u32 value;
};

u32 rd(const Saved& s) {
    return s.wide ? reg_read32(s.addr) : reg_read16(s.addr);
}
void wr(const Saved& s, u32 v) {
    if (s.wide)
        reg_write32(s.addr, v);
    else
        reg_write16(s.addr, u16(v));
}

// The pins while asleep: {pin code, GPIO line, flags}.
const PinEntry kSleepPins[] = {
    {s16(0xFFE0), 8, 0},
    {s16(0xFDE3), 38, PIN_OUTPUT | PIN_HIGH},
    {s16(0xFFE4), 68, PIN_OUTPUT | PIN_HIGH},
    {s16(0xFC65), 69, PIN_OUTPUT | PIN_HIGH},
    {s16(0xFCE5), 70, PIN_OUTPUT | PIN_HIGH},
    {s16(0xFD66), 81, PIN_OUTPUT | PIN_HIGH},
    {s16(0xFC69), 133, PIN_OUTPUT | PIN_HIGH},
};

u64 sleep_swi(u32, u32, u32, u32) {
    return pmgr_sleep();
}

// --- board device hooks ---
u32 board_suspend(u32) {
    sleep_wake_interval(6, 900);
    // The wake-up list's thread was just told of the new time: let it program the RTC alarm
    // before the sleep, which is refused while a thread above the idle one is ready.
    thr_yield();
    return u32(swi_call(kSwiDeepSleep, sleep_swi));
}
u32 board_resume(u32) {
    deviceChangeLevel(board_device, 100);
    return 0;
}
u32 board_level(u32, s32 level) {
    deviceLevelChanged(board_device, level);
    return 0;
}
u32 board_power_off(u32) {
    pmgr_power_off();
    return 0;
}

// --- backlight device hooks ---
u32 current_brightness() {
    DisplayBrightnessOps* ops = display_brightness_ops;
    return ops && ops->get_brightness ? ops->get_brightness(ops->display) : 0;
}
u32 backlight_level(u32, s32 level) {
    DisplayBrightnessOps* ops = display_brightness_ops;
    bool can = ops && ops->set_brightness;
    if (level == 100) {
        lcd_resume();
        saved_brightness = current_brightness();
        if (can) {
            backlight_post_key(1);
            ops->set_brightness(ops->display, 1, saved_brightness);
        }
    } else {
        saved_brightness = current_brightness();
        backlight_post_key(0);
        if (can) ops->set_brightness(ops->display, 0, saved_brightness);
        lcd_suspend();
    }
    deviceLevelChanged(backlight_device, level);
    return 0;
}
u32 backlight_power_off(u32) {
    DisplayBrightnessOps* ops = display_brightness_ops;
    if (ops && ops->set_brightness) {
        backlight_post_key(0);
        ops->set_brightness(ops->display, 0, 0);
    }
    return 0;
}

const char kBacklightName[] = "Crvl Backlight";
DeviceDescriptor board_descriptor;
DeviceDescriptor backlight_descriptor;

} // namespace

void pmgr_init() {
    board_descriptor = DeviceDescriptor{};
    board_descriptor.id = 11;
    board_descriptor.name = ptr_word(board_name);
    board_descriptor.klass = kSystemClass;
    board_descriptor.suspend = fn_word(board_suspend);
    board_descriptor.resume = fn_word(board_resume);
    board_descriptor.power_off = fn_word(board_power_off);
    board_descriptor.level_change = fn_word(board_level);
    backlight_descriptor = DeviceDescriptor{};
    backlight_descriptor.id = 52;
    backlight_descriptor.name = ptr_word(kBacklightName);
    backlight_descriptor.klass = 40;
    backlight_descriptor.power_off = fn_word(backlight_power_off);
    backlight_descriptor.level_change = fn_word(backlight_level);
    swi_register(kSwiDeepSleep, sleep_swi);
    board_device = deviceRegister(&board_descriptor, 0, 100, nullptr);
    backlight_device = deviceRegister(&backlight_descriptor, 0, 100, nullptr);
    charger_init();
}

u32 pmgr_sleep() {
    if (!factory_mode_flags[0] && !factory_mode_flags[1] &&
        (thr_highest_priority() > 0 || thr_ready_count() > 1))
        return kSleepRefused;
    board_trace("PMGR before sleep");
    mdoc_power_down(1);

    // Step 3: wake-up sources and masks.
    Saved first[] = {{dev_base(DEV_7800) + 0x06, 0, 0},
                     {dev_base(DEV_7800) + 0x1A, 0, 0},
                     {dev_base(DEV_INTC_L1) + 0x04, 1, 0},
                     {dev_base(DEV_INTC_L2) + 0x04, 1, 0}};
    for (Saved& s : first)
        s.value = rd(s);
    wr(first[0], 0x8000);
    wr(first[1], 0);
    wr(first[2], first[2].value | 0x42000000u);
    wr(first[3], first[3].value | 0x02000000u);
    reg_write16(ulpd() + 0x124, 0);
    reg_write16(ulpd() + 0x128, 3);

    // Step 4: the clock, ULPD and configuration registers, restored in reverse order.
    const u32 arm = arm_regs(), pm = ulpd(), conf = config_regs();
    Saved regs[] = {
        {arm + CLK_IDLECT1, 0, 0},
        {arm + CLK_IDLECT2, 0, 0},
        {arm + 0x14, 0, 0},
        {arm + CLK_PERIPHERAL_ENABLE, 0, 0},
        {pm + 0x34, 0, 0},
        {pm + 0x50, 0, 0},
        {pm + 0x68, 0, 0},
        {pm + 0x104, 0, 0},
        {conf + 0x10, 1, 0},
        {conf + 0x14, 1, 0},
        {conf + 0xB4, 1, 0},
        {dev_base(DEV_TRAFFIC_CTRL) + 0x0C, 1, 0},
        {dev_base(DEV_CA00) + 0x08, 0, 0},
        {dev_base(DEV_D300) + 0x08, 0, 0},
    };
    for (Saved& s : regs)
        s.value = rd(s);
    wr(regs[12], regs[12].value & ~3u);
    wr(regs[13], regs[13].value & ~3u);
    wr(regs[5], regs[5].value | 0x211);
    wr(regs[4], 0);
    wr(regs[10], 2);
    wr(regs[2], regs[2].value | 1);
    wr(regs[0], 0x17C7);
    wr(regs[1], 0x1C6);
    wr(regs[3], 0x3E);

    pins_save_apply(kSleepPins, sizeof kSleepPins / sizeof kSleepPins[0]);
    reg_read16(ulpd() + 0x40);
    reg_read16(ulpd() + 0x54);
    sleep_count++;
    deep_idle();
    reg_read16(ulpd() + 0x58); // wake-up status

    pins_restore();
    const u8 restore_order[] = {3, 1, 0, 2, 7, 5, 4, 6, 10, 9, 8, 11, 12, 13};
    for (u8 i : restore_order)
        wr(regs[i], regs[i].value);
    wr(first[1], first[1].value);
    wr(first[0], first[0].value);
    mdoc_power_down(0);
    wr(first[2], first[2].value);
    wr(first[3], first[3].value);
    board_trace("PMGR after sleep");
    return 0;
}

void pmgr_power_off() {
    board_trace("PMGR power_off");
    gsm_ffs_backup(0);
    lcd_suspend();
    led_disable();
    led_output_select(0);
    bluecore_stop_cmd();
    sleep_ticks(ticks_from_ms(10));
    pinmux_select(0xFD66);
    gpio_write(81, 0);
    gpio_set_output(81);
    rtc_before_reset();
    rtc_alarm_cancel();
    alarm_power_off_prepare();
    pinmux_select(0xFCE0);
    gpio_write(1, 0);
    gpio_set_output(1);
    gsm_mbox_command64(1, 30, 1);
}

// The reset and the power-off cancel the alarm at the clock itself: they also run from a crash or
// before the RTC driver's system call exists, and nothing waits for the alarm after them.
u32 pmgr_power_source() {
    return charger_state();
}
s32 pmgr_battery_status() {
    return battery_code();
}
s32 pmgr_battery_level() {
    return battery_percent();
}

void rtc_alarm_cancel() {
    u32 enables = dev_base(DEV_RTC) + kRtcInterruptEnables;
    reg_write8(enables, u8(reg_read8(enables) & ~RTC_ENABLE_ALARM));
}

u32 pmgr_sleep_count() {
    return sleep_count;
}
Device* pmgr_board_device() {
    return board_device;
}
Device* pmgr_backlight_device() {
    return backlight_device;
}

void board_trace(const char*) {}
u32 board_debug_option(u32) {
    return 0;
}
void board_debug_show(u32) {}
u32 board_key_filter(u32) {
    return 0;
}
void board_rtc_hook() {}
