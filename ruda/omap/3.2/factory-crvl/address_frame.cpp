// The address station's frames.
#include "ruda/omap/3.2/factory-crvl/address_frame.h"

#include <cstring>

s32 address_read_frame(AddressByteSource source, void* context, AddressFrame* frame) {
    u8 b = 0;
    do {
        if (!source(context, &b)) return ADDRESS_FRAME_FAILED;
    } while (b != ADDRESS_START);
    memset(frame->data, ' ', sizeof frame->data);
    u8 head[3];
    for (u8& h : head)
        if (!source(context, &h)) return ADDRESS_FRAME_FAILED;
    frame->command = head[0];
    frame->length = u32(head[1]) << 8 | head[2];
    bool fits = frame->length < ADDRESS_BUFFER;
    for (u32 i = 0; i < frame->length; i++) {
        if (!source(context, &b)) return ADDRESS_FRAME_FAILED;
        if (fits) frame->data[i] = char(b);
    }
    if (!source(context, &b)) return ADDRESS_FRAME_FAILED;
    if (b != ADDRESS_END) return ADDRESS_FRAME_BAD_END;
    if (!fits) {
        frame->data[0] = 0;
        return ADDRESS_FRAME_TOO_LONG;
    }
    frame->data[frame->length] = 0;
    return ADDRESS_FRAME_OK;
}

bool address_parse_bdaddr(const char* text, u32 length, u64* out) {
    u64 value = 0;
    u32 digits = 0;
    for (u32 i = 0; i < length; i++) {
        char c = text[i];
        u32 d;
        if (c >= '0' && c <= '9')
            d = u32(c - '0');
        else if (c >= 'A' && c <= 'F')
            d = u32(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            d = u32(c - 'a' + 10);
        else if (c == ':')
            continue;
        else
            return false;
        value = value << 4 | d;
        digits++;
    }
    if (!digits) return false;
    *out = value;
    return true;
}
