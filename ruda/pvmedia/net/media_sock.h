// The kit's socket calls on the kernel's TCP and UDP sockets. A socket is its number in the
// kernel's socket table; its protocol selects the kernel calls. Every call reports through an
// ok byte and an error word, set to false and -1 on entry; success sets ok and error 0, and
// kernel error codes pass through unchanged. Endpoints are approved by the network peer
// before a bind, connect or close, and before the first datagram to or from an endpoint that
// the socket's send or receive cache does not hold.
#pragma once

#include "ruda/port/types.h"

struct MediaSockStatus {
    u8 ok;
    s32 error;
};

constexpr u32 MEDIA_E_WOULD_BLOCK = 0x80AE0000u, MEDIA_E_IN_PROGRESS = 0x80AD0000u,
              MEDIA_E_BAD_SOCKET = 0x80A00000u;
constexpr u32 MEDIA_SOCKETS = 64;

void media_sock_create(MediaSockStatus* st, s32* number, u32 flags, u32 protocol);
void media_sock_bind(MediaSockStatus* st, s32 number, u32 address, u16 port);
void media_sock_listen(MediaSockStatus* st, s32 number);
void media_sock_accept(MediaSockStatus* st, s32 number, s32* remote);
void media_sock_set_nonblocking(MediaSockStatus* st, s32 number);
void media_sock_shutdown(MediaSockStatus* st, s32 number, u32 how);
void media_sock_connect(MediaSockStatus* st, s32 number, u32 address, u16 port, u8* in_progress);
void media_sock_connect_status(MediaSockStatus* st, s32 number, u8* connected, u8* failed);
void media_sock_send(MediaSockStatus* st, s32 number, const void* data, u32 length, s32* count,
                     u8* would_block);
void media_sock_sendto(MediaSockStatus* st, s32 number, const void* data, u32 length,
                       u32 address, u16 port, s32* count);
// count 0 with ok: the peer closed the stream.
void media_sock_recv(MediaSockStatus* st, s32 number, void* buffer, u32 size, s32* count,
                     u32* source, u16* source_port, u8* would_block);
void media_sock_close(MediaSockStatus* st, s32 number);
// The sets are 64-bit masks by socket number; they keep the bits that are ready.
void media_sock_select(MediaSockStatus* st, u32 count, u64* read_set, u64* write_set,
                       u64* error_set, u32 seconds, u32 microseconds, s32* ready);
void media_sock_ok(MediaSockStatus* st);

// Host lookup through the network peer, the address text, dotted-quad parsing.
struct MediaThreadEntry;
void media_gethostbyname(MediaSockStatus* st, const char* name, MediaThreadEntry** entry);
const char* media_addr_text(MediaSockStatus* st, const MediaThreadEntry* entry);
u32 media_inet_addr(const char* text);

// The caches of a socket number (for tests).
struct MediaAddrCache;
MediaAddrCache* media_sock_send_cache(s32 number);
MediaAddrCache* media_sock_recv_cache(s32 number);
