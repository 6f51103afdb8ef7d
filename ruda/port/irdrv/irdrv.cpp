// The IrDA link as a device: open and close, the role, the status, the flush and linger
// threads and the outgoing OBEX connection.
#include "ruda/port/irdrv/irdrv.h"

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/irda/ias.h"
#include "ruda/irda/ircomm.h"
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/irda/lmp.h"
#include "ruda/irda/ttp.h"
#include "ruda/omap/3.2/irda-730/irda.h"
#include "ruda/omap/uart-omap/uart.h"
#include "native/os_entry.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/print/print.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"

IrdaDriver g_irdrv;

namespace {

constexpr s32 kFlushPriority = 22, kLingerPriority = 10;

KernelThread* start_thread(ThreadEntry entry, s32 priority) {
    return word_ptr<KernelThread>(irdrv_thread_start(entry, priority));
}

void set_role(bool primary) {
    g_irlap.role = primary ? IRLAP_PRIMARY : IRLAP_SECONDARY;
    lmp_init();
    if (primary) {
        ias_client_reset();
    } else {
        ias_server_reset();
        ircomm_reset();
    }
    ttp_reset();
    irdrv_install_handlers();
}

u32 flush_thread(u32) {
    Semaphore* sem = word_ptr<Semaphore>(g_irdrv.flush_sem);
    KernelTimer* timer = word_ptr<KernelTimer>(g_irdrv.flush_timer);
    while (sem_wait(sem) == 0) {
        if (!timer_has_fired(timer)) continue;
        timer_disarm(timer);
        lock_acquire(&g_irdrv.tx_lock);
        IrPort* ports[2] = {g_irdrv.obex, g_irdrv.ircomm};
        for (IrPort* p : ports)
            if (p && p->pending && p->fill && !irport_send_pending(p)) p->send_failed = true;
        lock_release(&g_irdrv.tx_lock);
    }
    g_irdrv.flush_timer = 0;
    g_irdrv.flush_sem = 0;
    timer_destroy(timer);
    sem_destroy(sem);
    return 0;
}

u32 linger_thread(u32) {
    KernelTimer* timer = word_ptr<KernelTimer>(g_irdrv.linger_timer);
    Semaphore* sem = word_ptr<Semaphore>(g_irdrv.linger_sem);
    bool close = false;
    if (timer && sem) {
        timer_start(timer, ticks_from_ms(500));
        close = sem_wait(sem) == 0 && timer_has_fired(timer);
        if (!close) timer_disarm(timer);
    }
    g_irdrv.linger_thread = 0;
    if (close) irdrv_close();
    return 0;
}

void start_linger() {
    if (g_irdrv.linger_thread) return;
    // Nobody joins it: it is interrupted, or it ends by closing the driver.
    g_irdrv.linger_thread = irdrv_thread_start(linger_thread, kLingerPriority, false);
}

u32 retire_thread(u32) {
    bool woken = sleep_ticks(ticks_from_ms(10000)) != 0;
    IrPort* p = g_irdrv.ircomm;
    if (!woken && p && g_lsap[IRCOMM_LSAP].state != LSAP_CONNECTED) {
        irport_release(&g_irdrv.ircomm);
        osEventPost("IrCOMMPort", "OSDel", int(ptr_word(p)));
    }
    return 0;
}

void close_ircomm_port() {
    irdrv_stop_retire();
    IrPort* p = g_irdrv.ircomm;
    if (!p) return;
    p->signals &= ~0x10u;
    irdrv_queue_event(p, SERIAL_DSR, 0);
    sleep_ticks(ticks_from_ms(10000)); // the reader takes what is left
    irport_release(&g_irdrv.ircomm);
    osEventPost("IrCOMMPort", "OSDel", int(ptr_word(p)));
}

void close_obex_port() {
    IrPort* p = g_irdrv.obex;
    if (!p) return;
    g_lsap[7].remote = 0xFF;
    irdrv_queue_event(p, SERIAL_DSR, 0);
    sleep_ticks(ticks_from_ms(10));
    irport_release(&g_irdrv.obex);
    osEventPost("IrOBEXPort", "OSDel", int(ptr_word(p)));
}

} // namespace

