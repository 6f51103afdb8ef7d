// Parsing and building of multiplexer frames; no kernel calls, so the fuzz target builds it
// alone.
#include "ruda/omap/3.2/gsm-mux/mux_frame.h"

#include <cstring>

MuxParse mux_parse(const u8* f, u32 length, MuxFrame* out) {
    *out = MuxFrame{};
    if (length < 2) return MUX_SHORT;
    out->dlci = u8(f[0] >> 2);
    out->cr = (f[0] >> 1) & 1;
    out->pf = (f[1] & MUX_PF) ? 1 : 0;
    out->control = u8(f[1] & ~MUX_PF);
    if (out->dlci > MUX_MAX_DLCI) return MUX_BAD_DLCI;
    switch (out->control) {
    case MUX_SABM:
    case MUX_UA:
    case MUX_DM:
        return MUX_OK;
    case MUX_UIH:
        if (out->dlci == 0) return length == 2 ? MUX_FLOW : MUX_BAD_PROTOCOL;
        // A frame shorter than its header has no datagram: never a negative length.
        if (length < MUX_HEADER) return MUX_SHORT;
        if (f[2] != 0x00 || f[3] != 0x21) return MUX_BAD_PROTOCOL;
        out->payload = f + MUX_HEADER;
        out->payload_length = length - MUX_HEADER;
        return MUX_OK;
    default:
        return MUX_UNKNOWN;
    }
}

u32 mux_build_control(u8 dlci, bool cr, u8 control, u8* out) {
    out[0] = u8(dlci << 2 | (cr ? 2 : 0) | 1);
    out[1] = control;
    return 2;
}

u32 mux_build_uih(u8 dlci, bool cr, const u8* datagram, u32 length, u8* out) {
    mux_build_control(dlci, cr, MUX_UIH, out);
    out[2] = 0x00;
    out[3] = 0x21;
    if (length) memcpy(out + MUX_HEADER, datagram, length);
    return length + MUX_HEADER;
}
