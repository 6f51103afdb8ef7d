// The viewfinder's frame formats and placement: a frame header (size, code, orientation, the
// component and the rectangle) and the pixel bytes that follow; the conversion never reads past
// the bytes given, and a placed frame's box always covers exactly the frame's region turned.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "native/com/veltra/camera/viewfinder_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12) return 0;
    u32 w = data[0], h = data[2];
    u32 code = data[4] & 15, orientation = data[5] & 7;
    bool by_rect = data[6] & 1;
    s32 cw = data[7], ch = data[8], rx = s8(data[9]), ry = s8(data[10]);
    const u8* px = data + 12;
    u32 n = u32(size - 12);
    // The bytes on the heap at their exact length, so that a read past them is caught.
    std::vector<u8> bytes(px, px + n);
    std::vector<u16> out(size_t(w) * h + 1, 0xBEEF);
    bool ok = viewfinder_frame_565(bytes.data(), n, w, h, code, out.data());
    u32 need = viewfinder_frame_bytes(code, w, h);
    if (ok && (!need || n < need)) abort();
    if (out.back() != 0xBEEF) abort();
    ViewfinderPlace p =
        viewfinder_place(orientation, s32(w), s32(h), cw, ch, by_rect, rx, ry, 3, 5);
    bool turned = orientation == 2 || orientation == 3;
    if (p.width != s32(turned ? h : w) || p.height != s32(turned ? w : h)) abort();
    // The anchor is a corner of the box.
    if (p.x != p.left && p.x != p.left + p.width - 1) abort();
    if (p.y != p.top && p.y != p.top + p.height - 1) abort();
    return 0;
}
