// OBEX over the IrDA driver's IrOBEX port, with the connect and disconnect operations of an
// outgoing connection.
#include "bluetooth/obex/obex_serial.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/port/irdrv/irdrv.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

namespace {

IrPort* ir(void* p) {
    return static_cast<IrPort*>(p);
}

const ObexPortOps kIrdaOps = {
    [](void* p, SerialEvent* e) { return irport_get_event(ir(p), e); },
    [](void* p) { return irport_rx_count(ir(p)); },
    [](void* p, void* b, u32 n) { return irport_read(ir(p), b, n); },
    [](void* p, const void* d, u32 n) { return irport_write(ir(p), d, n); },
};

KernelThread* g_thread;
constexpr u32 IRDA_OBEX_EVENTS = 0x8012;
constexpr u64 OPEN_SETTLE_TICKS = 325000; // 50 ms

// The client of the outgoing connection being set up or torn down; shared with the driver's
// completion.
volatile u32 g_current_cookie;

void fail_client(u32 cookie) {
    ObexClient* c = obex_client_by_cookie(cookie, nullptr);
    if (!c) return;
    c->result = -1;
    sem_signal(word_ptr<Semaphore>(c->sem));
}

void connect_complete(u32 status) {
    lock_acquire(&obex_service_lock);
    ObexClient* c = obex_client_by_cookie(g_current_cookie, nullptr);
    if (c) {
        c->result = status == 0 ? 0 : -1;
        c->state = status == 0 ? OBEX_CLIENT_CONNECTED : OBEX_CLIENT_CREATED;
        sem_signal(word_ptr<Semaphore>(c->sem));
    }
    lock_release(&obex_service_lock);
}

} // namespace

ObexSerial obex_irda = {
    OBEX_TRANSPORT_IRDA, &kIrdaOps, nullptr, {0, 0, 0}, 0, true, nullptr, 0, 0, 0, 0, 0};

const obex::TransportOps obex_irda_transport = {
    [](u32, const u8* data, u32 n) { return obex_serial_send(&obex_irda, data, n); }};

void obex_irda_session_join(u32 session, u32 cookie) {
    obex_irda.session_cookie = cookie;
    obex_irda.session = session;
}

void obex_irda_session_ended(u32 session) {
    if (session && obex_irda.session == session) {
        obex_irda.session = 0;
        obex_irda.session_cookie = 0;
    }
}

void obex_irda_drop_link() {
    if (g_irdrv.obex) irdrv_obex_disconnect(g_irdrv.obex, nullptr);
}

u32 obex_irda_thread(u32 port) {
    return obex_serial_thread(&obex_irda, word_ptr<IrPort>(port));
}

void obex_irda_server_added(const ObexServer* s) {
    obex_serial_server_added(&obex_irda, s);
}

bool obex_irda_running() {
    return g_thread != nullptr;
}

void obex_irda_start(IrPort* port) {
    if (g_thread || !port) return;
    obex_serial_prepare(&obex_irda);
    irport_events_enable(port, IRDA_OBEX_EVENTS);
    KernelThread* t = thr_create(nullptr, obex_irda_thread, ptr_word(port));
    if (is_error_ptr(t)) return;
    thr_joinable(t);
    g_thread = t;
    thr_set_priority(t, 20);
}

void obex_irda_stop(IrPort*) {
    KernelThread* t = g_thread;
    if (!t) return;
    g_thread = nullptr;
    thr_interrupt(t);
    thr_join(t);
    irdrv_release_obex();
}

// The service lock is not held by the caller.
u32 obx_tp_irda_connect(u32 cookie) {
    lock_acquire(&obex_service_lock);
    ObexServer* s;
    ObexClient* c = obex_client_by_cookie(cookie, &s);
    lock_release(&obex_service_lock);
    g_current_cookie = cookie;
    u32 result = c ? 0 : OBEX_FAILED;
    s32 state = irdrv_status();
    if (state == 1 || state == 2) {
        kprintf("%s: IrDA Stack is busy\n", "obx_tp_irda_connect");
        result = 3;
    } else if (state == 0) {
        if (irdrv_open(true) != 0) {
            irdrv_close();
            result = OBEX_FAILED;
        } else {
            sleep_ticks(OPEN_SETTLE_TICKS);
        }
    }
    if (result == 0 && irdrv_obex_connect(g_irdrv.obex, connect_complete) == 0) return 0;
    if (result == 0) result = OBEX_FAILED;
    lock_acquire(&obex_service_lock);
    fail_client(cookie);
    lock_release(&obex_service_lock);
    return result;
}

u32 obx_tp_irda_disconnect(u32 cookie) {
    lock_acquire(&obex_service_lock);
    ObexClient* c = obex_client_by_cookie(cookie, nullptr);
    lock_release(&obex_service_lock);
    g_current_cookie = cookie;
    u32 r = c ? irdrv_obex_disconnect(g_irdrv.obex, connect_complete) : 1;
    if (r) {
        lock_acquire(&obex_service_lock);
        fail_client(cookie);
        lock_release(&obex_service_lock);
    }
    g_current_cookie = 0;
    return r ? OBEX_FAILED : 0;
}
