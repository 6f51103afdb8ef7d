// HCI packet layouts.
#include "kits/btstack/hci.h"

#include <string.h>

namespace hci {

u32 command_encode(u16 op, const u8* params, u32 n, u8* out, u32 capacity) {
    if (n > MAX_PARAMS || capacity < 3 + n) return 0;
    out[0] = u8(op);
    out[1] = u8(op >> 8);
    out[2] = u8(n);
    if (n) memcpy(out + 3, params, n);
    return 3 + n;
}

bool command_decode(const u8* p, u32 n, Command* c) {
    if (n < 3 || n != 3u + p[2]) return false;
    c->op = u16(p[0] | p[1] << 8);
    c->length = p[2];
    c->params = p + 3;
    return true;
}

bool event_decode(const u8* p, u32 n, Event* e) {
    if (n < 2 || n != 2u + p[1]) return false;
    e->code = p[0];
    e->length = p[1];
    e->params = p + 2;
    e->credits = 0;
    e->op = 0;
    e->status = 0;
    e->ret = nullptr;
    e->ret_length = 0;
    if (e->code == EV_COMMAND_COMPLETE) {
        if (e->length < 3) return false;
        e->credits = p[2];
        e->op = u16(p[3] | p[4] << 8);
        if (e->length >= 4) {
            e->status = p[5];
            e->ret = p + 6;
            e->ret_length = e->length - 4u;
        } else if (e->op) {
            return false; // a command's completion always has its status
        }
    } else if (e->code == EV_COMMAND_STATUS) {
        if (e->length != 4) return false;
        e->status = p[2];
        e->credits = p[3];
        e->op = u16(p[4] | p[5] << 8);
    }
    return true;
}

u32 event_encode(u8 code, const u8* params, u32 n, u8* out, u32 capacity) {
    if (n > MAX_PARAMS || capacity < 2 + n) return 0;
    out[0] = code;
    out[1] = u8(n);
    if (n) memcpy(out + 2, params, n);
    return 2 + n;
}

u32 command_complete_encode(u8 credits, u16 op, u8 status, const u8* ret, u32 n, u8* out,
                            u32 capacity) {
    if (n > MAX_PARAMS - 4 || capacity < 6 + n) return 0;
    out[0] = EV_COMMAND_COMPLETE;
    out[1] = u8(4 + n);
    out[2] = credits;
    out[3] = u8(op);
    out[4] = u8(op >> 8);
    out[5] = status;
    if (n) memcpy(out + 6, ret, n);
    return 6 + n;
}

u32 command_status_encode(u8 status, u8 credits, u16 op, u8* out, u32 capacity) {
    if (capacity < 6) return 0;
    out[0] = EV_COMMAND_STATUS;
    out[1] = 4;
    out[2] = status;
    out[3] = credits;
    out[4] = u8(op);
    out[5] = u8(op >> 8);
    return 6;
}

} // namespace hci
