// Controls of the stand-ins in neighbour_standins.cpp: the RTC seconds, GPIO levels, a modem that
// answers the battery-voltage mailbox command, and a record of the RTC wake-ups scheduled.
#pragma once

#include "ruda/port/types.h"

struct StandinState {
    u32 rtc_seconds;
    u8 gpio_level[192];
    u8 gpio_output[192];
    // Modem: battery voltages answered in turn (the last one repeats).
    bool modem_running;
    u16 voltages[16];
    u32 voltage_count;
    u32 voltage_next;
    u32 voltage_queries;
    u32 mailbox_commands;
    // RTC wake-ups: the earliest pending entry (relative seconds at the time it was added).
    u32 wake_pending_at; // rtc seconds, 0 when none
    u32 wake_adds;
};

StandinState* standin_state();
void standin_reset();

// Further records of the stand-ins: pins selected, interrupt lines, USB grant, power events.
struct Semaphore;
struct StandinRecords {
    u32 pins[32];
    u32 pin_count;
    u32 usb_budget;
    u32 power_events;
    Semaphore* irq_sem[320];
    u8 irq_edge[320];
    u32 irq_enables;
};
StandinRecords* standin_records();
