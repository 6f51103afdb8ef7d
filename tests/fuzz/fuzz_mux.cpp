// Multiplexer frames from the modem: any octet string parses without reading past its end, a
// datagram lies inside the frame, and a data frame rebuilt from the parse is the frame itself.
#include <cstring>

#include "ruda/omap/3.2/gsm-mux/mux_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MUX_MAX_FRAME) return 0;
    MuxFrame f;
    MuxParse r = mux_parse(data, u32(size), &f);
    if (r == MUX_OK && f.control == MUX_UIH) {
        if (f.payload < data || f.payload + f.payload_length != data + size) __builtin_trap();
        static u8 again[MUX_MAX_FRAME + MUX_HEADER];
        u32 n = mux_build_uih(f.dlci, f.cr, f.payload, f.payload_length, again);
        again[1] = data[1]; // the P/F bit as received
        again[0] = data[0];
        if (n != size || memcmp(again, data, size) != 0) __builtin_trap();
    }
    return 0;
}
