// Battery and charger sampling (see crvl_battery.h).
#include "ruda/omap/3.2/crvl/crvl_battery.h"

#include <cstring>
#include <initializer_list>

#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/crvl/crvl_board.h"
#include "ruda/omap/3.2/gsm-omap/gsm.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/board/platform.h"
#include "ruda/omap/board_services/board_services.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/port/neighbours/neighbours.h"
#include "ruda/port/power/battery_math.h"
#include "ruda/port/power/power_monitor.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u32 kLineChargerPresent = 34;
constexpr u32 kLineChargeStatus = 73;
constexpr u32 kLineBoardVariant = 77;
constexpr u32 kLineSourceA = 80;
constexpr u32 kLineSourceB = 84;
constexpr u32 kLineCurrentLow = 35;
constexpr u32 kLineCurrentHigh = 36;
constexpr u32 kChargeStatusIrq = 169;
constexpr u32 kBatteryVoltageCommand = 0x11;
constexpr u64 kResampleTicks = 325000; // 50 ms
constexpr u64 kRetryTicks = 6500000;   // 1 s
constexpr u32 kRing = 15;
constexpr s32 kChargerThreadPriority = 10;

struct Sampler {
    LockWord lock;
    u64 last_time;
    u16 last_status_line;
    u16 last_present_line;
    u32 charger_state;
    volatile u32 charge_status; // 0 none, 1 charging, 2 charged (charger thread)
    s32 code;
    u32 voltage;
    s32 percent;
    u32 average;
    u32 charge_reference;
    u16 ring[kRing];
    u32 ring_index;
    u32 ring_filled;
    u32 ring_sum;
    u32 curve;
    s32 smoothed;
    u32 first_rtc;
    bool sampled;
};

Sampler s = {0, 0, 0xFFFF, 0xFFFF, 1, 0, 0, 0, 0, 4166, 5000, {}, 0, 0, 0, 0, 0, 0, false};

s32 abs_diff(s32 a, s32 b) {
    return a > b ? a - b : b - a;
}

u32 ask_voltage(u8* buffer) {
    memset(buffer, 0, 16);
    if (gsm_mbox_command(kBatteryVoltageCommand, buffer) < 0) return 0xFFFFFFFFu;
    return u32(buffer[4] | buffer[5] << 8);
}

void ring_add(u32 mv) {
    if (s.ring_filled < kRing) {
        s.ring_sum += mv;
        s.ring_filled++;
        s.average = s.ring_sum / s.ring_filled;
    } else {
        s.ring_sum += mv - s.ring[s.ring_index];
        s.average = s.ring_sum / kRing;
    }
    s.ring[s.ring_index] = u16(mv);
    s.ring_index = (s.ring_index + 1) % kRing;
}

void finish_sample() {
    u8 buffer[16] = {};
    buffer[4] = 1;
    gsm_mbox_command(kBatteryVoltageCommand, buffer);
    s.last_time = ticks_now();
}

void sample_locked() {
    u16 status_line = u16(gpio_read(kLineChargeStatus));
    u16 present_line = u16(gpio_read(kLineChargerPresent));
    if (status_line == s.last_status_line && present_line == s.last_present_line &&
        ticks_now() - s.last_time < kResampleTicks)
        return;
    s.last_time = ticks_now();
    bool charger = present_line != 0;
    s.charger_state = charger ? 2 : 1;
    if (charger) {
        if (s.charge_status != 0) s.charge_status = status_line ? 1 : 2;
        s.code = s.charge_status == 2   ? kBatteryCharged
                 : s.charge_status == 1 ? kBatteryCharging
                                        : 0;
        battery_led_update();
    }

    u8 buffer[16];
    u32 reading = ask_voltage(buffer);
    if (reading == 0xFFFFFFFFu) {
        s.code = kBatteryUnknown;
        finish_sample();
        return;
    }
    if (reading == 0) {
        sleep_ticks(kRetryTicks);
        reading = ask_voltage(buffer);
        if (reading == 0 || reading == 0xFFFFFFFFu) reading = s.average ? s.average : 4000;
    }

    bool chosen = false;
    s32 percent = 0;
    if (charger) {
        s.curve = 0;
        s.charge_reference = reading;
    } else {
        bool usable = s.average != 0 && s.smoothed != 0 && s.last_present_line == 0 &&
                      reading < s.charge_reference;
        if (usable) {
            ring_add(reading);
            chosen = true;
            s32 diff = s32(reading) - s32(s.average);
            if (factory_mode_flags[2]) {
                s.curve = 0;
                percent = curve_percent(0, s32(reading));
            } else if (diff >= -30 && diff <= 20) {
                percent = curve_percent(s.curve, s32(s.average));
            } else {
                s32 best = 100;
                for (u32 c = 0; c < kCurveCount; c++) {
                    s32 p = curve_percent(c, s32(reading));
                    if (abs_diff(p, s.smoothed) < best) {
                        best = abs_diff(p, s.smoothed);
                        s.curve = c;
                        percent = p;
                    }
                }
            }
        }
    }
    if (!chosen) percent = curve_percent(s.curve, s32(reading));
    s.smoothed = s.sampled ? curve_percent(s.curve, s32(s.average)) : percent;

    s.last_status_line = status_line;
    s.last_present_line = present_line;
    if (!s.sampled) s.first_rtc = rtc_get_seconds();
    s.sampled = true;
    s.voltage = reading;
    s.percent = percent;
    if (!charger) {
        s.code = battery_code_from_percent(percent);
        battery_led_update();
    }
    finish_sample();
}

