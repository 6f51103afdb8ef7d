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
u64 g_ticks;
}

// The controller and the kernel, as far as IrLAP reaches them.
s32 irda_writeframe(const u8*, u32 length) {
    return s32(length);
}
s32 irda_setparms(u32) {
    return 0;
}
u32 irda_readframe(u8*) {
    return 0x80800000u;
}
u32 sleep_ticks(u64 t) {
    g_ticks += t;
    return 0;
}
u64 ticks_from_ms(u64 ms) {
    return ms * 6500;
}
u64 ticks_now() {
    return g_ticks += 977;
}
void lock_acquire(volatile LockWord*) {}
void lock_release(volatile LockWord*) {}
void panic(const char*, int, const char*, ...) {
    abort();
}
void irlap_watchdog_restart() {}
void irlap_watchdog_stop() {}
extern "C" void word_range_fault(uptr) {
    abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const u8 kStates[] = {IRLAP_NDM, IRLAP_NRMS, IRLAP_SCLOSE, IRLAP_CONN};
    irda_buf_init();
    irlap_reset();
    g_irlap.role = IRLAP_SECONDARY;
    g_irlap.state = kStates[data[0] & 3];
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
        if (xid)
            irlap_xid_responder(f);
        else
            irlap_input(f);
    }
    irlap_link_closed(1);
    if (irda_buf_free_count() != IRFRAME_POOL) abort();
    return 0;
}
