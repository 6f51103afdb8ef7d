// TCP sockets: the record's life (open, activate on the list, deactivate, delete), binding with
// automatic ports, listen and accept, connect (loopback pairs joined directly, remote connects
// through the engine), status, close, the loopback-pair close and the select row.
#include <cstring>

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/ip/tcp/tcp.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/time/timer.h"

u32 tcp_allsocs;
Monitor tcp_lock;
TcpStats tcp_stats;

namespace {

TcpSocket* T(u32 w) {
    return word_ptr<TcpSocket>(w);
}
Semaphore* S(u32 w) {
    return word_ptr<Semaphore>(w);
}
KernelTimer* K(u32 w) {
    return word_ptr<KernelTimer>(w);
}

struct Lock {
    Lock() { mon_enter(&tcp_lock); }
    ~Lock() { mon_exit(&tcp_lock); }
};

bool on_list(const TcpSocket* s) {
    for (TcpSocket* t = T(tcp_allsocs); t; t = T(t->next))
        if (t == s) return true;
    return false;
}

bool port_used(u32 port) {
    for (TcpSocket* t = T(tcp_allsocs); t; t = T(t->next))
        if (t->local_port == port) return true;
    return false;
}

bool local_address(u32 address) {
    return address == 0 || address == IP_LOOPBACK || netif_has_address(address);
}

u32 make_sem() {
    Semaphore* s = sem_create();
    return is_error_ptr(s) ? 0 : ptr_word(s);
}

u32 make_timer(u32 sem) {
    if (!sem) return 0;
    KernelTimer* t = timer_create(S(sem));
    return is_error_ptr(t) ? 0 : ptr_word(t);
}

void drop_timer(u32* t) {
    if (*t) timer_destroy(K(*t));
    *t = 0;
}

void drop_sem(u32* s) {
    if (*s) sem_destroy(S(*s));
    *s = 0;
}

// Sleeps on sem with tcp_lock left meanwhile (the prepared wait keeps a wake-up between the
// exit and the sleep). 0 when woken, TCP_E_INTERRUPTED when interrupted.
u32 sleep_on(u32 sem) {
    sem_wait_prepare(S(sem));
    mon_exit(&tcp_lock);
    u32 r = sem_wait_complete();
    mon_enter(&tcp_lock);
    return r;
}

// Unlinks s from its listener's pending list; true when it was there.
bool unlink_pending(TcpSocket* listener, TcpSocket* s) {
    for (u32* link = &listener->pending; *link; link = &T(*link)->pending) {
        if (T(*link) == s) {
            *link = s->pending;
            s->pending = 0;
            return true;
        }
    }
    return false;
}

u32 tcp_poll_write(void* socket, Semaphore* waiter, u32 reg);
u32 tcp_poll_read(void* socket, Semaphore* waiter, u32 reg);
u32 tcp_poll_except(void* socket, Semaphore* waiter, u32 reg);

} // namespace

const SockSelectOps tcp_select_ops = {tcp_poll_write, tcp_poll_read, tcp_poll_except};

bool tcp_rcv_open(const TcpSocket* s) {
    if (s->read_shut) return false;
    if (s->loopback) return s->state == TCP_ESTABLISHED || s->state == TCP_FIN_WAIT_1;
    return s->state == TCP_ESTABLISHED || s->state == TCP_FIN_WAIT_1 ||
           s->state == TCP_FIN_WAIT_2 || s->state == TCP_SYN_SENT ||
           s->state == TCP_SYN_RECEIVED;
}

void tcp_wake_readers(TcpSocket* s) {
    if (s->read_sem) sem_set_count(S(s->read_sem), 0);
    if (s->read_waiter) sem_signal_noyield(S(s->read_waiter));
}

void tcp_wake_writers(TcpSocket* s) {
    if (s->write_sem) sem_set_count(S(s->write_sem), 0);
    if (s->write_waiter) sem_signal_noyield(S(s->write_waiter));
}

void tcp_wake_connect(TcpSocket* s) {
    if (s->connect_sem) sem_signal_noyield(S(s->connect_sem));
    if (s->read_waiter) sem_signal_noyield(S(s->read_waiter));
    if (s->write_waiter) sem_signal_noyield(S(s->write_waiter));
}

void tcp_set_reason(TcpSocket* s, const char* reason) {
    if (!s->close_reason) s->close_reason = ptr_word(reason);
}

