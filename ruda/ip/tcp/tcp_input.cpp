// Segments arriving: the header checks, the socket look-up, resets and SYNs checked against the
// window (a blind peer cannot end or restart a connection), round-trip timing, and the steps of
// each state; acknowledged data leaving the send buffer and in-order data entering the receive
// buffer, with delayed and scheduled acknowledgements.
#include <cstring>

#include "ruda/ip/tcp/tcp.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/time/timer.h"

namespace {

TcpSocket* T(u32 w) {
    return word_ptr<TcpSocket>(w);
}
KernelTimer* K(u32 w) {
    return word_ptr<KernelTimer>(w);
}

// One received segment as the steps read it.
struct Segment {
    NetworkIf* ifc;
    const IpHeader* ip;
    const u8* tcp;
    u32 header; // TCP header bytes
    u32 data;   // data bytes
    u32 seq, ack;
    u16 flags, window;
    u32 source, destination;
    u16 sport, dport;
};

bool fin_outstanding(const TcpSocket* s) {
    return (s->send_flags & TCP_FIN) &&
           (s->state == TCP_FIN_WAIT_1 || s->state == TCP_CLOSING || s->state == TCP_LAST_ACK);
}

// The options of a header: false when one runs past the header's end.
bool options_valid(const u8* tcp, u32 header) {
    for (u32 i = TCP_HEADER; i < header;) {
        u8 kind = tcp[i];
        if (kind == 0) break;
        if (kind == 1) {
            i++;
            continue;
        }
        if (i + 1 >= header || tcp[i + 1] < 2 || i + tcp[i + 1] > header) return false;
        i += tcp[i + 1];
    }
    return true;
}

// The MSS option's value when it is well formed (length 4, at least 64), else 0.
u32 mss_option(const u8* tcp, u32 header) {
    for (u32 i = TCP_HEADER; i < header;) {
        u8 kind = tcp[i];
        if (kind == 0) break;
        if (kind == 1) {
            i++;
            continue;
        }
        u8 len = tcp[i + 1];
        if (kind == 2 && len == 4) {
            u32 v = get16(tcp + i + 2);
            return v >= TCP_MSS_MIN ? v : 0;
        }
        i += len;
    }
    return 0;
}

u32 snd_next(const TcpSocket* s) {
    return s->snd_una + s->sent_off;
}

void send_flags_now(TcpSocket* s, u16 flags) {
    TcpCtl c = {word_ptr<NetworkIf>(s->interface), s->local_address, s->remote_address,
                s->local_port, s->remote_port, snd_next(s), s->rcv_next, flags,
                u16(s->rcv_buf ? s->rcv_size - s->rcv_count : 0), s->tos};
    tcp_send_ctl(&c);
    s->acked_next = s->rcv_next;
}

void send_ack(TcpSocket* s) {
    send_flags_now(s, TCP_ACK);
}

void challenge_ack(TcpSocket* s) {
    tcp_stats.challenge_acks++;
    send_ack(s);
}

TcpSocket* lookup(const Segment& g) {
    for (TcpSocket* s = T(tcp_allsocs); s; s = T(s->next))
        if (s->remote_port && !s->loopback && s->local_port == g.dport &&
            s->remote_port == g.sport && s->local_address == g.destination &&
            s->remote_address == g.source && word_ptr<NetworkIf>(s->interface) == g.ifc)
            return s;
    if (!(g.flags & TCP_SYN) || (g.flags & TCP_ACK)) return nullptr;
    for (TcpSocket* s = T(tcp_allsocs); s; s = T(s->next))
        if (!s->remote_port && s->local_port == g.dport &&
            (s->local_address == 0 ||
             (s->local_address == g.destination &&
              (!s->interface || word_ptr<NetworkIf>(s->interface) == g.ifc))))
            return s;
    return nullptr;
}

// Off the list and deleted once nobody holds it; a reset loses the unread data too.
void drop_connection(TcpSocket* s, const char* reason, bool reset) {
    tcp_set_reason(s, reason);
    if (reset) s->rcv_count = 0;
    s->queued = 0;
    if (s->parent) tcp_abandon_child(s);
    s->references++;
    tcp_deactivate(s);
    s->references--;
    tcp_delete(s);
}

// The RTT sample and the burst limit, for a segment that is no reply to a retransmission.
void time_segment(TcpSocket* s, const Segment& g) {
    if (s->mode == 2) {
        s->mode = 0;
        s->timing_start = 0; // acknowledgements of retransmitted data are not timed
        return;
    }
    if (s->timing_start && (g.flags & TCP_ACK) && s32(g.ack - s->timed_seq) > 0) {
        s64 m = s64(ticks_now() - s->timing_start);
        if (m >= 0) {
            s64 err = m - s64(s->srtt / 8);
            s64 srtt = s64(s->srtt) + err;
            if (srtt < 0) srtt = 0;
            if (srtt > TCP_SRTT_CAP) srtt = TCP_SRTT_CAP;
            s->srtt = u32(srtt);
            s64 var = s64(s->rttvar) + (err < 0 ? -err : err) - s64(s->rttvar / 4);
            if (var < 0) var = 0;
            if (var > TCP_RTTVAR_CAP) var = TCP_RTTVAR_CAP;
            s->rttvar = u32(var);
            u32 rto = (s->srtt / 4 + s->rttvar) / 2 + 1;
            s->rto = rto < TCP_RTO_MIN ? TCP_RTO_MIN : rto > TCP_RTO_MAX ? TCP_RTO_MAX : rto;
        }
        s->timing_start = 0;
    }
    s->mode = 0;
    if (s->ack_count != 255 && ++s->ack_count >= s->burst) {
        if (s->burst < 255) s->burst++;
        s->ack_count = 0;
    }
}

void listen_step(TcpSocket* l, const Segment& g) {
    l->interface = ptr_word(g.ifc);
    if (g.flags & TCP_RST) return;
    if (g.flags & TCP_ACK) {
        tcp_send_reset(g.ifc, g.ip, g.tcp);
        return;
    }
    if (!(g.flags & TCP_SYN)) return;
    if (l->half_open >= TCP_HALF_OPEN_LIMIT) {
        tcp_stats.syn_dropped++;
        return;
    }
    TcpSocket* c = tcp_socket_new();
    if (!c) return;
    if (!tcp_alloc_buffers(c)) {
        c->references = 0;
        tcp_delete(c);
        return;
    }
    c->interface = ptr_word(g.ifc);
    c->local_port = l->local_port;
    c->local_address = g.destination;
    c->remote_address = g.source;
    c->remote_port = g.sport;
    c->rcv_next = g.seq + 1;
    c->tos = g.ip->tos;
    c->iss = tcp_isn(g.destination, g.source, l->local_port, g.sport);
    c->snd_una = c->iss;
    if (u32 m = mss_option(g.tcp, g.header); m && m < c->mss) c->mss = m;
    c->send_flags = TCP_SYN | TCP_ACK;
    c->state = TCP_SYN_RECEIVED;
    c->ctl_pending = 1;
    c->parent = ptr_word(l);
    l->references++;
    l->half_open++;
    // A half-open connection that gets no acknowledgement goes at its deadline.
    c->give_up = ticks_now() + TCP_GIVEUP_DATA;
    c->references++; // the list's
    c->next = tcp_allsocs;
    tcp_allsocs = ptr_word(c);
    tcp_output(c, 0);
}

void syn_sent_step(TcpSocket* s, const Segment& g) {
    bool ack_ok = (g.flags & TCP_ACK) && g.ack == s->iss + 1;
    if ((g.flags & TCP_ACK) && !ack_ok) {
        if (!(g.flags & TCP_RST)) tcp_send_reset(g.ifc, g.ip, g.tcp);
        return;
    }
    if (g.flags & TCP_RST) {
        if (!ack_ok) return;
        tcp_set_reason(s, "connection reset");
        timer_disarm(K(s->syn_timer));
        s->state = TCP_CLOSED;
        s->ctl_pending = 0;
        tcp_wake_writers(s);
        tcp_wake_connect(s);
        tcp_free_buffers(s);
        return;
    }
    if (!(g.flags & TCP_SYN)) return;
    if (g.ip->tos > s->tos) s->tos = g.ip->tos;
    s->snd_una = s->iss + 1;
    s->rcv_next = g.seq + 1;
    if (!(g.flags & TCP_ACK)) {
        s->state = TCP_SYN_RECEIVED;
        s->send_flags = TCP_SYN | TCP_ACK;
        s->ctl_pending = 1;
        s->snd_una = s->iss;
        tcp_output(s, 0);
        return;
    }
    timer_disarm(K(s->syn_timer));
    tcp_rcv_data(s, g.tcp, g.header, g.data);
    s->state = TCP_ESTABLISHED;
    s->send_flags = TCP_ACK;
    s->ctl_pending = s->queued > 0;
    s->give_up = 0;
    send_ack(s);
    tcp_wake_writers(s);
    tcp_wake_connect(s);
}

void syn_received_step(TcpSocket* s, const Segment& g) {
    if (g.flags & TCP_SYN) {
        s->send_flags = TCP_SYN | TCP_ACK;
        s->snd_una = s->iss;
        s->ctl_pending = 1;
        tcp_output(s, 0);
        s->give_up = ticks_now() + TCP_GIVEUP_DATA;
        return;
    }
    if (!(g.flags & TCP_ACK) || g.ack != s->iss + 1) return;
    s->peer_window = g.window < TCP_WINDOW_CAP ? g.window : TCP_WINDOW_CAP;
    s->give_up = 0;
    s->snd_una = g.ack;
    s->ctl_pending = 0;
    s->state = TCP_ESTABLISHED;
    s->send_flags = TCP_ACK;
    if (g.data) tcp_rcv_data(s, g.tcp, g.header, g.data);
    s->give_up = 0;
    TcpSocket* l = T(s->parent);
    if (l) {
        if (l->half_open) l->half_open--;
        s->pending = l->pending;
        l->pending = ptr_word(s);
        tcp_wake_connect(l);
    } else {
        tcp_wake_writers(s); // a simultaneous open
        tcp_wake_connect(s);
    }
}

// ESTABLISHED, CLOSE_PENDING and CLOSE_WAIT.
void open_step(TcpSocket* s, const Segment& g) {
    if (!(g.flags & TCP_ACK)) return;
    s->give_up = 0;
    s->peer_window = g.window < TCP_WINDOW_CAP ? g.window : TCP_WINDOW_CAP;
    tcp_ack_rcvd(s, g.ack);
    if (s->state != TCP_CLOSE_PENDING) s->send_flags = TCP_ACK;
    bool in_order = g.seq == s->rcv_next;
    tcp_rcv_data(s, g.tcp, g.header, g.data);
    if ((g.flags & TCP_FIN) && s->state != TCP_CLOSE_WAIT && in_order &&
        s->rcv_next == g.seq + g.data) {
        s->rcv_next++;
        tcp_set_reason(s, "connection closed by remote");
        send_ack(s);
        tcp_wake_readers(s);
        if (s->state == TCP_CLOSE_PENDING) {
            // Closed here already: the FIN follows the queued data, and its acknowledgement
            // ends the connection.
            s->state = TCP_LAST_ACK;
            s->send_flags = TCP_FIN | TCP_ACK;
            s->ctl_pending = 1;
            tcp_arm_ack(s);
            tcp_fin_due(s);
            return;
        }
        s->state = TCP_CLOSE_WAIT;
    }
    if (s->state == TCP_CLOSE_PENDING) {
        // The FIN follows the queued data (tcp_output puts it on the last segment).
        s->state = TCP_FIN_WAIT_1;
        s->send_flags = TCP_FIN | TCP_ACK;
        s->ctl_pending = 1;
        s->give_up = ticks_now() + TCP_GIVEUP_FIN;
        tcp_arm_ack(s);
        tcp_fin_due(s);
    }
}

void enter_time_wait(TcpSocket* s) {
    s->state = TCP_TIME_WAIT;
    s->give_up = ticks_now() + TCP_GIVEUP_TIME_WAIT;
    s->ctl_pending = 0;
    s->send_flags = TCP_ACK;
    tcp_free_buffers(s);
}

void fin_wait_1_step(TcpSocket* s, const Segment& g) {
    if (g.flags & TCP_ACK) tcp_ack_rcvd(s, g.ack);
    u32 seq_before = s->rcv_next;
    bool in_order = g.seq == seq_before;
    tcp_rcv_data(s, g.tcp, g.header, g.data);
    bool fin_acked = (g.flags & TCP_ACK) && g.ack == s->snd_una + 1 && s->queued == 0;
    if ((g.flags & TCP_FIN) && in_order && s->rcv_next == g.seq + g.data) {
        s->rcv_next++;
        tcp_wake_readers(s);
        if (fin_acked) {
            s->snd_una++;
            send_ack(s);
            enter_time_wait(s);
        } else {
            s->state = TCP_CLOSING;
            s->give_up = ticks_now() + TCP_GIVEUP_CLOSING;
            send_ack(s);
        }
        return;
    }
    if (fin_acked && in_order) {
        s->state = TCP_FIN_WAIT_2;
        s->snd_una = g.ack;
        s->send_flags = TCP_ACK;
        s->give_up = ticks_now() + TCP_GIVEUP_FIN_WAIT_2;
        s->ctl_pending = 0;
    }
}

void fin_wait_2_step(TcpSocket* s, const Segment& g) {
    bool in_order = g.seq == s->rcv_next;
    tcp_rcv_data(s, g.tcp, g.header, g.data);
    s->ctl_pending = 0;
    if ((g.flags & TCP_FIN) && (g.flags & TCP_ACK) && g.ack == s->snd_una && in_order &&
        s->rcv_next == g.seq + g.data) {
        s->rcv_next++;
        send_ack(s);
        tcp_wake_readers(s);
        enter_time_wait(s);
    }
}

} // namespace

