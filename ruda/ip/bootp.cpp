// The BOOTP client (RFC 951 with the RFC 2132 options) of an Ethernet interface: a discover in
// BOOTP form, retried with timeouts of 2 to 64 s, and the first reply with our xid applied by the
// interface's configuration flags; then the interface is announced and the clock set.
#include <cstring>

#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "native/os_entry.h"
#include "ruda/ip/ether.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/udp.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/time/timer.h"
#include "ruda/port/print/print.h"
#include "ruda/port/queue/osevent.h"

namespace {

constexpr u32 kCookie = 236, kOptions = 240, kFile = 108, kFileLength = 128;
constexpr s32 kFirstTimeout = 2000, kLastTimeout = 64000;
const u8 kMagic[4] = {99, 130, 83, 99};

EtherIf* E(NetworkIf* ifc) {
    return reinterpret_cast<EtherIf*>(ifc);
}

u32 xid_of(const EtherIf* e) {
    return u32(e->own_hw[2]) << 24 | u32(e->own_hw[3]) << 16 | u32(e->own_hw[4]) << 8 |
           e->own_hw[5];
}

// The service socket while BOOTP still owns it; taken under the service lock.
UdpSocket* owned_socket(EtherIf* e, UdpSocket* s) {
    return e->service_socket == ptr_word(s) ? s : nullptr;
}

void finish(EtherIf* e) {
    lock_acquire(&e->service_lock);
    if (auto* stop = word_ptr<Semaphore>(e->service_stop)) sem_signal(stop);
    if (e->service_thread == ptr_word(thr_current())) e->service_thread = 0;
    lock_release(&e->service_lock);
}

void addresses(const u8* v, u32 len, u32* first, u32* second) {
    if (len >= 4) *first = get32(v);
    if (len >= 8 && second) *second = get32(v + 4);
}

} // namespace

u32 bootp_build(EtherIf* e, u8* msg) {
    memset(msg, 0, DHCP_BUFFER);
    msg[0] = 1, msg[1] = 1, msg[2] = 6, msg[3] = 0;
    memcpy(msg + 4, e->own_hw + 2, 4);
    put32(msg + 12, e->base.address);
    memcpy(msg + 28, e->own_hw, 6);
    memcpy(msg + kCookie, kMagic, 4);
    u8* o = msg + kOptions;
    const u8 head[] = {53, 1, 1, 61, 7, 1};
    memcpy(o, head, sizeof head);
    o += sizeof head;
    memcpy(o, e->own_hw, 6);
    o += 6;
    const u8 tail[] = {55, 5, 1, 3, 4, 6, 15, 255};
    memcpy(o, tail, sizeof tail);
    return xid_of(e);
}

void bootp_apply(EtherIf* e, const u8* msg, u32 n) {
    NetworkIf& ifc = e->base;
    u32 flags = ifc.config_flags;
    const char* name = ifc.name ? word_ptr<const char>(ifc.name) : "";
    if (n < kOptions || n > DHCP_BUFFER) return;
    if (flags & 1) {
        ifc.address = get32(msg + 16);
        stdio_printf(" ip %I", ifc.address);
        stdio_printf("Bootpc: nif=%s, my ip address is %I\n", name, ifc.address);
    }
    // The file field, as text up to its first zero; option 67 below takes its place.
    memset(e->boot_file, 0, sizeof e->boot_file);
    for (u32 i = 0; i < kFileLength && i + 1 < sizeof e->boot_file && msg[kFile + i]; i++)
        e->boot_file[i] = char(msg[kFile + i]);
    if (memcmp(msg + kCookie, kMagic, 4)) return;
    // The options, never read past the reply's n bytes.
    for (u32 at = kOptions; at < n;) {
        u8 code = msg[at];
        if (code == 255) break;
        if (code == 0) {
            at++;
            continue;
        }
        if (at + 2 > n) break;
        u32 len = msg[at + 1];
        const u8* v = msg + at + 2;
        if (at + 2 + len > n) break;
        at += 2 + len;
        if (code == 1 && (flags & 1) && len >= 4) {
            ifc.netmask = get32(v);
            stdio_printf(" mask %I", ifc.netmask);
            stdio_printf("Bootpc: nif=%s, my subnet mask is %I\n", name, ifc.netmask);
        } else if (code == 3 && (flags & 1) && len >= 4) {
            ifc.gateway = get32(v);
            stdio_printf(" gateway %I", ifc.gateway);
        } else if (code == 4 && (flags & 4)) {
            addresses(v, len, &timep_servers[0], &timep_servers[1]);
        } else if (code == 6 && (flags & 2) && len >= 4) {
            stdio_printf("\nDNS ");
            addresses(v, len, &ifc.dns1, &ifc.dns2);
            stdio_printf(" %I", ifc.dns1);
            if (len >= 8) stdio_printf(" %I", ifc.dns2);
        } else if (code == 67) {
            memset(e->boot_file, 0, sizeof e->boot_file);
            for (u32 i = 0; i < len && i + 1 < sizeof e->boot_file && v[i]; i++)
                e->boot_file[i] = char(v[i]);
        } else if (code == 15 && (flags & 1)) {
            net_setDomainName(reinterpret_cast<const char*>(v), len);
        }
    }
}

