// The charger as the handset's power inputs see it: with external power the charger-present line
// (GPIO 34) is high, and the charge-status line (GPIO 73) high while the battery charges. The
// launcher's --ac sets the state at power-on; control verbs (device "power"): "ac on|off" (a host
// end kept across the image's restarts, like a plugged cable) and "state". The battery's voltage
// is the modem's to report ("modem battery MV").
#include <string>

#include "sim/control.h"
#include "sim/devices/devices.h"
#include "sim/internal.h"

namespace sim {

namespace {

constexpr unsigned kChargerPresent = 34, kChargeStatus = 73;

bool g_ac;

void drive_lines() {
    gpio_drive(kChargerPresent, g_ac);
    gpio_drive(kChargeStatus, g_ac);
}

std::string control(const std::vector<std::string>& a) {
    if (a.size() == 2 && a[0] == "ac" && (a[1] == "on" || a[1] == "off")) {
        models_lock();
        g_ac = a[1] == "on";
        drive_lines();
        models_unlock();
        return "ok";
    }
    if (a.size() == 1 && a[0] == "state") {
        models_lock();
        bool ac = g_ac;
        models_unlock();
        return std::string("ok ac=") + (ac ? "on" : "off");
    }
    return "error usage: power ac on|off | power state";
}

std::string host_end(const std::vector<std::string>& a) {
    return !a.empty() && a[0] == "ac" ? "ac" : "";
}

} // namespace

void power_model_init(bool ac) {
    g_ac = ac;
    drive_lines();
    control_register("power", control, "ac on|off | state");
    control_keep_host_ends("power", host_end);
}

} // namespace sim