void tcp_arm_ack(TcpSocket* s) {
    u64 now = ticks_now();
    if ((s->ctl_pending || s->queued || s->mode == 1) && s->rexmt_deadline &&
        s->rexmt_deadline < now + TCP_ARM_SLACK)
        return;
    s->rexmt_deadline = now + s->rto + TCP_RETRY;
    s->mode = 1;
}

void tcp_ack_rcvd(TcpSocket* s, u32 ack) {
    u32 acked = ack - s->snd_una;
    // An acknowledgement of the FIN along with the last data leaves the FIN's one for the
    // state step.
    if (fin_outstanding(s) && acked == s->queued + 1 && s->queued) acked = s->queued;
    if (acked == 0 || acked > s->queued) return;
    s->queued -= acked;
    s->sent_off = s->sent_off > acked ? s->sent_off - acked : 0;
    s->snd_una += acked;
    u8* b = word_ptr<u8>(s->snd_buf);
    if (b && s->queued) memmove(b, b + acked, s->queued);
    tcp_wake_writers(s);
    u32 window = s->peer_window < s->queued ? s->peer_window : s->queued;
    if (s32(window) - s32(s->sent_off) > 0) tcp_output(s, 0);
}

void tcp_rcv_data(TcpSocket* s, const u8* tcp, u32 header, u32 length) {
    if (s->icmp_errors) s->icmp_errors--;
    u32 window = get16(tcp + 14);
    s->peer_window = window < TCP_WINDOW_CAP ? window : TCP_WINDOW_CAP;
    u16 flags = tcp[13];
    s32 skip = s32(s->rcv_next - get32(tcp + 4));
    if (flags & TCP_SYN) skip--;
    if (u32 m = mss_option(tcp, header); m && m < s->mss) s->mss = m;
    s->ctl_pending = s->queued > 0 || fin_outstanding(s);
    if (skip < 0) {
        tcp_arm_ack(s); // beyond what is expected: dropped, the peer sends it again
        return;
    }
    u32 n = 0;
    if (u32(skip) < length && s->rcv_buf) {
        u32 room = s->rcv_size - s->rcv_count;
        n = length - u32(skip) < room ? length - u32(skip) : room;
        if (n) {
            memcpy(word_ptr<u8>(s->rcv_buf) + s->rcv_count, tcp + header + skip, n);
            s->rcv_count += n;
            s->rcv_next += n;
            tcp_wake_readers(s);
        }
    }
    if (skip > 0 && length) {
        tcp_output(s, 0); // a duplicate: acknowledged at once
    } else if (n) {
        // At once when the segment took more than half the free space, or when two full-sized
        // segments have come since the last acknowledgement: a sender that waits for one before
        // it sends more is not held up by the delay.
        if (n > (s->rcv_size - s->rcv_count) / 2 || s->rcv_next - s->acked_next >= 2 * s->mss) {
            tcp_output(s, 0);
        } else {
            KernelTimer* t = K(s->delack_timer);
            if (timer_is_disarmed(t)) timer_start(t, TCP_DELACK);
            tcp_arm_ack(s);
        }
    }
    s->give_up = ticks_now() + TCP_GIVEUP_DATA;
}

