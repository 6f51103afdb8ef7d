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

Netbuf* netbuf_alloc();      // data 16 bytes into the payload; null when the pool is empty
Netbuf* netbuf_alloc_wait(); // data at the payload's start; waits for a free buffer
void netbuf_free(Netbuf* b);

void pktq_init(PacketQueue* q, u32 capacity);
u32 pktq_put(PacketQueue* q, Netbuf* b);    // 1 stored, 0 full (the caller keeps b)
Netbuf* pktq_get(PacketQueue* q, u32 wait); // 0 when empty and not waiting, or NET_E_INTERRUPTED
void pktq_flush(PacketQueue* q);

void netif_add(NetworkIf* ifc);
void netif_remove(NetworkIf* ifc);
// Ethernet interfaces: the stack's input and output threads (netif_stop also posts the removal).
void netif_start(NetworkIf* ifc);
void netif_stop(NetworkIf* ifc);

void ip_input(Netbuf* b); // a received IP datagram (freed when refused)
// The stack's packet-logging flags (0: off) and the logger.
extern u32 ip_log_flags;
void ether_log_packet(NetworkIf* ifc, const u8* data, u32 length, const u8* prefix,
                      u32 prefix_length);
u32 ip_fixed_address_flag();
