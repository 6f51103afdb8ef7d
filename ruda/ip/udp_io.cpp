// Sending and reading UDP datagrams. A datagram longer than one packet is sent in pieces by the
// caller: the first call (offset 0) carries the UDP header and the checksum over the whole
// datagram, each later call continues at the offset it gives.
#include <cstring>

#include "ruda/arm/sync/sem.h"
#include "ruda/ip/udp.h"
#include "ruda/omap/tick/tick.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u8 kUnicastTtl = 64;

bool local_destination(u32 address) {
    return address == IP_LOOPBACK || netif_has_address(address);
}

// Bytes of a queued datagram: its UDP header and what may be copied of its data.
struct Datagram {
    u32 source;
    u16 port;
    const u8* data;
    s32 bytes;
};

Datagram datagram_of(Netbuf* b) {
    u8* ip = netbuf_data(b);
    u32 header = (ip[0] & 15) * 4u;
    u8* udp = ip + header;
    s32 in_buffer = b->length - s32(header) - s32(UDP_HEADER);
    s32 bytes = s32(get16(udp + 4)) - s32(UDP_HEADER);
    if (bytes > in_buffer) bytes = in_buffer;
    if (bytes < 0) bytes = 0;
    return {get32(ip + 12), get16(udp), udp + UDP_HEADER, bytes};
}

s32 read_datagram(UdpSocket* s, void* buffer, s32 length, u32* source, u32* port, s32 timeout_ms,
                  bool keep) {
    if (length < 0 || !s->bound) return -1;
    if (s->local_address && s->local_address != IP_LOOPBACK && !s->interface) return -1;
    u64 deadline = timeout_ms > 0 ? ticks_now() + u64(timeout_ms) * TICKS_PER_MS : 0;
    Semaphore* sem = word_ptr<Semaphore>(s->semaphore);
    KernelTimer* timer = nullptr;
    s32 result;
    lock_acquire(&s->lock);
    s->readers++;
    for (;;) {
        if (s->closing) {
            result = s32(UDP_E_INTERRUPTED);
            break;
        }
        if (Netbuf* b = word_ptr<Netbuf>(s->queue_head)) {
            Datagram d = datagram_of(b);
            s32 n = d.bytes < length ? d.bytes : length;
            if (!keep) {
                s->queue_head = b->link;
                if (!s->queue_head) s->queue_tail = 0;
                s->queued--;
            }
            // The buffer is off the queue (or stays in it, where only this socket's readers and
            // its close touch it).
            lock_release(&s->lock);
            if (buffer && n > 0) memcpy(buffer, d.data, u32(n));
            if (source) *source = d.source;
            if (port) *port = d.port;
            if (!keep) netbuf_free(b);
            lock_acquire(&s->lock);
            result = n;
            break;
        }
        if (s->close_reason) {
            result = -1;
            break;
        }
        if ((s->flags & UDP_NONBLOCK) || (deadline && ticks_now() >= deadline)) {
            result = -2;
            break;
        }
        if (deadline && !timer) {
            timer = timer_create(sem);
            if (is_error_ptr(timer)) timer = nullptr;
            if (timer) timer_start_at(timer, deadline);
        }
        sem_wait_prepare(sem);
        lock_release(&s->lock);
        u32 woke = sem_wait_complete();
        lock_acquire(&s->lock);
        if (woke != 0) {
            result = s32(UDP_E_INTERRUPTED);
            break;
        }
    }
    lock_release(&s->lock);
    if (timer) timer_destroy(timer);
    // Leaving last: from here on the close may free the record.
    lock_acquire(&s->lock);
    s->readers--;
    lock_release(&s->lock);
    return result;
}

} // namespace

s32 udp_recvfrom(UdpSocket* s, void* buffer, s32 length, u32* source, u32* port, s32 timeout_ms) {
    return read_datagram(s, buffer, length, source, port, timeout_ms, false);
}

s32 udp_peek(UdpSocket* s, void* buffer, s32 length, u32* source, u32* port, s32 timeout_ms) {
    return read_datagram(s, buffer, length, source, port, timeout_ms, true);
}

s32 udp_sendto(UdpSocket* s, const void* buffer, s32 length, s32 offset, u32 address, u32 port) {
    if (length < 0 || offset < 0) return -1;
    if (address == 0) address = IP_BROADCAST;
    if (s->local_address == IP_LOOPBACK && address != IP_LOOPBACK && !ip_is_multicast(address))
        return -1;
    if (!s->bound) {
        mon_enter(&udp_lock);
        u32 r = udp_bind_locked(s, s->local_address, 0);
        mon_exit(&udp_lock);
        if (r) return -1;
    }
    if (port == 0) {
        if (!s->remote_address) return -1;
        address = s->remote_address;
        port = s->remote_port;
    }
    NetworkIf* ifc = word_ptr<NetworkIf>(s->interface);
    if (!ifc) ifc = route_lookup(address);
    if (!ifc && address != IP_LOOPBACK) return -1;
    Netbuf* b = netbuf_alloc();
    if (!b) return -1;
    b->interface = ptr_word(ifc);
    bool loopback = address == IP_LOOPBACK;
    u32 source = loopback ? IP_LOOPBACK : ifc->address;
    u8* ip = netbuf_data(b);
    u8* at = ip + IP_HEADER;
    u32 room;
    u16 id, fragment;
    if (offset == 0) {
        id = ip_next_id();
        s->send_id = id;
        room = UDP_FIRST_ROOM;
        fragment = 0;
        put16(at, s->local_port);
        put16(at + 2, port);
        put16(at + 4, u32(length) + UDP_HEADER);
        at[6] = at[7] = 0;
        at += UDP_HEADER;
    } else {
        id = s->send_id;
        room = UDP_LATER_ROOM;
        fragment = u16(((u32(offset) + UDP_HEADER) / 8) & IP_OFFSET_MASK);
    }
    u32 n = u32(length) < room ? u32(length) : room;
    if (u32(length) > room) fragment |= IP_MORE_FRAGMENTS;
    memcpy(at, buffer, n);
    u32 total = u32(at - ip) + n;
    if (offset == 0 && !(s->options & UDP_OPT_NO_CHECKSUM)) {
        u8 pseudo[12];
        put32(pseudo, source);
        put32(pseudo + 4, address);
        pseudo[8] = 0, pseudo[9] = IP_PROTO_UDP;
        put16(pseudo + 10, u32(length) + UDP_HEADER);
        u16 sum = ip_checksum(pseudo, 12);
        sum = ip_checksum_add(sum, ip + IP_HEADER, UDP_HEADER);
        sum = ip_checksum_add(sum, buffer, u32(length)); // the whole datagram
        if (sum == 0xFFFF) sum = 0; // a computed 0 goes out as 0xFFFF
        ip_store_checksum(ip + IP_HEADER + 6, sum);
    }
    u8 ttl = ip_is_multicast(address) ? s->multicast_ttl : kUnicastTtl;
    bool local = local_destination(address);
    // Delivered here, the datagram comes from the socket's own address when it has one.
    u32 from = local && s->local_address ? s->local_address : source;
    ip_build_header(reinterpret_cast<IpHeader*>(ip), total, id, fragment, ttl, IP_PROTO_UDP,
                    from, address);
    b->length = s32(total);
    if (local) {
        // Only a datagram's first piece is delivered here: a later one has no UDP header.
        if (offset != 0 || udp_deliver(b, from, s->local_port, address, port) == 0) netbuf_free(b);
    } else if (netif_output(b, s32(total)) == 0) {
        return -1;
    }
    if (offset == 0) udp_stats.sent++;
    return s32(n);
}
