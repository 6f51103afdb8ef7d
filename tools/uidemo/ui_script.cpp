// Key names and frame pictures of the key scripts.
#include "tools/uidemo/ui_script.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/uidemo/ui_harness.h"

namespace uidemo {
namespace {

struct KeyName {
    const char* name;
    uint16_t code;
};
const KeyName kKeyNames[] = {{"up", 210},        {"down", 211},  {"left", 232},     {"right", 233},
                             {"select", 244},    {"soft1", 212}, {"softleft", 212}, {"soft2", 213},
                             {"softright", 213}, {"clear", 224}, {"back", 229},     {"menu", 235}};

} // namespace

bool script_key_code(const char* s, uint16_t* code) {
    if (!s || !*s) return false;
    if (strlen(s) == 1 && ((s[0] >= '0' && s[0] <= '9') || s[0] == '*' || s[0] == '#')) {
        *code = uint16_t(s[0]);
        return true;
    }
    for (const KeyName& k : kKeyNames)
        if (strcmp(s, k.name) == 0) {
            *code = k.code;
            return true;
        }
    char* end;
    errno = 0;
    long v = strtol(s, &end, 10);
    if (*end || errno || v < 1 || v > 65535) return false;
    *code = uint16_t(v);
    return true;
}

bool script_frame_name_ok(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

bool script_write_png(const std::string& file) {
    FILE* f = fopen(file.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const uint16_t* px = harness_pixels();
    std::vector<uint8_t> row(size_t(kScreenWidth) * 3);
    for (int32_t y = 0; y < kScreenHeight; y++) {
        for (int32_t x = 0; x < kScreenWidth; x++) {
            uint16_t p = px[y * kScreenWidth + x];
            uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
            row[size_t(x) * 3] = uint8_t(r << 3 | r >> 2);
            row[size_t(x) * 3 + 1] = uint8_t(g << 2 | g >> 4);
            row[size_t(x) * 3 + 2] = uint8_t(b << 3 | b >> 2);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return fclose(f) == 0;
}

} // namespace uidemo
