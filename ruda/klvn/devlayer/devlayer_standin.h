// What the device layer's stand-ins saw (devlayer_standin.cpp).
#pragma once

#include <cstdint>

struct DevStandinCounts {
    volatile uint32_t repaints;
    volatile uint32_t provLaunches; // DevLaunchBrowserForProv
    volatile uint32_t provDone;     // DevProvisioningDone
};
extern DevStandinCounts dev_standin_counts;
