// The toolkit's bitmap: geometry by configuration, pixels in a shared memory handle or at the
// caller's address, the colour table of indexed pixels, and the engine record it is drawn as.
#include "browser/framework/graphics/NqBitmap.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/graphics/NqColorTable.h"
#include "browser/framework/memory/nq_mid.h"

namespace {
constexpr uint8_t kPixelSize[NqBitmap::kConfigCount] = {0, 32, 32, 24, 16, 8};
constexpr int32_t kBytesPerPixel[NqBitmap::kConfigCount] = {0, 4, 4, 3, 2, 1};
} // namespace

NqBitmap::NqBitmap() = default;

NqBitmap::NqBitmap(uint8_t config, int32_t width, int32_t height, int32_t rowBytes) {
    setConfig(config, width, height, rowBytes);
}

NqBitmap::NqBitmap(const NqBitmap& other) {
    assign(other);
}

NqBitmap::NqBitmap(const hsGBitmap& engine) {
    setFromEngine(engine);
}

NqBitmap::~NqBitmap() {
    dropHandle();
    if (fColorTable) NqColorTable::Release(fColorTable);
}

NqBitmap& NqBitmap::assign(const NqBitmap& other) {
    fWidth = other.fWidth;
    fHeight = other.fHeight;
    fRowBytes = other.fRowBytes;
    // A handle's pixels may move while it is unlocked: a copy has their address only once it
    // locks them itself.
    fPixels = other.fPixelMID ? nullptr : other.fPixels;
    fPixelSize = other.fPixelSize;
    fFlags = other.fFlags;
    fTransparentIndex = other.fTransparentIndex;
    fConfig = other.fConfig;
    setColorTable(other.fColorTable);
    // The reference is taken before the old one is dropped: assigning a bitmap to itself keeps
    // its handle alive.
    NqMID* mid = other.fPixelMID;
    if (mid) NqMidRef(mid);
    if (fPixelMID) NqMidUnref(fPixelMID);
    fPixelMID = mid;
    return *this;
}

void NqBitmap::setConfig(uint8_t config, int32_t width, int32_t height, int32_t rowBytes) {
    if (config != kNoConfig && config < kConfigCount) {
        int64_t need = int64_t(width) * kBytesPerPixel[config];
        bool refused = width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF ||
                       rowBytes < 0 || (rowBytes != 0 && rowBytes < need);
        NQ_ASSERT_MSG(!refused, "bad bitmap geometry");
        if (refused) config = kNoConfig;
    }
    if (config == kNoConfig) {
        fConfig = kNoConfig;
        fWidth = fHeight = 0;
        fRowBytes = 0;
        if (fColorTable) NqColorTable::Release(fColorTable);
        fColorTable = nullptr;
        return;
    }
    if (config != fConfig) {
        if (config < kConfigCount) {
            fConfig = config;
            fPixelSize = kPixelSize[config];
            if (config != kIndex8Config && fColorTable) {
                NqColorTable::Release(fColorTable);
                fColorTable = nullptr;
            }
        } else {
            NQ_ASSERT_MSG(false, "unknown config");
            fConfig = config;
        }
    }
    fWidth = uint16_t(width);
    fHeight = uint16_t(height);
    fRowBytes = rowBytes != 0 ? rowBytes : ComputeRowBytes(fConfig, fWidth);
}

int32_t NqBitmap::ComputeRowBytes(uint8_t config, int32_t width) {
    if (config == kNoConfig || config >= kConfigCount) {
        NQ_ASSERT_MSG(false, "unknown config");
        return 0;
    }
    return width * kBytesPerPixel[config];
}

