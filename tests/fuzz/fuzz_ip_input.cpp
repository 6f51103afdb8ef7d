// Raw packets into the IP input (ip_dispatch) and straight into udp_input behind a valid IP
// header, on a configured and an unconfigured interface, with UDP sockets bound, one of them
// shared: nothing may read outside its packet, and after the readers and the output queues are
// drained every one of the 32 network buffers is free again.
#include <cstdlib>
#include <cstring>

#include "ruda/ip/ip.h"
#include "ruda/ip/udp.h"

namespace {

NetworkIf g_ifc[2];
UdpSocket* g_socks[3];

void setup() {
    netbufs();
    for (int i = 0; i < 2; i++) {
        g_ifc[i].kind = 16;
        g_ifc[i].flags = NETIF_FLAG_COUNT_QUEUED;
        netif_add(&g_ifc[i]);
    }
    g_ifc[0].address = 0x0A000002;
    g_ifc[0].netmask = 0xFFFFFF00;
    RouteEntry e = {0xFFFFFFFFu, 0xFFFFFFFFu, 1, ptr_word(&g_ifc[0])};
    route_set_global(&e, 1);
    u32 ports[3] = {7, 53, 53};
    for (int i = 0; i < 3; i++) {
        g_socks[i] = udp_open();
        g_socks[i]->options = UDP_OPT_SHARED_PORT;
        udp_bind(g_socks[i], 0, ports[i]);
        udp_setnonblock(g_socks[i], UDP_NONBLOCK);
    }
    igmp_join(g_socks[0], 0xE0000005);
}

void drain() {
    static u8 buf[64];
    for (UdpSocket* s : g_socks)
        while (udp_recvfrom(s, buf, sizeof buf, nullptr, nullptr, 0) >= 0) {
        }
    for (NetworkIf& ifc : g_ifc)
        while (Netbuf* b = pktq_get(&ifc.output, 0)) {
            if (b->length < 20 || b->length > s32(NETBUF_PAYLOAD)) abort();
            netbuf_free(b);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (setup(), true);
    (void)ready;
    if (size < 2) return 0;
    u8 mode = data[0];
    data++, size--;
    Netbuf* b = netbuf_alloc();
    if (!b) abort();
    size_t room = NETBUF_PAYLOAD - NETBUF_HEADROOM;
    u8* p = netbuf_data(b);
    b->interface = ptr_word(&g_ifc[mode & 1]);
    if (mode & 2) {
        // udp_input behind a header that ip_dispatch would pass: the UDP part is the input.
        size_t n = size < room - 20 ? size : room - 20;
        u16 total = u16((mode & 4) ? 20 + n : (u32(data[0]) << 8 | data[n > 1 ? 1 : 0]));
        ip_build_header(reinterpret_cast<IpHeader*>(p), total, 1, 0, 64, IP_PROTO_UDP, 0x0A000001,
                        (mode & 8) ? 0xFFFFFFFFu : 0x0A000002u);
        memcpy(p + 20, data, n);
        b->length = s32(20 + n);
        if (total < 20) {
            netbuf_free(b);
        } else {
            udp_input(b, reinterpret_cast<IpHeader*>(p), p + 20);
        }
    } else {
        size_t n = size < room ? size : room;
        memcpy(p, data, n);
        b->length = s32(n);
        ip_dispatch(b);
    }
    drain();
    if (netbuf_free_count() != NETBUF_POOL) abort();
    return 0;
}
