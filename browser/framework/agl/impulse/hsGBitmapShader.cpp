// The bitmap shader and its span context: tiling, nearest and bilinear sampling of every
// configuration with routines, the paint alpha, flattening and the checked entry reader.
#include "browser/framework/agl/impulse/hsGBitmapShader.h"

#include <cstring>

#include "browser/framework/agl/effects/hsGEffect.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGColorTable.h"
#include "browser/framework/agl/impulse/hsGNearest.h"
#include "browser/framework/memory/nq_heap.h"

namespace {

constexpr int32_t kPointerBytes = int32_t(sizeof(void*));
// Base part (reference size and matrix), tile byte, bitmap record.
constexpr int32_t kBaseBytes = 4 + 36;
constexpr int32_t kRecordBytes = 2 * kPointerBytes + 12 + 4;

void put_pointer(uint8_t* p, const void* v) {
    uintptr_t w = reinterpret_cast<uintptr_t>(v);
    for (int32_t i = 0; i < kPointerBytes; i++)
        p[i] = uint8_t(w >> (8 * i));
}

void* get_pointer(const uint8_t* p) {
    uintptr_t w = 0;
    for (int32_t i = 0; i < kPointerBytes; i++)
        w |= uintptr_t(p[i]) << (8 * i);
    return reinterpret_cast<void*>(w);
}

// The fields of a flattened record.
struct Record {
    void* pixels;
    int32_t width, height, rowBytes;
    uint8_t flags, config, bits, transparent;
    hsGColorTable* table;
};

Record read_record(const uint8_t* p) {
    Record r;
    r.pixels = get_pointer(p);
    p += kPointerBytes;
    r.width = int32_t(hsGEffectGet32(p));
    r.height = int32_t(hsGEffectGet32(p + 4));
    r.rowBytes = int32_t(hsGEffectGet32(p + 8));
    r.flags = p[12];
    r.config = p[13];
    r.bits = p[14];
    r.transparent = p[15];
    r.table = static_cast<hsGColorTable*>(get_pointer(p + 16));
    return r;
}

void apply_record(const Record& r, hsGBitmap* b) {
    b->SetConfig(r.config);
    if (!b->SetConfigAndSize(r.config, r.width, r.height)) return;
    b->SetRowBytes(r.rowBytes);
    b->SetPixels(r.pixels);
    b->SetFlags(r.flags);
    b->SetTransparentIndex(r.transparent);
    if (r.config == hsGBitmap::kConfigIndex8) b->SetColorTable(r.table);
}

hsGEffect* create_bitmap_shader(const uint8_t** cursor, hsGFixed targetSize) {
    return new hsGBitmapShader(cursor, targetSize);
}

// Each byte of a premultiplied colour times (a8 + 1) >> 8.
uint32_t scale_bytes(uint32_t c, uint32_t a8) {
    uint32_t s = a8 + 1;
    return hsGPack32((hsGGetR32(c) * s) >> 8, (hsGGetG32(c) * s) >> 8, (hsGGetB32(c) * s) >> 8,
                     (hsGGetA32(c) * s) >> 8);
}

bool has_routines(uint8_t config) {
    return config == hsGBitmap::kConfigRGB32 || config == hsGBitmap::kConfigARGB32 ||
           config == hsGBitmap::kConfig565 || config == hsGBitmap::kConfig16B ||
           config == hsGBitmap::kConfigIndex8;
}

} // namespace

hsGBitmapShader::hsGBitmapShader(const hsGBitmap& bitmap, uint8_t tile)
    : fBitmap(bitmap), fTile(tile <= kTileDecal ? tile : uint8_t(kTileClamp)) {}

hsGBitmapShader::hsGBitmapShader(const uint8_t** cursor, hsGFixed targetSize)
    : hsGShader(cursor, targetSize) {
    fTile = **cursor <= kTileDecal ? **cursor : uint8_t(kTileClamp);
    *cursor += 1;
    apply_record(read_record(*cursor), &fBitmap);
    *cursor += kRecordBytes;
}

hsGBitmapShader::~hsGBitmapShader() {
    if (fContext) fContext->Release();
    SetBitmap(nullptr, false);
}

hsGEffectFactory hsGBitmapShader::GetFactory() const {
    return create_bitmap_shader;
}

int32_t hsGBitmapShader::Flatten(uint8_t* buffer) const {
    int32_t n = hsGShader::Flatten(buffer);
    if (buffer) {
        uint8_t* p = buffer + n;
        *p++ = fTile;
        put_pointer(p, fBitmap.Pixels());
        p += kPointerBytes;
        hsGEffectPut32(p, uint32_t(fBitmap.Width()));
        hsGEffectPut32(p + 4, uint32_t(fBitmap.Height()));
        hsGEffectPut32(p + 8, uint32_t(fBitmap.RowBytes()));
        p[12] = fBitmap.Flags();
        p[13] = fBitmap.GetConfig();
        p[14] = fBitmap.BitsPerPixel();
        p[15] = fBitmap.TransparentIndex();
        put_pointer(p + 16, fBitmap.ColorTable());
    }
    return n + 1 + kRecordBytes;
}

