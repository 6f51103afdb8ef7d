// Contents and small pictures the image service tests share: a memory content with a declared
// type (or none), a content without data yet, a PNG written by libpng's writer and an animated
// GIF of flat frames written here (LZW with a clear code every two pixels, so codes stay 3 bits).
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "browser/framework/content/nq_content.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "browser/framework/memory/nq_mid.h"

constexpr int32_t F(int v) {
    return v << 16;
}

class TypedContent : public NqMidContent {
  public:
    TypedContent(NqMID* data, const char* type) : NqMidContent(data, type), fType(type) {}
    const char* getMimeType() override { return fType; }

  private:
    const char* fType;
};

// A content of a copy of the bytes with the declared type (nil: none), one reference.
inline NqContent* typed_content(const void* bytes, int32_t length, const char* type) {
    NqMID* data = NqMidAlloc(length > 0 ? length : 1, 4);
    if (length > 0) memcpy(NqMidLock(data), bytes, size_t(length)), NqMidUnlock(data);
    if (length <= 0) NqMidResize(data, 0);
    NqContent* c = new TypedContent(data, type);
    NqMidUnref(data);
    return c;
}

// A content whose bytes have not arrived: no source yet.
class NoSourceContent : public NqContent {
  public:
    explicit NoSourceContent(const char* type) : fType(type) {}
    const char* getMimeType() override { return fType; }
    NqSeekableSource* getSeekableSource(int32_t) override { return nullptr; }

  private:
    const char* fType;
};

// An opaque RGB PNG of w x h, red growing to the right.
inline std::vector<uint8_t> tiny_png(int w, int h) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            row[size_t(x) * 3] = uint8_t(x * 255 / (w > 1 ? w - 1 : 1));
            row[size_t(x) * 3 + 1] = uint8_t(y * 40);
            row[size_t(x) * 3 + 2] = 0;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A looping GIF of w x h whose frames are flat colours (palette 0 black, 1 red, 2 blue,
// 3 white), each shown for the delay in hundredths of a second.
inline std::vector<uint8_t> flat_gif(int w, int h, const std::vector<uint8_t>& colours,
                                     const std::vector<uint16_t>& delays) {
    std::vector<uint8_t> g = {'G', 'I', 'F', '8', '9', 'a'};
    auto u16 = [&](int v) {
        g.push_back(uint8_t(v));
        g.push_back(uint8_t(v >> 8));
    };
    u16(w);
    u16(h);
    g.insert(g.end(), {0x81, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    const char* app = "NETSCAPE2.0";
    g.insert(g.end(), {0x21, 0xFF, 0x0B});
    g.insert(g.end(), app, app + 11);
    g.insert(g.end(), {0x03, 0x01, 0x00, 0x00, 0x00});
    for (size_t f = 0; f < colours.size(); f++) {
        g.insert(g.end(), {0x21, 0xF9, 0x04, 0x00});
        u16(delays[f]);
        g.insert(g.end(), {0x00, 0x00, 0x2C});
        u16(0);
        u16(0);
        u16(w);
        u16(h);
        g.push_back(0x00);
        g.push_back(0x02); // LZW minimum code size: clear 4, end 5
        std::vector<uint8_t> data;
        uint32_t acc = 0;
        int bits = 0;
        auto put = [&](uint32_t code) {
            acc |= code << bits;
            bits += 3;
            while (bits >= 8) {
                data.push_back(uint8_t(acc));
                acc >>= 8;
                bits -= 8;
            }
        };
        int n = w * h;
        for (int i = 0; i < n; i++) {
            if (i % 2 == 0) put(4);
            put(colours[f]);
        }
        put(5);
        if (bits) data.push_back(uint8_t(acc));
        for (size_t at = 0; at < data.size(); at += 255) {
            size_t len = data.size() - at < 255 ? data.size() - at : 255;
            g.push_back(uint8_t(len));
            g.insert(g.end(), data.begin() + long(at), data.begin() + long(at + len));
        }
        g.push_back(0x00);
    }
    g.push_back(0x3B);
    return g;
}

// Red then blue, each for the delay.
inline std::vector<uint8_t> two_frame_gif(int w, int h, uint16_t delay) {
    return flat_gif(w, h, {1, 2}, {delay, delay});
}
