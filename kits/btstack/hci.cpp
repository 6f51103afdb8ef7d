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

u32 inquiry_result_count(const Event& e) {
    if (e.code != EV_INQUIRY_RESULT || e.length < 1) return 0;
    u32 n = e.params[0];
    return e.length == 1 + n * INQUIRY_RESPONSE_BYTES ? n : 0;
}

void inquiry_result_get(const Event& e, u32 i, InquiryResponse* out) {
    u32 n = e.params[0];
    const u8* p = e.params + 1;
    memcpy(out->address, p + 6 * i, 6);
    p += 6 * n;
    out->page_scan_repetition = p[i];
    p += n + 2 * n; // the repetition modes and the reserved bytes
    out->cod = u32(p[3 * i] | p[3 * i + 1] << 8 | p[3 * i + 2] << 16);
    p += 3 * n;
    out->clock_offset = u16(p[2 * i] | p[2 * i + 1] << 8);
}

u32 inquiry_result_encode(const InquiryResponse* r, u32 count, u8* out, u32 capacity) {
    u32 length = 1 + count * INQUIRY_RESPONSE_BYTES;
    if (length > MAX_PARAMS || capacity < 2 + length) return 0;
    out[0] = EV_INQUIRY_RESULT;
    out[1] = u8(length);
    out[2] = u8(count);
    u8* p = out + 3;
    for (u32 i = 0; i < count; i++, p += 6)
        memcpy(p, r[i].address, 6);
    for (u32 i = 0; i < count; i++)
        *p++ = r[i].page_scan_repetition;
    for (u32 i = 0; i < 2 * count; i++)
        *p++ = 0;
    for (u32 i = 0; i < count; i++) {
        *p++ = u8(r[i].cod);
        *p++ = u8(r[i].cod >> 8);
        *p++ = u8(r[i].cod >> 16);
    }
    for (u32 i = 0; i < count; i++) {
        *p++ = u8(r[i].clock_offset);
        *p++ = u8(r[i].clock_offset >> 8);
    }
    return 2 + length;
}

bool remote_name_decode(const Event& e, RemoteName* out) {
    if (e.code != EV_REMOTE_NAME_COMPLETE || e.length < 7) return false;
    out->status = e.params[0];
    memcpy(out->address, e.params + 1, 6);
    u32 n = e.length - 7u;
    if (n > NAME_BYTES) n = NAME_BYTES;
    u32 i = 0;
    for (; i < n && e.params[7 + i]; i++)
        out->name[i] = char(e.params[7 + i]);
    out->name[i] = 0;
    return true;
}

} // namespace hci