void tcp_input(Netbuf* b, IpHeader* ip, u8* tcp) {
    mon_enter(&tcp_lock);
    tcp_stats.received++;
    u32 ip_header = (ip->version_ihl & 15) * 4u;
    s32 total = s32(get16(ip->total_length));
    if (total > b->length) total = b->length;
    u32 length = total > s32(ip_header) ? u32(total) - ip_header : 0;
    u32 header = length >= TCP_HEADER ? (tcp[12] >> 4) * 4u : 0;
    if (length < TCP_HEADER || header < TCP_HEADER || header > length ||
        !options_valid(tcp, header)) {
        tcp_stats.bad_header++;
        netbuf_free(b);
        mon_exit(&tcp_lock);
        return;
    }
    u8 pseudo[12];
    memcpy(pseudo, ip->source, 4);
    memcpy(pseudo + 4, ip->destination, 4);
    pseudo[8] = 0, pseudo[9] = IP_PROTO_TCP;
    put16(pseudo + 10, length);
    if (ip_checksum_add(ip_checksum(pseudo, 12), tcp, length) != 0xFFFF) {
        tcp_stats.bad_checksum++;
        netbuf_free(b);
        mon_exit(&tcp_lock);
        return;
    }
    Segment g = {netbuf_if(b), ip, tcp, header, length - header, get32(tcp + 4), get32(tcp + 8),
                 tcp[13], get16(tcp + 14), get32(ip->source), get32(ip->destination),
                 get16(tcp), get16(tcp + 2)};
    TcpSocket* s = lookup(g);
    if (!s) {
        tcp_send_reset(g.ifc, ip, tcp);
        tcp_stats.no_socket++;
        netbuf_free(b);
        mon_exit(&tcp_lock);
        return;
    }
    s->references++; // the steps may deactivate it
    u32 st = s->state;
    bool synchronised = st != TCP_CLOSED && st != TCP_LISTEN && st != TCP_SYN_SENT &&
                        st != TCP_BOUND;
    if (synchronised && (g.flags & TCP_RST)) {
        // Only a reset at exactly the expected sequence ends the connection; one elsewhere in
        // the window is answered with an acknowledgement, any other ignored.
        u32 window = s->rcv_buf ? s->rcv_size - s->rcv_count : 0;
        if (g.seq == s->rcv_next)
            drop_connection(s, "Remote reset connection", true);
        else if (g.seq - s->rcv_next < (window ? window : 1))
            challenge_ack(s);
        goto done;
    }
    if (synchronised && st != TCP_SYN_RECEIVED && (g.flags & TCP_SYN)) {
        challenge_ack(s); // a SYN on a synchronised connection restarts nothing
        goto done;
    }
    time_segment(s, g);
    if (s->rexmt_deadline && s->rexmt_deadline < ticks_now() + s->rto + TCP_RETRY)
        s->rexmt_deadline = ticks_now() + s->rto + TCP_RETRY;
    switch (st) {
    case TCP_CLOSED:
    case TCP_BOUND:
        tcp_send_reset(g.ifc, ip, tcp);
        tcp_clear_timers(s);
        break;
    case TCP_LISTEN:
        listen_step(s, g);
        break;
    case TCP_SYN_SENT:
        syn_sent_step(s, g);
        break;
    case TCP_SYN_RECEIVED:
        syn_received_step(s, g);
        break;
    case TCP_ESTABLISHED:
    case TCP_CLOSE_PENDING:
    case TCP_CLOSE_WAIT:
        open_step(s, g);
        break;
    case TCP_FIN_WAIT_1:
        fin_wait_1_step(s, g);
        break;
    case TCP_FIN_WAIT_2:
        fin_wait_2_step(s, g);
        break;
    case TCP_CLOSING:
        if ((g.flags & TCP_ACK) && !(g.flags & TCP_FIN) && g.ack == s->snd_una + 1 &&
            g.seq == s->rcv_next) {
            s->snd_una++;
            enter_time_wait(s);
        }
        break;
    case TCP_LAST_ACK:
        if (g.flags & TCP_ACK) tcp_ack_rcvd(s, g.ack);
        if (g.flags & TCP_FIN) {
            s->ctl_pending = 1;
            tcp_output(s, 0);
        } else if ((g.flags & TCP_ACK) && g.ack == s->snd_una + 1 && s->queued == 0 &&
                   g.seq == s->rcv_next) {
            s->ctl_pending = 0;
            drop_connection(s, "connection closed by remote", false);
        }
        break;
    case TCP_TIME_WAIT:
        if ((g.flags & TCP_FIN) && (g.flags & TCP_ACK)) {
            send_ack(s);
            s->give_up = ticks_now() + TCP_GIVEUP_TIME_WAIT;
        }
        break;
    default:
        break;
    }
    if (s->ctl_pending && s->state != TCP_CLOSED) tcp_arm_ack(s);
done:
    s->references--;
    tcp_delete(s);
    netbuf_free(b);
    mon_exit(&tcp_lock);
}
