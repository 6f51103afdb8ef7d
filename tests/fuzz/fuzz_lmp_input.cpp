// I-frames into a connected secondary link: IrLMP's delivery with IAS queries, TinyTP and
// IrCOMM above it. The first byte picks the access points connected before the frames come;
// nothing may read outside a frame, stop the system, or lose a buffer once the link closes.
#include <cstdlib>
#include <cstring>

#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/irda/lap_internal.h"
#include "ruda/irda/lmp.h"
#include "ruda/irda/ttp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    irda_buf_init();
    irlap_reset();
    lmp_init();
    g_irlap.role = IRLAP_SECONDARY;
    g_irlap.state = IRLAP_NRMS;
    g_irlap.link_state = IRLAP_LINK_UP;
    g_link.conn_addr = 0x20;
    lmp_link_accept();
    lmp_link_up();
    // Connections already up: IAS (0 from 0x11), IrCOMM (9 from 0x12), IrOBEX (7 from 0x13).
    static const u8 kLsaps[3] = {0, 9, 7};
    for (u32 i = 0; i < 3; i++) {
        if (!(data[0] & (1 << i))) continue;
        g_lsap[kLsaps[i]].state = LSAP_CONNECTED;
        g_lsap[kLsaps[i]].remote = u8(0x11 + i);
    }
    if (data[0] & 0x08) g_ttp.connected = 1;
    g_ttp.send_credit = u8(data[0] >> 4);
    for (size_t at = 1; at < size;) {
        u32 n = data[at++];
        if (n > size - at) n = u32(size - at);
        if (n + 2 > IRLAP_DEFAULT_MAX_FRAME - 1) n = IRLAP_DEFAULT_MAX_FRAME - 3;
        IrFrame* f = irda_buf_alloc();
        if (!f) abort(); // a buffer was lost on the way
        // An I-frame in sequence with the poll bit, then the fuzzer's LM-PDU.
        f->data[0] = 0x21;
        f->data[1] = u8(g_link.vs << 5 | 0x10 | g_link.vr << 1);
        memcpy(f->data + 2, data + at, n);
        f->length = s16(n + 2);
        f->state = IRFRAME_I_RECEIVED;
        at += n;
        irlap_input(f);
        if (g_irlap.state != IRLAP_NRMS) break;
        // The poll that moves TinyTP's queues.
        IrFrame* rr = irda_buf_alloc();
        if (!rr) abort();
        rr->data[0] = 0x21;
        rr->data[1] = u8(g_link.vs << 5 | 0x10 | 0x01);
        rr->length = 2;
        irlap_input(rr);
        if (g_irlap.state != IRLAP_NRMS) break;
    }
    if (g_irlap.state == IRLAP_NRMS) irlap_link_closed(1);
    if (irda_buf_free_count() != IRFRAME_POOL) abort();
    return 0;
}
