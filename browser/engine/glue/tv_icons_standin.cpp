// The built-in icons' pictures in their least form until the browser resources carry them:
// every known icon number loads a 12 x 12 mid-grey picture (a 24-bit BMP), so that pages
// that name icons are laid out and painted with icon-sized boxes.
#include "browser/engine/glue/tv_icons.h"

#include <cstring>

#include "browser/engine/browser/neighbours/engine_glue.h"

namespace {
constexpr int32_t kIconSide = 12;
} // namespace

NqMID* TVIconLoad(int32_t number) {
    if (!TVIconCheckNumber(number)) return nullptr;
    const int32_t row = (kIconSide * 3 + 3) & ~3, size = 54 + row * kIconSide;
    NqMID* m = GlueMemAlloc(size, 0);
    if (!m) return nullptr;
    auto* b = static_cast<uint8_t*>(GlueMemLock(m));
    memset(b + 54, 0x80, size_t(size - 54));
    memset(b, 0, 54);
    auto le32 = [&](int32_t at, uint32_t v) {
        for (int32_t k = 0; k < 4; k++)
            b[at + k] = uint8_t(v >> (8 * k));
    };
    b[0] = 'B', b[1] = 'M';
    le32(2, uint32_t(size));
    le32(10, 54);
    le32(14, 40);
    le32(18, uint32_t(kIconSide));
    le32(22, uint32_t(kIconSide));
    b[26] = 1, b[28] = 24;
    le32(34, uint32_t(row * kIconSide));
    GlueMemUnlock(m);
    return m;
}
