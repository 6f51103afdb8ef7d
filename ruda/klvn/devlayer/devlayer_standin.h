// What the device layer's stand-ins saw (devlayer_standin.cpp).
#pragma once

#include <cstdint>

struct DevStandinCounts {
    volatile uint32_t repaints;
};
extern DevStandinCounts dev_standin_counts;