u32 irdrv_thread_start(ThreadEntry entry, s32 priority, bool joinable) {
    KernelThread* t = thr_create(word_ptr<ThreadGroup>(irda_thread_group()), entry, 0);
    if (is_error_ptr(t)) return 0;
    if (joinable) thr_joinable(t);
    thr_set_priority(t, priority);
    return ptr_word(t);
}

void irdrv_retire_ircomm() {
    irdrv_stop_retire(); // a retirement under way starts again
    g_irdrv.retire_thread = irdrv_thread_start(retire_thread, kLingerPriority);
}

void irdrv_stop_retire() {
    u32 t = g_irdrv.retire_thread;
    if (!t) return;
    thr_interrupt(word_ptr<KernelThread>(t));
    thr_join(word_ptr<KernelThread>(t));
    g_irdrv.retire_thread = 0;
}

u32 irdrv_attach(IrdaDriverOps* ops) {
    if (!ops) panic(__FILE__, __LINE__, "irdrv_attach: no operations record");
    ops->read = ptr_word(reinterpret_cast<void*>(irport_read));
    ops->write = ptr_word(reinterpret_cast<void*>(irport_write));
    ops->control = ptr_word(reinterpret_cast<void*>(irdrv_control));
    ops->name = "irdrv";
    return 0;
}

s32 irdrv_open(bool primary) {
    if (g_irdrv.open) return 0;
    deviceOpen(irda_device());
    set_role(primary);
    g_irdrv.return_to_listening = primary ? 0 : 1;
    irda_stack_open();
    Semaphore* fs = sem_create();
    g_irdrv.flush_sem = ptr_word(fs);
    g_irdrv.flush_timer = ptr_word(timer_create(fs));
    KernelThread* t = start_thread(flush_thread, kFlushPriority);
    g_irdrv.flush_thread = t ? ptr_word(t) : 0;
    Semaphore* ws = sem_create();
    g_irdrv.wait_sem = ptr_word(ws);
    g_irdrv.wait_timer = ptr_word(timer_create(ws));
    Semaphore* ls = sem_create();
    g_irdrv.linger_sem = ptr_word(ls);
    g_irdrv.linger_timer = ptr_word(timer_create(ls));
    g_irdrv.open = 1;
    lock_acquire(&g_irdrv.ports_lock);
    g_irdrv.obex = irport_create("IrOBEXPort", 7);
    lock_release(&g_irdrv.ports_lock);
    if (!g_irdrv.obex) panic(__FILE__, __LINE__, "OBEX_User_Data_indication_cb\n");
    osEventPost("IrOBEXPort", "OSAdd", int(ptr_word(g_irdrv.obex)));
    irdaEvent_post(1);
    return 0;
}

void irdrv_close() {
    if (!g_irdrv.open) return;
    g_irdrv.open = 0;
    g_irdrv.return_to_listening = 0;
    close_ircomm_port();
    close_obex_port();
    Semaphore* ws = word_ptr<Semaphore>(g_irdrv.wait_sem);
    g_irdrv.wait_sem = 0;
    sem_set_count(ws, 1);
    timer_destroy(word_ptr<KernelTimer>(g_irdrv.wait_timer));
    sem_destroy(ws);
    if (g_irdrv.linger_thread && g_irdrv.linger_thread != ptr_word(thr_current())) {
        thr_interrupt(word_ptr<KernelThread>(g_irdrv.linger_thread));
        // it disarms its timer before it lets go of its handle
        for (int i = 0; i < 200 && g_irdrv.linger_thread; i++)
            sleep_ticks(ticks_from_ms(1));
    }
    timer_destroy(word_ptr<KernelTimer>(g_irdrv.linger_timer));
    sem_destroy(word_ptr<Semaphore>(g_irdrv.linger_sem));
    g_irdrv.linger_sem = g_irdrv.linger_timer = 0;
    if (g_irdrv.flush_thread) {
        KernelThread* t = word_ptr<KernelThread>(g_irdrv.flush_thread);
        thr_interrupt(t);
        thr_join(t);
        g_irdrv.flush_thread = 0;
    }
    irda_stack_close();
    deviceClose(irda_device());
    irdaEvent_post(0);
}

s32 irdrv_set_role(u32 mode) {
    if (mode != 1 && mode != 2) return -1;
    if (!g_irdrv.open) return 0;
    bool primary = mode == 1;
    if ((g_irlap.role == IRLAP_PRIMARY) == primary) return 0;
    irda_stack_close();
    set_role(primary);
    g_irdrv.return_to_listening = primary ? 1 : 0;
    irda_stack_open();
    return 0;
}

