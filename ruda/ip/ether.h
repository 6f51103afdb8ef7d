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
    u32 host_address; // what the DHCP server hands to the host
    u8 host_hw[6];
    u8 own_hw[6];
};

void ether_attach(NetworkIf* ifc);     // names and enters it, posts "OSAdd"
void ether_input(Netbuf* b, u32 type); // type: the frame's two type bytes, little-endian
void dhcpd_start(NetworkIf* ifc);
void dhcpd_stop(NetworkIf* ifc);
