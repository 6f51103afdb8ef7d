// The socket table shared by TCP and UDP sockets (a slot number is a socket's descriptor for
// sock_select) and select over bit sets of slots. Each slot keeps its protocol's row of select
// operations, so select needs no knowledge of the protocols.
#pragma once

#include "ruda/port/types.h"

constexpr u32 SOCK_TABLE = 64;
constexpr u32 SOCK_E_INTERRUPTED = 0x80800000u;

struct Semaphore;

// One protocol's select operations, in this order; each returns 1 when its condition holds.
// register 1: when another waiter is registered the condition is reported as holding; else,
// when it does not hold, waiter is registered and 0 returned. register 0: waiter is removed
// when it is the registered one, and the condition is reported.
using SockPollFn = u32 (*)(void* socket, Semaphore* waiter, u32 reg);
struct SockSelectOps {
    SockPollFn writable, readable, exception;
};
extern const SockSelectOps udp_select_ops;
extern const SockSelectOps tcp_select_ops;

extern u32 sock_table[SOCK_TABLE]; // socket pointers, 0 = free
// Stores socket and its protocol's select row in the first free slot; the slot number, or -1
// when all are taken. The protocol stores it in its socket.
s32 sock_register(void* socket, const SockSelectOps* ops);
void sock_unregister(s32 slot);
// The protocol of the socket in a slot: 6 TCP, 17 UDP, 0 for a free or invalid slot.
u32 sock_protocol(s32 slot);
// Waits until a socket of the sets (count slots, bit i%32 of word i/32) is readable, writable
// (or excepted) or timeout ms pass (0: only look); the sets keep only the bits that hold. The
// number of pairs that hold, or SOCK_E_INTERRUPTED.
s32 sock_select(u32 count, u32* read_set, u32* write_set, u32* except_set, s32 timeout_ms);
u32 net_zero_query(void* data, u32 count);
