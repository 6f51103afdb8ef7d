// The host port's "net" commands, for reaching the IP stack from the development host until the
// Java side configures it: "pktio DLCI LOCAL PEER" attaches a Packet IO interface on a data
// channel of the packet multiplexer with its address and routes (the peer's host route and the
// default route); "show" lists the interfaces, their addresses and counters and the stack's
// counters; "udp-echo PORT" serves a UDP echo socket on the handset's stack; the TCP commands
// are net_tcp.cpp's; "ppp PORT [USER SECRET]" and "slip PORT LOCAL PEER" attach a link on a
// serial port by name ("COM2", a GSM serial port, "MUX1") as the network natives will, with the default
// route through it; "log FLAGS" sets packet logging.
#include <cstdlib>
#include <cstring>

#include "bluetooth/btport.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/ip/ppp/ppp.h"
#include "ruda/ip/slip/slip.h"
#include "ruda/ip/udp.h"
#include "ruda/omap/3.2/gsm-omap/gsm_port.h"
#include "ruda/omap/3.2/gsm-mux/pktio.h"
#include "ruda/omap/3.2/gsm-mux/pktio_serial.h"
#include "ruda/omap/hostlink/hostlink.h"
#include "ruda/omap/hostlink/net_tcp.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/lib/utf.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u32 kRoutes = 16;
constexpr s32 kEchoPriority = 12;
char g_names[PKTIO_SLOTS][8];

bool number(const char* text, u32 low, u32 high, u32* out) {
    char* end = nullptr;
    unsigned long v = strtoul(text, &end, 10);
    if (!*text || *end || v < low || v > high) return false;
    *out = u32(v);
    return true;
}

bool address(const char* text, u32* out) {
    return parse_dotted_quad(text, u32(strlen(text)), out) == 1;
}

// The global table with a host route to peer and the default route through ifc, other entries
// kept (an earlier default route gives way).
u32 add_routes(NetworkIf* ifc, u32 peer) {
    RouteEntry fresh[kRoutes];
    u32 n = 0;
    fresh[n++] = {peer, 0xFFFFFFFFu, 1, ptr_word(ifc)};
    const RouteEntry* old = word_ptr<RouteEntry>(route_global.entries);
    for (u32 i = 0; i < route_global.count && n + 1 < kRoutes; i++) {
        bool every = old[i].network == 0xFFFFFFFFu && old[i].mask == 0xFFFFFFFFu;
        if (!every && !(old[i].network == peer && old[i].mask == 0xFFFFFFFFu)) fresh[n++] = old[i];
    }
    fresh[n++] = {0xFFFFFFFFu, 0xFFFFFFFFu, 1, ptr_word(ifc)};
    return route_set_global(fresh, n);
}

void pktio_command(char** w, char* answer, u32 size) {
    u32 dlci, local, peer;
    if (!number(w[2], 1, PKTIO_SLOTS - 1, &dlci) || !address(w[3], &local) || !address(w[4], &peer)) {
        ksnprintf(answer, int(size), "error net pktio: DLCI 1-%ud, then two dotted addresses",
                  PKTIO_SLOTS - 1);
        return;
    }
    if (pktio.table[dlci] && pktio.table[dlci]->owner) {
        ksnprintf(answer, int(size), "error net pktio: DLCI %ud already carries an interface", dlci);
        return;
    }
    if ((!pktio.table[0] || pktio.table[0]->state != PKTIO_OPEN) && pktio_start() != 1) {
        ksnprintf(answer, int(size), "error net pktio: the packet multiplexer does not start");
        return;
    }
    if ((!pktio.table[dlci] || pktio.table[dlci]->state != PKTIO_OPEN) && pktio_open(dlci) != 1) {
        ksnprintf(answer, int(size), "error net pktio: the modem does not open DLCI %ud", dlci);
        return;
    }
    ksnprintf(g_names[dlci], sizeof g_names[dlci], "pktio%ud", dlci);
    NetworkIf* ifc = pktio_attach(g_names[dlci], 16);
    if (!ifc || pktio_bind(ifc, dlci) != 1 || pktio_activate(dlci, local, 0, 0) != 1 ||
        add_routes(ifc, peer) != 0) {
        ksnprintf(answer, int(size), "error net pktio: the interface could not be set up");
        return;
    }
    ksnprintf(answer, int(size), "ok %s %I peer %I", g_names[dlci], local, peer);
}

