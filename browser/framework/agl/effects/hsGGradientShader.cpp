// Gradient shaders: the stops, the linear gradient's parameter and colours, and its 565 blitter.
#include "browser/framework/agl/effects/hsGGradientShader.h"

#include <cmath>

#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGMemAlloc.h"
#include "browser/framework/agl/utils/nq_math.h"

namespace {

template <typename T> T* alloc_array(int32_t n) {
    return static_cast<T*>(hsGMemAlloc(int32_t(sizeof(T)) * (n > 0 ? n : 1)));
}

uint32_t lerp_byte(uint32_t c0, uint32_t c1, hsGFixed f) {
    return uint32_t(int32_t(c0) + ((int64_t(f) * (int32_t(c1) - int32_t(c0))) >> 16)) & 0xFF;
}

int64_t to_q32(double v) {
    double q = std::nearbyint(v * 4294967296.0);
    const double lim = 9.0e18;
    return int64_t(q > lim ? lim : q < -lim ? -lim : q);
}

} // namespace

hsGGradientShader::hsGGradientShader(const uint8_t** cursor, hsGFixed targetSize) : hsGShader(cursor, targetSize) {
    int32_t count = int32_t(hsGEffectGet32(*cursor));
    *cursor += 4;
    if (count < 0 || count > kMaxStops) return; // a record this engine never writes: no stops
    hsGFixed positions[kMaxStops];
    hsGColor colours[kMaxStops];
    for (int32_t i = 0; i < count; i++)
        positions[i] = hsGFixed(hsGEffectGet32(*cursor + 4 * i));
    *cursor += 4 * count;
    for (int32_t i = 0; i < count; i++) {
        uint32_t lo = hsGEffectGet32(*cursor + 8 * i), hi = hsGEffectGet32(*cursor + 8 * i + 4);
        colours[i] = hsGColor{uint16_t(lo), uint16_t(lo >> 16), uint16_t(hi), uint16_t(hi >> 16)};
    }
    *cursor += 8 * count;
    uint8_t tile = **cursor;
    *cursor += 1;
    SetStops(count, colours, positions, tile <= kTileDecal ? tile : uint8_t(kTileClamp));
}

hsGGradientShader::~hsGGradientShader() {
    hsGMemFree(fColours);
    hsGMemFree(fPositions);
    hsGMemFree(fPremul);
    hsGMemFree(fInvLength);
}

void hsGGradientShader::SetStops(int32_t count, const hsGColor colours[], const hsGFixed positions[], uint8_t tile) {
    if (count < 0 || count > kMaxStops || (count > 0 && !colours) || (count > 2 && !positions) || tile > kTileDecal)
        hsGThrowBadState();
    hsGColor* c = alloc_array<hsGColor>(count);
    hsGFixed* p = alloc_array<hsGFixed>(count);
    uint32_t* pm = alloc_array<uint32_t>(count);
    hsGFixed* inv = alloc_array<hsGFixed>(count);
    hsGMemFree(fColours);
    hsGMemFree(fPositions);
    hsGMemFree(fPremul);
    hsGMemFree(fInvLength);
    fColours = c;
    fPositions = p;
    fPremul = pm;
    fInvLength = inv;
    fCount = count;
    fTile = tile;
    fStopsOpaque = true;
    for (int32_t i = 0; i < count; i++) {
        c[i] = colours[i];
        fStopsOpaque = fStopsOpaque && colours[i].a >= 0xFF00;
        if (count == 2) {
            p[i] = i == 0 ? 0 : 0x10000;
        } else if (count == 1) {
            p[i] = 0;
        } else {
            // Positions kept within 0 .. 1.0 and ascending.
            hsGFixed v = positions[i] < 0 ? 0 : positions[i] > 0x10000 ? 0x10000 : positions[i];
            p[i] = i > 0 && v < p[i - 1] ? p[i - 1] : v;
        }
    }
    inv[0] = 0;
    for (int32_t i = 1; i < count; i++) {
        hsGFixed len = p[i] - p[i - 1];
        inv[i] = len > 0 ? nq_math_fixed_div(0x10000, len) : 0; // 0: the interval is a step
    }
    // Decal tiling leaves transparent pixels outside the gradient, so it is never opaque.
    fStopsOpaque = fStopsOpaque && tile != kTileDecal;
    fOpaque = fStopsOpaque;
    Premultiply(255);
}

