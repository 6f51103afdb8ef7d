// What a person would see of the handset's lights and feel of its motor, read from the blocks
// that drive them: the display backlight's PWL register pair, the LED pulse generator with the
// pin configuration's LED output select, and the GPIO lines of the keypad light, the camera
// flash and the vibrator. Control verbs (device "lights"): "state", and "gpio LINE..." for the
// driven level of any lines.
#include <cstdlib>
#include <string>

#include "ruda/omap/board/board_regs.h"
#include "ruda/omap/gpio/gpio_regs.h"
#include "sim/control.h"
#include "sim/devices/devices.h"

namespace sim {

namespace {

constexpr unsigned kKeypadLight = 75, kCameraFlash = 8, kVibrator = 145;
constexpr uint32_t kLedSelectWord = 0x10; // of the pin configuration block, bits 28-29
constexpr uint32_t kLedControl = 0, kLedEnable = 1;
constexpr uint32_t kLedOnBit = 0x80;

uint8_t byte_at(uint32_t phys) {
    return uint8_t(regfile_peek(phys & ~3u) >> (phys & 3) * 8);
}

// "1" for an output driven high, "0" for one driven low, "in" for a line nobody drives.
std::string line_level(unsigned line) {
    if (line >= GPIO_BANKS * 32) return "none";
    GpioBankState s = gpio_bank_state(line / 32);
    uint32_t bit = 1u << (line % 32);
    if (s.direction & bit) return "in";
    return s.data_out & bit ? "1" : "0";
}

std::string led_colour() {
    switch (regfile_peek(regblock::pinconf.phys + kLedSelectWord) >> 28 & 3) {
    case 1:
        return "red";
    case 2:
        return "green";
    default:
        return "none";
    }
}

std::string state() {
    uint8_t pwl_level = byte_at(regblock::pwl.phys), pwl_on = byte_at(regblock::pwl.phys + 1);
    uint8_t control = byte_at(regblock::led_pulse.phys + kLedControl);
    bool led_on = byte_at(regblock::led_pulse.phys + kLedEnable) && (control & kLedOnBit);
    return "ok backlight=" + std::string(pwl_on & 1 ? "on" : "off") +
           " backlight_level=" + std::to_string(pwl_level) +
           " keypad=" + line_level(kKeypadLight) + " flash=" + line_level(kCameraFlash) +
           " vibrator=" + (line_level(kVibrator) == "1" ? "on" : "off") +
           " led=" + (led_on ? led_colour() : "off");
}

std::string control(const std::vector<std::string>& a) {
    if (a.size() == 1 && a[0] == "state") return state();
    if (a.size() >= 2 && a[0] == "gpio") {
        std::string out = "ok";
        for (size_t i = 1; i < a.size(); i++) {
            char* end = nullptr;
            unsigned long line = strtoul(a[i].c_str(), &end, 10);
            if (a[i].empty() || *end) return "error lights gpio: '" + a[i] + "' is no line number";
            out += " " + a[i] + "=" + line_level(unsigned(line));
        }
        return out;
    }
    return "error usage: lights state | gpio LINE...";
}

} // namespace

void lights_model_init() {
    control_register("lights", control, "state | gpio LINE...");
}

} // namespace sim
