// Eight pixels a step: each pixel is one 32-bit lane (R in its low byte), its three fields are
// cut out in place and the lanes narrowed to 16 bits.
#include "native/com/veltra/awt/image/rgb565_rows.h"

#include <cstring>

void rgbx_row_to_565(u16* out, const u8* rgbx, u32 n) {
    using U32x8 [[gnu::vector_size(32)]] = u32;
    using U16x8 [[gnu::vector_size(16)]] = u16;
    u32 i = 0;
    for (; i + 8 <= n; i += 8) {
        U32x8 p;
        memcpy(&p, rgbx + 4 * i, 32);
        U32x8 v = (p & 0xF8) << 8 | ((p >> 5) & 0x7E0) | ((p >> 19) & 0x1F);
        U16x8 h = __builtin_convertvector(v, U16x8);
        memcpy(out + i, &h, 16);
    }
    for (; i < n; i++)
        out[i] = rgbx_to_565(rgbx + 4 * i);
}