int32_t hsGGradientShader::GetStops(const hsGColor** colours, const hsGFixed** positions, uint8_t* tile) const {
    if (colours) *colours = fColours;
    if (positions) *positions = fPositions;
    if (tile) *tile = fTile;
    return fCount;
}

void hsGGradientShader::Premultiply(uint32_t paint) {
    for (int32_t i = 0; i < fCount; i++) {
        const hsGColor& c = fColours[i];
        uint32_t a = ((paint + 1) * uint32_t(c.a >> 8)) >> 8;
        auto ch = [&](uint16_t v) { return ((a + 1) * uint32_t(v >> 8)) >> 8; };
        fPremul[i] = hsGPack32(ch(c.r), ch(c.g), ch(c.b), a);
    }
}

int32_t hsGGradientShader::Flatten(uint8_t* buffer) const {
    int32_t n = hsGShader::Flatten(buffer);
    int32_t size = n + 4 + 12 * fCount + 1;
    if (!buffer) return size;
    uint8_t* p = buffer + n;
    hsGEffectPut32(p, uint32_t(fCount));
    p += 4;
    for (int32_t i = 0; i < fCount; i++, p += 4)
        hsGEffectPut32(p, uint32_t(fPositions[i]));
    for (int32_t i = 0; i < fCount; i++, p += 8) {
        hsGEffectPut32(p, uint32_t(fColours[i].a) | uint32_t(fColours[i].r) << 16);
        hsGEffectPut32(p + 4, uint32_t(fColours[i].g) | uint32_t(fColours[i].b) << 16);
    }
    *p = fTile;
    return size;
}

hsGLinearGradient::hsGLinearGradient(const hsGPoint& p0, const hsGPoint& p1) : fP0(p0), fP1(p1) {}

hsGLinearGradient::hsGLinearGradient(const uint8_t** cursor, hsGFixed targetSize)
    : hsGGradientShader(cursor, targetSize) {
    fP0 = {hsGFixed(hsGEffectGet32(*cursor)), hsGFixed(hsGEffectGet32(*cursor + 4))};
    fP1 = {hsGFixed(hsGEffectGet32(*cursor + 8)), hsGFixed(hsGEffectGet32(*cursor + 12))};
    *cursor += 16;
}

namespace {
hsGEffect* create_linear(const uint8_t** cursor, hsGFixed targetSize) {
    return new hsGLinearGradient(cursor, targetSize);
}
} // namespace

hsGEffectFactory hsGLinearGradient::GetFactory() const {
    return create_linear;
}

int32_t hsGLinearGradient::Flatten(uint8_t* buffer) const {
    int32_t n = hsGGradientShader::Flatten(buffer);
    if (buffer) {
        hsGEffectPut32(buffer + n, uint32_t(fP0.x));
        hsGEffectPut32(buffer + n + 4, uint32_t(fP0.y));
        hsGEffectPut32(buffer + n + 8, uint32_t(fP1.x));
        hsGEffectPut32(buffer + n + 12, uint32_t(fP1.y));
    }
    return n + 16;
}

void hsGLinearGradient::SetPoints(const hsGPoint* p0, const hsGPoint* p1) {
    if (p0) fP0 = *p0;
    if (p1) fP1 = *p1;
}

void hsGLinearGradient::GetPoints(hsGPoint* p0, hsGPoint* p1) const {
    if (p0) *p0 = fP0;
    if (p1) *p1 = fP1;
}

