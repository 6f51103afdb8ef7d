// The DHCP and BOOTP server (RFC 951, RFC 2131) for the one host at the other end of the USB
// cable: it answers only the host's hardware address, always with the host address the driver
// chose; any other requested address gets a nak.
#include <cstring>

#include "ruda/arm/sched/thread.h"
#include "ruda/ip/ether.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/udp.h"

namespace {

constexpr u32 kCookie = 236, kOptions = 240;
const u8 kMagic[4] = {99, 130, 83, 99};

EtherIf* E(NetworkIf* ifc) {
    return reinterpret_cast<EtherIf*>(ifc);
}

u8* option(u8* at, u8 code, u32 value, u32 bytes) {
    at[0] = code, at[1] = u8(bytes);
    if (bytes == 1)
        at[2] = u8(value);
    else
        put32(at + 2, value);
    return at + 2 + bytes;
}

// Reads the request's options, never past its n bytes: message type, requested address, the
// parameter request list (at most its kept codes).
u32 read_options(DhcpdMemory* m, const u8* msg, u32 n) {
    u32 type = 0;
    u32 at = kOptions;
    while (at < n) {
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
        if (code == 53 && len >= 1) type = v[0];
        if (code == 50 && len >= 4) m->requested = get32(v);
        if (code == 55) {
            m->prl_count = len < sizeof m->prl ? len : u32(sizeof m->prl);
            memcpy(m->prl, v, m->prl_count);
        }
        at += 2 + len;
    }
    return type;
}

} // namespace

u32 dhcpd_answer(EtherIf* e, DhcpdMemory* m, u8* msg, u32 n, u32 source, u32* to) {
    if (n < DHCP_MIN || n > DHCP_BUFFER) return 0;
    if (msg[0] != 1 || msg[1] != 1 || msg[2] != 6 || memcmp(msg + 28, e->host_hw, 6)) return 0;
    *to = get16(msg + 10) ? IP_BROADCAST : source;
    bool dhcp = !memcmp(msg + kCookie, kMagic, 4);
    u32 type = dhcp ? read_options(m, msg, n) : 0;
    msg[0] = 2;
    put16(msg + 8, 0);
    put32(msg + 16, e->host_address);
    put32(msg + 20, e->base.address);
    msg[44] = 0;  // sname
    msg[108] = 0; // file
    if (!dhcp) return kOptions;
    memset(msg + kOptions, 0, DHCP_BUFFER - kOptions);
    u8 answer = type == 1 ? 2 : type == 3 && m->requested == e->host_address ? 5 : 6;
    u8* at = msg + kOptions;
    at = option(at, 53, answer, 1);
    at = option(at, 54, e->base.address, 4);
    at = option(at, 51, DHCP_LEASE_SECONDS, 4);
    for (u32 i = 0; i < m->prl_count; i++)
        if (m->prl[i] == 1) at = option(at, 1, e->base.netmask, 4);
    *at++ = 255;
    return u32(at - msg);
}

void dhcpd_start(NetworkIf* ifc) {
    ether_service_start(ifc, dhcpd_thread, ETHER_SERVICE_DHCPD, DHCPD_PRIORITY, true);
}

void dhcpd_stop(NetworkIf* ifc) {
    EtherIf* e = E(ifc);
    lock_acquire(&e->service_lock);
    auto* t = word_ptr<KernelThread>(e->service_thread);
    if (t && e->service_kind == ETHER_SERVICE_DHCPD) {
        thr_interrupt(t);
        thr_join(t);
        e->service_thread = 0;
    }
    lock_release(&e->service_lock);
}

u32 dhcpd_thread(u32 arg) {
    EtherIf* e = E(word_ptr<NetworkIf>(arg));
    UdpSocket* s = udp_open();
    if (!s || is_error_ptr(s)) return 0;
    if (udp_bind(s, 0, 67) != 0) {
        udp_close(s);
        return 0;
    }
    e->service_socket = ptr_word(s);
    s->interface = ptr_word(&e->base);
    DhcpdMemory memory{};
    u8 msg[DHCP_BUFFER];
    for (;;) {
        u32 source = 0, port = 0;
        s32 n = udp_recvfrom(s, msg, s32(DHCP_BUFFER), &source, &port, 0);
        if (n == s32(UDP_E_INTERRUPTED)) break;
        if (n < s32(DHCP_MIN)) continue;
        u32 to = 0;
        u32 reply = dhcpd_answer(e, &memory, msg, u32(n), source, &to);
        if (reply) udp_sendto(s, msg, s32(reply), 0, to, port);
    }
    e->service_socket = 0;
    udp_close(s);
    return 0;
}
