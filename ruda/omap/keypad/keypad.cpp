// The keypad scan: the thread sleeps on the keypad interrupt while no key is down and polls
// the matrix column by column every 33 ms while one is; each change goes through the lock and
// swallow rules and the service combinations to the key layer.
#include "ruda/omap/keypad/keypad.h"
#include "ruda/omap/keypad/keypad_regs.h"

#include "jvm/runtime/gc/gc_entry.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/regs.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/board/platform.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/omap/tick/tick.h"
#include "ruda/port/board/board.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/input/input.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u32 kSleepGpio = 164, kLedGpio = 75;
constexpr u32 kBoardDeviceId = 0x0B, kBacklightDeviceId = 52;
constexpr u64 kPollTicks = 214500;
constexpr u64 kRecentKeyTicks = 9749999;      // 1.5 s since all keys were last up
constexpr u64 kBacklightHoldTicks = 32500000; // 5 s
constexpr u32 kPinReg12 = 12, kPinReg13 = 13;

constexpr u16 kLong[KEYPAD_KEYS] = {
    0xE0B4, 0xE1C1, 0xE023, 0xE022, 0xE021, 0xE0B2, 0xE1A6, 0xE026, 0xE025, 0xE024,
    0xE0B3, 0xE1C4, 0xE029, 0xE028, 0xE027, 0xE0B5, 0xE1A7, 0xE033, 0xE020, 0xE03A,
    0xE1A5, 0xE1AB, 0xE1A0, 0xE072, 0xE073, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xE1AF,
};
const u16 kRemap[] = {0xE0C1, 0xE041, 0xE0A6, 0xE0A6, 0xE0A7, 0x1B,   0xE0C4, 0xE044,
                      0xE0A1, 0xE084, 0xE0A4, 0x08,   0xE1A0, 0xE0A0, 0xE1C1, 0xE046,
                      0xE1A6, 0xE047, 0xE1A7, 0xE089, 0xE1C4, 0xE049, 0xE1A1, 0xE04A,
                      0xE0A5, 0xE043, 0xE1A5, 0xE048, 0xE071, 0xE043, 0xE171, 0xE088,
                      0xE03A, 0xE04B, 0xE033, 0xE04C, 0xE1AF, 0xE0FF, 0};

u8 g_rows[5];
bool g_key_down, g_rows_read;
s32 g_level = 100;
u64 g_autolock_delay, g_autolock_deadline, g_all_up;
u32 g_lock_count, g_mode, g_combo, g_last_char;
s32 g_swallowed = -1;
Semaphore* g_sem;
Device* g_device;
Device* g_led;
Device* g_board;
bool g_keyscan_held;
KernelTimer* g_kbdlck; // on the scan semaphore: the backlight's hold runs out
LockWord g_kbdlck_lock;
bool g_backlight_held;
u32 g_suspended_at; // RTC seconds
u32 g_saved_pins;

u32 pin_reg(u32 index) {
    return dev_base(DEV_PINCONF) + PINMUX_FIRST + 4 * index;
}

Device* backlight() {
    return deviceLookup(kBacklightDeviceId);
}

// The backlight held at full power for 5 s more (the hold taken when none runs).
void hold_backlight() {
    if (is_error_ptr(g_kbdlck) || !g_kbdlck) return;
    lock_acquire(&g_kbdlck_lock);
    if (timer_is_disarmed(g_kbdlck) && !g_backlight_held) {
        if (Device* b = backlight()) g_backlight_held = lockDeviceState(b, 100, "kbdlck") != 0;
    }
    timer_start(g_kbdlck, kBacklightHoldTicks);
    lock_release(&g_kbdlck_lock);
}

// The hold ran out: true when the scan was woken for that.
bool backlight_hold_ended() {
    if (is_error_ptr(g_kbdlck) || !g_kbdlck) return false;
    lock_acquire(&g_kbdlck_lock);
    bool fired = timer_has_fired(g_kbdlck);
    if (fired) {
        if (g_backlight_held) {
            if (Device* b = backlight()) unlockDeviceState(b);
            g_backlight_held = false;
        }
        timer_disarm(g_kbdlck);
    }
    lock_release(&g_kbdlck_lock);
    return fired;
}

void release_keyscan_hold() {
    if (!g_keyscan_held) return;
    if (g_board) unlockDeviceState(g_board);
    g_keyscan_held = false;
}

u32 io() {
    return dev_base(DEV_MPU_IO);
}
void drive(u16 columns) {
    reg_write16(io() + KBC_REG, columns);
}
u32 read_rows() {
    return ~reg_read16(io() + KBR_LATCH) & 0x3F;
}
void wait_ticks(u64 t) {
    sleep_ticks(t);
}

bool locked() {
    return g_level != 100 && g_autolock_delay && !(g_mode & 0xC) &&
           ticks_now() > g_autolock_deadline;
}