bool hsGLinearGradient::SetContext(const hsGBitmap&, const hsGAttribute& attr, const hsGMatrix* matrix) {
    uint32_t paint = attr.GetColor().a >> 8;
    Premultiply(paint);
    fOpaque = fStopsOpaque && paint == 255;
    hsGMatrix total, inv;
    if (matrix)
        total.SetConcat(*matrix, fLocalMatrix);
    else
        total = fLocalMatrix;
    fSingular = !total.Invert(&inv);
    if (fSingular) return false;
    double dx = (double(fP1.x) - fP0.x) / 65536.0, dy = (double(fP1.y) - fP0.y) / 65536.0;
    double l2 = dx * dx + dy * dy;
    fDegenerate = fCount < 2 || l2 == 0.0;
    if (fDegenerate) return true;
    // Device corner (x, y) -> local q = inverse (x, y); t = (q - p0) . d / |d|^2.
    const double k = 1.0 / 65536.0;
    double i0 = inv.fMat[0] * k, i1 = inv.fMat[1] * k, i2 = inv.fMat[2] * k;
    double i3 = inv.fMat[3] * k, i4 = inv.fMat[4] * k, i5 = inv.fMat[5] * k;
    double x0 = fP0.x * k, y0 = fP0.y * k;
    fRow[0] = to_q32((i0 * dx + i3 * dy) / l2);
    fRow[1] = to_q32((i1 * dx + i4 * dy) / l2);
    fRow[2] = to_q32(((i2 - x0) * dx + (i5 - y0) * dy) / l2);
    return true;
}

hsGFixed hsGLinearGradient::Tile(hsGFixed t) const {
    switch (fTile) {
    case kTileRepeat:
        return t & 0xFFFF;
    case kTileMirror: {
        uint32_t m = t < 0 ? 0u - uint32_t(t) : uint32_t(t);
        return (m & 0x10000) ? hsGFixed(0x10000 - (m & 0xFFFF)) : hsGFixed(m & 0xFFFF);
    }
    case kTileDecal:
        return t < 0 || t > 0xFFFF ? -1 : t;
    default:
        return t;
    }
}

int32_t hsGLinearGradient::Interval(hsGFixed t, hsGFixed* f) const {
    int32_t i = 1;
    while (i < fCount - 1 && fPositions[i] < t)
        i++;
    hsGFixed lo = fPositions[i - 1];
    hsGFixed v = fInvLength[i] == 0 ? (t >= fPositions[i] ? 0x10000 : 0) : nq_math_fixed_mul(t - lo, fInvLength[i]);
    *f = v < 0 ? 0 : v > 0x10000 ? 0x10000 : v;
    return i;
}

uint32_t hsGLinearGradient::ColourAt(hsGFixed t) const {
    if (fCount == 0) return 0;
    if (fDegenerate) return fPremul[fCount - 1];
    if (fTile == kTileClamp) {
        if (t < 0) return fPremul[0];
        if (t > 0xFFFF) return fPremul[fCount - 1];
    }
    t = Tile(t);
    if (t < 0) return 0;
    hsGFixed f;
    int32_t i = Interval(t, &f);
    uint32_t c0 = fPremul[i - 1], c1 = fPremul[i];
    return hsGPack32(lerp_byte(hsGGetR32(c0), hsGGetR32(c1), f), lerp_byte(hsGGetG32(c0), hsGGetG32(c1), f),
                     lerp_byte(hsGGetB32(c0), hsGGetB32(c1), f), lerp_byte(hsGGetA32(c0), hsGGetA32(c1), f));
}

