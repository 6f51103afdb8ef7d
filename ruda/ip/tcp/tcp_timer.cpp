// The engine's timers and endings: the retransmission thread (delayed acknowledgements, SYN
// retries, retries after a refused segment, retransmission on timeout, give-up deadlines), the
// close steps of each state, aborts with a reset, ICMP errors, and the stack's start and stop.
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/ip/tcp/tcp.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/time/timer.h"

Semaphore* tcp_timer_sem;
void tcp_secret_init();

namespace {

KernelThread* g_thread;
KernelTimer* g_tick; // the 20 ms tick while sockets exist
volatile u32 g_stopping;

TcpSocket* T(u32 w) {
    return word_ptr<TcpSocket>(w);
}
KernelTimer* K(u32 w) {
    return word_ptr<KernelTimer>(w);
}

bool fired(u32 timer) {
    return timer && timer_has_fired(K(timer));
}

void socket_timers(TcpSocket* s, u64 now) {
    if (fired(s->delack_timer)) {
        timer_disarm(K(s->delack_timer));
        tcp_output(s, 0);
    }
    if (fired(s->syn_timer)) {
        timer_disarm(K(s->syn_timer));
        if (s->state == TCP_SYN_SENT) {
            s->syn_retries++;
            s->send_flags = TCP_SYN;
            tcp_output(s, 0);
            s->syn_interval *= 2;
            if (s->syn_interval > TCP_SYN_MAX) s->syn_interval = TCP_SYN_MAX;
            timer_start(K(s->syn_timer), s->syn_interval);
            tcp_clear_timers(s);
        } else if (s->state == TCP_CLOSED || s->state == TCP_LISTEN || s->state == TCP_BOUND) {
            panic(__FILE__, __LINE__, "retransmit timer in invalid state");
        }
    }
    if (fired(s->retry_timer)) {
        timer_disarm(K(s->retry_timer));
        tcp_output(s, 0);
    }
    if ((s->queued || s->ctl_pending || s->mode == 1) && s->rexmt_deadline &&
        now >= s->rexmt_deadline) {
        if (s->mode == 2 && s->peer_window == 0) s->peer_window = 1; // a one-byte probe
        if (s->mode != 1) {
            // A timeout, the first or a further one: everything unacknowledged goes again from
            // the oldest byte, so a lost retransmission is itself retransmitted.
            s->mode = 2;
            s->burst = 1;
            s->ack_count = 0;
            s->sent_off = 0;
        }
        if (s->queued) s->send_flags |= TCP_ACK;
        tcp_output(s, 0);
    }
}

// The first socket whose give-up deadline has passed, or null.
TcpSocket* given_up(u64 now) {
    for (TcpSocket* s = T(tcp_allsocs); s; s = T(s->next))
        if (!s->loopback && s->give_up && now >= s->give_up && s->state != TCP_ESTABLISHED &&
            s->state != TCP_CLOSE_PENDING)
            return s;
    return nullptr;
}

} // namespace

void tcp_fin_due(TcpSocket* s) {
    if (s->mode != 2 && s->sent_off >= s->queued) tcp_output(s, 0);
}

void tcp_clear_timers(TcpSocket* s) {
    s->give_up = 0;
    s->rexmt_deadline = 0;
}

void tcp_timers_kick() {
    if (tcp_timer_sem) sem_signal_noyield(tcp_timer_sem);
}

void tcp_timer_pass() {
    u64 now = ticks_now();
    for (TcpSocket* s = T(tcp_allsocs); s;) {
        TcpSocket* next = T(s->next);
        if (!s->loopback) socket_timers(s, now);
        s = next;
    }
    while (TcpSocket* s = given_up(now)) {
        if (s->state == TCP_TIME_WAIT) {
            s->give_up = 0;
            s->references++;
            tcp_deactivate(s);
            s->references--;
            tcp_delete(s);
        } else {
            s->give_up = 0;
            s->close_reason = ptr_word("Timeout, aborting"); // the cause, over an earlier one
            tcp_abort(s);
        }
    }
    if (tcp_allsocs && !g_tick) {
        KernelTimer* t = timer_create_periodic(tcp_timer_sem, TCP_TICK);
        if (!is_error_ptr(t)) g_tick = t;
    } else if (!tcp_allsocs && g_tick) {
        timer_destroy(g_tick);
        g_tick = nullptr;
    }
}

u32 tcp_retransmit_thread(u32) {
    for (;;) {
        u32 r = sem_wait(tcp_timer_sem);
        if (g_stopping) break;
        if (r != 0) continue;
        mon_enter(&tcp_lock);
        tcp_timer_pass();
        mon_exit(&tcp_lock);
    }
    mon_enter(&tcp_lock);
    if (g_tick) timer_destroy(g_tick);
    g_tick = nullptr;
    mon_exit(&tcp_lock);
    return 0;
}