void activity(u32 from_locked) {
    if (!g_key_down) g_all_up = ticks_now();
    if (!(g_mode & 4) && !from_locked) {
        if (g_device) deviceActivity(g_device, 100);
    } else if (ticks_now() - g_all_up <= kRecentKeyTicks) {
        hold_backlight();
    }
}

bool headset_key_real() {
    if (!eac_headset_connected()) return false;
    for (int i = 0; i < 2; i++) {
        if (i) wait_ticks(50 * 6500);
        if (!gpio_read(KEYPAD_HEADSET_GPIO)) return false;
        drive(u16(~(1u << 1) & KEYPAD_COLUMNS_MASK));
        u32 rows = read_rows();
        drive(0xFFFF);
        if (rows != 1u << 4) return false;
    }
    return true;
}

void report(u32 index, bool release) {
    u16 c = KEYPAD_CAPS[index], l = kLong[index];
    if (c == 0xFFFF && l == 0xFFFF) return;
    if (c == 0xE0AB && l == 0xE1AB && !release && !headset_key_real()) return;
    bool at_once = c != 0xE0A7 && c != 0xE0A6 && c != 0xE0A1 && c != 0xE0A0;
    key_event(release ? INPUT_KEY_RELEASE : INPUT_KEY_PRESS, 0, c, l, 0, c, at_once);
}

void combos(u32 c, bool release) {
    u32 bit = c == 0xE0C1   ? 1
              : c == 0xE0C4 ? 2
              : c == '0'    ? 4
              : c == '*'    ? 8
              : c == '#'    ? 16
              : c == '5'    ? 32
                            : 0;
    if (!bit) return;
    if (release) {
        g_combo &= ~bit;
        return;
    }
    g_combo |= bit;
    if ((g_combo & 3) != 3) return;
    if (g_combo & 4) board_reboot();
    if (bit == 32) {
        stdio_printf("LSK/RSK/5: gc_fromMalloc(true)\n");
        gc_collectGarbage(1);
    }
    if (g_combo & 8) panic("ruda/omap/3.2/../keypad", 548, "forced panic");
}

void process(u32 index, bool release) {
    g_last_char = KEYPAD_CAPS[index];
    bool is_locked = locked();
    if (!is_locked)
        g_lock_count = 0;
    else
        g_lock_count++;
    combos(KEYPAD_CAPS[index], release);
    if (release && s32(index) == g_swallowed) {
        g_swallowed = -1;
        return;
    }
    if (g_mode & 4) {
        report(index, release);
        activity(0);
    } else if (!g_lock_count) {
        if (g_level == 100 || (g_mode & 8))
            report(index, release);
        else if (!release)
            g_swallowed = s32(index);
    } else {
        if (g_lock_count == 1 && !release)
            input_post_key(input_system_queue, INPUT_KEY_PRESS, 0xE0AA, 0xE0AA);
        report(index, release);
        activity(1);
    }
}

void release_column(u32 col) {
    for (u32 row = 0; row < 6; row++)
        if (g_rows[col] >> row & 1) process(col + 5 * row, true);
    g_rows[col] = 0;
}

u32 scan_thread(u32) {
    KernelTimer* poll = timer_create(g_sem);
    drive(0);
    irq_attach(g_sem, IRQ_KEYPAD);
    reg_write16(io() + KBD_MASKIT, 0);
    irq_enable(IRQ_KEYPAD);
    bool first = true;
    for (;;) {
        if (sem_wait(g_sem)) return 0;
        if (first) g_board = deviceLookup(kBoardDeviceId);
        first = false;
        if (backlight_hold_ended()) {
            irq_ack(IRQ_KEYPAD);
            release_keyscan_hold();
            continue;
        }
        // The rows are read before the board is held: after a wake-up the suspend walk holds
        // the board device until a wake-up check (the flag) tells it to stay awake.
        u32 rows = read_rows();
        g_rows_read = true;
        if (!g_keyscan_held && g_board)
            g_keyscan_held = lockDeviceState(g_board, 100, "keyscan") != 0;
        drive(0xFFFF);
        if (!rows) {
            for (u32 col = 0; col < 5; col++)
                release_column(col);
            drive(0);
            g_key_down = false;
            irq_ack(IRQ_KEYPAD);
            release_keyscan_hold();
            continue;
        }
        for (u32 col = 0; col < 5; col++) {
            wait_ticks(650);
            drive(u16(~(1u << col) & KEYPAD_COLUMNS_MASK));
            wait_ticks(19500);
            u32 now = read_rows();
            drive(0xFFFF);
            if (!now) {
                release_column(col);
                continue;
            }
            for (u32 row = 0; row < 6; row++)
                if ((now ^ g_rows[col]) >> row & 1) process(col + 5 * row, !(now >> row & 1));
            g_rows[col] = u8(now);
        }
        drive(0);
        activity(0);
        g_key_down = true;
        if (!is_error_ptr(poll)) timer_start(poll, kPollTicks);
    }
}

DeviceDescriptor g_desc, g_led_desc;
const char kName[] = "omapKeypad", kLedName[] = "Corvel Keypad-led";