namespace {
hsGFixed param16(int64_t t) {
    int64_t v = t >> 16;
    return hsGFixed(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}
} // namespace

void hsGLinearGradient::ShadeRow(int32_t x, int32_t y, uint32_t colors[], int32_t count) {
    if (fSingular) {
        // No parameter under a matrix that cannot be inverted: transparent, never stale colours.
        for (int32_t i = 0; i < count; i++)
            colors[i] = 0;
        return;
    }
    int64_t t = ParameterAt(x, y);
    for (int32_t i = 0; i < count; i++, t += fRow[0])
        colors[i] = ColourAt(param16(t));
}

hsGBlitter* hsGLinearGradient::CreateBlitter(const hsGBitmap& device, const hsGAttribute&, const hsGMatrix*,
                                             int32_t maskType) {
    if (device.BitsPerPixel() != 16 || maskType != 0 || fTile != kTileClamp || !fOpaque || fSingular ||
        fDegenerate || fRow[0] < 0)
        return nullptr;
    return new hsGLinearGradient16Blitter(device, this);
}

hsGLinearGradient16Blitter::hsGLinearGradient16Blitter(const hsGBitmap& device, hsGLinearGradient* shader)
    : hsGRasterBlitter(device), fShader(shader) {
    fShader->AddRef();
    int32_t intervals = shader->Count() - 1;
    fTable = static_cast<uint16_t*>(hsGMemAlloc(int32_t(sizeof(uint16_t)) * 32 * intervals));
    const uint32_t* pm = shader->Premultiplied();
    for (int32_t i = 0; i < intervals; i++) {
        uint32_t c0 = pm[i], c1 = pm[i + 1];
        int32_t r = int32_t(hsGGetR32(c0)) << 16, g = int32_t(hsGGetG32(c0)) << 16, b = int32_t(hsGGetB32(c0)) << 16;
        int32_t dr = (int32_t(hsGGetR32(c1)) - int32_t(hsGGetR32(c0))) * 2048;
        int32_t dg = (int32_t(hsGGetG32(c1)) - int32_t(hsGGetG32(c0))) * 2048;
        int32_t db = (int32_t(hsGGetB32(c1)) - int32_t(hsGGetB32(c0))) * 2048;
        for (int32_t k = 0; k < 32; k++, r += dr, g += dg, b += db)
            fTable[i * 32 + k] = uint16_t((r >> 19) << 11 | (g >> 18) << 5 | (b >> 19));
    }
}

hsGLinearGradient16Blitter::~hsGLinearGradient16Blitter() {
    hsGMemFree(fTable);
    fShader->Release();
}

void hsGLinearGradient16Blitter::BlitH(int32_t y, int32_t x, int32_t width) {
    uint16_t* d = reinterpret_cast<uint16_t*>(Row(y)) + x;
    const int32_t count = fShader->Count(), last = (count - 1) * 32 - 1;
    const hsGFixed* pos = fShader->Positions();
    const hsGFixed* inv = fShader->InverseLengths();
    int64_t t = fShader->ParameterAt(x, y), dt = fShader->ParameterStep(); // dt >= 0 here
    int32_t i = 0;
    // Before the first stop: the first colour.
    while (i < width && param16(t) < 0) {
        d[i++] = fTable[0];
        t += dt;
    }
    while (i < width) {
        hsGFixed p = param16(t);
        if (p > 0xFFFF) break;
        hsGFixed f;
        int32_t k = fShader->Interval(p, &f);
        // The pixels whose parameter stays within this interval (the last one reaches 1.0).
        int64_t hi = k == count - 1 ? 0xFFFFFFFFll : (int64_t(pos[k]) << 16) | 0xFFFF;
        int64_t n = dt > 0 ? (hi - t) / dt + 1 : width - i;
        if (n > width - i) n = width - i;
        if (n < 1) n = 1;
        // The table index in 5.27: the interval fraction times 32, stepped per pixel.
        int64_t F, step;
        if (inv[k] == 0) {
            F = int64_t(f) << 16;
            step = 0;
        } else {
            F = int64_t(p - pos[k - 1]) * inv[k];
            step = (dt >> 16) * inv[k];
        }
        const uint16_t* tab = fTable + (k - 1) * 32;
        for (int64_t j = 0; j < n; j++, F += step) {
            int64_t index = F >> 27;
            d[i + j] = tab[index > 31 ? 31 : index < 0 ? 0 : index];
        }
        i += int32_t(n);
        t += n * dt;
    }
    // Past the last stop: the last colour.
    while (i < width)
        d[i++] = fTable[last];
}
