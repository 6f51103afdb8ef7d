// BCSP framing and packet checks.
#include "kits/btstack/bcsp_frame.h"

namespace bcsp {

u8 header_checksum(const u8* h) {
    return u8(~(h[0] + h[1] + h[2]));
}

void header_pack(const Header& h, u8* out) {
    out[0] = u8((h.seq & 7) | (h.ack & 7) << 3 | (h.crc ? 0x40 : 0) | (h.reliable ? 0x80 : 0));
    out[1] = u8((h.channel & 0x0F) | (h.length & 0x0F) << 4);
    out[2] = u8(h.length >> 4);
    out[3] = header_checksum(out);
}

bool header_unpack(const u8* in, Header* h) {
    h->seq = in[0] & 7;
    h->ack = (in[0] >> 3) & 7;
    h->crc = in[0] & 0x40;
    h->reliable = in[0] & 0x80;
    h->channel = in[1] & 0x0F;
    h->length = u16((in[1] >> 4) | in[2] << 4);
    return header_checksum(in) == in[3];
}

u16 crc_update(u16 crc, const u8* p, u32 n) {
    for (u32 i = 0; i < n; i++) {
        crc ^= p[i];
        for (int b = 0; b < 8; b++)
            crc = (crc & 1) ? u16((crc >> 1) ^ 0x8408) : u16(crc >> 1);
    }
    return crc;
}

u16 packet_crc(const u8* p, u32 n) {
    u16 c = crc_update(0xFFFF, p, n), r = 0;
    for (int b = 0; b < 16; b++)
        if (c & (1u << b)) r = u16(r | 1u << (15 - b));
    return r;
}

namespace {

struct Out {
    u8* p;
    u32 at, cap;
    bool ok;
    void raw(u8 b) {
        if (at < cap) p[at++] = b;
        else ok = false;
    }
    void put(u8 b) {
        if (b == SLIP_END) {
            raw(SLIP_ESC);
            raw(SLIP_ESC_END);
        } else if (b == SLIP_ESC) {
            raw(SLIP_ESC);
            raw(SLIP_ESC_ESC);
        } else {
            raw(b);
        }
    }
};

} // namespace

u32 frame_encode(const Header& h, const u8* payload, u8* out, u32 capacity) {
    if (h.length > MAX_PAYLOAD) return 0;
    u8 head[4];
    header_pack(h, head);
    Out o{out, 0, capacity, true};
    o.raw(SLIP_END);
    for (u8 b : head)
        o.put(b);
    for (u32 i = 0; i < h.length; i++)
        o.put(payload[i]);
    if (h.crc) {
        u16 c = crc_update(0xFFFF, head, 4);
        c = crc_update(c, payload, h.length);
        u16 r = 0;
        for (int b = 0; b < 16; b++)
            if (c & (1u << b)) r = u16(r | 1u << (15 - b));
        o.put(u8(r >> 8));
        o.put(u8(r));
    }
    o.raw(SLIP_END);
    return o.ok ? o.at : 0;
}

void deframer_reset(Deframer* d) {
    d->len = 0;
    d->in_frame = false;
    d->escape = false;
    d->broken = false;
    d->payload = nullptr;
}

namespace {

RxResult check(Deframer* d) {
    if (d->len < 4 || !header_unpack(d->buf, &d->header)) return RxResult::BadHeader;
    u32 want = 4 + d->header.length + (d->header.crc ? 2 : 0);
    if (d->len != want) return RxResult::BadLength;
    if (d->header.crc) {
        u32 n = 4 + d->header.length;
        u16 got = u16(d->buf[n] << 8 | d->buf[n + 1]);
        if (packet_crc(d->buf, n) != got) return RxResult::BadCrc;
    }
    d->payload = d->buf + 4;
    return RxResult::Packet;
}

RxResult count(Deframer* d, RxResult r) {
    d->counts[u32(r)]++;
    return r;
}

} // namespace

RxResult deframer_byte(Deframer* d, u8 byte) {
    if (byte == SLIP_END) {
        if (!d->in_frame || (d->len == 0 && !d->broken)) {
            // A delimiter starts a frame; two in a row are an empty frame, which is no error.
            d->in_frame = true;
            d->len = 0;
            d->escape = false;
            d->broken = false;
            return RxResult::None;
        }
        RxResult r = d->broken ? d->broken_as : check(d);
        d->len = 0;
        d->escape = false;
        d->broken = false;
        // The delimiter that ends a frame may also start the next one.
        d->in_frame = true;
        return count(d, r);
    }
    if (!d->in_frame || d->broken) return RxResult::None;
    if (d->escape) {
        d->escape = false;
        if (byte == SLIP_ESC_END) byte = SLIP_END;
        else if (byte == SLIP_ESC_ESC) byte = SLIP_ESC;
        else {
            d->broken = true;
            d->broken_as = RxResult::BadEscape;
            return RxResult::None;
        }
    } else if (byte == SLIP_ESC) {
        d->escape = true;
        return RxResult::None;
    }
    if (d->len == sizeof d->buf) {
        d->broken = true;
        d->broken_as = RxResult::TooLong;
        return RxResult::None;
    }
    d->buf[d->len++] = byte;
    return RxResult::None;
}

} // namespace bcsp
