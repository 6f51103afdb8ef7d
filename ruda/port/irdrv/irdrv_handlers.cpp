// The stack's upcalls into the ports: IrCOMM and IrOBEX data, the IrOBEX connection's
// indication and confirmation, and the end of a TinyTP connection.
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/irda/ircomm.h"
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/irda/lmp.h"
#include "ruda/irda/ttp.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/irdrv/irdrv.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"

namespace {

IrPort* ensure_port(IrPort** slot, const char* name, u8 lsap) {
    if (*slot) return *slot;
    lock_acquire(&g_irdrv.ports_lock);
    if (!*slot) *slot = irport_create(name, lsap);
    lock_release(&g_irdrv.ports_lock);
    return *slot;
}

void ircomm_data(u32, IrFrame* f) {
    bool created = !g_irdrv.ircomm;
    IrPort* p = ensure_port(&g_irdrv.ircomm, "IrCOMMPort", IRCOMM_LSAP);
    if (!p) panic(__FILE__, __LINE__, "COMMX_User_Data_indication_cb\n");
    if (created) osEventPost("IrCOMMPort", "OSAdd", int(ptr_word(p)));
    IrcommLine line{p->flow_mode, p->tx_hold, p->signals, false, false, false, false};
    u32 clen = ircomm_ctrl_input(f, &line);
    p->flow_mode = line.flow_mode;
    p->tx_hold = line.tx_hold;
    p->signals = line.signals;
    if (line.carrier_changed) irdrv_queue_event(p, SERIAL_DSR, p->signals & 0x10);
    if (line.rts_changed) irdrv_queue_event(p, SERIAL_CTS, p->signals & 0x08);
    if (line.release_writers && p->write_sem) sem_set_count(word_ptr<Semaphore>(p->write_sem), 1);
    if (line.poll) ircomm_send_poll_answer();
    u32 n = u32(f->length);
    if (n > 6 + clen) irport_receive(p, f->data + 6 + clen, n - 6 - clen);
    irda_buf_free(f);
}

void obex_data(u32, IrFrame* f) {
    IrPort* p = g_irdrv.obex;
    u32 n = u32(f->length);
    if (p && n > 5) irport_receive(p, f->data + 5, n - 5);
    irda_buf_free(f);
}

void obex_connect_ind(u32 lsap) {
    LsapEntry& e = g_lsap[lsap];
    IrFrame* in = word_ptr<IrFrame>(e.frame);
    g_ttp.local_lsap = u8(lsap);
    g_ttp.send_credit = (in && in->length >= 7) ? u8(in->data[6] & 0x7F) : 0;
    IrFrame* f = irda_buf_alloc();
    if (!f) return; // unanswered: the peer's request times out
    bool created = !g_irdrv.obex;
    IrPort* p = ensure_port(&g_irdrv.obex, "IrOBEXPort", 7);
    if (!p) panic(__FILE__, __LINE__, "OBEX_connect_indication_cb: could not open port\n");
    if (created) {
        osEventPost("IrOBEXPort", "OSAdd", int(ptr_word(p)));
        sleep_ticks(ticks_from_ms(100));
    }
    irdrv_queue_event(p, SERIAL_DSR, 1);
    if (ttp_connect_response(lsap, e.remote, f)) irda_buf_free(f);
}

void obex_connect_conf(u32 lsap) {
    ttp_connect_confirm(lsap);
    IrPort* p = g_irdrv.obex;
    if (!p || !p->callback) return;
    if (p->remote == g_lsap[lsap].remote) {
        auto cb = reinterpret_cast<IrdrvCallback>(word_ptr<void>(p->callback));
        cb(0);
    }
    p->callback = 0;
    p->remote = p->local = 0xFF;
}

// LSAPs 5, 7 and 9: the connection ended, by the peer or with the link. The ports hear of a
// lost link as well, since their readers wait for the carrier to go.
void user_disconnect(u32 lsap) {
    g_lsap[lsap].remote = 0xFF;
    if (lsap == IRCOMM_LSAP && g_irdrv.ircomm) {
        g_irdrv.ircomm->signals &= ~0x10u;
        irdrv_queue_event(g_irdrv.ircomm, SERIAL_DSR, 0);
        irdrv_retire_ircomm();
    } else if (lsap == 7 && g_irdrv.obex) {
        irdrv_queue_event(g_irdrv.obex, SERIAL_DSR, 0);
    }
}

const IrdaPortHandlers kHandlers = {obex_connect_ind, obex_connect_conf, obex_data, ircomm_data,
                                    user_disconnect};

} // namespace

void irdrv_install_handlers() {
    lmp_set_port_handlers(&kHandlers);
}
