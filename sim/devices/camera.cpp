// The camera: the processor's camera interface (clocks, FIFO, frame interrupt on line 63, the
// FIFO's DMA request line 20), its I2C controller, and the sensor at I2C address 0x30 with the
// registers the driver programs (identification, reset, sleep, size and format, clock
// divider, extra lines, exposure, gain). While the sensor runs and the interface
// captures, a frame of the scene is read out into the FIFO every frame period, at the
// configured size and rate, in YUYV or RGB565; what the DMA has not taken by the next frame is
// an overflow. The sensor is
// powered by GPIO 79; the flash LED is GPIO 8.
// Control verbs (device "camera"): state, source PATH|pattern, sensor PID VER.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ruda/omap/3.2/camera-crvl/camif_regs.h"
#include "sim/control.h"
#include "sim/devices/camera_source.h"
#include "sim/devices/devices.h"
#include "sim/internal.h"
#include "sim/sim.h"

namespace sim {

namespace {

struct Camera {
    uint32_t reg[CAMIF_SIZE / 4];
    std::vector<uint32_t> fifo;
    size_t fifo_at = 0;
    uint32_t peak = 0;
    // The sensor.
    uint8_t ov[256];
    uint8_t pid = 0x96, ver = 0x52;
    // I2C.
    uint16_t i2c[I2C_SIZE / 2];
    std::vector<uint8_t> tx, rx;
    uint8_t pointer = 0;
    // The scene and its last rendering.
    Picture source;
    bool have_source = false;
    std::string source_name = "pattern";
    std::vector<uint32_t> frame;
    unsigned frame_w = 0, frame_h = 0;
    bool frame_rgb = false, frame_valid = false;
    double mean_luma = 128;
    // Timing and counts.
    int frame_event = -1;
    unsigned slice = 0;
    bool synced = false;      // with frame sync, data flows from the first frame start on
    bool end_pending = false; // the frame's end waits for the FIFO to empty
    int end_event = -1;
    uint64_t frames = 0, overflows = 0;
} g;

uint32_t& r(uint32_t off) {
    return g.reg[off / 4];
}

bool gpio_out(unsigned line) {
    GpioBankState s = gpio_bank_state(line / 32);
    uint32_t bit = 1u << (line % 32);
    return !(s.direction & bit) && (s.data_out & bit);
}

bool sensor_powered() {
    return gpio_out(CAM_POWER_GPIO) && (r(CAMIF_CTRLCLOCK) & CAMIF_CLOCK_SENSOR) &&
           !(r(CAMIF_GPIO) & 1);
}

void sensor_reset() {
    memset(g.ov, 0, sizeof g.ov);
    g.ov[OV_PID] = g.pid;
    g.ov[OV_VER] = g.ver;
    g.ov[OV_AEW] = 0x80;
    g.ov[OV_CLKRC] = 1;
}

void size_of(uint8_t com7, unsigned* w, unsigned* h) {
    switch (com7 & 0x78) {
    case OV_SIZE_VGA:
        *w = 640, *h = 480;
        break;
    case OV_SIZE_CIF:
        *w = 352, *h = 288;
        break;
    case OV_SIZE_QVGA:
        *w = 320, *h = 240;
        break;
    case OV_SIZE_QCIF:
        *w = 176, *h = 144;
        break;
    default:
        *w = 1280, *h = 1024;
    }
}

bool streaming() {
    return sensor_powered() && !(g.ov[OV_COM2] & OV_COM2_SLEEP) &&
           (r(CAMIF_CTRLCLOCK) & CAMIF_CLOCK_CAPTURE) && (r(CAMIF_MODE) & CAMIF_MODE_FIFO_ON) &&
           (r(CAMIF_MODE) & CAMIF_MODE_DMA);
}

uint64_t frame_ticks() {
    uint32_t extra = g.ov[OV_ADVFL] | uint32_t(g.ov[OV_ADVFH]) << 8;
    uint32_t divider = (g.ov[OV_CLKRC] & 0x3F) + 1;
    return uint64_t(OV_LINES + extra) * divider * kTicksPerSecond / OV_LINES_PER_SECOND;
}

// The exposure the sensor settles on for the scene: longer for darker scenes.
void auto_exposure() {
    double luma = g.mean_luma < 4 ? 4 : g.mean_luma;
    uint32_t lines = uint32_t(g.ov[OV_AEW] * 256.0 / luma);
    if (lines > 0xFFFF) lines = 0xFFFF;
    g.ov[OV_AECH] = uint8_t(lines >> 10 & 0x3F);
    g.ov[OV_AEC] = uint8_t(lines >> 2);
    g.ov[OV_AECL] = uint8_t((g.ov[OV_AECL] & ~3u) | (lines & 3));
}

// The fixed analogue gain while the automatic gain is off (which the model keeps at x1).
double gain() {
    if (g.ov[OV_COM8] & OV_COM8_AGC) return 1.0;
    uint8_t v = g.ov[OV_GAIN];
    double f = 1.0 + (v & 0x0F) / 16.0;
    for (unsigned bit = 4; bit < 8; bit++)
        if (v & (1u << bit)) f *= 2.0;
    return f;
}

void apply_gain(Picture* p) {
    double f = gain();
    if (f == 1.0) return;
    for (uint8_t& c : p->rgb) {
        double v = c * f;
        c = uint8_t(v > 255.0 ? 255.0 : v);
    }
}

void render() {
    unsigned w, h;
    size_of(g.ov[OV_COM7], &w, &h);
    bool rgb = g.ov[OV_COM7] & OV_COM7_RGB;
    if (g.frame_valid && w == g.frame_w && h == g.frame_h && rgb == g.frame_rgb) return;
    Picture p = g.have_source ? picture_scale(g.source, w, h) : picture_bars(w, h);
    apply_gain(&p);
    g.mean_luma = picture_mean_luma(p);
    g.frame = picture_words(p, rgb);
    g.frame_w = w;
    g.frame_h = h;
    g.frame_rgb = rgb;
    g.frame_valid = true;
}

uint32_t threshold() {
    uint32_t t = r(CAMIF_MODE) >> CAMIF_MODE_THRESHOLD_SHIFT & 0x7F;
    return t ? t : 1;
}

void update_request() {
    size_t left = g.fifo.size() - g.fifo_at;
    dma_request(CAMIF_REQUEST, (r(CAMIF_MODE) & CAMIF_MODE_DMA) && left >= threshold());
}

void frame_out(void*);

// A frame is read out in slices over nine tenths of its period; the frame's end (and its
// interrupt) follows after the vertical blanking.
constexpr unsigned kSlices = 16;
constexpr uint64_t kEndDelay = kTicksPerSecond / 500; // 2 ms

// The end of a frame the interface took in (not of one it joined halfway).
void frame_end() {
    if (g.end_event >= 0) cancel_event(g.end_event);
    g.end_event = -1;
    g.end_pending = false;
    r(CAMIF_IT_STATUS) |= CAMIF_IT_FRAME_END;
    if ((r(CAMIF_MODE) & CAMIF_MODE_FRAME_IRQ) && g.synced) intc_pulse(CAMIF_LINE);
}

void frame_end_event(void*) {
    models_lock();
    g.end_event = -1;
    if (g.end_pending) frame_end();
    models_unlock();
}

uint64_t step_ticks() {
    uint64_t t = frame_ticks();
    return g.slice < kSlices ? t * 9 / 10 / kSlices : t / 10;
}

void arm() {
    if (g.frame_event >= 0 || !streaming()) return;
    g.frame_event = schedule_event(ticks() + step_ticks(), frame_out, nullptr);
}

void frame_out(void*) {
    models_lock();
    g.frame_event = -1;
    if (!streaming()) {
        g.slice = 0;
    } else if (g.slice < kSlices) {
        if (g.slice == 0) {
            // What the DMA left of the last frame is lost.
            if (g.fifo_at < g.fifo.size()) {
                g.overflows++;
                r(CAMIF_IT_STATUS) |= CAMIF_IT_OVERFLOW;
            }
            if (g.end_pending) frame_end();
            render();
            auto_exposure();
            g.fifo.clear();
            g.fifo_at = 0;
            g.frames++;
            g.synced = true;
            r(CAMIF_IT_STATUS) |= CAMIF_IT_FRAME_START;
        }
        size_t from = g.frame.size() * g.slice / kSlices;
        size_t to = g.frame.size() * (g.slice + 1) / kSlices;
        if (g.synced || !(r(CAMIF_MODE) & CAMIF_MODE_FRAME_SYNC))
            g.fifo.insert(g.fifo.end(), g.frame.begin() + long(from), g.frame.begin() + long(to));
        if (g.fifo.size() - g.fifo_at > g.peak) g.peak = uint32_t(g.fifo.size() - g.fifo_at);
        g.slice++;
        update_request();
    } else {
        g.slice = 0;
        // The interface ends the frame once its FIFO is empty (at the latest when the next
        // frame starts).
        if (g.fifo_at < g.fifo.size())
            g.end_pending = true;
        else
            frame_end();
    }
    arm();
    models_unlock();
}

void stop_capture() {
    g.fifo.clear();
    g.fifo_at = 0;
    g.synced = false;
    g.end_pending = false;
    if (g.end_event >= 0) cancel_event(g.end_event);
    g.end_event = -1;
    update_request();
}

// What a read of the FIFO's data register does besides taking a word: the request line drops
// below the threshold, and the frame's end follows once the FIFO is empty.
void after_fifo_read() {
    if (g.fifo.size() - g.fifo_at < threshold()) update_request();
    // The frame ends a little after its last data left (the handler of the DMA's last block
    // comes first).
    if (g.end_pending && g.fifo_at == g.fifo.size() && g.end_event < 0)
        g.end_event = schedule_event(ticks() + kEndDelay, frame_end_event, nullptr);
}

// count reads of the FIFO's data register into memory at once (words past the FIFO's end read
// 0): the FIFO only shrinks, so checking after the last read is what each read would have done.
void fifo_read_run(uint8_t* memory, uint32_t count) {
    size_t n = g.fifo.size() - g.fifo_at;
    if (n > count) n = count;
    if (n) memcpy(memory, g.fifo.data() + g.fifo_at, n * 4);
    memset(memory + n * 4, 0, (count - n) * 4);
    g.fifo_at += n;
    after_fifo_read();
}

uint32_t camif_read(void*, uint32_t off, unsigned) {
    models_lock();
    uint32_t v = 0;
    switch (off) {
    case CAMIF_CAMDATA:
        if (g.fifo_at < g.fifo.size()) v = g.fifo[g.fifo_at++];
        after_fifo_read();
        break;
    case CAMIF_IT_STATUS:
        v = r(CAMIF_IT_STATUS);
        r(CAMIF_IT_STATUS) = 0;
        break;
    case CAMIF_STATUS:
        v = g.fifo_at < g.fifo.size() ? 1 : 0;
        break;
    case CAMIF_PEAK_COUNTER:
        v = g.peak;
        break;
    default:
        if (off < CAMIF_SIZE) v = r(off & ~3u);
    }
    models_unlock();
    return v;
}

void camif_write(void*, uint32_t off, uint32_t value, unsigned) {
    models_lock();
    if (off < CAMIF_SIZE && off != CAMIF_CAMDATA && off != CAMIF_IT_STATUS && off != CAMIF_STATUS &&
        off != CAMIF_PEAK_COUNTER) {
        bool was = streaming();
        bool held = r(CAMIF_GPIO) & 1;
        r(off & ~3u) = value;
        if (off == CAMIF_GPIO && !held && (value & 1)) sensor_reset();
        if (was && !streaming()) stop_capture();
        if (off == CAMIF_MODE && !(value & CAMIF_MODE_DMA)) stop_capture();
        arm();
    }
    models_unlock();
}

void sensor_write(uint8_t reg, uint8_t value) {
    if (reg == OV_PID || reg == OV_VER) return;
    if (reg == OV_COM7 && (value & OV_COM7_RESET)) {
        sensor_reset();
        g.frame_valid = false;
        return;
    }
    if (reg == OV_COM7 || reg == OV_GAIN || reg == OV_COM8) g.frame_valid = false;
    g.ov[reg] = value;
}

// A transfer runs at once: the sensor answers only at its address and while powered.
void i2c_transfer() {
    uint16_t con = g.i2c[I2C_CON / 2];
    uint16_t count = g.i2c[I2C_CNT / 2];
    bool ours = g.i2c[I2C_SA / 2] == CAM_SENSOR_ADDRESS && sensor_powered();
    g.i2c[I2C_CON / 2] = uint16_t(con & ~I2C_CON_STT);
    if (!ours || !(con & I2C_CON_EN)) {
        g.tx.clear();
        g.i2c[I2C_STAT / 2] |= I2C_STAT_NACK | I2C_STAT_ARDY;
        return;
    }
    if (con & I2C_CON_TRX) {
        if (!g.tx.empty()) g.pointer = g.tx[0];
        for (size_t i = 1; i < g.tx.size() && i < count; i++)
            sensor_write(uint8_t(g.pointer + i - 1), g.tx[i]);
        g.tx.clear();
    } else {
        g.rx.clear();
        for (unsigned i = 0; i < count; i++)
            g.rx.push_back(g.ov[uint8_t(g.pointer + i)]);
        g.i2c[I2C_STAT / 2] |= I2C_STAT_RRDY;
    }
    g.i2c[I2C_STAT / 2] |= I2C_STAT_ARDY;
    arm();
}

uint32_t i2c_read(void*, uint32_t off, unsigned) {
    models_lock();
    uint32_t v = 0;
    if (off == I2C_DATA) {
        if (!g.rx.empty()) {
            v = g.rx.front();
            g.rx.erase(g.rx.begin());
        }
        if (g.rx.empty()) g.i2c[I2C_STAT / 2] &= uint16_t(~I2C_STAT_RRDY);
    } else if (off < I2C_SIZE) {
        v = g.i2c[off / 2];
    }
    models_unlock();
    return v;
}

void i2c_write(void*, uint32_t off, uint32_t value, unsigned) {
    models_lock();
    if (off == I2C_DATA) {
        g.tx.push_back(uint8_t(value));
    } else if (off == I2C_STAT) {
        g.i2c[I2C_STAT / 2] &= uint16_t(~value);
    } else if (off < I2C_SIZE) {
        g.i2c[off / 2] = uint16_t(value);
        if (off == I2C_CON && (value & I2C_CON_STT)) i2c_transfer();
    }
    models_unlock();
}

// A run of the DMA's reads of the FIFO (or of any register), as that many single accesses.
void camif_stream(void*, uint32_t off, uint8_t* memory, uint32_t count, unsigned size,
                  bool to_device) {
    models_lock();
    if (off == CAMIF_CAMDATA && size == 4 && !to_device) {
        fifo_read_run(memory, count);
        models_unlock();
        return;
    }
    for (uint32_t i = 0; i < count; i++, memory += size) {
        uint32_t v = 0;
        if (to_device) {
            memcpy(&v, memory, size);
            camif_write(nullptr, off, v, size);
        } else {
            v = camif_read(nullptr, off, size);
            memcpy(memory, &v, size);
        }
    }
    models_unlock();
}

const DeviceOps kCamifOps = {camif_read, camif_write, camif_stream};
const DeviceOps kI2cOps = {i2c_read, i2c_write};

std::string state_text() {
    unsigned w, h;
    size_of(g.ov[OV_COM7], &w, &h);
    char b[480];
    snprintf(b, sizeof b,
             "ok powered=%d streaming=%d width=%u height=%u format=%s fps=%.2f frames=%llu "
             "overflows=%llu flash=%d source=%s pid=0x%02x ver=0x%02x aew=0x%02x com11=0x%02x "
             "tslb=0x%02x fixcolor=0x%02x sleep=%d divider=%u gain=0x%02x agc=%d",
             sensor_powered() ? 1 : 0, streaming() ? 1 : 0, w, h,
             (g.ov[OV_COM7] & OV_COM7_RGB) ? "rgb565" : "yuyv",
             double(kTicksPerSecond) / double(frame_ticks()), (unsigned long long)g.frames,
             (unsigned long long)g.overflows, gpio_out(CAM_FLASH_GPIO) ? 1 : 0,
             g.source_name.c_str(), g.pid, g.ver, g.ov[OV_AEW], g.ov[OV_COM11], g.ov[OV_TSLB],
             g.ov[OV_FIXCOLOR], (g.ov[OV_COM2] & OV_COM2_SLEEP) ? 1 : 0, r(CAMIF_CTRLCLOCK) & 7,
             g.ov[OV_GAIN], (g.ov[OV_COM8] & OV_COM8_AGC) ? 1 : 0);
    return b;
}

std::string control(const std::vector<std::string>& a) {
    std::lock_guard<std::recursive_mutex> hold(models_mutex());
    if (a.size() == 1 && a[0] == "state") return state_text();
    if (a.size() == 2 && a[0] == "source") {
        if (a[1] == "pattern") {
            g.have_source = false;
            g.source_name = "pattern";
        } else {
            Picture p;
            std::string why;
            if (!picture_load(a[1], &p, &why)) return "error " + why;
            g.source = std::move(p);
            g.have_source = true;
            g.source_name = a[1];
        }
        g.frame_valid = false;
        return "ok";
    }
    if (a.size() == 3 && a[0] == "sensor") {
        g.pid = uint8_t(strtoul(a[1].c_str(), nullptr, 16));
        g.ver = uint8_t(strtoul(a[2].c_str(), nullptr, 16));
        g.ov[OV_PID] = g.pid;
        g.ov[OV_VER] = g.ver;
        return "ok";
    }
    return "error usage: camera state | source PATH|pattern | sensor PID VER (hex)";
}

// The scene kept across the image's restarts.
std::string host_end(const std::vector<std::string>& a) {
    return !a.empty() && a[0] == "source" ? "source" : "";
}

} // namespace


void camera_model_init() {
    g.~Camera();
    new (&g) Camera();
    sensor_reset();
    r(CAMIF_MODE) = 0;
    map_device(CAMIF_PHYS, CAMIF_SIZE, &kCamifOps, nullptr, "camera interface");
    map_device(I2C_PHYS, I2C_SIZE, &kI2cOps, nullptr, "I2C controller");
    control_register("camera", control,
                     "state | source PATH|pattern | sensor PID VER (hex)");
    control_keep_host_ends("camera", host_end);
}

} // namespace sim