void tcp_close_state(TcpSocket* s) {
    switch (s->state) {
    case TCP_CLOSED:
        if (!s->give_up) s->give_up = ticks_now() + TCP_GIVEUP_CLOSED;
        break;
    case TCP_LISTEN: {
        s->references++;
        tcp_deactivate(s);
        // Every connection this listener made and nobody took.
        for (bool again = true; again;) {
            again = false;
            for (TcpSocket* c = T(tcp_allsocs); c; c = T(c->next)) {
                if (T(c->parent) != s) continue;
                tcp_abandon_child(c);
                if (c->loopback) {
                    tcp_kill(c);
                } else {
                    c->references++;
                    tcp_close_state(c);
                    c->references--;
                    tcp_delete(c);
                }
                again = true;
                break;
            }
        }
        s->references--;
        break;
    }
    case TCP_SYN_SENT:
    case TCP_BOUND:
        s->references++;
        tcp_deactivate(s);
        s->references--;
        break;
    case TCP_SYN_RECEIVED:
        if (s->parent) tcp_abandon_child(s);
        s->state = TCP_ESTABLISHED;
        [[fallthrough]];
    case TCP_ESTABLISHED:
    case TCP_CLOSE_PENDING:
        if (s->queued == 0) {
            s->send_flags = TCP_FIN | TCP_ACK;
            tcp_set_reason(s, "connection closed by host");
            s->state = TCP_FIN_WAIT_1;
            s->give_up = ticks_now() + TCP_GIVEUP_FIN;
            tcp_arm_ack(s);
            s->ctl_pending = 1;
            tcp_fin_due(s);
        } else {
            s->send_flags |= TCP_PSH | TCP_ACK;
            if (s->state == TCP_ESTABLISHED) tcp_arm_ack(s);
            s->state = TCP_CLOSE_PENDING;
            s->ctl_pending = 1;
        }
        break;
    case TCP_CLOSE_WAIT:
        s->send_flags |= TCP_FIN | TCP_ACK;
        s->state = TCP_LAST_ACK;
        tcp_arm_ack(s);
        s->ctl_pending = 1;
        tcp_fin_due(s);
        break;
    default:
        break;
    }
}

void tcp_abort(TcpSocket* s) {
    tcp_set_reason(s, "TCP_ABORT");
    s->references++;
    if (s->state > TCP_LISTEN && s->state != TCP_BOUND && s->interface) {
        s->ctl_pending = 1;
        TcpCtl c = {word_ptr<NetworkIf>(s->interface), s->local_address, s->remote_address,
                    s->local_port, s->remote_port, s->snd_una + s->sent_off, s->rcv_next,
                    u16(TCP_RST | TCP_ACK), 0, s->tos};
        tcp_send_ctl(&c);
    }
    s->queued = 0;
    s->ctl_pending = 0;
    if (s->parent) tcp_abandon_child(s);
    tcp_deactivate(s);
    s->references--;
    tcp_delete(s);
}

void tcp_icmp_error(const IpHeader* quoted, u32 kind, const char* reason) {
    mon_enter(&tcp_lock);
    u32 qh = (quoted->version_ihl & 15) * 4u;
    const u8* ports = reinterpret_cast<const u8*>(quoted) + qh;
    u16 sport = get16(ports), dport = get16(ports + 2);
    u32 destination = get32(quoted->destination);
    for (bool again = true; again;) {
        again = false;
        for (TcpSocket* s = T(tcp_allsocs); s; s = T(s->next)) {
            if (s->loopback || s->local_port != sport || s->remote_port != dport ||
                s->remote_address != destination)
                continue;
            bool slow = kind == 2 ||
                        (kind == 1 && (s->icmp_errors <= s->icmp_threshold ||
                                       s->icmp_threshold > 99));
            if (kind == 1 && s->icmp_errors < 255) s->icmp_errors++;
            if (slow) {
                s->ack_count = 1;
                u64 rto = u64(s->rto) * 4;
                s->rto = u32(rto > TCP_RTO_MAX ? TCP_RTO_MAX : rto);
                u64 srtt = u64(s->srtt) * 4, var = u64(s->rttvar) * 4;
                s->srtt = u32(srtt > TCP_SRTT_CAP ? TCP_SRTT_CAP : srtt);
                s->rttvar = u32(var > TCP_RTTVAR_CAP ? TCP_RTTVAR_CAP : var);
                s->burst = 1;
            } else if (kind == 1) {
                tcp_set_reason(s, reason ? reason : "ICMP closed connection");
                s->ctl_pending = 1;
                s->queued = 0;
                s->rcv_count = 0;
                tcp_abort(s);
                again = true;
                break;
            }
        }
    }
    mon_exit(&tcp_lock);
}

void tcp_start() {
    tcp_allsocs = 0;
    g_stopping = 0;
    tcp_secret_init();
    if (!tcp_timer_sem) {
        Semaphore* sem = sem_create();
        if (is_error_ptr(sem)) return;
        tcp_timer_sem = sem;
    }
    KernelThread* t = thr_create(tcpip_group, tcp_retransmit_thread, 0);
    if (is_error_ptr(t) || !t) return;
    thr_joinable(t);
    g_thread = t;
    thr_set_priority(t, TCP_THREAD_PRIORITY);
}

void tcp_stop() {
    if (!g_thread) return;
    g_stopping = 1;
    sem_signal(tcp_timer_sem);
    thr_join(g_thread);
    g_thread = nullptr;
}
