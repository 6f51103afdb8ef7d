// The charger as the control socket names it: the charger is the USB cable (its bus power on
// GPIO 34 is what the power manager reads as external power), so "power ac on|off" plugs or
// pulls that cable as "usb cable in|out" does, and is kept across the image's restarts as the
// cable is. "power state" reports it.
#include <string>

#include "sim/control.h"
#include "sim/devices/devices.h"
#include "sim/devices/usb.h"

namespace sim {

namespace {

std::string control(const std::vector<std::string>& a) {
    if (a.size() == 2 && a[0] == "ac" && (a[1] == "on" || a[1] == "off"))
        return control_command(a[1] == "on" ? "usb cable in" : "usb cable out");
    if (a.size() == 1 && a[0] == "state")
        return std::string("ok ac=") + (usb_model_state().cable ? "on" : "off");
    return "error usage: power ac on|off | power state";
}

} // namespace

void power_model_init() {
    control_register("power", control, "ac on|off | state");
}

} // namespace sim
