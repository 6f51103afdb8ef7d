// The floor of the kernel's IPv4 stack as its link layers see it: network buffers, the bounded
// packet queue, the interface record every link layer begins with, and the stack's calls that
// the drivers use. Addresses are 32-bit values in host order (127.0.0.1 is 0x7F000001).
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/port/types.h"

constexpr u32 NETBUF_SIZE = 1540, NETBUF_PAYLOAD = 1520, NETBUF_HEADROOM = 16;
constexpr u32 NETBUF_POOL = 32;
constexpr u32 NETIF_QUEUE_SLOTS = 32, NETIF_TABLE = 20;
constexpr u32 NETIF_MAGIC = 0xCAFEFACEu;
constexpr u32 NETIF_FLAG_FIXED_ADDRESS = 1u << 0, NETIF_FLAG_COUNT_QUEUED = 1u << 1;
constexpr u32 NET_E_INTERRUPTED = 0x80800000u;

struct NetworkIf;

// One network buffer from the "netbufs" zone.
struct Netbuf {
    u32 link;      // Netbuf: the next one in whatever list holds it
    u32 interface; // NetworkIf: arrived on or to leave by
    u32 data;      // first byte of the packet inside payload
    s32 length;    // bytes from data on
    u8 counted;    // counts against its interface's queued-buffer count
    u8 pad[3];
    u8 payload[NETBUF_PAYLOAD];
};
static_assert(sizeof(Netbuf) == NETBUF_SIZE);

inline u8* netbuf_data(Netbuf* b) {
    return word_ptr<u8>(b->data);
}
inline NetworkIf* netbuf_if(Netbuf* b) {
    return word_ptr<NetworkIf>(b->interface);
}

// A bounded ring of buffer pointers; it holds at most capacity - 1 buffers.
struct PacketQueue {
    u32 capacity;
    u32 semaphore; // Semaphore: the reader sleeps on it (created by the queue's owner)
    u32 nonempty;
    LockWord lock; // also guards the owning interface's queued-buffer count
    u32 slots;     // capacity words
    u32 put, get;
};

// The interface record; link layers put theirs after these fields.
struct NetworkIf {
    PacketQueue output;
    u32 open_op;    // u32 (*)(u32 arg): brings the link up
    u32 close_op;   // u32 (*)(u32 arg)
    u32 control_op; // u32 (*)(NetworkIf*, u32 code, u32 value)
    u32 address, netmask;
    u32 config_flags;
    u32 gateway;
    u32 dns1, dns2;
    u32 name;        // const char*
    u32 description; // const char*
    u32 short_name;  // const char*: the kind of its "OSAdd" and "OSDel" events
    u32 kind;
    u32 magic; // NETIF_MAGIC while in the table
    u32 flags; // NETIF_FLAG_*
    s32 queued;
    u64 attach_time;
    u32 packets_in, bytes_in, packets_out, bytes_out;
    u32 link_word; // non-zero while the link layer below is attached
};

struct ThreadGroup;

// The "netbufs" zone of NETBUF_POOL buffers (a kernel init routine).
void netbufs();
Netbuf* netbuf_alloc();      // data 16 bytes into the payload; null when the pool is empty
Netbuf* netbuf_alloc_wait(); // data at the payload's start; waits (5 ms retries) for a free one
Netbuf* netbuf_dup(Netbuf* b); // a copy of all 1540 bytes, data at the same offset; or null
void netbuf_free(Netbuf* b);   // length becomes 0xDEADBEEF
u32 netbuf_free_count();       // buffers of the pool not held by anyone

void pktq_init(PacketQueue* q, u32 capacity);
u32 pktq_put(PacketQueue* q, Netbuf* b);    // 1 stored, 0 full (the caller keeps b)
bool pktq_full(PacketQueue* q);             // a put would be refused (no slots count as full)
Netbuf* pktq_get(PacketQueue* q, u32 wait); // 0 when empty and not waiting, or NET_E_INTERRUPTED
void pktq_flush(PacketQueue* q);

void netif_add(NetworkIf* ifc);    // enters it into the first free of the NETIF_TABLE slots
void netif_remove(NetworkIf* ifc); // flushes its output queue; the record stays the caller's
u32 netif_default_ctl(NetworkIf* ifc, u32 code, u32 value); // 3 address, 4 netmask, 5 config bit 0
NetworkIf* netif_find_by_addr(u32 address);
u32 netif_has_address(u32 address);
NetworkIf* netif_find_by_name(const char* name);
NetworkIf* netif_find_by_link(u32 key1, u32 key2); // kinds 1-3: the two words after the link word
NetworkIf* netif_first_ether();
NetworkIf* netif_at(u32 slot); // the table's slot (0 when free or out of range)
u32 ip_local_address();        // the first non-zero local address, else 0
// Sends the IP packet at b's data (length bytes) on b's interface: length, or 0 when it was
// dropped (the buffer is freed either way).
s32 netif_output(Netbuf* b, s32 length);
// Network-traffic indication for interfaces of kinds 11, 12 and 16.
void netif_note_traffic(NetworkIf* ifc);
u32 traffic_thread(u32);

// The "TCP/IP" thread group of every stack thread (a kernel init routine creates it).
extern ThreadGroup* tcpip_group;
void tcpip_init();
// The print engine's %I, %M (an address in host order) and %E (six Ethernet bytes).
void eipconv_init();
// Ethernet interfaces: the stack's input and output threads (netif_stop also posts the removal).
void netif_start(NetworkIf* ifc);
void netif_stop(NetworkIf* ifc);

void ip_input(Netbuf* b); // a received IP datagram (freed when refused)
void ip_start();
void ip_stop();
// The stack's packet-logging flags (0: off; bit 0 console dump, bit 1 copy to USB Ethernet), the
// native's setter and the logger.
extern u32 ip_log_flags;
void set_ipLogging(u32 flags);
void ether_log_packet(NetworkIf* ifc, const u8* data, u32 length, const u8* prefix,
                      u32 prefix_length);
u32 ip_fixed_address_flag();
// Whether the interfaces keep the addresses their drivers choose (1) or ask a BOOTP/DHCP server
// for theirs (0) when their links come up from now on.
void ip_set_fixed_address_flag(u32 fixed);