uint32_t NqBitmap::ComponentMask(uint8_t config, int32_t component) {
    static const uint32_t kMasks[kConfigCount][4] = {
        {0, 0, 0, 0},
        {0x000000FF, 0x0000FF00, 0x00FF0000, 0},
        {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
        {2, 1, 0, 0xFFFFFFFF},
        {0xF800, 0x07E0, 0x001F, 0},
        {0, 0, 0, 0},
    };
    NQ_ASSERT_MSG(config < kConfigCount, "(unsigned)config < kConfigCount");
    NQ_ASSERT_MSG(uint32_t(component) < 4, "(unsigned)component < 4");
    if (config >= kConfigCount || uint32_t(component) >= 4) return 0;
    return kMasks[config][component];
}

void NqBitmap::setColorTable(hsGColorTable* table) {
    if (table == fColorTable) return;
    if (table) NqColorTable::AddRef(table);
    if (fColorTable) NqColorTable::Release(fColorTable);
    fColorTable = table;
}

void NqBitmap::setDefaultColorTable() {
    if (fColorTable) NqColorTable::Release(fColorTable);
    fColorTable = NqColorTable::GetDefault();
}

void NqBitmap::setColors(int32_t count, const uint32_t rgb[]) {
    NQ_ASSERT_MSG(uint32_t(count) <= 256, "(unsigned)count <= 256");
    if (count > 256) count = 256;
    if (fColorTable) NqColorTable::Release(fColorTable);
    fColorTable = count > 0 ? NqColorTable::Create(count, rgb) : nullptr;
}

int32_t NqBitmap::getColorCount() const {
    return fColorTable ? fColorTable->Count() : 0;
}

void NqBitmap::dropHandle() {
    if (fPixelMID) NqMidUnref(fPixelMID);
    fPixelMID = nullptr;
}

bool NqBitmap::allocPixels(int32_t severity) {
    fPixels = nullptr;
    dropHandle();
    int64_t size = int64_t(fHeight) * fRowBytes;
    if (fConfig == kNoConfig || size <= 0 || size > 0x7FFFFFFF) return false;
    fPixelMID = NqMidAlloc(int32_t(size), severity);
    return fPixelMID != nullptr;
}

bool NqBitmap::freePixels() {
    bool had = fPixelMID != nullptr;
    dropHandle();
    fPixels = nullptr;
    return had;
}

void NqBitmap::setPixels(void* pixels) {
    dropHandle();
    fPixels = pixels;
}

void* NqBitmap::lockPixels() {
    if (!fPixelMID) return fPixels;
    void* p = NqMidLock(fPixelMID);
    if (p) fPixels = p;
    return p;
}

void NqBitmap::unlockPixels() {
    if (!fPixelMID) return;
    if (NqMidGetLocks(fPixelMID) <= 0) return;
    NqMidUnlock(fPixelMID);
    if (NqMidGetLocks(fPixelMID) == 0) fPixels = nullptr;
}

void NqBitmap::setFromEngine(const hsGBitmap& engine) {
    uint8_t config = engine.GetConfig() < kConfigCount ? engine.GetConfig() : uint8_t(kNoConfig);
    setConfig(config, engine.Width(), engine.Height(), engine.RowBytes());
    setPixels(engine.Pixels());
    setColorTable(engine.ColorTable());
    if (engine.Flags() & hsGBitmap::kHasTransparentIndex)
        setTransparentIndex(engine.TransparentIndex());
}

void NqBitmap::toEngine(hsGBitmap& out) const {
    out.SetColorTable(nullptr);
    out.SetConfigAndSize(fConfig < kConfigCount ? fConfig : uint8_t(kNoConfig), fWidth, fHeight);
    out.SetRowBytes(fRowBytes);
    out.SetPixels(fPixels);
    out.SetColorTable(fColorTable);
    out.SetFlags((fFlags & kTransparent_Flag) ? hsGBitmap::kHasTransparentIndex : 0);
    out.SetTransparentIndex(fTransparentIndex);
}

void NqBitmap::setTransparentIndex(uint8_t index) {
    fTransparentIndex = index;
    fFlags |= kTransparent_Flag;
}

uint8_t* NqBitmap::getAddr8(int32_t x, int32_t y) const {
    NQ_ASSERT_MSG(fPixelSize == 8, "fPixelSize == 8");
    NQ_ASSERT(uint16_t(x) < fWidth && uint16_t(y) < fHeight);
    return static_cast<uint8_t*>(fPixels) + intptr_t(y) * fRowBytes + x;
}

uint16_t* NqBitmap::getAddr16(int32_t x, int32_t y) const {
    NQ_ASSERT_MSG(fPixelSize == 16, "fPixelSize == 16");
    NQ_ASSERT(uint16_t(x) < fWidth && uint16_t(y) < fHeight);
    return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(fPixels) + intptr_t(y) * fRowBytes) + x;
}

uint32_t* NqBitmap::getAddr32(int32_t x, int32_t y) const {
    NQ_ASSERT_MSG(fPixelSize == 32, "fPixelSize == 32");
    NQ_ASSERT(uint16_t(x) < fWidth && uint16_t(y) < fHeight);
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(fPixels) + intptr_t(y) * fRowBytes) + x;
}
