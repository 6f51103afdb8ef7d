// Weak stand-ins of neighbouring services (see neighbours.h and neighbour_standins.h).
#include "ruda/port/neighbours/neighbour_standins.h"

#include <cstring>

#include "native/os_entry.h"
#include "ruda/port/neighbours/neighbours.h"

namespace {
StandinState state;
} // namespace

StandinState* standin_state() {
    return &state;
}
void standin_reset() {
    memset(&state, 0, sizeof state);
}

__attribute__((weak)) u8 factory_mode_flags[3];
__attribute__((weak)) u8 led_indication_flags[2];

__attribute__((weak)) void reportPowerEvent() {
    state.power_events++;
}
