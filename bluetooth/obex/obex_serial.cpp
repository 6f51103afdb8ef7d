// What the USB and IrDA transports share: the wait for the servers, carrier changes, the bytes
// from the port, and the send.
#include "bluetooth/obex/obex_serial.h"

#include "bluetooth/evq.h"
#include "bluetooth/obex/obex_push_client.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/port/mem/heap.h"

namespace {

constexpr u32 DRAIN_PIECE = 64;

bool interrupt_pending() {
    KernelThread* t = thr_current();
    return t && t->interrupted;
}

} // namespace

void obex_serial_prepare(ObexSerial* t) {
    if (t->start_sem) return;
    Semaphore* s = sem_create();
    if (!is_error_ptr(s)) t->start_sem = s;
}

void obex_serial_server_added(ObexSerial* t, const ObexServer* s) {
    if (s->kind < OBEX_KIND_PUSH || s->kind > OBEX_KIND_SYNC) return;
    t->ready[s->kind - OBEX_KIND_PUSH] = 1;
    if (t->ready[0] && t->ready[1] && t->ready[2] && !t->all_ready) {
        t->all_ready = 1;
        if (t->start_sem) sem_set_count(t->start_sem, 0);
    }
}

u32 obex_serial_start_service(ObexSerial* t, u32 kind, u32 connection) {
    ObexServer* s = obex_server_find(kind, t->transport);
    if (!s) return 9;
    s->connection = u16(connection);
    ObexClient* c = obex_client_new(s);
    if (!c) return 9;
    c->connection = u16(connection);
    c->state = OBEX_CLIENT_CONNECTED;
    return obex_service_start(s, c) ? 9 : 0;
}

u32 obex_serial_stop_service(ObexSerial* t, u32 kind) {
    ObexServer* s = obex_server_find(kind, t->transport);
    if (!s) return 9;
    ObexClient* c = word_ptr<ObexClient>(s->first_client);
    if (!c) return 9;
    obex_service_stop(s, c);
    obex_client_remove(s, c);
    s->connection = 0;
    return 0;
}

u32 obex_serial_open(ObexSerial* t) {
    obex::TransportOps ops = {nullptr};
    ops.send = [](u32 transport, const u8* data, u32 n) {
        return obex_serial_send(transport == OBEX_TRANSPORT_USB ? &obex_usb : &obex_irda, data, n);
    };
    u32 conn = obex_connection_open(&ops, t->transport);
    if (!conn) return 0;
    obex_connection_lock();
    lock_acquire(&obex_service_lock);
    u32 r = 0;
    for (u32 kind = OBEX_KIND_PUSH; kind <= OBEX_KIND_SYNC && !r; kind++)
        r = obex_serial_start_service(t, kind, conn);
    lock_release(&obex_service_lock);
    obex_connection_unlock();
    if (r) {
        obex_serial_close(t, conn);
        return 0;
    }
    return conn;
}

void obex_serial_close(ObexSerial* t, u32 connection) {
    // The connection first, so that its connected services report the loss; then the services.
    obex_connection_close(connection);
    lock_acquire(&obex_service_lock);
    for (u32 kind = OBEX_KIND_PUSH; kind <= OBEX_KIND_SYNC; kind++) {
        ObexServer* s = obex_server_find(kind, t->transport);
        if (!s || s->connection != connection) continue;
        ObexClient* c = word_ptr<ObexClient>(s->first_client);
        if (c) obex_client_remove(s, c);
        s->connection = 0;
    }
    lock_release(&obex_service_lock);
}

void obex_serial_move_bytes(ObexSerial* t) {
    while (u32 n = t->ops->rx_count(t->port)) {
        u32 session = t->session; // an outgoing connection's answers come before the incoming
        u8* buffer = session || t->connection ? static_cast<u8*>(emalloc(n)) : nullptr;
        if (buffer) {
            u32 got = t->ops->read(t->port, buffer, n);
            if (!is_error(got) && got && session)
                obex_push_session_input(session, buffer, got);
            else if (!is_error(got) && got)
                obex_connection_receive(t->connection, buffer, got);
            efree(buffer);
            if (is_error(got) || !got) return;
            continue;
        }
        // No connection or no buffer: the bytes are read and dropped.
        u8 scratch[DRAIN_PIECE];
        while (n) {
            u32 got = t->ops->read(t->port, scratch, n < DRAIN_PIECE ? n : DRAIN_PIECE);
            if (is_error(got) || !got) return;
            n -= got < n ? got : n;
        }
    }
}

u32 obex_serial_send(ObexSerial* t, const u8* data, u32 n) {
    t->sends++;
    u32 taken = t->port ? t->ops->write(t->port, data, n) : 0;
    if (is_error(taken) || taken != n) {
        t->send_failures++;
        return obex::SEND_FAILED;
    }
    return obex::SEND_OK;
}

void obex_serial_session_lost(ObexSerial* t) {
    u32 session = t->session, cookie = t->session_cookie;
    if (!session) return;
    // First the session: whoever waits on its Connect or Disconnect wakes with a failure, and
    // an operation in progress posts its failed end.
    obex_client_close(session);
    lock_acquire(&obex_service_lock);
    ObexServer* s;
    ObexClient* c = obex_client_by_cookie(cookie, &s);
    if (c && (c->state == OBEX_CLIENT_CONNECTED || c->state == OBEX_CLIENT_RUNNING)) {
        obex_evq_post(s->java_queue, s->kind << 16 | 2, cookie, 0, 0, 0);
        c->state = OBEX_CLIENT_CREATED;
        c->service = 0;
    }
    lock_release(&obex_service_lock);
}

u32 obex_serial_thread(ObexSerial* t, void* port) {
    t->port = port;
    if (!t->all_ready && (!t->start_sem || sem_wait(t->start_sem))) return 0;
    SerialEvent e;
    while (t->ops->get_event(port, &e)) {
        if (e.type == SERIAL_DSR) {
            if (e.new_value == 1) {
                if (!t->connection) t->connection = obex_serial_open(t);
            } else {
                if (t->session) obex_serial_session_lost(t);
                if (t->connection) {
                    obex_serial_close(t, t->connection);
                    t->connection = 0;
                }
            }
        } else if (e.type == SERIAL_DATA_AVAILABLE) {
            obex_serial_move_bytes(t);
        }
        if (t->ends_on_interrupt && interrupt_pending()) break;
    }
    if (t->connection) {
        obex_serial_close(t, t->connection);
        t->connection = 0;
    }
    return 0;
}
