// The LCD panel's serial command link, driven by software on the GPIO lines of
// ruda/hw/vid/lcdcore-arm/panel_regs.h (the panel takes the data line at each rising clock edge;
// chip select and reset are low active). Two panel types: the Toppoly panel takes 16-bit frames
// (register << 9, a read bit, the value) and answers a read of register 0 with its identification
// byte, shifted out on the data line at each falling clock edge; the Sony panel takes 9-bit frames
// (a first bit of 1: register index; 0: value for the last index) and answers nothing. Every frame
// is decoded and checked: its length (the Sony panel ignores frames of other lengths, such as the
// identification read), the panel being powered and out of reset, the read bit.
// Control verbs (device "panel"): type toppoly|sony, status.
#include <cstdio>
#include <cstring>
#include <string>

#include "ruda/hw/vid/lcdcore-arm/panel_regs.h"
#include "sim/control.h"
#include "sim/devices/devices.h"
#include "sim/internal.h"

namespace sim {

namespace {

struct Panel {
    PanelType type = PanelType::Toppoly;
    bool power, reset_low, selected, clock, data;
    uint32_t bits, value;
    int read_bits = -1; // bits of the answer still to shift out; -1: not reading
    uint8_t answer;
    int sony_index = -1; // the register a Sony value frame goes to
    uint8_t regs[256];
    uint32_t frames, writes, errors;
    std::string last_error;
} g;

void error(const char* what) {
    g.errors++;
    g.last_error = what;
}

void write_register(unsigned reg, unsigned value) {
    if (!g.power) return error("command while the panel is off");
    if (g.reset_low) return error("command during reset");
    g.regs[reg & 0xFF] = uint8_t(value);
    g.writes++;
}

void end_frame() {
    g.frames++;
    if (g.read_bits >= 0) {
        if (g.read_bits != 0) error("read ended early");
        g.read_bits = -1;
        return;
    }
    if (g.type == PanelType::Toppoly) {
        if (g.bits != 16) return error("Toppoly frame not of 16 bits");
        if (g.value >> 8 & 1) return error("Toppoly write with the read bit set");
        write_register(g.value >> 9, g.value & 0xFF);
    } else {
        // Frames of another length (the Toppoly identification read among them) do not reach a
        // register.
        if (g.bits != 9) return;
        if (g.value >> 8 & 1) {
            g.sony_index = int(g.value & 0xFF);
        } else if (g.sony_index < 0) {
            error("Sony value without an index");
        } else {
            write_register(unsigned(g.sony_index), g.value & 0xFF);
        }
    }
}

void rising_clock() {
    if (g.read_bits >= 0) return;
    g.value = g.value << 1 | (g.data ? 1 : 0);
    g.bits++;
    // A Toppoly read: the first byte's low bit; register 0 answers the identification.
    if (g.type == PanelType::Toppoly && g.bits == 8 && (g.value & 1)) {
        if (!g.power || g.reset_low) return error("read while the panel is off");
        g.answer = (g.value >> 1) == 0 ? PANEL_TOPPOLY_ID : g.regs[g.value >> 1];
        g.read_bits = 8;
    }
}

void falling_clock() {
    if (g.read_bits <= 0) return;
    g.read_bits--;
    gpio_drive(PANEL_DATA_GPIO, (g.answer >> g.read_bits) & 1);
}

void line_changed(unsigned line, bool level) {
    switch (line) {
    case PANEL_POWER_GPIO:
        if (g.power && !level) memset(g.regs, 0, sizeof g.regs);
        g.power = level;
        break;
    case PANEL_RESET_GPIO:
        if (g.reset_low && level) memset(g.regs, 0, sizeof g.regs); // the end of a reset pulse
        g.reset_low = !level;
        break;
    case PANEL_SELECT_GPIO:
        if (!level && !g.selected) {
            g.bits = g.value = 0;
            g.read_bits = -1;
        } else if (level && g.selected) {
            end_frame();
            gpio_drive(PANEL_DATA_GPIO, false);
        }
        g.selected = !level;
        break;
    case PANEL_CLOCK_GPIO:
        if (g.selected && level && !g.clock) rising_clock();
        if (g.selected && !level && g.clock) falling_clock();
        g.clock = level;
        break;
    case PANEL_DATA_GPIO:
        g.data = level;
        break;
    }
}

// The panel's state as its registers say: on, standby (Toppoly) or asleep (Sony), off.
const char* state() {
    if (!g.power) return "off";
    if (g.type == PanelType::Toppoly)
        return g.regs[2] == 128 ? "on" : g.regs[2] == 192 ? "standby" : "reset";
    return g.regs[17] == 129 ? "on" : g.regs[17] == 1 ? "asleep" : "reset";
}

std::string control(const std::vector<std::string>& args) {
    if (args.size() == 2 && args[0] == "type" && (args[1] == "toppoly" || args[1] == "sony")) {
        panel_set_type(args[1] == "toppoly" ? PanelType::Toppoly : PanelType::Sony);
        return "ok";
    }
    if (args.size() == 1 && args[0] == "status") {
        PanelStatus s = panel_status();
        char buf[200];
        snprintf(buf, sizeof buf, "ok %s %s frames %u writes %u errors %u%s%s",
                 s.type == PanelType::Toppoly ? "toppoly" : "sony", s.state.c_str(), s.frames,
                 s.writes, s.errors, s.errors ? " last " : "", s.last_error.c_str());
        return buf;
    }
    return "error usage: panel type toppoly|sony | panel status";
}

} // namespace

void panel_set_type(PanelType type) {
    models_lock();
    g.type = type;
    models_unlock();
}

PanelStatus panel_status() {
    models_lock();
    PanelStatus s{g.type, state(), g.frames, g.writes, g.errors, g.last_error, {}};
    memcpy(s.regs, g.regs, sizeof s.regs);
    models_unlock();
    return s;
}

void panel_model_init(PanelType type) {
    models_lock();
    g = Panel{};
    g.type = type;
    gpio_output_hook(line_changed);
    models_unlock();
    control_register("panel", control,
                     "type toppoly|sony | status");
}

} // namespace sim
