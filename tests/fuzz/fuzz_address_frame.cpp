// Address station frames from the USB console port: any byte stream reads without writing past
// the 512-byte buffer, a frame taken holds a zero-terminated text of its length, and an address
// is taken only when its text is hex digits and colons.
#include <cstring>

#include "ruda/omap/3.2/factory-crvl/address_frame.h"

namespace {

struct Source {
    const uint8_t* data;
    size_t size, at;
};

u32 next(void* context, u8* out) {
    auto* s = static_cast<Source*>(context);
    if (s->at >= s->size) return 0;
    *out = s->data[s->at++];
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Source s{data, size, 0};
    static AddressFrame f;
    for (;;) {
        s32 r = address_read_frame(next, &s, &f);
        if (r == ADDRESS_FRAME_FAILED) break;
        if (r == ADDRESS_FRAME_OK) {
            if (f.length >= ADDRESS_BUFFER || f.data[f.length] != 0) __builtin_trap();
            u64 v = 0;
            if (address_parse_bdaddr(f.data, f.length, &v)) {
                for (u32 i = 0; i < f.length; i++) {
                    char c = f.data[i];
                    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
                              (c >= 'A' && c <= 'F') || c == ':';
                    if (!ok) __builtin_trap();
                }
            }
        } else if (r == ADDRESS_FRAME_TOO_LONG && f.length < ADDRESS_BUFFER) {
            __builtin_trap();
        }
    }
    return 0;
}
