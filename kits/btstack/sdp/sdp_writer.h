// Writing SDP data elements into a bounded buffer: the service records of the profiles are
// built with it. A write past the buffer, or a sequence whose body outgrows the one-byte length
// of its header, clears ok and writes nothing more; the caller checks ok once at the end.
#pragma once

#include <string.h>

#include "ruda/port/int_types.h"

namespace sdp {

struct Writer {
    u8* out;
    u32 size, at;
    bool ok;

    void put(u8 b) {
        if (ok && at < size)
            out[at++] = b;
        else
            ok = false;
    }
    void uuid16(u16 v) {
        put(0x19);
        put(u8(v >> 8));
        put(u8(v));
    }
    void uint8(u8 v) {
        put(0x08);
        put(v);
    }
    void uint16(u16 v) {
        put(0x09);
        put(u8(v >> 8));
        put(u8(v));
    }
    // A sequence whose body fits 255 bytes: its header now, the length patched by end().
    u32 begin() {
        put(0x35);
        put(0);
        return at;
    }
    void end(u32 start) {
        if (ok && at - start < 256)
            out[start - 1] = u8(at - start);
        else
            ok = false;
    }
    // A text of at most 255 bytes, cut at max.
    void text(const char* t, u32 max = 255) {
        u32 n = u32(strnlen(t, max < 255 ? max : 255));
        put(0x25);
        put(u8(n));
        for (u32 i = 0; i < n; i++)
            put(u8(t[i]));
    }
    // The attribute list's length, 0 when it did not fit.
    u32 length() const { return ok ? at : 0; }
};

inline Writer writer(u8* out, u32 size) {
    return Writer{out, out ? size : 0, 0, true};
}

} // namespace sdp
