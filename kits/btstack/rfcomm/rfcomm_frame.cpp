// RFCOMM frames and control messages as bytes.
#include "kits/btstack/rfcomm/rfcomm_frame.h"

#include <string.h>

namespace rfcomm {

namespace {

// CRC-8 of polynomial x^8 + x^2 + x + 1, bits taken least significant first.
u8 crc_step(u8 crc, u8 byte) {
    crc ^= byte;
    for (int i = 0; i < 8; i++)
        crc = u8(crc & 1 ? (crc >> 1) ^ 0xE0 : crc >> 1);
    return crc;
}

} // namespace

u8 fcs(const u8* p, u32 n) {
    u8 crc = 0xFF;
    for (u32 i = 0; i < n; i++)
        crc = crc_step(crc, p[i]);
    return u8(0xFF - crc);
}

bool fcs_check(const u8* p, u32 n, u8 fcs_byte) {
    u8 crc = 0xFF;
    for (u32 i = 0; i < n; i++)
        crc = crc_step(crc, p[i]);
    return crc_step(crc, fcs_byte) == 0xCF;
}

Decode frame_decode(const u8* p, u32 n, Frame* f) {
    if (n < 4) return Decode::Short;
    if (!(p[0] & 1)) return Decode::BadAddress; // one address byte, EA set
    *f = {};
    f->dlci = u8(p[0] >> 2);
    f->cr = (p[0] >> 1) & 1;
    f->pf = (p[1] & PF) != 0;
    f->control = u8(p[1] & ~PF);
    u32 at = 3;
    u32 length = p[2] >> 1;
    if (!(p[2] & 1)) {
        length |= u32(p[3]) << 7;
        at = 4;
    }
    u32 header = at;
    if (f->control == UIH && f->pf && f->dlci != 0) {
        if (n <= at + 1) return Decode::Short;
        f->has_credits = true;
        f->credits = p[at++];
    }
    // The information and the check byte fill the rest exactly.
    if (n < at + 1 || length != n - at - 1) return Decode::BadLength;
    u32 covered = f->control == UIH ? 2 : header;
    if (!fcs_check(p, covered, p[n - 1])) return Decode::BadFcs;
    f->info = p + at;
    f->length = length;
    return Decode::Ok;
}

u32 frame_encode(u8 dlci, bool cr, u8 control, bool pf, s32 credits, const u8* info, u32 n, u8* out,
                 u32 capacity) {
    if (n > MAX_INFO || dlci > 61) return 0;
    u32 need = 3 + (n > 127 ? 1 : 0) + (credits >= 0 ? 1 : 0) + n + 1;
    if (need > capacity) return 0;
    out[0] = u8(dlci << 2 | (cr ? 2 : 0) | 1);
    out[1] = u8(control | (pf || credits >= 0 ? PF : 0));
    u32 at;
    if (n > 127) {
        out[2] = u8(n << 1);
        out[3] = u8(n >> 7);
        at = 4;
    } else {
        out[2] = u8(n << 1 | 1);
        at = 3;
    }
    u32 header = at;
    if (credits >= 0) out[at++] = u8(credits);
    if (n) memmove(out + at, info, n);
    at += n;
    out[at] = fcs(out, control == UIH ? 2 : header);
    return at + 1;
}

bool message_decode(const u8* p, u32 n, Message* m) {
    if (n < 2 || !(p[0] & 1)) return false;
    m->type = u8(p[0] >> 2);
    m->cr = (p[0] >> 1) & 1;
    u32 length = 0, at = 1, shift = 0;
    for (;;) {
        if (at >= n || shift > 14) return false;
        length |= u32(p[at] >> 1) << shift;
        shift += 7;
        if (p[at++] & 1) break;
    }
    if (length > n - at) return false;
    m->value = p + at;
    m->length = length;
    return true;
}

u32 message_encode(u8 type, bool cr, const u8* value, u32 n, u8* out, u32 capacity) {
    if (n > 127 || capacity < 2 + n) return 0;
    out[0] = u8(type << 2 | (cr ? 2 : 0) | 1);
    out[1] = u8(n << 1 | 1);
    if (n) memmove(out + 2, value, n);
    return 2 + n;
}

bool pn_decode(const u8* p, u32 n, Negotiation* out) {
    if (n != PN_LENGTH) return false;
    out->dlci = u8(p[0] & 0x3F);
    out->flow = u8(p[1] & 0xF0);
    out->priority = u8(p[2] & 0x3F);
    out->frame_size = u16(p[4] | p[5] << 8);
    out->credits = u8(p[7] & 7);
    return true;
}

void pn_encode(const Negotiation& pn, u8 out[PN_LENGTH]) {
    out[0] = u8(pn.dlci & 0x3F);
    out[1] = pn.flow; // frames of type UIH
    out[2] = u8(pn.priority & 0x3F);
    out[3] = 0; // acknowledgement timer
    out[4] = u8(pn.frame_size);
    out[5] = u8(pn.frame_size >> 8);
    out[6] = 0; // retransmissions
    out[7] = u8(pn.credits & 7);
}

} // namespace rfcomm
