// Small pictures the engine's tests serve: a grey PNG made by zlib and a GIF of one or more
// frames, written here byte by byte so that each test controls size, frames and cuts.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace test_pictures {

inline void put32(std::string* s, uint32_t v) {
    for (int i = 3; i >= 0; i--) s->push_back(char(v >> (8 * i)));
}

inline void chunk(std::string* s, const char* type, const std::string& data) {
    put32(s, uint32_t(data.size()));
    std::string body = type + data;
    *s += body;
    put32(s, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// A PNG of w x h whose pixels the function gives (0xRRGGBB at x, y).
template <typename Pixel>
inline std::string png_rgb(uint32_t w, uint32_t h, Pixel pixel) {
    std::string s = "\x89PNG\r\n\x1a\n", ihdr;
    put32(&ihdr, w);
    put32(&ihdr, h);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    chunk(&s, "IHDR", ihdr);
    std::string raw;
    for (uint32_t y = 0; y < h; y++) {
        raw += '\0';
        for (uint32_t x = 0; x < w; x++) {
            uint32_t rgb = pixel(x, y);
            raw += char(rgb >> 16), raw += char(rgb >> 8), raw += char(rgb);
        }
    }
    uLongf n = compressBound(uLong(raw.size()));
    std::string z(n, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(raw.data()),
             uLong(raw.size()));
    z.resize(n);
    chunk(&s, "IDAT", z);
    chunk(&s, "IEND", "");
    return s;
}

// A grey PNG of w x h; cut bytes short of its end.
inline std::string png(uint32_t w, uint32_t h, size_t cut = 0) {
    std::string s = png_rgb(w, h, [](uint32_t, uint32_t) { return 0x808080u; });
    s.resize(s.size() - std::min(cut, s.size()));
    return s;
}

// A GIF of w x h with one frame per colour index in turn (red, blue), each shown `delay`
// hundredths: LZW codes of 3 bits, a clear code before the table would widen them.
inline std::string gif(uint16_t w, uint16_t h, int32_t frames = 1, uint16_t delay = 0) {
    std::string s = "GIF89a";
    auto le16 = [&](uint16_t v) { s += char(v & 0xFF), s += char(v >> 8); };
    le16(w), le16(h);
    s += std::string("\x80\x00\x00", 3);
    s += std::string("\xff\x00\x00\x00\x00\xff", 6);
    for (int32_t f = 0; f < frames; f++) {
        s += std::string("\x21\xf9\x04\x04", 4);
        le16(delay);
        s += std::string("\x00\x00", 2);
        s += ',';
        le16(0), le16(0), le16(w), le16(h);
        s += '\0';
        s += '\x02';
        std::string bits;
        uint32_t acc = 0;
        int32_t nbits = 0;
        auto code = [&](uint32_t c) {
            acc |= c << nbits;
            nbits += 3;
            while (nbits >= 8) {
                bits += char(acc & 0xFF);
                acc >>= 8;
                nbits -= 8;
            }
        };
        code(4);
        for (int32_t i = 0, n = int32_t(w) * h; i < n; i++) {
            if (i % 2 == 0 && i) code(4);
            code(uint32_t(f & 1));
        }
        code(5);
        if (nbits) bits += char(acc & 0xFF);
        for (size_t at = 0; at < bits.size(); at += 255) {
            size_t len = std::min<size_t>(255, bits.size() - at);
            s += char(len);
            s += bits.substr(at, len);
        }
        s += '\0';
    }
    s += ';';
    return s;
}

} // namespace test_pictures
