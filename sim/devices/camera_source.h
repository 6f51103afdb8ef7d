// The camera model's scenes: pictures from files or colour bars, scaled and turned into the
// sensor's output words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct Picture {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb; // 8-bit R, G, B per pixel, rows top first
};

// A PNG or JPEG file; false with the reason when it cannot be read.
bool picture_load(const std::string& path, Picture* out, std::string* why);
bool picture_decode(const uint8_t* data, size_t size, Picture* out, std::string* why);
Picture picture_bars(unsigned width, unsigned height);
Picture picture_scale(const Picture& source, unsigned width, unsigned height);
// Two pixels a word, the first in the low half: YUYV bytes Y0 Cb Y1 Cr, or RGB565 halves.
std::vector<uint32_t> picture_words(const Picture& picture, bool rgb565);
double picture_mean_luma(const Picture& picture);

} // namespace sim
