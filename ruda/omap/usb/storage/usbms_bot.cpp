#include "ruda/omap/usb/storage/usbms_bot.h"

namespace {

u32 le32(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}
u32 be16(const u8* p) {
    return u32(p[0]) << 8 | p[1];
}
u32 min(u32 a, u32 b) {
    return a < b ? a : b;
}

} // namespace

bool usbms_cbw_parse(const u8* packet, u32 count, UsbmsCbw* out) {
    if (count != USBMS_CBW_SIZE || le32(packet) != USBMS_CBW_SIGNATURE) return false;
    out->tag = le32(packet + 4);
    out->length = le32(packet + 8);
    out->flags = packet[12];
    out->lun = packet[13];
    out->cb_length = packet[14];
    if (out->lun > 15 || out->cb_length == 0 || out->cb_length > 16) return false;
    for (u32 i = 0; i < 16; i++)
        out->cb[i] = i < out->cb_length ? packet[15 + i] : 0;
    return true;
}

UsbmsIntent usbms_intent(const UsbmsCbw& c) {
    const u8* cb = c.cb;
    switch (cb[0]) {
    case 0x03: // REQUEST SENSE
        return {USBMS_TO_HOST, min(18, cb[4])};
    case 0x12: // INQUIRY
        return {USBMS_TO_HOST, min(36, be16(cb + 3))};
    case 0x1A: // MODE SENSE(6)
        return {USBMS_TO_HOST, min(4, cb[4])};
    case 0x23: // READ FORMAT CAPACITIES
        return {USBMS_TO_HOST, min(20, be16(cb + 7))};
    case 0x25: // READ CAPACITY(10)
        return {USBMS_TO_HOST, 8};
    case 0xA0: // REPORT LUNS
        return {USBMS_TO_HOST, 16};
    case 0x08:
    case 0x0A: { // READ(6), WRITE(6): 0 blocks means 256
        u32 n = cb[4] ? cb[4] : 256;
        return {cb[0] == 0x08 ? USBMS_TO_HOST : USBMS_FROM_HOST, n * USBMS_BLOCK};
    }
    case 0x28:
    case 0x2A: { // READ(10), WRITE(10)
        u32 n = be16(cb + 7);
        if (!n) return {USBMS_NONE, 0};
        return {cb[0] == 0x28 ? USBMS_TO_HOST : USBMS_FROM_HOST, n * USBMS_BLOCK};
    }
    case 0x15: // MODE SELECT(6): the parameter list is taken and ignored
        return {cb[4] ? USBMS_FROM_HOST : USBMS_NONE, cb[4]};
    default:
        return {USBMS_NONE, 0};
    }
}

UsbmsPlan usbms_plan(const UsbmsCbw& c, UsbmsIntent d) {
    u32 h = c.length;
    UsbmsDir hd = h == 0 ? USBMS_NONE : (c.flags & 0x80) ? USBMS_TO_HOST : USBMS_FROM_HOST;
    if (d.dir == USBMS_NONE || d.length == 0) {
        // Cases 1, 4, 9: nothing to move; the host's whole length is the residue.
        return {0, h, USBMS_PASSED};
    }
    if (hd != d.dir) return {0, h, USBMS_PHASE_ERROR};  // cases 2, 3, 8, 10
    if (d.length > h) return {0, h, USBMS_PHASE_ERROR}; // cases 7, 13: no overrun
    return {d.length, h - d.length, USBMS_PASSED};      // cases 5, 6, 11, 12
}

void usbms_csw_build(u32 tag, u32 residue, u8 status, u8 out[USBMS_CSW_SIZE]) {
    const u32 words[3] = {USBMS_CSW_SIGNATURE, tag, residue};
    for (u32 w = 0; w < 3; w++)
        for (u32 i = 0; i < 4; i++)
            out[4 * w + i] = u8(words[w] >> (8 * i));
    out[12] = status;
}
