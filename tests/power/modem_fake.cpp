// A modem for the battery tests: answers the battery-voltage mailbox command with the voltages
// that the test put into the stand-in state, in turn (the last one repeats).
#include "ruda/omap/3.2/gsm-omap/gsm.h"
#include "ruda/port/neighbours/neighbour_standins.h"
#include "ruda/port/neighbours/neighbours.h"

namespace {
constexpr u32 kBatteryVoltageCommand = 0x11;
} // namespace

s32 gsm_mbox_command(u32 command, void* buffer) {
    StandinState& state = *standin_state();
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
