// The string table: descriptors packed into one static pool, so that the polled debug device can
// refill it where no heap may be used.
#include "ruda/omap/usb/usb_desc.h"

namespace {

u8 g_pool[USB_STRING_POOL];
u32 g_used;
u16 g_offset[USB_STRINGS_MAX];
u32 g_count;

} // namespace

u32 usb_strings_reset() {
    g_used = 0;
    g_count = 0;
    const u16 english = 0x0409;
    usb_string_add(&english, 1);
    return 0;
}

s32 usb_string_add(const u16* text, u32 count) {
    u32 len = 2 + 2 * count;
    if (g_count >= USB_STRINGS_MAX || len > 255 || g_used + len > USB_STRING_POOL) return -1;
    u8* d = g_pool + g_used;
    d[0] = u8(len);
    d[1] = 3;
    for (u32 i = 0; i < count; i++) {
        d[2 + 2 * i] = u8(text[i]);
        d[3 + 2 * i] = u8(text[i] >> 8);
    }
    g_offset[g_count] = u16(g_used);
    g_used += len;
    return s32(g_count++);
}

s32 usb_string_add_ascii(const char* text) {
    u16 wide[128];
    u32 n = 0;
    while (text[n] && n < 128) {
        wide[n] = u8(text[n]);
        n++;
    }
    return usb_string_add(wide, n);
}

const u8* usb_string_get(u32 index) {
    return index < g_count ? g_pool + g_offset[index] : nullptr;
}

u32 usb_string_count() {
    return g_count;
}
