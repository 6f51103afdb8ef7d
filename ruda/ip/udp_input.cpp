// Received UDP datagrams: the length and checksum checks, delivery to every matching socket
// (copies for all but the last), port unreachable when nobody takes one, and the ICMP errors
// that mark a socket failed.
#include "ruda/arm/sync/sem.h"
#include "ruda/ip/udp.h"

namespace {

UdpSocket* U(u32 w) {
    return word_ptr<UdpSocket>(w);
}

// Appends b to s's queue; false when the socket already holds its limit.
bool enqueue(UdpSocket* s, Netbuf* b) {
    lock_acquire(&s->lock);
    if (s->queued >= UDP_QUEUE_LIMIT || s->closing) {
        s->dropped++;
        lock_release(&s->lock);
        return false;
    }
    b->link = 0;
    if (s->queue_tail)
        word_ptr<Netbuf>(s->queue_tail)->link = ptr_word(b);
    else
        s->queue_head = ptr_word(b);
    s->queue_tail = ptr_word(b);
    s->queued++;
    u32 waiter = s->read_waiter;
    lock_release(&s->lock);
    if (waiter) sem_signal(word_ptr<Semaphore>(waiter));
    sem_set_count(word_ptr<Semaphore>(s->semaphore), 0);
    return true;
}

bool has_room(UdpSocket* s) {
    lock_acquire(&s->lock);
    bool room = s->queued < UDP_QUEUE_LIMIT && !s->closing;
    lock_release(&s->lock);
    return room;
}

} // namespace

UdpSocket* udp_match(Netbuf* b, u32 source, u32 source_port, u32 destination,
                     u32 destination_port, UdpSocket* after) {
    bool multicast = ip_is_multicast(destination);
    bool broadcast = destination != IP_LOOPBACK && !multicast && !netif_has_address(destination);
    for (UdpSocket* s = after ? U(after->next) : U(udp_all); s; s = U(s->next)) {
        if (s->interface && s->interface != b->interface) continue;
        if (s->local_port != destination_port) continue;
        // A socket bound to the loopback address hears the loopback address only.
        if (s->local_address == IP_LOOPBACK && destination != IP_LOOPBACK) continue;
        if (broadcast && s->local_address && s->local_address != destination) continue;
        if (s->remote_address && s->remote_address != source) continue;
        if (s->remote_port && s->remote_port != source_port) continue;
        if (multicast && s->groups[0] != destination && s->groups[1] != destination) continue;
        return s;
    }
    return nullptr;
}

// Under udp_lock: the sockets that match, in list order; each taker but the last gets a copy.
static u32 deliver_locked(Netbuf* b, u32 source, u32 source_port, u32 destination,
                          u32 destination_port, u32* matched) {
    u32 taken = 0;
    UdpSocket* previous = nullptr;
    for (UdpSocket* s = udp_match(b, source, source_port, destination, destination_port, nullptr);
         s; s = udp_match(b, source, source_port, destination, destination_port, s)) {
        (*matched)++;
        if (!has_room(s)) {
            udp_stats.queue_full++;
            s->dropped++;
            continue;
        }
        if (previous) {
            Netbuf* copy = netbuf_dup(b);
            if (!copy) {
                udp_stats.no_copy++;
                break;
            }
            if (enqueue(previous, copy))
                taken++;
            else
                netbuf_free(copy);
        }
        previous = s;
    }
    if (previous && enqueue(previous, b)) taken++;
    return taken;
}

u32 udp_deliver(Netbuf* b, u32 source, u32 source_port, u32 destination, u32 destination_port) {
    u32 matched = 0;
    mon_enter(&udp_lock);
    u32 n = deliver_locked(b, source, source_port, destination, destination_port, &matched);
    mon_exit(&udp_lock);
    return n;
}

void udp_input(Netbuf* b, IpHeader* ip, u8* udp) {
    udp_stats.received++;
    u32 header = (ip->version_ihl & 15) * 4u;
    u32 total = get16(ip->total_length);
    // The UDP length must fill the IP payload exactly, and that payload must be in the buffer.
    if (total > u32(b->length) || total < header + UDP_HEADER ||
        get16(udp + 4) != total - header) {
        udp_stats.bad++;
        netbuf_free(b);
        return;
    }
    u32 length = total - header;
    u32 source = get32(ip->source), destination = get32(ip->destination);
    if (udp[6] || udp[7]) {
        u8 pseudo[12];
        put32(pseudo, source);
        put32(pseudo + 4, destination);
        pseudo[8] = 0, pseudo[9] = IP_PROTO_UDP;
        put16(pseudo + 10, length);
        if (ip_checksum_add(ip_checksum(pseudo, 12), udp, length) != 0xFFFF) {
            udp_stats.bad++;
            netbuf_free(b);
            return;
        }
    }
    u32 matched = 0;
    mon_enter(&udp_lock);
    u32 taken = deliver_locked(b, source, get16(udp), destination, get16(udp + 2), &matched);
    mon_exit(&udp_lock);
    if (taken) return;
    NetworkIf* ifc = netbuf_if(b);
    if (!matched) {
        udp_stats.no_socket++;
        if (!ip_is_broadcast(ifc, destination) && !ip_is_multicast(destination))
            icmp_error(source, 3, 3, b, udp);
    }
    netbuf_free(b);
}

void udp_icmp_error(Netbuf* b, IpHeader* quoted) {
    u8* q = reinterpret_cast<u8*>(quoted);
    u8* udp = q + (quoted->version_ihl & 15) * 4u;
    mon_enter(&udp_lock);
    // The socket that sent it would receive the datagram going the other way.
    UdpSocket* s = udp_match(b, get32(quoted->destination), get16(udp + 2),
                             get32(quoted->source), get16(udp), nullptr);
    if (s) {
        lock_acquire(&s->lock);
        if (!s->close_reason) s->close_reason = ptr_word("Destination unreachable");
        u32 waiter = s->error_waiter;
        lock_release(&s->lock);
        if (waiter) sem_signal(word_ptr<Semaphore>(waiter));
        sem_set_count(word_ptr<Semaphore>(s->semaphore), 0);
    }
    mon_exit(&udp_lock);
}
