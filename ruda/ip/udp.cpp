// UDP sockets: open, bind (automatic ports 1025-32767), connect, close, flags, multicast group
// slots, and the select row.
#include <cstring>

#include "ruda/arm/sync/sem.h"
#include "ruda/ip/udp.h"
#include "ruda/omap/tick/tick.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/time/timer.h"

UdpStats udp_stats;
u32 udp_all;
Monitor udp_lock;

namespace {

UdpSocket* U(u32 w) {
    return word_ptr<UdpSocket>(w);
}

bool port_taken(u32 address, u32 port) {
    for (UdpSocket* s = U(udp_all); s; s = U(s->next))
        if (s->local_port == port && s->local_address == address) return true;
    return false;
}

u32 udp_poll_write(void*, Semaphore*, u32) {
    return 1;
}

u32 udp_poll_read(void* socket, Semaphore* waiter, u32 reg) {
    auto* s = static_cast<UdpSocket*>(socket);
    lock_acquire(&s->lock);
    u32 holds = s->queue_head != 0;
    if (reg) {
        if (s->read_waiter && s->read_waiter != ptr_word(waiter))
            holds = 1; // another thread selects on it: let this one return at once
        else if (!holds)
            s->read_waiter = ptr_word(waiter);
    } else if (s->read_waiter == ptr_word(waiter)) {
        s->read_waiter = 0;
    }
    lock_release(&s->lock);
    return holds;
}

u32 udp_poll_except(void*, Semaphore*, u32) {
    return 0;
}

} // namespace

const SockSelectOps udp_select_ops = {udp_poll_write, udp_poll_read, udp_poll_except};

void udp_init() {
    udp_all = 0;
}

UdpSocket* udp_open() {
    void* p = emallocz(sizeof(UdpSocket));
    if (!p || is_error_ptr(p)) return nullptr;
    auto* s = static_cast<UdpSocket*>(p);
    s->slot = sock_register(s, &udp_select_ops);
    Semaphore* sem = s->slot < 0 ? nullptr : sem_create();
    if (!sem || is_error_ptr(sem)) {
        sock_unregister(s->slot);
        efree(s);
        return nullptr;
    }
    s->semaphore = ptr_word(sem);
    s->multicast_ttl = 1;
    s->flags = 0;
    s->select_ops = ptr_word(&udp_select_ops);
    s->protocol = IP_PROTO_UDP;
    return s;
}

// Under udp_lock.
u32 udp_bind_locked(UdpSocket* s, u32 address, u32 port) {
    if (s->bound) return UDP_E_CANNOT_ASSIGN; // a socket is bound once
    if (port == 0) {
        port = (u32(ticks_now()) | 0x401) & 0x7FFF;
        u32 tries = 0;
        while (port == 0 || port_taken(address, port)) {
            port = (port + 1) & 0xFFFF;
            if (++tries > 0x10000) return UDP_E_ADDRESS_IN_USE;
        }
    } else if (!(s->options & UDP_OPT_SHARED_PORT) && port_taken(address, port)) {
        return UDP_E_ADDRESS_IN_USE;
    }
    s->local_address = address;
    s->local_port = u16(port);
    s->next = udp_all;
    udp_all = ptr_word(s);
    s->bound = 1;
    return 0;
}

u32 udp_bind(UdpSocket* s, u32 address, u32 port) {
    if (port > 0xFFFF) return UDP_E_CANNOT_ASSIGN;
    NetworkIf* ifc = nullptr;
    if (address && address != IP_LOOPBACK) {
        ifc = netif_find_by_addr(address);
        if (!ifc) return UDP_E_CANNOT_ASSIGN;
    }
    mon_enter(&udp_lock);
    u32 r = udp_bind_locked(s, address, port);
    if (r == 0) s->interface = ptr_word(ifc);
    mon_exit(&udp_lock);
    return r;
}

u32 udp_connect(UdpSocket* s, u32 address, u32 port) {
    if (address == IP_LOOPBACK || netif_has_address(address)) {
        s->interface = 0;
    } else {
        NetworkIf* ifc = route_lookup(address);
        s->interface = ptr_word(ifc);
        if (ifc) s->local_address = ifc->address;
    }
    if (!s->bound) {
        mon_enter(&udp_lock);
        udp_bind_locked(s, s->local_address, 0);
        mon_exit(&udp_lock);
    }
    s->remote_address = address;
    s->remote_port = u16(port);
    return 0;
}

void udp_close(UdpSocket* s) {
    mon_enter(&udp_lock);
    for (u32* link = &udp_all; *link; link = &U(*link)->next) {
        if (U(*link) == s) {
            *link = s->next;
            break;
        }
    }
    mon_exit(&udp_lock);
    lock_acquire(&s->lock);
    if (!s->close_reason) s->close_reason = ptr_word("UDP Close called");
    s->closing = 1;
    u32 head = s->queue_head;
    s->queue_head = s->queue_tail = 0;
    s->queued = 0;
    lock_release(&s->lock);
    while (Netbuf* b = word_ptr<Netbuf>(head)) {
        head = b->link;
        netbuf_free(b);
    }
    // Sleeping readers wake and leave with "operation interrupted" before the record goes.
    Semaphore* sem = word_ptr<Semaphore>(s->semaphore);
    for (;;) {
        lock_acquire(&s->lock);
        u32 readers = s->readers;
        lock_release(&s->lock);
        if (!readers) break;
        sem_set_count(sem, 0);
        sleep_ticks(TICKS_PER_MS);
    }
    for (u32 g : s->groups)
        if (g) igmp_drop(word_ptr<NetworkIf>(s->interface), g);
    sem_destroy(sem);
    sock_unregister(s->slot);
    s->slot = -1;
    efree(s);
}

u32 udp_setnonblock(UdpSocket* s, u32 flags) {
    s->flags = flags;
    return 0;
}

u32 udp_getflags(UdpSocket* s) {
    return s->flags;
}

u32 igmp_join(UdpSocket* s, u32 group) {
    u32* slot = !s->groups[0] ? &s->groups[0] : !s->groups[1] ? &s->groups[1] : nullptr;
    if (!slot) return 0;
    NetworkIf* ifc = word_ptr<NetworkIf>(s->interface);
    if (!ifc) ifc = route_lookup(group);
    if (!ifc) return 0;
    s->interface = ptr_word(ifc);
    *slot = group;
    igmp_add(ifc, group);
    return 1;
}

u32 igmp_leave(UdpSocket* s, u32 group) {
    if (!group) return 0;
    if (s->groups[0] == group) {
        s->groups[0] = s->groups[1];
        s->groups[1] = 0;
    } else if (s->groups[1] == group) {
        s->groups[1] = 0;
    } else {
        return 0;
    }
    igmp_drop(word_ptr<NetworkIf>(s->interface), group);
    return 1;
}