s32 irdrv_status() {
    if (!g_irdrv.open) return 0;
    u8 a = g_lsap[IRCOMM_LSAP].state, b = g_lsap[7].state;
    if (a == LSAP_CONNECTED || b == LSAP_CONNECTED) return 2;
    auto connecting = [](u8 s) {
        return s == LSAP_CONNECT_REQUESTED || s == LSAP_CONNECT_INDICATED;
    };
    if (connecting(a) || connecting(b)) return 1;
    return 3;
}

s32 irdrv_wait(u32 ms) {
    if (!g_irdrv.open) return -1;
    Semaphore* s = word_ptr<Semaphore>(g_irdrv.wait_sem);
    KernelTimer* t = word_ptr<KernelTimer>(g_irdrv.wait_timer);
    if (ms) timer_start(t, ticks_from_ms(ms));
    sem_wait(s);
    if (ms && g_irdrv.open) timer_disarm(t);
    return 0;
}

u32 irdrv_control(IrPort* port, u32 op) {
    if (op == 2) irdrv_close();
    if (op == 4) return port ? port->baud : 0;
    return 0;
}

IrPort* irdrv_open_obex() {
    if (!g_irdrv.obex) panic(__FILE__, __LINE__, "irdrv_open_obex\n");
    return g_irdrv.obex;
}

void irdrv_release_obex() {
    if (g_irdrv.obex) irport_release(&g_irdrv.obex);
}

u32 irdrv_obex_connect(IrPort* port, IrdrvCallback callback) {
    if (g_irdrv.linger_thread) thr_interrupt(word_ptr<KernelThread>(g_irdrv.linger_thread));
    if (g_irlap.role == IRLAP_SECONDARY) irdrv_set_role(1);
    u8 remote = 0;
    u32 r = ias_get_lsap("OBEX", "IrDA:TinyTP:LsapSel", &remote);
    if (r == 0) {
        IrFrame* f = irda_buf_alloc();
        if (!f) {
            r = 1;
        } else {
            port->callback = ptr_word(reinterpret_cast<void*>(callback));
            port->remote = remote;
            port->local = 7;
            u32 c = ttp_connect_request(7, remote, f);
            if (c == 2 || c == 3 || c == 5) irda_buf_free(f);
            r = c;
            if (c == 0) {
                for (u32 waited = 0; g_lsap[7].remote == 0xFF; waited += 10) {
                    if (waited >= 2000) {
                        r = LMP_TIMEOUT;
                        break;
                    }
                    if (sleep_ticks(ticks_from_ms(10))) {
                        r = LMP_INTERRUPTED;
                        break;
                    }
                }
            }
        }
    }
    if (r == 0) return 0;
    if (g_irdrv.return_to_listening)
        irdrv_set_role(2);
    else
        start_linger();
    return r;
}

u32 irdrv_obex_disconnect(IrPort* port, IrdrvCallback callback) {
    if (!port) panic(__FILE__, __LINE__, "NULL driver handle!");
    IrFrame* f = irda_buf_alloc();
    if (!f) return u32(-1);
    if (ttp_disconnect_request(7, f)) irda_buf_free(f);
    lmp_link_disconnect();
    if (callback) callback(0);
    if (!g_irdrv.return_to_listening)
        start_linger();
    else if (irdrv_set_role(2) != 0)
        panic(__FILE__, __LINE__, "Failed to switch back to Secondary");
    return 0;
}

void irdrv_describe(char* out, u32 size) {
    static const char* const kStates[] = {"NDM",    "QUERY", "REPLY", "CONN", "NRMS",
                                          "SCLOSE", "SETUP", "NRMP",  "XMIT", "PCLOSE"};
    u8 s = g_irlap.state;
    const char* name = s >= 20 && s <= 29 ? kStates[s - 20] : "?";
    ksnprintf(out, int(size), "%s %s lap %s rate %d lmp %d ircomm %d obex %d ttp %d frames %d",
              g_irdrv.open ? "open" : "closed",
              g_irlap.role == IRLAP_PRIMARY ? "primary" : "secondary", name, int(irda_rate()),
              int(g_lmp.state), int(g_lsap[IRCOMM_LSAP].state), int(g_lsap[7].state),
              int(g_ttp.connected), int(irda_buf_free_count()));
}
