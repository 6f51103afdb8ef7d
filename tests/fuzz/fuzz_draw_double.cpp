// What the layout engine asks of the drawing glue in fuzz targets that run without the toolkit:
// text measured in a fixed pitch (half the pixel size a character), the handset's view, the
// placeholder icons' sizes and the theme's plain colours.
#include <cstdint>

#include "browser/engine/fugu/layout_neighbours.h"

namespace {
int16_t class_pixels(uint32_t font) {
    static const int16_t kPixels[16] = {10, 10, 12, 14, 16, 10, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12};
    return kPixels[font & kAttrSizeMask];
}
} // namespace

// A size in steps of the 12-pixel base (a font element's) replaces the class's.
int16_t TVDrawTextSize(const TextAttr* attr) {
    const uint32_t font = attr ? attr->font : 7;
    if (uint32_t step = (font & kAttrStepMask) >> kAttrStepShift) {
        int32_t px = 12 + int32_t(step) - 8;
        return int16_t(px < 1 ? 1 : px);
    }
    return class_pixels(font);
}

// No view to draw again here.
void TVDrawInvalidateRect(int32_t, int32_t, int32_t, int32_t) {}

// Measures here cost nothing: none are kept.
void TVDrawMeasureCacheBegin() {}
void TVDrawMeasureCacheEnd() {}

void TVDrawMeasureText(const char* text, int32_t length, const TextAttr* attr, int16_t* width,
                       int16_t* ascent, int16_t* descent) {
    int16_t px = TVDrawTextSize(attr);
    int32_t chars = 0;
    for (int32_t i = 0; i < length && text; i++)
        if ((uint8_t(text[i]) & 0xC0) != 0x80) chars++;
    int32_t w = chars * (px / 2);
    if (width) *width = int16_t(w > 32767 ? 32767 : w);
    if (ascent) *ascent = int16_t(px - px / 4);
    if (descent) *descent = int16_t(px / 4);
}

void TVDrawGetViewSize(int16_t* width, int16_t* height) {
    if (width) *width = 176;
    if (height) *height = 208;
}

uint32_t TVDrawCreateImage(const TextAttr* attr, int32_t size, int32_t rows, int16_t* width,
                           int16_t* height) {
    int16_t px = class_pixels(attr ? attr->font : 7);
    size = size <= 0 ? 10 : size > 60 ? 60 : size;
    rows = rows <= 0 ? 1 : rows > 20 ? 20 : rows;
    *width = int16_t(size * (px / 2) + 6);
    *height = int16_t(rows * (px + 2) + 4);
    return 1;
}

void TVDrawGetIconSize(int32_t kind, int32_t, int16_t* width, int16_t* height, int16_t* baseline) {
    static const int16_t kSide[11] = {12, 13, 14, 15, 0, 0, 11, 16, 16, 16, 16};
    int16_t s = kind >= 12 && kind <= 22 ? kSide[kind - 12] : 0;
    if (width) *width = s;
    if (height) *height = s;
    if (baseline) *baseline = s;
}

uint32_t TVWidgetColorForFlags(uint32_t flags) {
    return flags == 0 ? 0xFFFFFF : 0xC6C3C6;
}

int16_t TVProgressSize(int16_t room, int16_t* width, int16_t* height) {
    *width = 0;
    *height = 0;
    return room;
}

// Pictures: none decodes without the image service.
uint32_t ICImageCreate(uint32_t, int16_t, int16_t, const char*) {
    return 0;
}
void ICImageGetSize(uint32_t, uint32_t, int16_t* width, int16_t* height, const char*) {
    *width = *height = 0;
}
void ICImageRelease(uint32_t) {}
int32_t ICImageResume(uint32_t) { // no animation runs without decoded pictures
    return 0;
}
void ICImagePause(uint32_t) {}
