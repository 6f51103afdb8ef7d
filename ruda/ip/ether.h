// The Ethernet interface record of the IP stack (a NetworkIf with Ethernet fields) and the
// stack's Ethernet and DHCP-server calls that the USB Ethernet driver uses.
#pragma once

#include "ruda/ip/netif.h"

constexpr u32 ETHER_ARP_ENTRIES = 8;
constexpr u32 ETHER_HEADER = 14, ETHER_MAX_FRAME = 1518;

struct ArpEntry {
    u32 address; // 0: free
    u64 refresh, waiting_since;
    u32 waiting; // Netbuf chain
    LockWord lock;
    u8 hw[6];
    u8 valid;
};

struct EtherIf {
    NetworkIf base;
    u32 link_key[2];
    u32 xmit_thread, arp_thread, rx_thread; // KernelThread
    u32 multicast_op;                       // void (*)(EtherIf*, const u8 (*)[6], u32 count)
    u32 send_op;                            // u32 (*)(EtherIf*, Netbuf*): non-zero when taken
    // The driver's own.
    u32 noop_op;
    u32 link_up_hook, link_down_hook; // void (*)(EtherIf*), called by the stack
    u8 up, started, connected;
    ArpEntry arp[ETHER_ARP_ENTRIES];
    u32 arp_last_alloc, arp_last_found;
    u32 service_thread; // KernelThread: the DHCP server or BOOTP client
    LockWord service_lock;
    u32 service_socket;
    u32 service_stop; // Semaphore
    u32 service_kind; // which service the thread runs: ETHER_SERVICE_*
    u32 host_address; // what the DHCP server hands to the host
    u8 host_hw[6];
    u8 own_hw[6];
    // The boot file name of the BOOTP/DHCP answer that configured the interface (option 67, else
    // the reply's file field), zero-ended; empty without one.
    char boot_file[128];
};

constexpr u32 ETHER_TYPE_IP = 0x0008, ETHER_TYPE_ARP = 0x0608; // as ether_input gets them
constexpr s32 ETHER_THREAD_PRIORITY = 20, DHCPD_PRIORITY = 12, BOOTP_PRIORITY = 18;
constexpr u64 ARP_REFRESH_TICKS = 390000000ull;   // 60 s
constexpr u64 ARP_LIFETIME_TICKS = 3900000000ull; // 600 s past the refresh
constexpr u64 ARP_WAIT_TICKS = 65000000ull;       // 10 s
constexpr u64 ARP_RETRY_TICKS = 6500000ull;       // 1 s
constexpr u32 ARP_PACKET = 28;
constexpr u32 ETHER_SERVICE_DHCPD = 1, ETHER_SERVICE_BOOTP = 2;
// Starts the interface's one service thread (kind ETHER_SERVICE_*) at its priority unless a
// service runs already; joinable for a service whose stop joins it.
void ether_service_start(NetworkIf* ifc, u32 (*entry)(u32), u32 kind, s32 priority, bool joinable);

void ether_attach(NetworkIf* ifc);     // names and enters it, posts "OSAdd"
void ether_detach(u32 key1, u32 key2); // posts "OSDel", removes and frees the record
void ether_input(Netbuf* b, u32 type); // type: the frame's two type bytes, little-endian
u32 ether_queue(Netbuf* b);            // a complete frame onto its interface's output queue
void ether_set_multicast(NetworkIf* ifc, const u32* groups, u32 count);
u32 arp_send(EtherIf* e, u32 address, const u8* hw); // null hw: a broadcast request
ArpEntry* arp_find(EtherIf* e, u32 address, u32 create);
void arp_input(Netbuf* b); // an ARP packet at b's data; owns b
void arp_free_waiting(ArpEntry* a);
u32 ether_xmit_thread(u32 ifc);
u32 arp_timer_thread(u32 ifc);

// The DHCP server for the host on the cable.
struct DhcpdMemory {
    u32 requested;   // the last option 50 seen
    u32 prl_count;   // codes kept of the last option 55
    u8 prl[23];
};
constexpr u32 DHCP_BUFFER = 552, DHCP_MIN = 240, DHCP_LEASE_SECONDS = 600;
void dhcpd_start(NetworkIf* ifc);
void dhcpd_stop(NetworkIf* ifc);
u32 dhcpd_thread(u32 ifc);
// The answer to the request of n bytes in msg (a DHCP_BUFFER room), built in place: its length,
// 0 when it is not answered; *to gets the destination address.
u32 dhcpd_answer(EtherIf* e, DhcpdMemory* m, u8* msg, u32 n, u32 source, u32* to);

// The BOOTP client and the time client (RFC 868).
void bootp_start(NetworkIf* ifc);
void bootp_stop(NetworkIf* ifc);
u32 bootp_thread(u32 ifc);
u32 bootp_build(EtherIf* e, u8* msg); // the 552-byte request; answers the xid
// Applies a reply of n bytes by the interface's configuration flags.
void bootp_apply(EtherIf* e, const u8* msg, u32 n);
extern u32 timep_servers[2]; // 0: unset
extern u32 timep_last_server;
u32 timep_sync();
