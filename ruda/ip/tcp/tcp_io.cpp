// Reading and writing TCP sockets: the receive buffer's reads with time-outs, writes into the
// send buffer (or straight into a loopback peer's receive buffer), push and shutdown.
#include <cstring>

#include "ruda/arm/sync/sem.h"
#include "ruda/ip/tcp/tcp.h"
#include "ruda/port/time/timer.h"

namespace {

TcpSocket* T(u32 w) {
    return word_ptr<TcpSocket>(w);
}
Semaphore* S(u32 w) {
    return word_ptr<Semaphore>(w);
}

struct Lock {
    Lock() { mon_enter(&tcp_lock); }
    ~Lock() { mon_exit(&tcp_lock); }
};

u32 sleep_on(u32 sem) {
    sem_wait_prepare(S(sem));
    mon_exit(&tcp_lock);
    u32 r = sem_wait_complete();
    mon_enter(&tcp_lock);
    return r;
}

bool loopback_gone(const TcpSocket* s) {
    return s->loopback && !s->peer;
}

} // namespace

s32 tcp_read(TcpSocket* s, void* buffer, s32 length, s32 timeout_ms) {
    if (length <= 0) return -2;
    Lock l;
    KernelTimer* timer = word_ptr<KernelTimer>(s->read_timer);
    bool timed = false;
    s32 result = 0;
    s->references++;
    for (;;) {
        if (s->rcv_count > 0) {
            u32 n = u32(length) < s->rcv_count ? u32(length) : s->rcv_count;
            u8* b = word_ptr<u8>(s->rcv_buf);
            memcpy(buffer, b, n);
            memmove(b, b + n, s->rcv_count - n);
            s->rcv_count -= n;
            result = s32(n);
            if (s->loopback && s->peer) tcp_wake_writers(T(s->peer));
            break;
        }
        if (s->read_shut || !tcp_rcv_open(s) || loopback_gone(s)) {
            result = -1;
            break;
        }
        if (timeout_ms == 0 || (s->flags & TCP_NONBLOCK) || (timed && timer_has_fired(timer)))
            break;
        if (timeout_ms > 0 && !timed) {
            timed = true;
            timer_start(timer, u64(timeout_ms) * TCP_TICKS_MS);
        }
        u8 killed = s->killed;
        u32 r = sleep_on(s->read_sem);
        if (r != 0 || (!killed && s->killed)) {
            result = s32(TCP_E_INTERRUPTED);
            break;
        }
    }
    if (timed && s->read_timer) timer_disarm(timer);
    // A grown window is announced once it is worth a segment, at once: a peer that filled the
    // window sends nothing until it hears of it. While backing off, the retransmission carries it.
    if (result > 0 && !s->loopback && s->interface && s->rcv_buf) {
        u32 free_space = s->rcv_size - s->rcv_count;
        if (free_space > s->mss && free_space > s->rcv_size / 4 &&
            free_space > s->adv_window + s->mss) {
            if (s->mode == 2)
                tcp_arm_ack(s);
            else
                tcp_output(s, 0);
        }
    }
    s->references--;
    tcp_delete(s);
    return result;
}

s32 tcp_write(TcpSocket* s, const void* buffer, s32 length) {
    if (length <= 0) return 0;
    Lock l;
    s32 result = 0;
    s->references++;
    for (;;) {
        if (s->write_shut || loopback_gone(s)) {
            result = -1;
            break;
        }
        bool connecting = s->state == TCP_SYN_SENT || s->state == TCP_SYN_RECEIVED;
        // The peer's FIN ends only its direction: CLOSE_WAIT still sends.
        if (s->state != TCP_ESTABLISHED && s->state != TCP_CLOSE_WAIT) {
            result = (s->flags & TCP_NONBLOCK) && connecting ? 0 : -1;
            break;
        }
        u32 room;
        if (s->loopback) {
            TcpSocket* p = T(s->peer);
            room = p->rcv_buf ? p->rcv_size - p->rcv_count : 0;
        } else {
            room = s->snd_buf ? s->snd_size - s->queued : 0;
        }
        if (room > 0) {
            u32 n = u32(length) < room ? u32(length) : room;
            if (s->loopback) {
                TcpSocket* p = T(s->peer);
                memcpy(word_ptr<u8>(p->rcv_buf) + p->rcv_count, buffer, n);
                p->rcv_count += n;
                tcp_wake_readers(p);
            } else {
                bool was_empty = s->queued == 0;
                memcpy(word_ptr<u8>(s->snd_buf) + s->queued, buffer, n);
                s->queued += n;
                if ((s->options & TCP_OPT_NO_DELAY) || was_empty ||
                    s->queued - s->sent_off >= s->mss)
                    tcp_output(s, -1);
            }
            result = s32(n);
            break;
        }
        if (s->flags & TCP_NONBLOCK) break;
        // A loopback writer waits on its peer's reads: the reader wakes its peer's writers.
        if (sleep_on(s->write_sem) != 0) {
            result = s32(TCP_E_INTERRUPTED);
            break;
        }
    }
    s->references--;
    tcp_delete(s);
    return result;
}

void tcp_push(TcpSocket* s) {
    Lock l;
    if (s->loopback || s->queued <= s->sent_off) return;
    s->send_flags |= TCP_PSH;
    tcp_output(s, 0);
}

void tcp_shutdown(TcpSocket* s, u32 how) {
    Lock l;
    if (how & 1) {
        s->read_shut = 1;
        tcp_wake_readers(s);
    }
    if (!(how & 2)) return;
    s->write_shut = 1;
    tcp_wake_writers(s);
    if (!s->loopback) {
        tcp_close_state(s);
        return;
    }
    TcpSocket* p = T(s->peer);
    if (s->state == TCP_ESTABLISHED || s->state == TCP_CLOSE_PENDING) {
        s->state = TCP_FIN_WAIT_1;
        if (p) {
            p->state = TCP_CLOSE_WAIT;
            tcp_wake_readers(p);
        }
    } else if (s->state == TCP_CLOSE_WAIT) {
        s->state = TCP_LAST_ACK;
    }
}
