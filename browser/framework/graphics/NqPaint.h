// How the toolkit draws: colour, text size, font style and text alignment, turned into the
// engine's attribute when something is drawn or measured.
#pragma once

#include <cstdint>

#include "browser/framework/agl/utils/nq_math.h"

class hsGAttribute;

class NqPaint {
  public:
    enum : uint8_t { kFontStyleMask = 0x3F };
    enum FontStyle : uint8_t {
        kBold = 1,
        kItalic = 2,
        kUnderline = 4,
        kStrikeThrough = 8,
        kOverline = 16,
        kFixedWidth = 32
    };
    enum Align : uint8_t { kLeftAlign = 0, kCenterAlign = 1, kRightAlign = 2, kAlignCount = 3 };

    NqPaint() = default;

    void setARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
        fColor = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
    void setColor(uint32_t argb) { fColor = argb; }
    uint32_t getColor() const { return fColor; }
    void setTextSize(hsGFixed size);
    hsGFixed getTextSize() const { return fTextSize; }
    void setFontStyle(uint32_t bits);
    uint8_t getFontStyle() const { return fFontStyle; }
    void setTextAlign(uint32_t align);
    uint8_t getTextAlign() const { return fTextAlign; }

    // Fills an engine attribute for drawing with this paint.
    void toAttribute(hsGAttribute* attr) const;
    // The advance of a UTF-8 text; the font's ascent (negative) and descent when asked.
    hsGFixed measureText(const char* text, int32_t length, hsGFixed* ascent,
                         hsGFixed* descent) const;
    // The line height (descent - ascent).
    hsGFixed getFontMetrics(hsGFixed* ascent, hsGFixed* descent) const;

  private:
    uint32_t fColor = 0xFF000000;
    hsGFixed fTextSize = 0xC0000;
    uint8_t fFontStyle = 0;
    uint8_t fTextAlign = 0;
};
