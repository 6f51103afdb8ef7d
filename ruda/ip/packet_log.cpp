// Packet logging, a debugging aid of the whole stack: every packet given to ether_log_packet is
// dumped in hex on the "TCP/IP" console (flag bit 0) and/or copied as an Ethernet frame of type
// 0xFFFF to the USB Ethernet interface (bit 1), whose transmit thread sends it as IPv4.
#include <cstring>

#include "ruda/ip/ether.h"
#include "ruda/ip/ip.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timeconv.h"

u32 ip_log_flags;

namespace {

u32 g_log_start; // valid while g_log_started
bool g_log_started;

void dump(const u8* data, u32 length, const u8* header, u32 header_length) {
    stdio_printf("\nPkt:\n");
    u32 now = u32(time_raw_ms());
    if (!g_log_started) g_log_start = now, g_log_started = true;
    stdio_printf("%lx\n", now - g_log_start);
    stdio_printf("%x\n", header_length + length);
    u32 n = 0;
    auto one = [&n](u8 c) {
        stdio_printf("%02x ", c);
        if (++n % 16 == 0) stdio_printf("\n");
    };
    for (u32 i = 0; i < header_length; i++)
        one(header[i]);
    for (u32 i = 0; i < length; i++)
        one(data[i]);
    stdio_printf("\n");
}

void mirror(NetworkIf* ifc, const u8* data, u32 length) {
    // Looked up each time: a USB Ethernet record that went away is never touched.
    NetworkIf* m = netif_first_ether();
    if (!m || ifc == m) return;
    auto* e = reinterpret_cast<EtherIf*>(m);
    if (!e->connected) return;
    Netbuf* b = netbuf_alloc();
    if (!b) {
        stdio_printf("%s: NO FREE NETBUFS (%p/%d)\n", "ether_log_packet", data, int(length));
        return;
    }
    if (length > 1500) length = 1500;
    u8* f = netbuf_data(b) - ETHER_HEADER;
    memcpy(f, e->host_hw, 6);
    memcpy(f + 6, e->own_hw, 6);
    f[12] = 0xFF, f[13] = 0xFF;
    memcpy(netbuf_data(b), data, length);
    b->length = s32(length);
    b->interface = ptr_word(m);
    if (!pktq_put(&m->output, b)) netbuf_free(b);
}

} // namespace

void set_ipLogging(u32 flags) {
    stdio_printf("%s: flags set to 0x%x\n", "set_ipLogging", flags);
    ip_log_flags = flags;
    if (!flags) g_log_start = 0, g_log_started = false;
}

void ether_log_packet(NetworkIf* ifc, const u8* data, u32 length, const u8* header,
                      u32 header_length) {
    u32 flags = ip_log_flags;
    if (flags & 1) dump(data, length, header, header_length);
    if (flags & 2) mirror(ifc, data, length);
}
