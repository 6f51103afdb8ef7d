// Bitmaps, their rowBytes rule, colour conversions and the erase fill.
#include "browser/framework/agl/impulse/hsGBitmap.h"

#include "browser/framework/agl/impulse/hsGColorTable.h"
#include "browser/framework/agl/impulse/hsGRegion.h"
#include "browser/framework/agl/utils/hsGTypes.h"
#include "browser/framework/core/nq_exceptions.h"

namespace {
const uint8_t kBits[hsGBitmap::kConfigCount] = {0, 32, 32, 24, 16, 8, 8, 16};

// Fills n pixels at p with v: eight at a time, then the rest.
template <typename T> void fill(T* p, int32_t n, T v) {
    for (; n >= 8; n -= 8, p += 8) {
        p[0] = v;
        p[1] = v;
        p[2] = v;
        p[3] = v;
        p[4] = v;
        p[5] = v;
        p[6] = v;
        p[7] = v;
    }
    while (n-- > 0)
        *p++ = v;
}
} // namespace

uint32_t hsGColorToPixel32(const hsGColor& c) {
    uint32_t a8 = c.a >> 8;
    return hsGPack32(hsGPremul8(a8, c.r >> 8), hsGPremul8(a8, c.g >> 8), hsGPremul8(a8, c.b >> 8),
                     a8);
}

uint16_t hsGColorToPixel565(const hsGColor& c) {
    uint32_t a8 = c.a >> 8;
    return hsGPack565From8(hsGPremul8(a8, c.r >> 8), hsGPremul8(a8, c.g >> 8),
                           hsGPremul8(a8, c.b >> 8));
}

int32_t hsGChannelToFixed(uint16_t c) {
    return int32_t(c) + ((c >> 15) & 1);
}

uint16_t hsGFixedToChannel(int32_t f) {
    if (f < 0) return 0;
    if (f > 0x10000) return 0xFFFF;
    if (f > 0x7FFF) return uint16_t(f - 1);
    return uint16_t(f);
}

uint32_t hsG565To32(uint16_t p) {
    uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    return hsGPack32(r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2, 255);
}

hsGBitmap::hsGBitmap(uint8_t config) {
    SetConfig(config);
}

hsGBitmap::hsGBitmap(const hsGBitmap& other) {
    *this = other;
}

hsGBitmap& hsGBitmap::operator=(const hsGBitmap& other) {
    if (this == &other) return *this;
    hsGRefAssign(&fColorTable, other.fColorTable);
    fPixels = other.fPixels;
    fWidth = other.fWidth;
    fHeight = other.fHeight;
    fRowBytes = other.fRowBytes;
    fFlags = other.fFlags;
    fConfig = other.fConfig;
    fBitsPerPixel = other.fBitsPerPixel;
    fTransparentIndex = other.fTransparentIndex;
    return *this;
}

hsGBitmap::~hsGBitmap() {
    hsGRefClear(&fColorTable);
}

void hsGBitmap::SetConfig(uint8_t config) {
    if (config >= kConfigCount) NqThrow(kNqExceptionType, 3);
    fConfig = config;
    fBitsPerPixel = kBits[config];
    if (config != kConfigIndex8) hsGRefClear(&fColorTable);
}

int32_t hsGBitmap::ComputeRowBytes(uint8_t config, int32_t width) {
    if (config >= kConfigCount || width < 0) return -1;
    int64_t bytes = kBits[config] == 24 ? int64_t(width) * 3 : int64_t(width) << (kBits[config] / 16);
    bytes = (bytes + 3) & ~int64_t(3);
    return bytes > INT32_MAX ? -1 : int32_t(bytes);
}

bool hsGBitmap::SetConfigAndSize(uint8_t config, int32_t width, int32_t height) {
    SetConfig(config);
    int32_t rowBytes = ComputeRowBytes(config, width);
    if (rowBytes < 0 || height < 0 || int64_t(rowBytes) * height > INT32_MAX) {
        SetConfig(kConfigNone);
        fWidth = fHeight = fRowBytes = 0;
        return false;
    }
    fWidth = width;
    fHeight = height;
    fRowBytes = rowBytes;
    return true;
}

void hsGBitmap::SetColorTable(hsGColorTable* table) {
    hsGRefAssign(&fColorTable, table);
}

void hsGBitmap::EraseColor(const hsGColor& color, hsGRegion* clip) {
    if (!fPixels || fWidth == 0 || fHeight == 0) return;
    if (clip && clip->IsEmpty()) return;
    uint32_t v;
    switch (fConfig) {
    case kConfigRGB32:
    case kConfigARGB32:
        v = hsGColorToPixel32(color);
        break;
    case kConfig565:
        v = hsGColorToPixel565(color);
        break;
    case kConfigIndex8:
    case kConfigA8:
        v = hsGColorToPixel8(color);
        break;
    default:
        hsGThrowBadState();
    }
    auto row = [&](int32_t y, int32_t x, int32_t n) {
        uint8_t* p = RowAddr(y);
        if (fBitsPerPixel == 32)
            fill(reinterpret_cast<uint32_t*>(p) + x, n, v);
        else if (fBitsPerPixel == 16)
            fill(reinterpret_cast<uint16_t*>(p) + x, n, uint16_t(v));
        else
            fill(p + x, n, uint8_t(v));
    };
    if (!clip) {
        for (int32_t y = 0; y < fHeight; y++)
            row(y, 0, fWidth);
        return;
    }
    for (int32_t y = 0; y < fHeight; y++) {
        int32_t left = 0, right = fWidth;
        // Every span of the row: ClipSpan gives the first span reaching past left.
        while (left < right) {
            int32_t l = left, r = right;
            if (!clip->ClipSpan(y, &l, &r)) break;
            row(y, l, r - l);
            left = r;
        }
    }
}
