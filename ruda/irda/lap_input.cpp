// The framer's two doors into IrLAP: every received frame, and the secondary's discovery
// responder for XID commands.
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/irda/lap_internal.h"

namespace {
constexpr u8 kXidCmd = 0x3F;
}

void irlap_input(IrFrame* f) {
    if (f->length < 2) {
        irda_buf_free(f);
        return;
    }
    if (g_irlap.role == IRLAP_PRIMARY)
        irlap_primary_input(f);
    else
        irlap_secondary_input(f);
}

void irlap_xid_responder(IrFrame* f) {
    const u8* d = f->data;
    if (g_irlap.state == IRLAP_NDM && f->length >= 14 && d[1] == kXidCmd && d[2] == 0x01) {
        u8 slot = d[12];
        static const u8 kSlots[4] = {1, 6, 8, 16};
        if (slot == 0xFF) {
            g_link.last_slot = 127;
        } else {
            if (g_link.last_slot == 127 || slot <= g_link.last_slot) {
                g_link.reply_slot = u8(irlap_ms() % kSlots[d[11] & 3]);
                g_link.replied = false;
            }
            g_link.last_slot = slot;
            if (slot >= g_link.reply_slot && !g_link.replied) {
                if (d[11] & 0x04) g_link.own_addr = irlap_new_address();
                irlap_xid_reply(d);
                g_link.replied = true;
            }
        }
    } else if (f->length < 14) {
        g_link.dropped++;
    }
    irda_buf_free(f);
}
