// L2CAP signalling frames: every command walked stays inside the frame and encodes back to the
// bytes it came from, a walk that stops early leaves the rest unread, and configuration options
// decode within their data.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kits/btstack/l2cap/l2cap_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFF) return 0;
    const u8* p = data;
    u32 n = u32(size);
    l2cap::Frame f;
    if (l2cap::frame_decode(p, n, &f) &&
        (f.payload != p + l2cap::HEADER || f.length != n - l2cap::HEADER))
        __builtin_trap();
    u32 at = 0;
    l2cap::Command c;
    static u8 again[0x10000];
    while (l2cap::command_next(p, n, &at, &c)) {
        if (c.data < p || c.data + c.length > p + n || at > n) __builtin_trap();
        u32 len = l2cap::command_encode(c.code, c.id, c.data, c.length, again, sizeof again);
        if (len != l2cap::COMMAND_HEADER + c.length ||
            memcmp(again, c.data - l2cap::COMMAND_HEADER, len) != 0)
            __builtin_trap();
        if (c.code == l2cap::CONFIGURE_REQUEST && c.length >= 4) {
            l2cap::Options o;
            if (l2cap::options_decode(c.data + 4, c.length - 4u, &o) &&
                o.unknown_count > sizeof o.unknown)
                __builtin_trap();
        }
    }
    if (at > n) __builtin_trap();
    return 0;
}
