// The real-time clock's register block (8-bit registers, time and alarm in BCD) and the clock
// gauge of the ULPD block (16-bit registers) that calibrates it, as the driver programs them and
// the models answer.
#pragma once

#include "ruda/port/types.h"

enum : u32 {
    RTC_TIME = 0x00,  // seconds, minutes, hours, day, month, year: six BCD bytes
    RTC_ALARM = 0x08, // the same six fields of the alarm
    RTC_CONTROL = 0x10,
    RTC_STATUS = 0x11,
    RTC_ENABLES = 0x12,
    RTC_COMP_LOW = 0x13, // drift compensation, four bits each
    RTC_COMP_HIGH = 0x14,
    RTC_SIZE = 0x18,
};
constexpr u32 RTC_FIELDS = 6;

constexpr u8 RTC_STATUS_BUSY = 1u << 0, RTC_STATUS_ALARM = 1u << 6, RTC_STATUS_POWER_UP = 1u << 7;
constexpr u32 RTC_ENABLE_SECOND = 1u << 2, RTC_ENABLE_ALARM = 1u << 3;
// The every-second interrupt and the alarm's (high while the alarm flag and its enable are set).
constexpr u32 IRQ_RTC_SECOND = 57, IRQ_RTC_ALARM = 58;

enum : u32 {
    GAUGE_LOW_LO = 0x00, // 32 kHz periods counted, low and high half
    GAUGE_LOW_HI = 0x04,
    GAUGE_HIGH_LO = 0x08, // high-frequency periods across them
    GAUGE_HIGH_HI = 0x0C,
    GAUGE_START = 0x10, // bit 0: counting
    GAUGE_STATUS = 0x14,
    ULPD_SIZE = 0x12C, // the rest of the block only stores
};
constexpr u32 GAUGE_HIGH_LIMIT = 0x3FFFFF; // the high-frequency count saturates here
