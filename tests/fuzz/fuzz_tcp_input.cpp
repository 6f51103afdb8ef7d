// TCP segments into tcp_input around a few live sockets: a listener, a connection it accepted,
// a connection this side opened, and a loopback pair. The input picks the connection whose ports
// and addresses the segment carries (or keeps its own), whether its sequence and
// acknowledgement numbers are the expected ones, whether the checksum is made right, and whether
// the application reads, writes or lets the timers look. Nothing may read outside its segment,
// and after the output queue is drained every one of the 32 network buffers is free again.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "ruda/ip/ip.h"
#include "ruda/ip/tcp/tcp.h"

namespace {

constexpr u32 kUs = 0x0A000002, kPeer = 0x0A000001;

NetworkIf g_ifc;
TcpSocket* g_listener;
TcpSocket* g_passive; // accepted from kPeer:4000 on port 80
TcpSocket* g_active;  // opened to kPeer:5000
TcpSocket* g_pair[2];

Netbuf* segment(u32 src, u32 dst, u16 sport, u16 dport, u32 seq, u32 ack, u8 flags, u16 window,
                const u8* data, u32 n, u32 header, bool fix_checksum) {
    Netbuf* b = netbuf_alloc();
    if (!b) abort();
    u8* p = netbuf_data(b);
    u8* t = p + IP_HEADER;
    memset(t, 0, TCP_HEADER);
    if (header > TCP_HEADER) memcpy(t + TCP_HEADER, data, header - TCP_HEADER);
    put16(t, sport);
    put16(t + 2, dport);
    put32(t + 4, seq);
    put32(t + 8, ack);
    t[12] = u8((header / 4) << 4);
    t[13] = flags;
    put16(t + 14, window);
    u32 length = header + n;
    if (n) memcpy(t + header, data, n);
    ip_build_header(reinterpret_cast<IpHeader*>(p), IP_HEADER + length, 1, 0, 64, IP_PROTO_TCP,
                    src, dst);
    if (fix_checksum) {
        u8 pseudo[12];
        put32(pseudo, src);
        put32(pseudo + 4, dst);
        pseudo[8] = 0, pseudo[9] = IP_PROTO_TCP;
        put16(pseudo + 10, length);
        ip_store_checksum(t + 16, ip_checksum_add(ip_checksum(pseudo, 12), t, length));
    }
    b->length = s32(IP_HEADER + length);
    b->interface = ptr_word(&g_ifc);
    return b;
}

void input(Netbuf* b) {
    u8* p = netbuf_data(b);
    tcp_input(b, reinterpret_cast<IpHeader*>(p), p + IP_HEADER);
}

// The last segment the stack sent, or 0 when none.
u32 drain(u32* seq = nullptr) {
    u32 flags = 0;
    while (Netbuf* b = pktq_get(&g_ifc.output, 0)) {
        if (b->length < 40 || b->length > s32(NETBUF_PAYLOAD)) abort();
        u8* t = netbuf_data(b) + IP_HEADER;
        flags = t[13] | 0x100;
        if (seq) *seq = get32(t + 4);
        if (b->counted) g_ifc.queued--;
        netbuf_free(b);
    }
    return flags;
}

void end(TcpSocket** s) {
    if (!*s) return;
    mon_enter(&tcp_lock);
    (*s)->references++;
    if ((*s)->next || word_ptr<TcpSocket>(tcp_allsocs) == *s) tcp_abort(*s);
    (*s)->references--;
    mon_exit(&tcp_lock);
    tcp_close(*s);
    *s = nullptr;
}

// Half-open children the input left on the listener: aborted, so that the listener's limit of
// half-open connections, which rightly drops further SYNs, leaves room for the handshake below.
void end_half_open() {
    for (bool again = true; again;) {
        again = false;
        for (TcpSocket* s = word_ptr<TcpSocket>(tcp_allsocs); s; s = word_ptr<TcpSocket>(s->next))
            if (s->state == TCP_SYN_RECEIVED && s->parent == ptr_word(g_listener)) {
                mon_enter(&tcp_lock);
                tcp_abort(s);
                mon_exit(&tcp_lock);
                again = true;
                break;
            }
    }
}

void restore() {
    if (!g_passive || g_passive->state != TCP_ESTABLISHED) {
        end(&g_passive);
        end_half_open();
        input(segment(kPeer, kUs, 4000, 80, 1000, 0, TCP_SYN, 8192, nullptr, 0, 20, true));
        u32 iss = 0;
        drain(&iss);
        input(segment(kPeer, kUs, 4000, 80, 1001, iss + 1, TCP_ACK, 8192, nullptr, 0, 20, true));
        drain();
        g_passive = tcp_accept(g_listener, 0);
        if (!g_passive) abort();
        tcp_setnonblock(g_passive, TCP_NONBLOCK);
    }
    if (!g_active || g_active->state != TCP_ESTABLISHED) {
        end(&g_active);
        g_active = tcp_open();
        tcp_setnonblock(g_active, TCP_NONBLOCK);
        if (tcp_connect(g_active, kPeer, 5000) != TCP_E_IN_PROGRESS) abort();
        u32 iss = 0;
        drain(&iss);
        input(segment(kPeer, kUs, 5000, g_active->local_port, 7000, iss + 1,
                      TCP_SYN | TCP_ACK, 8192, nullptr, 0, 20, true));
        drain();
        if (g_active->state != TCP_ESTABLISHED) abort();
    }
    // Connections the input completed on the listener: taken and ended.
    while (TcpSocket* c = tcp_accept(g_listener, 0))
        end(&c);
}

void setup() {
    netbufs();
    g_ifc.kind = 16;
    g_ifc.flags = NETIF_FLAG_COUNT_QUEUED;
    netif_add(&g_ifc);
    g_ifc.address = kUs;
    g_ifc.netmask = 0xFFFFFF00;
    g_ifc.magic = NETIF_MAGIC;
    RouteEntry e = {0xFFFFFFFFu, 0xFFFFFFFFu, 1, ptr_word(&g_ifc)};
    route_set_global(&e, 1);
    pktq_init(&g_ifc.output, NETIF_QUEUE_SLOTS);
    tcp_start();
    g_listener = tcp_open();
    tcp_bind(g_listener, 80, 0);
    tcp_listen(g_listener);
    tcp_setnonblock(g_listener, TCP_NONBLOCK);
    TcpSocket* l = tcp_open();
    tcp_bind(l, 7000, 0);
    tcp_listen(l);
    g_pair[0] = tcp_open();
    if (tcp_connect(g_pair[0], IP_LOOPBACK, 7000) != 1) abort();
    g_pair[1] = tcp_accept(l, 0);
    restore();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (setup(), true);
    (void)ready;
    if (size < 8) return 0;
    u8 mode = data[0], flags = data[1];
    u16 window = u16(data[2] << 8 | data[3]);
    u32 words = 5 + (data[4] & 15) % 11; // 20 to 60 bytes of header
    u8 how = data[5];
    data += 8, size -= 8;
    u32 room = NETBUF_PAYLOAD - NETBUF_HEADROOM - IP_HEADER;
    u32 header = words * 4;
    if (header > size) header = TCP_HEADER;
    u32 n = u32(size) - (header - TCP_HEADER);
    if (n > room - header) n = room - header;
    TcpSocket* s = (mode & 3) == 0 ? g_passive : (mode & 3) == 1 ? g_active : nullptr;
    u32 seq = 0, ack = 0;
    u16 sport = 4000, dport = 80;
    if (s) {
        sport = s->remote_port, dport = s->local_port;
        seq = s->rcv_next, ack = s->snd_una + s->sent_off;
    }
    if (!(mode & 4)) { // numbers near or far from the expected ones
        seq += u32(s32(s8(how)) * 37);
        ack += u32(s32(s8(how >> 1)) * 53);
    }
    if ((mode & 3) == 3 && size >= 4) { // ports of the input's own
        sport = u16(data[0] << 8 | data[1]);
        dport = u16(data[2] << 8 | data[3]);
    }
    Netbuf* b = segment(kPeer, kUs, sport, dport, seq, ack, flags, window, data + 0,
                        n, header, !(mode & 8));
    if (mode & 16) {
        // A total length of the input's own, within or beyond the buffer.
        put16(netbuf_data(b) + 2, u32(how) * 8);
    }
    input(b);
    static u8 buf[2048];
    if (mode & 32) {
        for (TcpSocket* t : {g_passive, g_active, g_pair[0], g_pair[1]})
            if (t) tcp_read(t, buf, sizeof buf, 0);
    }
    if (mode & 64) {
        tcp_write(g_passive, buf, s32(how) * 8);
        tcp_write(g_pair[0], buf, s32(how));
    }
    if (mode & 128) {
        mon_enter(&tcp_lock);
        tcp_timer_pass();
        mon_exit(&tcp_lock);
    }
    drain();
    restore();
    drain();
    if (netbuf_free_count() != NETBUF_POOL) abort();
    return 0;
}