u32 echo_thread(u32 arg) {
    auto* s = word_ptr<UdpSocket>(arg);
    static u8 buf[NETBUF_PAYLOAD];
    for (;;) {
        u32 from = 0, port = 0;
        s32 n = udp_recvfrom(s, buf, sizeof buf, &from, &port, 0);
        if (n == s32(UDP_E_INTERRUPTED)) return 0;
        if (n >= 0) udp_sendto(s, buf, n, 0, from, port);
    }
}

void echo_command(char** w, char* answer, u32 size) {
    u32 port;
    if (!number(w[2], 1, 65535, &port)) {
        ksnprintf(answer, int(size), "error net udp-echo: a port of 1-65535");
        return;
    }
    UdpSocket* s = udp_open();
    if (!s) {
        ksnprintf(answer, int(size), "error net udp-echo: no socket");
        return;
    }
    u32 r = udp_bind(s, 0, port);
    KernelThread* t = r ? nullptr : thr_create(tcpip_group, echo_thread, ptr_word(s));
    if (!t || is_error_ptr(t)) {
        udp_close(s);
        ksnprintf(answer, int(size), "error net udp-echo: port %ud: %s", port,
                  r ? "in use" : "no thread");
        return;
    }
    thr_set_priority(t, kEchoPriority);
    ksnprintf(answer, int(size), "ok udp-echo %ud", port);
}

void show_command(char* answer, u32 size) {
    int at = ksnprintf(answer, int(size), "ok");
    for (u32 i = 0; i < NETIF_TABLE && at < int(size); i++) {
        NetworkIf* f = netif_at(i);
        if (!f) continue;
        at += ksnprintf(answer + at, int(size) - at,
                        " | %s kind=%ud addr=%I mask=%M in=%ud/%ud out=%ud/%ud queued=%d",
                        f->name ? word_ptr<const char>(f->name) : "-", f->kind, f->address,
                        f->netmask, f->packets_in, f->bytes_in, f->packets_out, f->bytes_out,
                        int(f->queued));
    }
    if (at < int(size))
        at += ksnprintf(answer + at, int(size) - at,
                        " | ip fragments=%ud bad_checksum=%ud not_ours=%ud unknown_protocol=%ud "
                        "bad_header=%ud queue_full=%ud",
                        ip_stats.fragments, ip_stats.bad_checksum, ip_stats.not_ours,
                        ip_stats.unknown_protocol, ip_stats.bad_header, ip_stats.queue_full);
    if (at < int(size))
        at += ksnprintf(answer + at, int(size) - at,
                  " | udp received=%ud sent=%ud no_socket=%ud bad=%ud no_copy=%ud queue_full=%ud "
                  "| netbufs free=%ud",
                  udp_stats.received, udp_stats.sent, udp_stats.no_socket, udp_stats.bad,
                  udp_stats.no_copy, udp_stats.queue_full, netbuf_free_count());
    if (at < int(size)) at += net_tcp_show(answer + at, size - u32(at));
    if (at < int(size)) net_ether_show(answer + at, size - u32(at));
}

void timesync_command(char** w, char* answer, u32 size) {
    u32 to;
    if (!address(w[2], &to) || !to) {
        ksnprintf(answer, int(size), "error net timesync: a dotted address");
        return;
    }
    net_timesync(to, answer, size);
}

void tcp_serve_command(char** w, char* answer, u32 size) {
    u32 port;
    if (!number(w[2], 1, 65535, &port)) {
        ksnprintf(answer, int(size), "error net %s: a port of 1-65535", w[1]);
        return;
    }
    net_tcp_serve(!strcmp(w[1], "tcp-echo") ? 1 : 2, port, answer, size);
}

void tcp_send_command(char** w, char* answer, u32 size) {
    u32 to, port, bytes;
    if (!address(w[2], &to) || !number(w[3], 1, 65535, &port) ||
        !number(w[4], 1, 0x7FFFFFFF, &bytes)) {
        ksnprintf(answer, int(size), "error net tcp-send: ADDR PORT BYTES");
        return;
    }
    net_tcp_send(to, port, bytes, answer, size);
}

