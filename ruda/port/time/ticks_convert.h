// Conversions from time units to 6.5 MHz ticks.
#pragma once

#include "ruda/port/types.h"

u64 ticks_from_ms(u64 ms); // ms x 6500
u64 ticks_from_us(u64 us); // us x 13 / 2, truncated
u64 ticks_from_ns(u64 ns); // ns x 0.0065 in 32-bit binary fraction, truncated