int32_t hsGBitmapShader::FlattenEntry(uint8_t* buffer) const {
    if (buffer) hsGEffectPut32(buffer, kEntryTag);
    return 4 + Flatten(buffer ? buffer + 4 : nullptr);
}

bool hsGBitmapShader::RecordConsistent(uint8_t config, uint8_t bits, int32_t width, int32_t height,
                                       int32_t rowBytes) {
    static const uint8_t kBits[hsGBitmap::kConfigCount] = {0, 32, 32, 24, 16, 8, 8, 16};
    if (config >= hsGBitmap::kConfigCount || bits != kBits[config]) return false;
    if (width < 0 || height < 0 || rowBytes < 0) return false;
    int64_t least = bits == 24 ? int64_t(width) * 3 : int64_t(width) * (bits / 8);
    if (height > 0 && rowBytes < least) return false;
    // Rows start on a whole pixel.
    if (bits == 16 || bits == 32) {
        if (rowBytes % (bits / 8)) return false;
    }
    return int64_t(rowBytes) * height <= INT32_MAX;
}

hsGBitmapShader* hsGBitmapShader::ReadEntry(const uint8_t* data, uint32_t length) {
    const uint32_t need = 4 + kBaseBytes + 1 + kRecordBytes;
    if (!data || length < need || hsGEffectGet32(data) != kEntryTag) return nullptr;
    const uint8_t* form = data + 4;
    uint8_t tile = form[kBaseBytes];
    if (tile > kTileDecal) return nullptr;
    Record r = read_record(form + kBaseBytes + 1);
    if (!RecordConsistent(r.config, r.bits, r.width, r.height, r.rowBytes)) return nullptr;
    if (r.flags > 7) return nullptr;
    const uint8_t* cursor = form;
    return new hsGBitmapShader(&cursor, 0);
}

void hsGBitmapShader::SetBitmap(const hsGBitmap* bitmap, bool ownsPixels) {
    if (fOwnsPixels && fBitmap.Pixels()) NqFree(fBitmap.Pixels());
    if (bitmap) {
        fBitmap = *bitmap;
    } else {
        fBitmap.SetConfigAndSize(hsGBitmap::kConfigNone, 0, 0);
        fBitmap.SetPixels(nullptr);
    }
    fOwnsPixels = bitmap && ownsPixels;
}

hsGBitmapShaderContext* hsGBitmapShader::CreateContext(const hsGBitmap& source) {
    if (fContext) fContext->Release();
    fContext = new hsGBitmapShaderContext(source, fTile);
    return fContext;
}

bool hsGBitmapShader::SetContext(const hsGBitmap& device, const hsGAttribute& attr,
                                 const hsGMatrix* matrix) {
    hsGMatrix total;
    if (matrix)
        total.SetConcat(*matrix, fLocalMatrix);
    else
        total = fLocalMatrix;
    return CreateContext(fBitmap)->SetContext(device, attr, &total);
}

bool hsGBitmapShader::IsOpaque() const {
    return fContext && fContext->IsOpaque();
}

void hsGBitmapShader::ShadeRow(int32_t x, int32_t y, uint32_t colors[], int32_t count) {
    if (fContext) {
        fContext->ShadeRow(x, y, colors, count);
        return;
    }
    memset(colors, 0, size_t(count) * 4);
}

hsGBitmapShaderContext::hsGBitmapShaderContext(const hsGBitmap& source, uint8_t tile)
    : fSource(source), fTile(tile) {
    fInverse.Reset();
}

bool hsGBitmapShaderContext::SetContext(const hsGBitmap&, const hsGAttribute& attr,
                                        const hsGMatrix* matrix) {
    const uint16_t alpha = attr.GetColor().a;
    fA8 = alpha >> 8;
    fFilter = (attr.GetFlags() & hsGAttribute::kFilterBitmap_Flag) != 0;
    uint8_t config = fSource.GetConfig();
    fTransparent =
        config == hsGBitmap::kConfigIndex8 && (fSource.Flags() & hsGBitmap::kHasTransparentIndex)
            ? fSource.TransparentIndex()
            : -1;
    hsGMatrix m;
    if (matrix)
        m = *matrix;
    else
        m.Reset();
    fSingular = !m.Invert(&fInverse);
    fInverseType = fSingular ? 128u : fInverse.ComputeType();
    // Nothing is sampled from a bitmap without pixels or size: no remainder by 0 in tiling.
    fDrawable = !fSingular && has_routines(config) && fSource.Pixels() && fSource.Width() > 0 &&
                fSource.Height() > 0;
    bool paletteOpaque = true;
    if (config == hsGBitmap::kConfigIndex8) {
        hsGColorTable* t = fSource.ColorTable();
        int32_t count = 0;
        if (t)
            count = t->CopyColors(fPalette);
        else
            memset(fPalette, 0, sizeof fPalette);
        for (int32_t i = 0; i < count; i++)
            if (hsGGetA32(fPalette[i]) != 255) paletteOpaque = false;
        if (count < 256) paletteOpaque = false;
    }
    fGeneralIndex =
        fFilter || fTile == hsGBitmapShader::kTileMirror || fTile == hsGBitmapShader::kTileDecal;
    // Decal tiling leaves transparent pixels outside the bitmap, so it is never opaque; neither is
    // a palette with translucent entries.
    fOpaque = fDrawable && alpha > 0xFEFF && config != hsGBitmap::kConfigARGB32 &&
              fTransparent < 0 && fTile != hsGBitmapShader::kTileDecal &&
              (config != hsGBitmap::kConfigIndex8 || paletteOpaque);
    return !fSingular;
}