// A serial port by name and the name it goes by: a UART (opened, its reads waiting up to
// 100 ms), a GSM serial port (opened), a data channel of the packet multiplexer ("MUXn",
// opened) or the Bluetooth modem service ("MODEM", once the serial profiles run); null when
// there is none.
PppSerialPort* serial_by_name(const char* name, const char** port_name) {
    if (UartPort* u = uart_lookup(name)) {
        if (!uart_open(u)) return nullptr;
        uart_settimeout(u, 100);
        *port_name = u->name;
        return reinterpret_cast<PppSerialPort*>(u);
    }
    if (GsmPort* g = gsmport_lookup(name)) {
        gsmport_open(g);
        *port_name = g->name;
        return reinterpret_cast<PppSerialPort*>(g);
    }
    if (MuxSerialPort* m = mux_serial_lookup(name)) {
        *port_name = m->name;
        return reinterpret_cast<PppSerialPort*>(m);
    }
    if (BluetoothPort* b = btport_lookup(name)) {
        *port_name = b->name;
        return reinterpret_cast<PppSerialPort*>(b);
    }
    return nullptr;
}

void ppp_command(u32 n, char** w, char* answer, u32 size) {
    NetworkIf* old = netif_find_by_name(w[2]);
    if (old && old->kind == PPP_KIND && reinterpret_cast<PppIf*>(old)->running) {
        ksnprintf(answer, int(size), "error net ppp: %s is open", w[2]);
        return;
    }
    const char* name = nullptr;
    PppSerialPort* port = old ? nullptr : serial_by_name(w[2], &name);
    if (!old && !port) {
        ksnprintf(answer, int(size), "error net ppp: no serial port %s", w[2]);
        return;
    }
    PppIf* p = old ? reinterpret_cast<PppIf*>(old) : ppp_late_attach(name, PPP_KIND);
    if (!p) {
        ksnprintf(answer, int(size), "error net ppp: no memory");
        return;
    }
    if (!old) p->port = ptr_word(port);
    add_routes(&p->base, 0);
    pppopen(p, 0, 0, 1500, 0, n == 5 ? w[3] : nullptr, n == 5 ? w[4] : nullptr);
    ksnprintf(answer, int(size), "ok ppp %s opening", word_ptr<const char>(p->base.name));
}

void slip_command(char** w, char* answer, u32 size) {
    u32 local, peer;
    const char* name = nullptr;
    if (!address(w[3], &local) || !address(w[4], &peer)) {
        ksnprintf(answer, int(size), "error net slip: PORT LOCAL PEER");
        return;
    }
    PppSerialPort* port = serial_by_name(w[2], &name);
    SlipIf* s = port ? slip_attach(port) : nullptr;
    if (!s) {
        ksnprintf(answer, int(size), "error net slip: no serial port %s", w[2]);
        return;
    }
    s->base.name = ptr_word(name);
    netif_up(s, local, 0, 0);
    add_routes(&s->base, peer);
    ksnprintf(answer, int(size), "ok slip %s %I", name, local);
}

void log_command(char** w, char* answer, u32 size) {
    u32 flags;
    if (!number(w[2], 0, 3, &flags)) {
        ksnprintf(answer, int(size), "error net log: FLAGS 0-3 (1 console, 2 USB Ethernet copy)");
        return;
    }
    set_ipLogging(flags);
    ksnprintf(answer, int(size), "ok log %ud", flags);
}

void net_command(u32 n, char** w, char* answer, u32 size) {
    if (n == 5 && !strcmp(w[1], "pktio"))
        pktio_command(w, answer, size);
    else if (n == 3 && !strcmp(w[1], "udp-echo"))
        echo_command(w, answer, size);
    else if (n == 2 && !strcmp(w[1], "show"))
        show_command(answer, size);
    else if (n == 3 && (!strcmp(w[1], "tcp-echo") || !strcmp(w[1], "tcp-sink")))
        tcp_serve_command(w, answer, size);
    else if (n == 5 && !strcmp(w[1], "tcp-send"))
        tcp_send_command(w, answer, size);
    else if (n == 3 && !strcmp(w[1], "timesync"))
        timesync_command(w, answer, size);
    else if ((n == 3 || n == 5) && !strcmp(w[1], "ppp"))
        ppp_command(n, w, answer, size);
    else if (n == 5 && !strcmp(w[1], "slip"))
        slip_command(w, answer, size);
    else if (n == 3 && !strcmp(w[1], "log"))
        log_command(w, answer, size);
    else
        ksnprintf(answer, int(size),
                  "error net: pktio DLCI LOCAL PEER | show | udp-echo PORT | tcp-echo PORT | "
                  "tcp-sink PORT | tcp-send ADDR PORT BYTES | timesync ADDR | ppp PORT [USER SECRET] | "
                  "slip PORT LOCAL PEER | log FLAGS");
}

} // namespace

void net_commands_register() {
    hostlink_register("net", net_command);
}
