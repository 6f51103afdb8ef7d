// Weak stand-ins of neighbouring services (see neighbours.h and neighbour_standins.h).
#include "ruda/port/neighbour_standins.h"

#include <cstring>

#include "ruda/port/neighbours.h"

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

__attribute__((weak)) u8 factory_mode_flags[3];
__attribute__((weak)) u8 led_indication_flags[2];

__attribute__((weak)) void reportPowerEvent() {
    state.power_events++;
}