void bootp_start(NetworkIf* ifc) {
    ether_service_start(ifc, bootp_thread, ETHER_SERVICE_BOOTP, BOOTP_PRIORITY, false);
}

void bootp_stop(NetworkIf* ifc) {
    EtherIf* e = E(ifc);
    lock_acquire(&e->service_lock);
    auto* t = word_ptr<KernelThread>(e->service_thread);
    // Only the BOOTP client stops here; the DHCP server has its own stop.
    if (!t || e->service_kind != ETHER_SERVICE_BOOTP) {
        lock_release(&e->service_lock);
        return;
    }
    auto* s = word_ptr<UdpSocket>(e->service_socket);
    e->service_thread = 0;
    e->service_socket = 0;
    Semaphore* stop = sem_create();
    e->service_stop = is_error_ptr(stop) ? 0 : ptr_word(stop);
    lock_release(&e->service_lock);
    if (s) udp_close(s);
    if (!is_error_ptr(stop)) {
        sem_wait(stop);
        lock_acquire(&e->service_lock);
        e->service_stop = 0;
        lock_release(&e->service_lock);
        sem_destroy(stop);
    }
    if (ifc->config_flags & 1) ifc->address = 0, ifc->gateway = 0, ifc->netmask = 0xFFFFFFFFu;
    if (ifc->config_flags & 2) ifc->dns1 = ifc->dns2 = 0;
    if (ifc->config_flags & 4) timep_servers[0] = timep_servers[1] = 0;
}

u32 bootp_thread(u32 arg) {
    auto* ifc = word_ptr<NetworkIf>(arg);
    EtherIf* e = E(ifc);
    stdio_printf("BootP ");
    if (ifc->config_flags & 1) {
        ifc->address = 0;
        ifc->netmask = 0xFFFFFF00u;
        net_setDomainName(nullptr, 0);
    }
    UdpSocket* s = udp_open();
    if (!s || is_error_ptr(s) || udp_bind(s, 0, 68) != 0) {
        if (s && !is_error_ptr(s)) udp_close(s);
        stdio_printf(" BootP aborted\n");
        finish(e);
        return 0;
    }
    s->interface = ptr_word(ifc);
    lock_acquire(&e->service_lock);
    bool stopped = e->service_thread != ptr_word(thr_current());
    if (!stopped) e->service_socket = ptr_word(s);
    lock_release(&e->service_lock);
    if (stopped) udp_close(s);
    u8 request[DHCP_BUFFER], reply[DHCP_BUFFER];
    u32 xid = bootp_build(e, request);
    s32 timeout = kFirstTimeout;
    u32 secs = 0;
    bool configured = false;
    s32 got = 0;
    while (!stopped) {
        sleep_ticks((xid & 0x3FF) * TICKS_PER_MS);
        lock_acquire(&e->service_lock);
        UdpSocket* live = owned_socket(e, s);
        s32 sent = 0;
        if (live) {
            stdio_printf(".");
            memcpy(request + 28, e->own_hw, 6);
            put16(request + 8, secs);
            sent = udp_sendto(live, request, s32(DHCP_BUFFER), 0, IP_BROADCAST, 67);
        }
        lock_release(&e->service_lock);
        if (!live) break;
        if (sent < 0) {
            lock_acquire(&e->service_lock);
            live = owned_socket(e, s);
            if (live) e->service_socket = 0;
            lock_release(&e->service_lock);
            if (live) udp_close(live);
            break;
        }
        // The socket stays ours while we read: a close waits for its readers.
        s32 n = udp_recvfrom(s, reply, s32(DHCP_BUFFER), nullptr, nullptr, timeout);
        lock_acquire(&e->service_lock);
        live = owned_socket(e, s);
        lock_release(&e->service_lock);
        if (!live) break;
        if (n >= s32(kOptions) && reply[0] == 2 && get32(reply + 4) == xid) {
            configured = true;
            got = n;
            break;
        }
        secs += u32(timeout / 1000);
        timeout = timeout * 2 > kLastTimeout ? kLastTimeout : timeout * 2;
    }
    if (configured) {
        lock_acquire(&e->service_lock);
        UdpSocket* live = owned_socket(e, s);
        if (live) e->service_socket = 0;
        lock_release(&e->service_lock);
        if (live) {
            bootp_apply(e, reply, u32(got));
            udp_close(live);
            stdio_printf(".");
            osEventPost("NetworkIf", "up", int(ptr_word(ifc)));
            // The interface is configured: a stop from here on does not wait for the clock,
            // whose servers may never answer.
            finish(e);
            timep_sync();
            return 0;
        } else {
            configured = false;
        }
    }
    if (!configured) stdio_printf(" BootP aborted\n");
    finish(e);
    return 0;
}