Semaphore* charger_sem;

u32 charger_thread(u32) {
    u32 pulses = 0;
    u64 last_high = 0;
    for (;;) {
        bool high = gpio_read(kLineChargeStatus) != 0;
        if (high) {
            u64 units = ticks_now() / 650000;
            u64 since = units - last_high;
            pulses = since >= 9 && since <= 11 ? pulses + 1 : 0;
            last_high = units;
        }
        if (pulses > 3) {
            if (s.charge_status != 0) {
                s.charge_status = 0;
                battery_monitor_poke();
            }
        } else {
            s.charge_status = high ? 1 : 2;
            battery_monitor_poke();
        }
        sem_wait(charger_sem);
        irq_enable(kChargeStatusIrq);
    }
}

} // namespace

void battery_sample() {
    lock_acquire(&s.lock);
    sample_locked();
    lock_release(&s.lock);
}

u32 battery_voltage() {
    battery_sample();
    return s.voltage;
}

s32 battery_percent() {
    battery_sample();
    return s.percent;
}

s32 battery_code() {
    battery_sample();
    return s.code;
}

u32 charger_state() {
    battery_sample();
    return s.charger_state;
}

s32 voltage_to_percent(s32 mv) {
    return curve_percent(s.curve, mv);
}

u32 charge_source_present() {
    return board_usb_power_present();
}

void charge_current_update() {
    if (!charge_source_present()) {
        gpio_write(kLineCurrentLow, 0);
        gpio_write(kLineCurrentHigh, 1);
    } else if (usb_power_budget() >= 500) {
        gpio_write(kLineCurrentHigh, 0);
        gpio_write(kLineCurrentLow, 1);
    } else {
        gpio_write(kLineCurrentLow, 0);
        gpio_write(kLineCurrentHigh, 0);
    }
}

void battery_led_update() {
    LedPattern p = battery_led_pattern(s.code, s32(power_status.battery_state),
                                       led_indication_flags[0] != 0, led_indication_flags[1] != 0);
    if (p.enabled)
        led_enable();
    else
        led_disable();
    led_output_select(p.selection);
    if (p.pulse) led_pulse_config(p.on, p.a, p.b);
}

void sleep_wake_interval(s32 a, s32 b) {
    s32 t = wake_interval_seconds(battery_percent(), a, b);
    if (t <= 0) return;
    if (!rtc_wake_pending_before(u32(t), 0)) rtc_wake_add_in(u32(t));
}

void charger_init() {
    for (u32 pin : {0xFD9Au, 0xFFEAu, 0xFF65u})
        pinmux_select(pin);
    gpio_set_input(kLineBoardVariant);
    pinmux_select(0xFCE6);
    gpio_set_input(kLineSourceA);
    led_output_select(3);
    if (gpio_read(kLineBoardVariant)) {
        pinmux_select(0xFEE6);
        gpio_set_input(kLineSourceB);
    }
    pinmux_select(0xFC63);
    pinmux_select(0xFCE3);
    for (u32 line : {kLineCurrentLow, kLineCurrentHigh}) {
        gpio_write(line, 0);
        gpio_set_output(line);
    }
    pinmux_select(0xFDE5);
    gpio_set_input(kLineChargeStatus);
    charger_sem = sem_create();
    if (!is_error_ptr(charger_sem)) {
        irq_set_edge(kChargeStatusIrq, 3);
        irq_attach(charger_sem, kChargeStatusIrq);
        KernelThread* t = thr_create(nullptr, charger_thread, 0);
        if (!is_error_ptr(t))
            thr_set_priority(t, kChargerThreadPriority);
        else
            kprintf("charger_init: cannot create the charger thread\n");
    }
    charge_current_update();
}

BatterySamplerView battery_sampler_view() {
    return {s.curve, s.average, s.charge_reference, s.ring_filled, s.smoothed, s.charge_status};
}
