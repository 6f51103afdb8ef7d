// Weak stand-ins of neighbouring services (see neighbours.h and neighbour_standins.h).
#include "ruda/port/neighbour_standins.h"

#include <cstdarg>
#include <cstring>

#include "ruda/port/neighbours.h"
#include "ruda/port/print.h"

namespace {
StandinState state;
constexpr u32 kBatteryVoltageCommand = 0x11;
} // namespace

StandinState* standin_state() {
    return &state;
}
void standin_reset() {
    memset(&state, 0, sizeof state);
}

__attribute__((weak)) u32 rtc_get_seconds() {
    return state.rtc_seconds;
}

__attribute__((weak)) u32 gpio_read(u32 line) {
    return line < 192 ? state.gpio_level[line] : 0;
}

__attribute__((weak)) void gpio_write(u32 line, u32 value) {
    if (line < 192) state.gpio_level[line] = (value & 0xFF) != 0;
}

__attribute__((weak)) void gpio_set_output(u32 line) {
    if (line < 192) state.gpio_output[line] = 1;
}

__attribute__((weak)) void gpio_set_input(u32 line) {
    if (line < 192) state.gpio_output[line] = 0;
}

__attribute__((weak)) u32 rtc_wake_pending_before(u32 seconds, u32 absolute) {
    u32 limit = absolute ? seconds : state.rtc_seconds + seconds;
    return state.wake_pending_at != 0 && state.wake_pending_at < limit;
}

__attribute__((weak)) u32 rtc_wake_add_in(u32 seconds) {
    u32 at = state.rtc_seconds + seconds;
    if (state.wake_pending_at == 0 || at < state.wake_pending_at) state.wake_pending_at = at;
    state.wake_adds++;
    return 0;
}

__attribute__((weak)) s32 gsm_mbox_command(u32 command, void* buffer) {
    state.mailbox_commands++;
    if (!state.modem_running) return -1;
    u8* b = static_cast<u8*>(buffer);
    if (command == kBatteryVoltageCommand && b[4] == 0) {
        u16 mv = 0;
        if (state.voltage_count) {
            u32 i = state.voltage_next < state.voltage_count ? state.voltage_next++
                                                             : state.voltage_count - 1;
            mv = state.voltages[i];
        }
        state.voltage_queries++;
        b[4] = u8(mv);
        b[5] = u8(mv >> 8);
    }
    return 0;
}

namespace {
StandinRecords records;
}

StandinRecords* standin_records() {
    return &records;
}

__attribute__((weak)) void pinmux_select(u32 pin_code) {
    if (records.pin_count < 32) records.pins[records.pin_count++] = pin_code;
}

__attribute__((weak)) void irq_set_edge(u32 line, u8 sensitivity) {
    if (line < 320) records.irq_edge[line] = sensitivity;
}

__attribute__((weak)) void irq_attach(Semaphore* s, u32 line) {
    if (line < 320) records.irq_sem[line] = s;
}

__attribute__((weak)) void irq_enable(u32) {
    records.irq_enables++;
}

__attribute__((weak)) u32 usb_power_budget() {
    return records.usb_budget ? records.usb_budget : 100;
}

__attribute__((weak)) u8 factory_mode_flags[3];
__attribute__((weak)) u8 led_indication_flags[2];

__attribute__((weak)) void reportPowerEvent() {
    records.power_events++;
}
