// The built-in icons in the layout's fuzz targets, which carry no resource images: every icon
// number loads a 12 x 12 mid-grey picture (a 24-bit BMP), the size of the engine's own icons.
#include <cstring>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/glue/tv_icons.h"

NqMID* TVIconLoad(int32_t number) {
    constexpr int32_t kSide = 12;
    if (!TVIconCheckNumber(number)) return nullptr;
    const int32_t row = (kSide * 3 + 3) & ~3, size = 54 + row * kSide;
    NqMID* m = GlueMemAlloc(size, 0);
    if (!m) return nullptr;
    auto* b = static_cast<uint8_t*>(GlueMemLock(m));
    memset(b, 0, 54);
    memset(b + 54, 0x80, size_t(size - 54));
    auto le32 = [&](int32_t at, uint32_t v) {
        for (int32_t k = 0; k < 4; k++)
            b[at + k] = uint8_t(v >> (8 * k));
    };
    b[0] = 'B', b[1] = 'M';
    le32(2, uint32_t(size));
    le32(10, 54);
    le32(14, 40);
    le32(18, uint32_t(kSide));
    le32(22, uint32_t(kSide));
    b[26] = 1, b[28] = 24;
    le32(34, uint32_t(row * kSide));
    GlueMemUnlock(m);
    return m;
}
