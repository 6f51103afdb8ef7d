// Weak stand-ins for the neighbours of the power manager (Bluetooth) until each is linked in.
#include "ruda/omap/crvl_pmgr.h"

__attribute__((weak)) void bluecore_power_down() {}
