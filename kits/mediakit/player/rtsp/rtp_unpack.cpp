#include "kits/mediakit/player/rtsp/rtp_unpack.h"

#include <cstring>

namespace {

void append(RtpUnit* u, const u8* data, u32 length, u32 timestamp) {
    if (!u->open) {
        u->open = true;
        u->overflow = false;
        u->length = 0;
        u->timestamp = timestamp;
    }
    if (u->overflow || length > u->capacity - u->length) {
        u->overflow = true;
        return;
    }
    memcpy(u->data + u->length, data, length);
    u->length += length;
}

void finish(RtpUnit* u, RtpUnitDone done, void* owner) {
    if (u->open && !u->overflow && u->length) done(owner, u->data, u->length, u->timestamp);
    u->open = false;
    u->length = 0;
}

// Bits read from a buffer, most significant first.
struct Bits {
    const u8* data;
    u32 bits, at;
    bool read(u32 n, u32* out) {
        if (n > 32 || at + n > bits) return false;
        u32 v = 0;
        for (u32 i = 0; i < n; i++, at++)
            v = v << 1 | ((data[at >> 3] >> (7 - (at & 7))) & 1);
        *out = v;
        return true;
    }
};

} // namespace

bool rtp_parse(const u8* data, u32 length, RtpPacket* p) {
    if (length < 12 || (data[0] >> 6) != 2) return false;
    u32 at = 12 + 4u * (data[0] & 15);
    if (at > length) return false;
    if (data[0] & 0x10) { // the extension: 4 bytes, then its length in words
        if (at + 4 > length) return false;
        at += 4 + 4u * (u32(data[at + 2]) << 8 | data[at + 3]);
        if (at > length) return false;
    }
    u32 end = length;
    if (data[0] & 0x20) {
        u32 pad = data[length - 1];
        if (pad == 0 || pad > end - at) return false;
        end -= pad;
    }
    p->marker = data[1] >> 7;
    p->payload_type = data[1] & 0x7F;
    p->sequence = u16(data[2] << 8 | data[3]);
    p->timestamp = u32(data[4]) << 24 | u32(data[5]) << 16 | u32(data[6]) << 8 | data[7];
    p->ssrc = u32(data[8]) << 24 | u32(data[9]) << 16 | u32(data[10]) << 8 | data[11];
    p->payload = data + at;
    p->length = end - at;
    return true;
}

bool rtcp_has_bye(const u8* data, u32 length) {
    for (u32 at = 0; at + 4 <= length;) {
        if ((data[at] >> 6) != 2) return false;
        if (data[at + 1] == 203) return true;
        at += 4 + 4u * (u32(data[at + 2]) << 8 | data[at + 3]);
    }
    return false;
}

void rtp_video_packet(RtpUnit* u, const RtpPacket& p, RtpUnitDone done, void* owner) {
    if (u->open && u->timestamp != p.timestamp) finish(u, done, owner);
    append(u, p.payload, p.length, p.timestamp);
    if (p.marker) finish(u, done, owner);
}

bool rtp_amr_packet(const RtpPacket& p, RtpUnitDone done, void* owner) {
    // Speech bytes per frame type: the eight modes, SID, three other SIDs (not AMR's own:
    // their bytes are skipped), three reserved, no data.
    static const u8 kBytes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 6, 5, 5, 0, 0, 0, 0};
    constexpr u32 kMaxFrames = 64;
    if (p.length < 2) return false;
    u32 frames = 0, toc = 1;
    u32 bytes = 0;
    for (;; frames++) {
        if (toc + frames >= p.length || frames == kMaxFrames) return false;
        u8 entry = p.payload[toc + frames];
        u32 type = entry >> 3 & 15;
        if (type >= 12 && type <= 14) return false;
        bytes += kBytes[type];
        if (!(entry & 0x80)) break;
    }
    frames++;
    if (toc + frames + bytes > p.length) return false;
    const u8* speech = p.payload + toc + frames;
    for (u32 i = 0; i < frames; i++) {
        u8 entry = p.payload[toc + i];
        u32 type = entry >> 3 & 15, n = kBytes[type];
        if (type <= 8 || type == 15) {
            u8 frame[1 + 31];
            frame[0] = u8(entry & 0x7C);
            memcpy(frame + 1, speech, n);
            done(owner, frame, 1 + n, p.timestamp + i * 160);
        }
        speech += n;
    }
    return true;
}