TcpSocket* tcp_socket_new() {
    void* p = emallocz(sizeof(TcpSocket));
    if (!p || is_error_ptr(p)) return nullptr;
    auto* s = static_cast<TcpSocket*>(p);
    s->slot = -1;
    s->mss = TCP_MSS;
    s->burst = 1;
    s->srtt = TCP_SRTT_INITIAL;
    s->rto = TCP_RTO_INITIAL;
    s->retry_timer = make_timer(ptr_word(tcp_timer_sem));
    s->syn_timer = make_timer(ptr_word(tcp_timer_sem));
    s->delack_timer = make_timer(ptr_word(tcp_timer_sem));
    s->connect_sem = make_sem();
    s->connect_timer = make_timer(s->connect_sem);
    s->read_sem = make_sem();
    s->read_timer = make_timer(s->read_sem);
    s->write_sem = make_sem();
    if (!s->retry_timer || !s->syn_timer || !s->delack_timer || !s->connect_timer ||
        !s->read_timer || !s->write_sem) {
        tcp_delete(s);
        return nullptr;
    }
    s->references = 1;
    s->select_ops = ptr_word(&tcp_select_ops);
    s->protocol = IP_PROTO_TCP;
    s->state = TCP_CLOSED;
    return s;
}

TcpSocket* tcp_open() {
    Lock l;
    TcpSocket* s = tcp_socket_new();
    if (!s) return nullptr;
    s->slot = sock_register(s, &tcp_select_ops);
    if (s->slot < 0) {
        s->references = 0;
        tcp_delete(s);
        return nullptr;
    }
    return s;
}

u32 tcp_alloc_buffers(TcpSocket* s) {
    if (!s->snd_buf) {
        void* p = emalloc(TCP_BUFFER);
        if (!p || is_error_ptr(p)) return 0;
        s->snd_buf = ptr_word(p);
        s->snd_size = TCP_BUFFER;
    }
    if (!s->rcv_buf) {
        void* p = emalloc(TCP_BUFFER);
        if (!p || is_error_ptr(p)) return 0;
        s->rcv_buf = ptr_word(p);
        s->rcv_size = TCP_BUFFER;
    }
    return 1;
}

// The send buffer goes at once; the receive buffer stays while it holds unread bytes for an
// owner, so a closed connection's last data can still be read.
void tcp_free_buffers(TcpSocket* s) {
    if (s->snd_buf) efree(word_ptr<void>(s->snd_buf));
    s->snd_buf = 0;
    s->snd_size = s->queued = s->sent_off = 0;
    if (s->rcv_buf && (s->references <= 0 || s->rcv_count == 0)) {
        efree(word_ptr<void>(s->rcv_buf));
        s->rcv_buf = 0;
        s->rcv_size = s->rcv_count = 0;
    }
}

u32 tcp_activate(TcpSocket* s, u32 address, u32 port) {
    if (on_list(s)) panic(__FILE__, __LINE__, "tcp_activate() called on active socket");
    if (port) {
        for (TcpSocket* t = T(tcp_allsocs); t; t = T(t->next))
            if (t->local_port == port && t->local_address == address) return TCP_E_ADDRESS_IN_USE;
    } else {
        port = (u32(ticks_now()) | 0x401) & 0x7FFF;
        for (u32 tries = 0; tries < 510 && port_used(port); tries++)
            port = port >= TCP_PORT_LAST ? TCP_PORT_FIRST : port + 1;
    }
    s->references++;
    s->next = tcp_allsocs;
    tcp_allsocs = ptr_word(s);
    s->local_port = u16(port);
    if (address) s->local_address = address;
    tcp_timers_kick();
    return 1;
}

void tcp_deactivate(TcpSocket* s) {
    for (u32* link = &tcp_allsocs; *link; link = &T(*link)->next) {
        if (T(*link) == s) {
            *link = s->next;
            s->next = 0;
            s->references--;
            break;
        }
    }
    s->state = TCP_CLOSED;
    tcp_clear_timers(s);
    if (s->syn_timer) timer_disarm(K(s->syn_timer));
    if (s->delack_timer) timer_disarm(K(s->delack_timer));
    if (s->retry_timer) timer_disarm(K(s->retry_timer));
    tcp_free_buffers(s);
    tcp_wake_readers(s);
    tcp_wake_writers(s);
    tcp_wake_connect(s);
}

void tcp_delete(TcpSocket* s) {
    if (s->references > 0) return;
    if (on_list(s)) panic(__FILE__, __LINE__, "tcp_delete on something on the tcp_allsocs");
    if (s->slot >= 0) sock_unregister(s->slot);
    s->slot = -1;
    drop_timer(&s->retry_timer);
    drop_timer(&s->syn_timer);
    drop_timer(&s->delack_timer);
    drop_timer(&s->connect_timer);
    drop_timer(&s->read_timer);
    drop_sem(&s->connect_sem);
    drop_sem(&s->read_sem);
    drop_sem(&s->write_sem);
    tcp_free_buffers(s);
    efree(s);
}

