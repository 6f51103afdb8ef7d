// The LCD console's text as a person reads it off the screen: the upright frame cut into the
// console's cells (7 x 9 pixels: a blank top row, then the glyph's rows) and each cell matched
// against the glyphs of the console's bitmap font, the cell's top-left pixel being its
// background. A cell that is no glyph reads as '?'.
#include <string>
#include <vector>

#include "sim/devices/devices.h"

// The glyphs as the console draws them: the kernel's built-in font, under a name of the
// simulator's own.
#define grl_builtin_font_data lcd_text_font
#include "ruda/grl/surface/font_data.cpp"
#undef grl_builtin_font_data

namespace sim {

namespace {

constexpr unsigned kCellW = 7, kRowH = 9, kGlyphRows = 7; // the glyphs' eighth row is blank
constexpr unsigned kFirst = 32, kLast = 126;

const uint8_t* glyph(unsigned code) {
    return lcd_text_font + 4 + code * 8;
}

char read_cell(const std::vector<uint16_t>& px, unsigned w, unsigned x0, unsigned y0) {
    uint16_t bg = px[size_t(y0) * w + x0];
    uint8_t rows[kGlyphRows];
    bool blank = true;
    for (unsigned r = 0; r < kGlyphRows; r++) {
        uint8_t bits = 0;
        for (unsigned x = 0; x < kCellW; x++)
            if (px[size_t(y0 + 1 + r) * w + x0 + x] != bg) bits |= uint8_t(0x80 >> x);
        rows[r] = bits;
        if (bits) blank = false;
    }
    if (blank) return ' ';
    for (unsigned c = kFirst + 1; c <= kLast; c++) {
        const uint8_t* g = glyph(c);
        bool same = true;
        for (unsigned r = 0; r < kGlyphRows && same; r++)
            same = (g[r] & 0xFE) == rows[r];
        if (same) return char(c);
    }
    return '?';
}

} // namespace

std::string lcd_text(std::vector<std::string>* lines) {
    std::vector<uint16_t> px;
    unsigned w = 0, h = 0;
    std::string why = lcd_frame(&px, &w, &h);
    if (!why.empty()) return why;
    lines->clear();
    for (unsigned y0 = 0; y0 + kRowH <= h; y0 += kRowH) {
        std::string line;
        for (unsigned x0 = 0; x0 + kCellW <= w; x0 += kCellW)
            line += read_cell(px, w, x0, y0);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        lines->push_back(line);
    }
    while (!lines->empty() && lines->back().empty())
        lines->pop_back();
    return "";
}

} // namespace sim
