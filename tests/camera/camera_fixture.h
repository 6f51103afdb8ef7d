// The camera's tests: a booted kernel with the DMA channels, the device manager and the camera
// record; the camera model's state through the control socket; host-side pictures.
#pragma once

#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ruda/arm/crash/panic.h"
#include "ruda/omap/3.2/camera-crvl/camera_internal.h"
#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/queue/osevent.h"
#include "sim/control.h"
#include "tests/threads/kernel_fixture.h"

namespace camtest {

using sim::testing::fail;

inline void control(const std::string& line) {
    std::string r = sim::control_command(line);
    if (r.rfind("ok", 0) != 0) fail("'%s': %s", line.c_str(), r.c_str());
}

inline std::string model_text(const char* key) {
    std::string r = sim::control_command("camera state");
    std::string k = std::string(" ") + key + "=";
    size_t at = r.find(k);
    if (at == std::string::npos) fail("no %s in '%s'", key, r.c_str());
    size_t end = r.find(' ', at + k.size());
    return r.substr(at + k.size(),
                    end == std::string::npos ? std::string::npos : end - at - k.size());
}

inline long model(const char* key) {
    return strtol(model_text(key).c_str(), nullptr, 0);
}

inline void wait_ms(u32 ms) {
    sleep_ticks(u64(ms) * 6500);
}

// As kt::boot(true), with the camera's start-up run before the switch to user mode, as the
// kernel's init routines run.
inline void boot() {
    boot_memory();
    swi_init();
    lock_init();
    sem_init();
    thr_init();
    group_init();
    mon_subsystem_init();
    irq_init();
    timer_init();
    cache_ops_init();
    panic_swi_register();
    devicemgr_init();
    dma_init();
    osEventInit();
    camera_init();
    KernelThread* idle = thr_create(nullptr, kt::idle_body, 0);
    thr_set_priority(idle, 1);
    arm_cpsr_write(PSR_USR);
    thr_yield();
}

// --- Host side ---

struct Rgb {
    unsigned width = 0, height = 0;
    std::vector<u8> px; // RGB rows
};

// A picture with smooth gradients and four coloured quadrant marks (its orientation shows).
inline Rgb test_picture(unsigned w, unsigned h) {
    Rgb p{w, h, std::vector<u8>(size_t(w) * h * 3)};
    for (unsigned y = 0; y < h; y++)
        for (unsigned x = 0; x < w; x++) {
            u8* c = &p.px[(size_t(y) * w + x) * 3];
            c[0] = u8(255 * x / (w - 1));
            c[1] = u8(255 * y / (h - 1));
            c[2] = u8(128 + 100 * sin(x * 0.02) * cos(y * 0.03));
            bool left = x < w / 8, top = y < h / 8;
            if (left && top) c[0] = 255, c[1] = 0, c[2] = 0;                    // red: top left
            if (!left && x >= w * 7 / 8 && top) c[0] = 0, c[1] = 0, c[2] = 255; // blue: top right
        }
    return p;
}

inline bool write_png(const std::string& path, const Rgb& p) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, p.width, p.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (unsigned y = 0; y < p.height; y++)
        png_write_row(png, const_cast<u8*>(&p.px[size_t(y) * p.width * 3]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return fclose(f) == 0;
}

inline Rgb read_png_from(FILE* f) {
    Rgb out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Rgb{};
    }
    png_init_io(png, f);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.px.resize(size_t(out.width) * out.height * 3);
    for (unsigned y = 0; y < out.height; y++)
        png_read_row(png, &out.px[size_t(y) * out.width * 3], nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

inline Rgb read_png(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return Rgb{};
    Rgb out = read_png_from(f);
    fclose(f);
    return out;
}

// A binary PPM (P6) as djpeg writes it.
inline Rgb read_ppm(const std::string& path) {
    Rgb out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    unsigned maxval = 0;
    if (fscanf(f, "P6 %u %u %u", &out.width, &out.height, &maxval) == 3 && maxval == 255) {
        fgetc(f);
        out.px.resize(size_t(out.width) * out.height * 3);
        if (fread(out.px.data(), 1, out.px.size(), f) != out.px.size()) out = Rgb{};
    }
    fclose(f);
    return out;
}

inline double psnr(const Rgb& a, const Rgb& b) {
    if (a.width != b.width || a.height != b.height || a.px.empty()) return 0;
    double se = 0;
    for (size_t i = 0; i < a.px.size(); i++) {
        double d = double(a.px[i]) - double(b.px[i]);
        se += d * d;
    }
    double mse = se / double(a.px.size());
    return mse == 0 ? 99 : 10 * log10(255.0 * 255.0 / mse);
}

inline std::string sh(const std::string& cmd) {
    std::string out;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return out;
    char b[4096];
    size_t n;
    while ((n = fread(b, 1, sizeof b, p)) > 0)
        out.append(b, n);
    pclose(p);
    return out;
}

struct TempPath {
    std::string path;
    explicit TempPath(const char* suffix) {
        char t[] = "/tmp/cam-test-XXXXXX";
        int fd = mkstemp(t);
        close(fd);
        unlink(t);
        path = std::string(t) + suffix;
    }
    ~TempPath() { unlink(path.c_str()); }
};

} // namespace camtest
