// What the device layer's stand-ins saw (devlayer_standin.cpp).
#pragma once

#include <cstdint>

struct DevStandinCounts {
    volatile uint32_t legacy_events;
    volatile int32_t last_event_type;
    volatile int32_t last_event_value;
    volatile uint32_t repaints;
    volatile uint32_t reset_clears;
};
extern DevStandinCounts dev_standin_counts;
