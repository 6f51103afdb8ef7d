// Controls of the stand-ins in neighbour_standins.cpp (the power events reported) and of the
// battery tests' modem (tests/power/modem_fake.cpp).
#pragma once

#include "ruda/port/types.h"

struct StandinState {
    // Modem: battery voltages answered in turn (the last one repeats).
    bool modem_running;
    u16 voltages[16];
    u32 voltage_count;
    u32 voltage_next;
    u32 voltage_queries;
    u32 mailbox_commands;
    u32 power_events;
};

StandinState* standin_state();
void standin_reset();
