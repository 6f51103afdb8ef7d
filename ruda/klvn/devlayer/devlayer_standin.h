// What the device layer's stand-ins saw (devlayer_standin.cpp).
#pragma once

#include <cstdint>

struct DevStandinCounts {
    volatile uint32_t repaints;
    volatile uint32_t provLaunches; // DevLaunchBrowserForProv
    volatile uint32_t provDone;     // DevProvisioningDone
    volatile uint32_t securityIcon;  // the last DevShowSecurityIcon state
    volatile uint32_t securityCalls; // DevShowSecurityIcon calls
};
extern DevStandinCounts dev_standin_counts;
