// The media socket server: one thread that advances the kit's asynchronous socket operations
// with the non-blocking socket calls, waiting in select (10 ms) for the sockets that cannot
// advance and sleeping 10 ms after a pass that moved no bytes. Kit threads queue and cancel
// operations under the queue mutex; only the server thread calls the socket functions for them.
#pragma once

#include "kits/mediakit/oscl.h"
#include "ruda/port/types.h"

enum : u32 {
    MSOCK_CONNECT,
    MSOCK_ACCEPT,
    MSOCK_SEND,
    MSOCK_SENDTO,
    MSOCK_RECV,
    MSOCK_RECVFROM,
    MSOCK_SHUTDOWN,
    MSOCK_KINDS,
};

enum : s32 { MSOCK_DONE = 0, MSOCK_CANCELLED = -1, MSOCK_FAILED = -2 };
constexpr s32 MSOCK_E_NOT_RUNNING = -4;
enum : u32 { MSOCK_IDLE = 0, MSOCK_RUNNING = 1, MSOCK_SELECT_FAILED = 2 };
constexpr s32 MSOCK_ALREADY_RUNNING = 100;
constexpr s32 MSOCK_HOST_FAILED = 254;

struct MediaSockCompletion {
    s32 status; // MSOCK_DONE, MSOCK_CANCELLED, MSOCK_FAILED
    s32 error;  // the kernel's code, the select error, or MSOCK_E_NOT_RUNNING
    u32 bytes;
    u32 address; // receive-from: the sender; accept: the new socket's peer
    u16 port;
    s32 socket; // accept: the new socket
};

struct MediaSockRequest;
using MediaSockDone = void (*)(MediaSockRequest* request, u32 kind, const MediaSockCompletion& c);

struct MediaSockOperation {
    u8 pending, cancel, started;
    u32 address;
    u16 port;
    u8* buffer;
    u32 length, done;
    u32 how;
    MediaSockCompletion result;
};

struct MediaSockServer;

struct MediaSockRequest {
    s32 socket;
    u8 open;
    MediaSockServer* server;
    MediaSockRequest* next;
    MediaSockOperation op[MSOCK_KINDS];
    MediaSockDone on_done; // called on the server thread (or the caller's, for a server that
                           // does not run) once per operation
    void* user;
};

struct MediaSockServer {
    volatile u32 state;
    volatile s32 error; // of the last select
    OsclMutex queue_lock;
    OsclSem queue_sem; // counts queued requests
    MediaSockRequest* first;
    u32 count;
    OsclSem start_sem, stopped_sem;
    volatile u8 stop;
    u64 read_set, write_set, error_set;
    OsclThread thread;
    u32 passes, selects; // for tests
};

s32 media_sock_server_connect(MediaSockServer* s); // 0, or 100
void media_sock_server_close(MediaSockServer* s);

// The kit's socket calls on a request: the error (0 on success).
s32 media_sock_open(MediaSockRequest* r, MediaSockServer* s, u32 protocol);
s32 media_sock_bind_text(MediaSockRequest* r, u16 port, const char* dotted);
s32 media_sock_listen_on(MediaSockRequest* r);
s32 media_sock_close_request(MediaSockRequest* r);

// Queues an operation (its parameters as the kind needs them) or cancels a pending one.
void media_sock_begin(MediaSockRequest* r, u32 kind, u8* buffer = nullptr, u32 length = 0,
                      u32 address = 0, u16 port = 0, u32 how = 0);
void media_sock_cancel(MediaSockRequest* r, u32 kind);

// The host-name request: 0 with the first address's text in buffer (at most 19 characters,
// zero-filled), or 254.
s32 media_sock_host_request(const char* name, char buffer[20]);
