// RFCOMM frames: a frame that decodes has its information inside the input and encodes back to
// a frame that decodes to the same fields; the control messages of its information and their
// parameter negotiations stay inside it and round-trip.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kits/btstack/rfcomm/rfcomm_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000) return 0;
    const u8* p = data;
    u32 n = u32(size);
    rfcomm::Frame f;
    if (rfcomm::frame_decode(p, n, &f) != rfcomm::Decode::Ok) return 0;
    if (f.info < p || f.info + f.length > p + n) __builtin_trap();
    static u8 again[0x10000];
    u32 len = rfcomm::frame_encode(f.dlci, f.cr, f.control, f.pf, f.has_credits ? f.credits : -1,
                                   f.info, f.length, again, sizeof again);
    rfcomm::Frame g;
    if (f.dlci <= 61 && (!len || rfcomm::frame_decode(again, len, &g) != rfcomm::Decode::Ok ||
                         g.dlci != f.dlci || g.cr != f.cr || g.control != f.control ||
                         g.pf != f.pf || g.length != f.length || g.has_credits != f.has_credits ||
                         g.credits != f.credits || memcmp(g.info, f.info, f.length) != 0))
        __builtin_trap();
    if (f.dlci != 0 || f.control != rfcomm::UIH) return 0;
    rfcomm::Message m;
    for (u32 at = 0; at < f.length;) {
        if (!rfcomm::message_decode(f.info + at, f.length - at, &m)) break;
        if (m.value < f.info + at || m.value + m.length > f.info + f.length) __builtin_trap();
        rfcomm::Negotiation pn, back;
        if (m.type == rfcomm::MCC_PN && rfcomm::pn_decode(m.value, m.length, &pn)) {
            u8 v[rfcomm::PN_LENGTH];
            rfcomm::pn_encode(pn, v);
            if (!rfcomm::pn_decode(v, sizeof v, &back) || back.dlci != pn.dlci ||
                back.frame_size != pn.frame_size || back.credits != pn.credits)
                __builtin_trap();
        }
        at = u32(m.value - f.info) + m.length;
    }
    return 0;
}
