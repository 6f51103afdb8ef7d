// Frames into IrLAP as the framer gives them (XID commands of the secondary to the responder,
// the rest to irlap_input), starting from each state: nothing may read outside a frame, stop
// the system, or lose a buffer of the pool once the link is closed.
#include <cstdlib>
#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/irda/lap_internal.h"
#include "ruda/omap/3.2/irda-730/irda.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"

namespace {

bool check(IrFrame*) {
    return true;
}
void input(IrFrame* f) {
    irda_buf_free(f);
}
bool accept() {
    return true;
}
void nothing() {}
void reason(u8) {}
const IrlapUser kUser = {check, input, accept, nothing, nothing, reason, reason, nothing, nothing};

} // namespace

// IrLAP's user takes and frees what comes up.
const IrlapUser* g_irlap_user = &kUser;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const u8 kStates[] = {IRLAP_NDM,   IRLAP_NRMS,  IRLAP_SCLOSE, IRLAP_CONN,   IRLAP_NDM,
                                 IRLAP_QUERY, IRLAP_SETUP, IRLAP_NRMP,   IRLAP_PCLOSE, IRLAP_XMIT};
    irda_buf_init();
    irlap_reset();
    u32 pick = (data[0] & 0x0F) % 10;
    g_irlap.role = pick < 4 ? IRLAP_SECONDARY : IRLAP_PRIMARY;
    g_irlap.state = kStates[pick];
    g_link.conn_addr = u8(data[0] & 0xF0);
    for (size_t at = 1; at < size;) {
        u32 n = data[at++];
        if (n > size - at) n = u32(size - at);
        IrFrame* f = irda_buf_alloc();
        if (!f) abort(); // a buffer was lost on the way
        memcpy(f->data, data + at, n);
        f->length = s16(n);
        at += n;
        f->state = (n > 1 && !(f->data[IRF_CONTROL] & 1)) ? IRFRAME_I_RECEIVED : IRFRAME_RECEIVED;
        bool xid = n >= 2 && (f->data[IRF_CONTROL] & 0x0F) == 0x0F && (f->data[IRF_ADDRESS] & 1);
        if (xid && g_irlap.role == IRLAP_SECONDARY)
            irlap_xid_responder(f);
        else
            irlap_input(f);
    }
    irlap_link_closed(1);
    if (irda_buf_free_count() != IRFRAME_POOL) abort();
    return 0;
}
