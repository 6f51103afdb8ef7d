// Weak stand-ins for the neighbours of the power manager (Bluetooth) until each is linked in.
#include "ruda/omap/3.2/crvl/crvl_pmgr.h"

__attribute__((weak)) void bluecore_power_down() {}
