// Flattened bitmap shaders from outside data: the glyph descriptor entry read back by the
// checked reader. Its two pointer fields are the reader's caller's to trust, so the target puts
// real memory there: pixels of exactly rowBytes x height bytes (the sizes the input declares) and
// a colour table; every other byte is the input's. An accepted record is then sampled over rows
// on both sides of the bitmap, with the input's paint alpha, filter flag and drawing matrix, so a
// record the checks let through that reads outside its pixels is caught by AddressSanitizer.
#include <cstdint>
#include <cstring>
#include <vector>

#include "browser/framework/agl/effects/hsGEffect.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGBitmapShader.h"
#include "browser/framework/agl/impulse/hsGColorTable.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

namespace {

constexpr size_t kPtr = sizeof(void*);
constexpr size_t kForm = 4 + 40 + 1;      // tag, base part, tile
constexpr size_t kRecord = 2 * kPtr + 16; // pixels, sizes, flags to transparent, colour table
constexpr size_t kEntry = kForm + kRecord;

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
}

void put_pointer(uint8_t* p, const void* v) {
    uintptr_t w = reinterpret_cast<uintptr_t>(v);
    for (size_t i = 0; i < kPtr; i++)
        p[i] = uint8_t(w >> (8 * i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size < 8) return 0;
    // The first 8 bytes choose the drawing; the rest is the entry (cut or padded by the input).
    uint16_t alpha = uint16_t(data[0] | data[1] << 8);
    bool filter = data[2] & 1, forceTag = data[2] & 2;
    int32_t scale = int32_t(int8_t(data[3])) * 0x1000, x0 = int8_t(data[4]), y0 = int8_t(data[5]);
    uint32_t length = data[6] | uint32_t(data[7]) << 8;
    std::vector<uint8_t> entry(data + 8, data + size);
    if (entry.size() >= 4 && forceTag) hsGEffectPut32(entry.data(), hsGBitmapShader::kEntryTag);
    std::vector<uint8_t> pixels;
    hsGColorTable* table = nullptr;
    if (entry.size() >= kEntry) {
        uint8_t* rec = entry.data() + kForm;
        int32_t height = int32_t(hsGEffectGet32(rec + kPtr + 4)),
                rowBytes = int32_t(hsGEffectGet32(rec + kPtr + 8));
        int64_t bytes = int64_t(height) * rowBytes;
        bool fits = height >= 0 && rowBytes >= 0 && bytes <= 1 << 16;
        if (fits) pixels.assign(size_t(bytes), 0x5A);
        put_pointer(rec, fits && bytes > 0 ? pixels.data() : nullptr);
        if (rec[kPtr + 13] == hsGBitmap::kConfigIndex8 && (rec[kPtr + 12] & 0x80) == 0) {
            table = new hsGColorTable();
            table->SetCount(1 + (rec[kPtr + 15] & 0x7F));
        }
        put_pointer(rec + kPtr + 16, table);
    }
    // A reader told less than it is given must not look past the length.
    if (length > entry.size()) length = uint32_t(entry.size());
    std::vector<uint8_t> told(entry.begin(), entry.begin() + length);
    hsGBitmapShader* s = hsGBitmapShader::ReadEntry(told.data(), uint32_t(told.size()));
    if (s) {
        const hsGBitmap& b = s->Bitmap();
        if (b.Pixels() && !hsGBitmapShader::RecordConsistent(b.GetConfig(), b.BitsPerPixel(),
                                                             b.Width(), b.Height(), b.RowBytes()))
            __builtin_trap();
        hsGAttribute* a = new hsGAttribute(filter ? hsGAttribute::kFilterBitmap_Flag : 0);
        a->SetColor(hsGColor{alpha, 0, 0, 0});
        hsGMatrix m;
        m.SetScale(scale ? scale : 0x10000, 0x10000 + scale / 2, 0, 0);
        hsGBitmap device(hsGBitmap::kConfigARGB32);
        s->SetContext(device, *a, &m);
        uint32_t row[48];
        uint8_t alphas[48];
        for (int32_t y = y0 - 3; y < y0 + 3; y++) {
            s->ShadeRow(x0 - 24, y, row, 48);
            s->ShadeAlpha(x0 - 24, y, alphas, 48);
        }
        a->Release();
        s->Release();
    }
    if (table) table->Release();
    return 0;
}