void tcp_abandon_child(TcpSocket* s) {
    TcpSocket* l = T(s->parent);
    if (!l) return;
    if (s->state == TCP_SYN_RECEIVED && l->half_open) l->half_open--;
    unlink_pending(l, s);
    s->parent = 0;
    l->references--;
    s->references--;
    tcp_delete(l);
}

u32 tcp_bind(TcpSocket* s, u32 port, u32 address) {
    Lock l;
    if (port > 0xFFFF) return TCP_E_CANNOT_ASSIGN;
    if (address && address != IP_LOOPBACK && !netif_find_by_addr(address))
        return TCP_E_CANNOT_ASSIGN;
    if (s->state != TCP_CLOSED || on_list(s)) return TCP_E_CANNOT_ASSIGN;
    s->interface = 0;
    u32 r = tcp_activate(s, address, port);
    if (r != 1) return r;
    s->state = TCP_BOUND;
    return 1;
}

u32 tcp_listen(TcpSocket* s) {
    Lock l;
    if (!on_list(s)) {
        u32 r = tcp_activate(s, s->local_address, 0);
        if (r != 1) return r;
    }
    s->state = TCP_LISTEN;
    return 1;
}

TcpSocket* tcp_accept(TcpSocket* s, s32 timeout_ms) {
    Lock l;
    if (!s->pending) {
        if ((s->flags & TCP_NONBLOCK) || s->state != TCP_LISTEN) return nullptr;
        KernelTimer* t = K(s->connect_timer);
        sem_set_count(S(s->connect_sem), 0);
        if (timeout_ms > 0) timer_start(t, u64(timeout_ms) * TCP_TICKS_MS);
        s->references++;
        u32 r = sleep_on(s->connect_sem);
        s->references--;
        if (s->connect_timer) timer_disarm(t);
        if (r != 0 || s->references <= 0) {
            tcp_delete(s);
            return nullptr;
        }
    }
    // The oldest completed connection first.
    TcpSocket* c = T(s->pending);
    if (!c) return nullptr;
    while (T(c->pending))
        c = T(c->pending);
    c->slot = sock_register(c, &tcp_select_ops);
    if (c->slot < 0) return nullptr;
    unlink_pending(s, c);
    c->parent = 0;
    s->references--;
    return c;
}

namespace {

u32 connect_loopback(TcpSocket* s, u32 address, u32 port) {
    if (s->state == TCP_CLOSED) {
        u32 r = tcp_activate(s, 0, 0);
        if (r != 1) return r;
        s->interface = 0;
        s->state = TCP_BOUND;
    }
    if (s->state != TCP_BOUND) return TCP_E_CANNOT_ASSIGN;
    TcpSocket* l = nullptr;
    for (TcpSocket* t = T(tcp_allsocs); t && !l; t = T(t->next))
        if (t->state == TCP_LISTEN && t->local_port == port &&
            (t->local_address == 0 || t->local_address == address))
            l = t;
    if (!l) return u32(-1);
    TcpSocket* c = tcp_socket_new();
    if (!c) return u32(-1);
    if (!tcp_alloc_buffers(s) || !tcp_alloc_buffers(c)) {
        c->references = 0;
        tcp_delete(c);
        return u32(-1);
    }
    c->local_port = u16(port);
    c->remote_port = s->local_port;
    s->remote_port = u16(port);
    s->local_address = s->remote_address = c->local_address = c->remote_address = address;
    s->state = c->state = TCP_ESTABLISHED;
    s->loopback = c->loopback = 1;
    s->peer = ptr_word(c);
    c->peer = ptr_word(s);
    c->references++; // the list's
    c->next = tcp_allsocs;
    tcp_allsocs = ptr_word(c);
    c->pending = l->pending;
    l->pending = ptr_word(c);
    c->parent = ptr_word(l);
    l->references++;
    tcp_wake_connect(l);
    return 1;
}

u32 connect_remote(TcpSocket* s, u32 address, u32 port) {
    if (s->local_address == IP_LOOPBACK) return u32(-1);
    if (s->state != TCP_CLOSED && s->state != TCP_BOUND) return TCP_E_CANNOT_ASSIGN;
    NetworkIf* ifc = s->local_address ? netif_find_by_addr(s->local_address) : route_lookup(address);
    if (!ifc || ip_is_broadcast(ifc, address) || address == IP_BROADCAST) return u32(-1);
    if (!tcp_alloc_buffers(s)) {
        tcp_free_buffers(s);
        return u32(-1);
    }
    if (s->state == TCP_CLOSED) {
        u32 r = tcp_activate(s, ifc->address, 0);
        if (r != 1) return r;
    }
    s->interface = ptr_word(ifc);
    s->remote_address = address;
    s->remote_port = u16(port);
    s->local_address = ifc->address;
    s->iss = tcp_isn(s->local_address, address, s->local_port, u16(port));
    s->snd_una = s->iss;
    s->send_flags = TCP_SYN;
    s->state = TCP_SYN_SENT;
    s->ctl_pending = 1;
    tcp_output(s, 0);
    s->syn_retries = 0;
    s->syn_interval = TCP_SYN_FIRST;
    timer_start(K(s->syn_timer), TCP_SYN_FIRST);
    tcp_clear_timers(s);
    if (s->flags & TCP_NONBLOCK) return TCP_E_IN_PROGRESS;
    KernelTimer* t = K(s->connect_timer);
    timer_start(t, TCP_CONNECT_TIMEOUT);
    sem_set_count(S(s->connect_sem), 0);
    s->references++;
    u32 r = 0;
    while (r == 0 && s->state == TCP_SYN_SENT && !timer_has_fired(t))
        r = sleep_on(s->connect_sem);
    s->references--;
    timer_disarm(t);
    return r == 0 && s->state == TCP_ESTABLISHED ? 1 : u32(-1);
}

} // namespace

