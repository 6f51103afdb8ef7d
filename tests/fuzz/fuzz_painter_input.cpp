// The page painter's outside inputs: raw "CF" picture data (a header accepted only when the
// rows it claims lie inside the data: every such pixel is read here, so a claim past the end
// shows under the address sanitizer) and icon names from pages (a number in 1-175 or
// 500-561, or 0; the same name gives the same number).
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/engine/glue/tv_icons.h"
#include "browser/engine/glue/tv_painter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t w = 0, h = 0, rb = 0;
    if (TVRawImageCheck(data, int32_t(size), &w, &h, &rb)) {
        if (w <= 0 || h <= 0 || rb < 2 * w) __builtin_trap();
        volatile uint32_t sum = 0;
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < 2 * w; x++) sum = sum + data[16 + y * rb + x];
    }
    std::string name(reinterpret_cast<const char*>(data), size);
    name = name.substr(0, name.find('\0'));
    int32_t n = TVIconIdFromName(name.c_str());
    if (n != 0 && TVIconCheckNumber(n) != n) __builtin_trap();
    if (TVIconIdFromName(name.c_str()) != n) __builtin_trap();
    return 0;
}
