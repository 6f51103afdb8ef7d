// The text decoders (UTF-8 and UTF-16 widths and positions through a text context) and the font
// list's face loading of a TrueType file patched by the input, and colour values. The first byte
// chooses.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGGlyphCache.h"
#include "browser/framework/agl/impulse/hsGTextContext.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/hsGFontList_V7.h"
#include "browser/framework/graphics/nq_color.h"
#include "browser/framework/memory/nq_heap.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

namespace {

std::vector<uint8_t> gFont;

// A host vector that a suite exception passing through its scope frees, as a cleanup object.
template <typename T> struct HeldVector : NqStackCleanup {
    HeldVector() = default;
    HeldVector(const T* from, const T* to) : v(from, to) {}
    explicit HeldVector(size_t n) : v(n) {}
    std::vector<T> v;
};

void measure(uint8_t encoding, const uint8_t* data, size_t size) {
    // A copy of exactly the input, so that reading past it is caught.
    HeldVector<uint8_t> held(data, data + size);
    std::vector<uint8_t>& text = held.v;
    hsGAttribute* attr = new hsGAttribute(hsGAttribute::kSmooth_Flag | hsGAttribute::kKerning_Flag);
    attr->SetTextEncoding(encoding);
    attr->SetTextSize(12 << 16);
    hsGTextLayout layout;
    layout.letterSpacing = 0x8000;
    attr->SetTextLayout(&layout);
    hsGMatrix identity;
    identity.Reset();
    hsGTextContext* ctx = attr->NewTextContext(identity);
    int32_t n = ctx->SetText(int32_t(text.size()), text.data());
    const hsGPoint* pos = ctx->GetPositions(nullptr, &layout);
    HeldVector<hsGFixed> heldWidths(text.size() + 1);
    std::vector<hsGFixed>& widths = heldWidths.v;
    int32_t m = ctx->GetWidths(int32_t(text.size()), text.data(), &layout, widths.data(), 4);
    if (m != n || (n > 0 && !pos)) __builtin_trap();
    for (int32_t i = 0; i < n && i < 4; i++) {
        hsGGlyph g;
        ctx->GetGlyph(uint16_t(i * 97), &g);
        ctx->Strike()->GetGlyphImage(g.fCode) ? ctx->Strike()->UnlockImage() : void();
    }
    ctx->Release();
    attr->Release();
    // Each input starts with no strike: one kept from run to run would hold every code the
    // session ever asked for.
    hsGGlyphCache::PurgeIdle();
}

void load_face(const uint8_t* data, size_t size) {
    if (gFont.empty()) {
        FILE* f = fopen("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "rb");
        if (!f) return;
        uint8_t buf[65536];
        size_t got;
        while ((got = fread(buf, 1, sizeof buf, f)) > 0)
            gFont.insert(gFont.end(), buf, buf + got);
        fclose(f);
    }
    // Patches of (24-bit offset into the first 16 MB scaled to the file, byte); the first 2 bytes
    // cut the file when non-zero (its length in units of 1/65536).
    HeldVector<uint8_t> heldFont(gFont.data(), gFont.data() + gFont.size());
    std::vector<uint8_t>& font = heldFont.v;
    if (size >= 2) {
        uint32_t cut = uint32_t(data[0]) << 8 | data[1];
        if (cut) font.resize(size_t(uint64_t(font.size()) * cut / 65536));
        data += 2;
        size -= 2;
    }
    for (size_t i = 0; i + 4 <= size && !font.empty(); i += 4) {
        uint32_t at =
            (uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2]) % font.size();
        font[at] = data[i + 3];
    }
    hsGFontList_V7::CheckFace(font.data(), int32_t(font.size()));
}

void run_one(const uint8_t* data, size_t size) {
    switch (data[0] % 4) {
    case 3: {
        HeldVector<char> held(reinterpret_cast<const char*>(data) + 1,
                              reinterpret_cast<const char*>(data) + size);
        std::vector<char>& text = held.v;
        NqColor c;
        const char* end = nq_color_parse(text.data(), int32_t(text.size()), &c);
        if (end && (end < text.data() || end > text.data() + text.size())) __builtin_trap();
        break;
    }
    case 0:
        measure(hsGAttribute::kUTF8Encoding, data + 1, size - 1);
        break;
    case 1:
        measure(hsGAttribute::kUnicodeEncoding, data + 1, size - 1);
        break;
    default:
        load_face(data + 1, size - 1);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        NqInitObject::InitToLevel(1001);
        NqExceptions_Init();
        NqMemoryManager_Init();
        atexit(nq_canvas_Stop);
        started = true;
    }
    if (size < 1) return 0;
    // The suite's heap running out is a suite exception, which the suite's own callers catch: an
    // answer, not a crash.
    NQ_TRY(frame) {
        run_one(data, size);
    }
    NQ_CATCH(frame) {
        hsGGlyphCache::PurgeIdle();
    }
    NQ_END_TRY
    return 0;
}