int32_t hsGBitmapShaderContext::TileCoord(int64_t v, int32_t size) const {
    switch (fTile) {
    case hsGBitmapShader::kTileRepeat: {
        int64_t r = v % size;
        return int32_t(r < 0 ? r + size : r);
    }
    case hsGBitmapShader::kTileMirror: {
        int64_t twice = int64_t(size) * 2, r = v % twice;
        if (r < 0) r = -r - 1;
        if (r >= size) r = twice - 1 - r;
        return int32_t(r);
    }
    case hsGBitmapShader::kTileDecal:
        return v < 0 || v >= size ? -1 : int32_t(v);
    default:
        return int32_t(v < 0 ? 0 : v >= size ? size - 1 : v);
    }
}

// The source pixel as a premultiplied word (RGB32 read opaque, 565 expanded, an index's entry).
uint32_t hsGBitmapShaderContext::Pixel(int32_t x, int32_t y) const {
    const uint8_t* row = fSource.RowAddr(y);
    switch (fSource.GetConfig()) {
    case hsGBitmap::kConfigRGB32:
        return reinterpret_cast<const uint32_t*>(row)[x] | 0xFF000000u;
    case hsGBitmap::kConfigARGB32:
        return reinterpret_cast<const uint32_t*>(row)[x];
    case hsGBitmap::kConfigIndex8:
        return fPalette[row[x]];
    default:
        return hsG565To32(reinterpret_cast<const uint16_t*>(row)[x]);
    }
}

uint32_t hsGBitmapShaderContext::Sample(hsGFixed fx, hsGFixed fy) const {
    const int32_t w = fSource.Width(), h = fSource.Height();
    const bool index = fSource.GetConfig() == hsGBitmap::kConfigIndex8;
    uint32_t c;
    if (!fFilter) {
        int32_t ix = TileCoord((int64_t(fx) + 0x8000) >> 16, w),
                iy = TileCoord((int64_t(fy) + 0x8000) >> 16, h);
        if (ix < 0 || iy < 0) return 0;
        if (index && int32_t(fSource.RowAddr(iy)[ix]) == fTransparent) return 0;
        c = Pixel(ix, iy);
    } else {
        int32_t ix = TileCoord(fx >> 16, w), iy = TileCoord(fy >> 16, h);
        if (ix < 0 || iy < 0) return 0;
        if (index && int32_t(fSource.RowAddr(iy)[ix]) == fTransparent) return 0;
        uint32_t u = uint32_t(fx >> 14) & 3, v = uint32_t(fy >> 14) & 3;
        int32_t ix1 = ix + 1 < w ? ix + 1 : ix, iy1 = iy + 1 < h ? iy + 1 : iy;
        uint32_t p[4] = {Pixel(ix, iy), Pixel(ix1, iy), Pixel(ix, iy1), Pixel(ix1, iy1)};
        uint32_t wt[4] = {(4 - u) * (4 - v), u * (4 - v), (4 - u) * v, u * v};
        c = 0;
        for (int sh = 0; sh < 32; sh += 8) {
            uint32_t sum = 0;
            for (int k = 0; k < 4; k++)
                sum += ((p[k] >> sh) & 0xFF) * wt[k];
            c |= (sum >> 4) << sh;
        }
    }
    if (index && fGeneralIndex) {
        // The general indexed routine: the entries' colours with the paint alpha as alpha.
        c = (c & 0x00FFFFFFu) | fA8 << 24;
        if (fA8 < 255) c = (c & 0xFF000000u) | (scale_bytes(c, fA8) & 0x00FFFFFFu);
        return c;
    }
    return fA8 < 255 ? scale_bytes(c, fA8) : c;
}

void hsGBitmapShaderContext::ShadeRow(int32_t x, int32_t y, uint32_t colors[], int32_t count) {
    if (!fDrawable) {
        memset(colors, 0, size_t(count) * 4);
        return;
    }
    for (int32_t i = 0; i < count; i++) {
        hsGPoint p;
        if (fFilter) {
            p = hsGPoint{hsGFixed(uint32_t(x + i) << 16), hsGFixed(uint32_t(y) << 16)};
            fInverse.MapPoints(1, &p, &p, fInverseType);
        } else {
            p = hsGNearestStart(fInverse, fInverseType, x + i, y);
        }
        colors[i] = Sample(p.x, p.y);
    }
}
