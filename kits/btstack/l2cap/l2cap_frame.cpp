// L2CAP frames, signalling commands and configuration options as bytes.
#include "kits/btstack/l2cap/l2cap_frame.h"

#include <string.h>

namespace l2cap {

bool frame_decode(const u8* p, u32 n, Frame* f) {
    if (n < HEADER) return false;
    f->length = get16(p);
    f->cid = get16(p + 2);
    if (u32(f->length) != n - HEADER) return false;
    f->payload = p + HEADER;
    return true;
}

u32 frame_encode(u16 cid, const u8* payload, u32 n, u8* out, u32 capacity) {
    if (n > 0xFFFF || capacity < HEADER || n > capacity - HEADER) return 0;
    put16(out, u16(n));
    put16(out + 2, cid);
    if (n) memmove(out + HEADER, payload, n);
    return HEADER + n;
}

bool command_next(const u8* payload, u32 n, u32* offset, Command* c) {
    u32 at = *offset;
    if (at >= n || n - at < COMMAND_HEADER) return false;
    c->code = payload[at];
    c->id = payload[at + 1];
    c->length = get16(payload + at + 2);
    if (c->length > n - at - COMMAND_HEADER) return false;
    c->data = payload + at + COMMAND_HEADER;
    *offset = at + COMMAND_HEADER + c->length;
    return true;
}

u32 command_encode(u8 code, u8 id, const u8* data, u32 n, u8* out, u32 capacity) {
    if (n > 0xFFFF || capacity < COMMAND_HEADER || n > capacity - COMMAND_HEADER) return 0;
    out[0] = code;
    out[1] = id;
    put16(out + 2, u16(n));
    if (n) memmove(out + COMMAND_HEADER, data, n);
    return COMMAND_HEADER + n;
}

bool options_decode(const u8* p, u32 n, Options* o) {
    memset(o, 0, sizeof *o);
    u32 at = 0;
    while (at < n) {
        if (n - at < 2) return false;
        u8 type = p[at], len = p[at + 1];
        if (len > n - at - 2) return false;
        const u8* v = p + at + 2;
        if ((type & 0x7F) == OPTION_MTU) {
            if (len != 2) return false;
            o->has_mtu = true;
            o->mtu = get16(v);
        } else if ((type & 0x7F) == 0x02 || (type & 0x7F) == 0x03 ||
                   ((type & 0x7F) == 0x04 && len >= 1 && v[0] == 0)) {
            // Flush time-out, quality of service and the basic mode: taken as they come.
        } else if (!(type & OPTION_HINT) && o->unknown_count < sizeof o->unknown) {
            o->unknown[o->unknown_count++] = type;
        }
        at += 2u + len;
    }
    return true;
}

} // namespace l2cap
