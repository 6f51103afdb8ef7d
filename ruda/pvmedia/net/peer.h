// Peer channels: the request records through which a media framework thread hands work to the
// Java peer thread of its media object (files of a delegated kind, approval of network
// endpoints, host-name lookup), and the two handshakes.
#pragma once

#include "native/media_entry.h"
#include "ruda/port/types.h"

// Shared with the Java peer: words throughout.
struct PeerChannel {
    u32 request; // Semaphore: the peer waits here
    u32 reply;   // Semaphore: the caller waits here
    s32 operation;
    s32 arg1, arg2, arg3, arg4;
    s32 result; // argument 5, then the result
    u32 name;   // the host name of a lookup (a Java string)
    u32 answer; // the result of a file operation, or the addresses of a lookup (a Java array)
    u32 current_file;
    s32 busy;
};

// Network operations.
enum : s32 {
    PEER_NET_CLOSE = 2,
    PEER_NET_CONNECT = 5, // also a datagram to an address not in the send cache
    PEER_NET_DELIVER = 8, // an accepted connection, a datagram from an uncached sender
    PEER_NET_UDP_CONNECT = 13,
    PEER_NET_BIND = 16,
    PEER_NET_LOOKUP = 128,
};

constexpr u32 PEER_E_INTERRUPTED = 0x80800000u, PEER_E_NO_MEMORY = 0x80118000u,
              PEER_E_NO_ROUTE = 0x80AA0000u, PEER_E_TOO_LONG = 0x80A10000u;
constexpr u32 PEER_HOST_NAME_MAX = 255;

// The file channel's handshake: the answer field, or 0x80800000 when a semaphore is missing or
// the wait was interrupted.
u32 media_file_peer_call(PeerChannel* channel);
// The network channel's, one request at a time: the result field (0 approves), or
// 0x80800000 without a channel or when interrupted. Operation 128 takes name and fills the
// calling thread's host entry (a name over 255 bytes: 0x80A10000).
u32 media_net_peer_call(s32 operation, s32 arg1, s32 arg2, s32 arg3, const char* name = nullptr);
