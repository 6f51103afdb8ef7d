// Stand-in for the toolkit's bitmap until it lands: geometry, a shared colour table, and pixels
// in a memory handle of its own or at a caller-owned address.
#include "browser/framework/graphics/NqBitmap.h"

#include "browser/framework/agl/impulse/hsGColorTable.h"
#include "browser/framework/memory/nq_mid.h"

NqBitmap::NqBitmap() = default;

NqBitmap::NqBitmap(const NqBitmap& other) {
    assign(other);
}

NqBitmap::NqBitmap(const hsGBitmap& engine) {
    uint8_t config = engine.GetConfig() < kConfigCount ? engine.GetConfig() : uint8_t(kNoConfig);
    setConfig(config, engine.Width(), engine.Height(), engine.RowBytes());
    setColorTable(engine.ColorTable());
    fPixels = engine.Pixels();
    if (engine.Flags() & hsGBitmap::kHasTransparentIndex)
        setTransparentIndex(engine.TransparentIndex());
}

NqBitmap::~NqBitmap() {
    dropPixelHandle();
    setColorTable(nullptr);
}

void NqBitmap::assign(const NqBitmap& other) {
    if (this == &other) return;
    if (other.fPixelMID) NqMidRef(other.fPixelMID);
    dropPixelHandle();
    setColorTable(other.fColorTable);
    fPixelMID = other.fPixelMID;
    fPixels = other.fPixelMID ? nullptr : other.fPixels;
    fRowBytes = other.fRowBytes;
    fWidth = other.fWidth;
    fHeight = other.fHeight;
    fTransparentIndex = other.fTransparentIndex;
    fConfig = other.fConfig;
    fFlags = other.fFlags;
}

void NqBitmap::setColorTable(hsGColorTable* table) {
    if (table) table->AddRef();
    if (fColorTable) fColorTable->Release();
    fColorTable = table;
}

void NqBitmap::setConfig(uint8_t config, int32_t width, int32_t height, int32_t rowBytes) {
    if (config == kNoConfig || config >= kConfigCount || width < 0 || height < 0 ||
        width > 0xFFFF || height > 0xFFFF) {
        fConfig = kNoConfig;
        fWidth = fHeight = 0;
        fRowBytes = 0;
        setColorTable(nullptr);
        return;
    }
    fConfig = config;
    fWidth = uint16_t(width);
    fHeight = uint16_t(height);
    fRowBytes = rowBytes > 0 ? rowBytes : hsGBitmap::ComputeRowBytes(config, width);
}

void NqBitmap::dropPixelHandle() {
    if (!fPixelMID) return;
    while (fLocks > 0) {
        NqMidUnlock(fPixelMID);
        fLocks--;
    }
    NqMidUnref(fPixelMID);
    fPixelMID = nullptr;
    fPixels = nullptr;
}

bool NqBitmap::allocPixels(int32_t severity) {
    dropPixelHandle();
    fPixels = nullptr;
    int64_t size = int64_t(fHeight) * fRowBytes;
    if (size <= 0 || size > 0x7FFFFFFF) return false;
    fPixelMID = NqMidAlloc(int32_t(size), severity);
    return fPixelMID != nullptr;
}

void NqBitmap::setPixels(void* pixels) {
    dropPixelHandle();
    fPixels = pixels;
}

void* NqBitmap::lockPixels() {
    if (!fPixelMID) return fPixels;
    void* p = NqMidLock(fPixelMID);
    if (p) {
        fLocks++;
        fPixels = p;
    }
    return p;
}

void NqBitmap::unlockPixels() {
    if (!fPixelMID || fLocks == 0) return;
    NqMidUnlock(fPixelMID);
    if (--fLocks == 0) fPixels = nullptr;
}

void NqBitmap::setTransparentIndex(uint8_t index) {
    fTransparentIndex = index;
    fFlags |= kHasTransparentIndex_Flag;
}

void NqBitmap::toEngineBitmap(hsGBitmap* out) const {
    out->SetColorTable(nullptr);
    out->SetConfigAndSize(fConfig, fWidth, fHeight);
    out->SetRowBytes(fRowBytes);
    out->SetPixels(fPixels);
    out->SetColorTable(fColorTable);
    out->SetFlags(0);
    if (fFlags & kHasTransparentIndex_Flag) {
        out->SetFlags(hsGBitmap::kHasTransparentIndex);
        out->SetTransparentIndex(fTransparentIndex);
    }
}