bool rtp_generic_packet(RtpUnit* fragments, const RtpPacket& p, u32 size_length, u32 index_length,
                        u32 index_delta_length, u32 frame_ticks, RtpUnitDone done, void* owner) {
    if (p.length < 2 || size_length == 0 || size_length > 16 || index_length > 16 ||
        index_delta_length > 16)
        return false;
    u32 header_bits = u32(p.payload[0]) << 8 | p.payload[1];
    u32 header_bytes = (header_bits + 7) / 8;
    if (2 + header_bytes > p.length) return false;
    const u8* units = p.payload + 2 + header_bytes;
    u32 left = p.length - 2 - header_bytes;
    Bits b{p.payload + 2, header_bits, 0};
    u32 count = 0;
    for (u32 i = 0; b.at < header_bits; i++) {
        u32 size = 0, index = 0;
        if (!b.read(size_length, &size) || !b.read(i ? index_delta_length : index_length, &index))
            return false;
        if (size > left) {
            // A unit larger than the packet: its fragments, the last one marked.
            if (i != 0 || b.at < header_bits) return false;
            if (fragments->open && fragments->timestamp != p.timestamp) {
                fragments->open = false;
                fragments->length = 0;
            }
            append(fragments, units, left, p.timestamp);
            if (p.marker) {
                if (fragments->length != size) fragments->overflow = true;
                finish(fragments, done, owner);
            }
            return true;
        }
        if (fragments->open) { // a unit whose last fragment never came
            fragments->open = false;
            fragments->length = 0;
        }
        done(owner, units, size, p.timestamp + count * frame_ticks);
        units += size;
        left -= size;
        count++;
    }
    return true;
}

bool rtp_h263_packet(RtpUnit* u, const RtpPacket& p, RtpUnitDone done, void* owner) {
    if (p.length < 2) return false;
    bool start = p.payload[0] & 0x04, vrc = p.payload[0] & 0x02;
    u32 extra = u32(p.payload[0] & 0x01) << 5 | p.payload[1] >> 3; // PLEN
    u32 at = 2 + (vrc ? 1 : 0) + extra;
    if (at > p.length) return false;
    if (u->open && u->timestamp != p.timestamp) finish(u, done, owner);
    // A picture or slice start: the payload begins after the start code's two zero bytes.
    static const u8 kZeros[2] = {0, 0};
    if (start) append(u, kZeros, 2, p.timestamp);
    append(u, p.payload + at, p.length - at, p.timestamp);
    if (p.marker) finish(u, done, owner);
    return true;
}

bool h263_picture_size(const u8* data, u32 length, u32* width, u32* height) {
    // The five standard formats by their 3-bit code (1 to 5).
    static const u16 kSizes[6][2] = {{0, 0}, {128, 96}, {176, 144}, {352, 288}, {704, 576},
                                     {1408, 1152}};
    Bits b{data, length * 8, 0};
    u32 psc, v;
    if (!b.read(22, &psc) || psc != 0x20) return false;
    if (!b.read(8, &v) || !b.read(2, &v) || v != 2 || !b.read(3, &v)) return false; // TR, PTYPE
    u32 format;
    if (!b.read(3, &format)) return false;
    if (format >= 1 && format <= 5) {
        *width = kSizes[format][0];
        *height = kSizes[format][1];
        return true;
    }
    if (format != 7) return false;
    // PLUSPTYPE: the update flag, then (when set) the optional part with the format.
    u32 ufep;
    if (!b.read(3, &ufep) || ufep != 1 || !b.read(3, &format)) return false;
    if (format >= 1 && format <= 5) {
        *width = kSizes[format][0];
        *height = kSizes[format][1];
        return true;
    }
    if (format != 6) return false;
    // The rest of OPPTYPE (15 bits), MPPTYPE (9), CPM and PSBI, then the custom format.
    u32 cpm;
    if (!b.read(15, &v) || !b.read(9, &v) || !b.read(1, &cpm) || (cpm && !b.read(2, &v)))
        return false;
    u32 par, pwi, one, phi;
    if (!b.read(4, &par) || !b.read(9, &pwi) || !b.read(1, &one) || one != 1 || !b.read(9, &phi) ||
        phi == 0)
        return false;
    *width = (pwi + 1) * 4;
    *height = phi * 4;
    return true;
}
