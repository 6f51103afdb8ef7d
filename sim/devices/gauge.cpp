// The clock gauge: counts the 32 kHz clock and a high-frequency clock over the span between its
// start and stop writes (whole periods of the 32 kHz clock), as the real-time clock's calibration
// measures them.
#include <cstring>

#include "ruda/omap/board/board_regs.h"
#include "ruda/omap/rtc/rtc_regs.h"
#include "sim/devices/devices.h"
#include "sim/internal.h"

namespace sim {

namespace {

constexpr uint32_t kBase = regblock::ulpd.phys;

double g_low_hz = 32768, g_hf_hz = 13000000;
bool g_running;
uint64_t g_start_tick;
uint32_t g_low_count, g_hf_count;

uint8_t g_plain[ULPD_SIZE];

uint32_t gauge_read(void*, uint32_t off, unsigned) {
    models_lock();
    uint32_t v = 0;
    switch (off) {
    case GAUGE_LOW_LO:
        v = g_low_count & 0xFFFF;
        break;
    case GAUGE_LOW_HI:
        v = g_low_count >> 16;
        break;
    case GAUGE_HIGH_LO:
        v = g_hf_count & 0xFFFF;
        break;
    case GAUGE_HIGH_HI:
        v = g_hf_count >> 16;
        break;
    case GAUGE_START:
        v = g_running ? 1 : 0;
        break;
    case GAUGE_STATUS:
        v = 0;
        break;
    default:
        if (off < sizeof g_plain) memcpy(&v, g_plain + off, 2);
        break;
    }
    models_unlock();
    return v;
}

void gauge_write(void*, uint32_t off, uint32_t v, unsigned size) {
    if (off > GAUGE_STATUS && off + size <= sizeof g_plain) {  // the other ULPD registers only store
        models_lock();
        memcpy(g_plain + off, &v, size);
        models_unlock();
        return;
    }
    if (off != GAUGE_START) return;
    models_lock();
    if ((v & 1) && !g_running) {
        g_running = true;
        g_start_tick = ticks();
    } else if (!(v & 1) && g_running) {
        g_running = false;
        double s = double(ticks() - g_start_tick) / double(kTicksPerSecond);
        // The gauge counts whole 32 kHz periods and the high-frequency clock across them.
        g_low_count = uint32_t(s * g_low_hz);
        double hf = double(g_low_count) / g_low_hz * g_hf_hz;
        g_hf_count = hf >= GAUGE_HIGH_LIMIT ? GAUGE_HIGH_LIMIT : uint32_t(hf);
    }
    models_unlock();
}

const DeviceOps kOps = {gauge_read, gauge_write};

} // namespace

void gauge_init() {
    g_running = false;
    g_low_count = g_hf_count = 0;
    map_device(kBase, ULPD_SIZE, &kOps, nullptr, "clock gauge");
}

void gauge_set_clocks(double low_hz, double hf_hz) {
    models_lock();
    g_low_hz = low_hz;
    g_hf_hz = hf_hz;
    models_unlock();
}

} // namespace sim
