// A picture made by splashgen and its pixels as splashgen decodes them (RGB, row by row): the
// reference the screen tests compare the LCD with. SPLASHGEN is the tool's path, set by the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ruda/port/types.h"
#include "tests/support/archive_files.h"

struct Picture {
    std::string jpeg;
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    u16 px565(int x, int y) const {
        const unsigned char* p = &rgb[(size_t(y) * w + x) * 3];
        return u16((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
    }
};

inline Picture decoded(const std::string& jpeg_path, const std::string& dir) {
    Picture p;
    archive_files::Bytes j = archive_files::read_file(jpeg_path);
    p.jpeg.assign(j.begin(), j.end());
    std::string ppm = dir + "/decoded.ppm";
    EXPECT_TRUE(
        archive_files::run_in(dir, std::string(SPLASHGEN) + " decode " + jpeg_path + " " + ppm));
    archive_files::Bytes b = archive_files::read_file(ppm);
    int maxval = 0, used = 0;
    EXPECT_EQ(sscanf(reinterpret_cast<const char*>(b.data()), "P6 %d %d %d%n", &p.w, &p.h, &maxval,
                     &used),
              3);
    p.rgb.assign(b.begin() + used + 1, b.end());
    EXPECT_EQ(p.rgb.size(), size_t(p.w) * p.h * 3);
    return p;
}

// A w x h test picture of splashgen's (the seed picks its pattern), with its decoded pixels.
inline Picture generated_picture(int w, int h, unsigned seed) {
    std::string dir = archive_files::temp_dir();
    std::string path = dir + "/p.jpg";
    EXPECT_TRUE(archive_files::run_in(dir, std::string(SPLASHGEN) + " picture " +
                                               std::to_string(w) + " " + std::to_string(h) + " " +
                                               std::to_string(seed) + " " + path));
    return decoded(path, dir);
}