u32 keypad_power_off(u32) {
    return 0;
}

u32 led_level(u32, s32 level) {
    if (level == 100) gpio_write(kLedGpio, 1);
    if (level == 0) gpio_write(kLedGpio, 0);
    if (g_led) deviceLevelChanged(g_led, level);
    return 0;
}

bool lock_conditions() {
    return g_level != 100 && g_autolock_delay && !(g_mode & 0xC);
}

} // namespace

u32 keypad_suspend(u32) {
    g_suspended_at = rtc_get_seconds();
    u32 r13 = pin_reg(kPinReg13);
    g_saved_pins = reg_read32(r13);
    gpio_write(kSleepGpio, 1);
    gpio_set_output(kSleepGpio);
    reg_write32(r13, (g_saved_pins & ~(7u << 9)) | 6u << 9);
    return 0;
}

u32 keypad_resume(u32) {
    reg_write32(pin_reg(kPinReg13), g_saved_pins);
    gpio_set_input(kSleepGpio);
    if (lock_conditions()) {
        u32 now = rtc_get_seconds();
        u64 away = u64(now >= g_suspended_at ? now - g_suspended_at : 0) * 6500000;
        g_autolock_deadline = away > g_autolock_deadline ? 0 : g_autolock_deadline - away;
    }
    return 0;
}

u32 keypad_wake_check(u32, u32 ask) {
    u32 seen = g_rows_read ? 1 : 0;
    if (ask == 0) g_rows_read = false;
    return seen;
}

void keypad_led_init() {
    g_led_desc = DeviceDescriptor{};
    g_led_desc.id = 24;
    g_led_desc.name = ptr_word(kLedName);
    g_led_desc.klass = 20;
    g_led_desc.level_change = fn_word(led_level);
    g_led = deviceRegister(&g_led_desc, 0, 100, g_device);
    pinmux_select(0xFE65);
    gpio_set_output(kLedGpio);
    gpio_write(kLedGpio, 1);
}

u32 keypad_level(u32, s32 level) {
    g_level = level;
    if (level < 100 && g_autolock_delay && !(g_mode & 0xC))
        g_autolock_deadline = ticks_now() + g_autolock_delay;
    if (g_device) deviceLevelChanged(g_device, level);
    return 0;
}

void keypad_set_autolock(u32 seconds) {
    g_autolock_delay = u64(seconds) * 6500000;
}

void keypad_init() {
    pinmux_select(0xFD39);
    u32 r13 = pin_reg(kPinReg13), r12 = pin_reg(kPinReg12);
    u32 fields13 = 0;
    for (u32 k = 0; k < 7; k++)
        fields13 |= 7u << (1 + 4 * k); // bits 1-3, 5-7, ..., 25-27
    reg_write32(r13, reg_read32(r13) & ~fields13);
    reg_write32(r12, reg_read32(r12) & ~(7u << 21 | 7u << 25 | 7u << 29));
    input_system_queue_init();
    if (input_system_queue) input_set_remap(input_system_queue, kRemap);
    g_sem = sem_create();
    g_kbdlck = timer_create(g_sem);
    key_repeat_start();
    g_desc = DeviceDescriptor{};
    g_desc.id = 20;
    g_desc.name = ptr_word(kName);
    g_desc.klass = 20;
    g_desc.suspend = fn_word(keypad_suspend);
    g_desc.resume = fn_word(keypad_resume);
    g_desc.power_off = fn_word(keypad_power_off);
    g_desc.level_change = fn_word(keypad_level);
    g_device = deviceRegister(&g_desc, 0, 100, nullptr);
    keypad_led_init();
    wakeupModuleRegister(keypad_wake_check, 0, nullptr, 0);
    ThreadGroup* group = con_driver_group("kbd driver");
    KernelThread* t = thr_create(is_error_ptr(group) ? nullptr : group, scan_thread, 0);
    if (!is_error_ptr(t)) thr_set_priority(t, 19);
}

u32 keypad_probe_key(u32 key) {
    u32 col = key ? 4 : 2, row = key ? 5 : 4;
    drive(u16(~(1u << col) & KEYPAD_COLUMNS_MASK));
    u32 rows = read_rows();
    drive(0);
    return rows == 1u << row;
}

u32 keypad_last_char() {
    return g_last_char;
}

u32 keypad_combo_state() {
    if ((g_combo & 9) == 9) return 2;
    if ((g_combo & 17) == 17) return 1;
    return 0;
}

void keypad_set_mode(u32 mode) {
    u32 keep = (mode & 0x10) ? 0 : (g_mode & 0xC);
    u32 old = g_mode;
    g_mode = (mode & ~0xCu) | ((mode & 0x10) ? (mode & 0xC) : keep);
    if ((old & 4) && !(g_mode & 4)) activity(0);
    if (((old & 0xC) & ~g_mode) && g_level != 100 && g_autolock_delay && !(g_mode & 0xC))
        g_autolock_deadline = ticks_now() + g_autolock_delay;
}