u32 tcp_connect(TcpSocket* s, u32 address, u32 port) {
    Lock l;
    if (s->state == TCP_CLOSED) s->local_address = 0;
    if (port == 0 || port > 0xFFFF) return u32(-1);
    if (local_address(address)) return connect_loopback(s, address ? address : IP_LOOPBACK, port);
    return connect_remote(s, address, port);
}

u32 tcp_status(TcpSocket* s) {
    Lock l;
    switch (s->state) {
    case TCP_CLOSED:
    case TCP_BOUND:
        return TCP_E_RESET;
    case TCP_LISTEN:
    case TCP_SYN_SENT:
    case TCP_SYN_RECEIVED:
        return TCP_E_IN_PROGRESS;
    default:
        return s->state <= TCP_TIME_WAIT ? 0 : u32(-1);
    }
}

void tcp_kill(TcpSocket* s) {
    if (TcpSocket* p = T(s->peer)) {
        s->peer = p->peer = 0;
        p->killed = 1;
        tcp_deactivate(p); // off the list: nothing of the pair reaches the engine
        p->state = TCP_CLOSE_WAIT;
        if (p->parent) tcp_abandon_child(p);
        tcp_wake_readers(p);
        tcp_wake_writers(p);
        tcp_delete(p);
    }
    tcp_deactivate(s);
    tcp_delete(s);
}

void tcp_close(TcpSocket* s) {
    Lock l;
    if (s->loopback) {
        s->references++; // kept until the slot is given back
        tcp_kill(s);
        s->references--;
    } else {
        tcp_close_state(s);
    }
    if (s->slot >= 0) sock_unregister(s->slot);
    s->slot = -1;
    s->references--;
    tcp_delete(s);
}

u32 tcp_setnonblock(TcpSocket* s, u32 flags) {
    s->flags = flags;
    return 0;
}

u32 tcp_getflags(TcpSocket* s) {
    return s->flags;
}

namespace {

// Registers or removes waiter in *slot as the select row's rule says.
u32 poll_rule(u32* slot, Semaphore* waiter, u32 reg, u32 holds) {
    if (reg) {
        if (*slot && *slot != ptr_word(waiter)) return 1;
        if (!holds) *slot = ptr_word(waiter);
    } else if (*slot == ptr_word(waiter)) {
        *slot = 0;
    }
    return holds;
}

u32 tcp_poll_write(void* socket, Semaphore* waiter, u32 reg) {
    auto* s = static_cast<TcpSocket*>(socket);
    Lock l;
    u32 holds = 0;
    if (s->state == TCP_ESTABLISHED || s->state == TCP_CLOSE_WAIT) {
        if (s->loopback) {
            TcpSocket* p = T(s->peer);
            holds = !p || p->rcv_count < p->rcv_size;
        } else {
            holds = s->queued < s->snd_size;
        }
    } else if (s->state != TCP_SYN_SENT && s->state != TCP_SYN_RECEIVED &&
               s->state != TCP_LISTEN) {
        holds = 1; // a write would fail at once
    }
    return poll_rule(&s->write_waiter, waiter, reg, holds);
}

u32 tcp_poll_read(void* socket, Semaphore* waiter, u32 reg) {
    auto* s = static_cast<TcpSocket*>(socket);
    Lock l;
    u32 holds;
    if (s->state == TCP_LISTEN)
        holds = s->pending != 0;
    else
        holds = s->rcv_count > 0 || !tcp_rcv_open(s);
    return poll_rule(&s->read_waiter, waiter, reg, holds);
}

u32 tcp_poll_except(void* socket, Semaphore*, u32) {
    auto* s = static_cast<TcpSocket*>(socket);
    Lock l;
    return s->state == TCP_CLOSED && s->close_reason != 0;
}

} // namespace
