// The modem's analogue-baseband registers through the command mailbox, and the modem switched
// off for reboot and power-off.
#include "ruda/omap/3.2/gsm-omap/gsm_internal.h"

u32 gsm_mbox_idle() {
    return gsm.command_lock == 0 ? 1 : 0;
}

s32 gsm_abb_read(u32 page, u32 reg, u16* value) {
    u16 m[8] = {};
    m[3] = u16(page);
    m[4] = u16(reg);
    s32 r = gsm_mbox_command(GC_ABB_REGISTER_REQ, m);
    if (r == 0 && value) *value = m[2];
    return r;
}

void gsm_mbox_command64(u32 page, u32 reg, u32 value) {
    u16 m[8] = {};
    m[2] = 1;
    m[3] = u16(page);
    m[4] = u16(reg);
    m[5] = u16(value);
    gsm_mbox_command(GC_ABB_REGISTER_REQ, m);
}

void gsm_shutdown(u32) {
    if (!gsm.mbox || gsm.aborted) return;
    if (gsm_mbox_idle()) {
        u16 value = 0;
        gsm_abb_read(2, 23, &value);
    }
    mb_write(MB_CONTROL, u16(mb_read(MB_CONTROL) & ~MB_CONTROL_RUN));
}

u32 gsm_alive() {
    return gsm_running() ? 1 : 0;
}
