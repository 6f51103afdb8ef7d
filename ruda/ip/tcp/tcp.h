// TCP of the kernel stack: the socket record shared by the application calls (tcp_socket.cpp,
// tcp_io.cpp) and the protocol engine (tcp_output.cpp, tcp_input.cpp, tcp_timer.cpp), the one
// monitor guarding all of it, and the engine's steps. Two sockets of this handset are joined
// directly as a loopback pair and never produce segments.
#pragma once

#include "ruda/arm/sync/mon.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/sock.h"

struct KernelTimer;

constexpr u32 TCP_HEADER = 20;
constexpr u32 TCP_BUFFER = 24512;
constexpr u32 TCP_MSS = 1426, TCP_MSS_DEFAULT = 536, TCP_MSS_MIN = 64;
constexpr u32 TCP_WINDOW_CAP = 32767;
constexpr u32 TCP_HALF_OPEN_LIMIT = 8; // SYN_RECEIVED children per listener
constexpr u32 TCP_PORT_FIRST = 1025, TCP_PORT_LAST = 32767;
constexpr s32 TCP_THREAD_PRIORITY = 19;

constexpr u32 TCP_E_RESET = 0x80a50000u, TCP_E_ADDRESS_IN_USE = 0x80ab0000u,
              TCP_E_CANNOT_ASSIGN = 0x80ac0000u, TCP_E_IN_PROGRESS = 0x80ad0000u,
              TCP_E_INTERRUPTED = 0x80800000u;
constexpr u32 TCP_NONBLOCK = 1;
constexpr u16 TCP_OPT_NO_DELAY = 1u << 2;

constexpr u16 TCP_FIN = 0x01, TCP_SYN = 0x02, TCP_RST = 0x04, TCP_PSH = 0x08, TCP_ACK = 0x10;

enum TcpState : u32 {
    TCP_CLOSED = 0,
    TCP_LISTEN = 1,
    TCP_SYN_SENT = 2,
    TCP_SYN_RECEIVED = 3,
    TCP_ESTABLISHED = 4,
    TCP_CLOSE_PENDING = 5,
    TCP_FIN_WAIT_1 = 6,
    TCP_FIN_WAIT_2 = 7,
    TCP_CLOSE_WAIT = 8,
    TCP_CLOSING = 9,
    TCP_LAST_ACK = 10,
    TCP_TIME_WAIT = 11,
    TCP_BOUND = 12,
};

// Ticks of the 6.5 MHz clock.
constexpr u64 TCP_TICKS_MS = 6500;
constexpr u64 TCP_CONNECT_TIMEOUT = 60000 * TCP_TICKS_MS;
constexpr u64 TCP_SYN_FIRST = 3000 * TCP_TICKS_MS, TCP_SYN_MAX = 120000 * TCP_TICKS_MS;
constexpr u64 TCP_RETRY = 10 * TCP_TICKS_MS, TCP_DELACK = 200 * TCP_TICKS_MS;
constexpr u64 TCP_TICK = 20 * TCP_TICKS_MS, TCP_ARM_SLACK = 50 * TCP_TICKS_MS;
constexpr u64 TCP_GIVEUP_DATA = 13000 * TCP_TICKS_MS, TCP_GIVEUP_FIN = 4000 * TCP_TICKS_MS,
              TCP_GIVEUP_FIN_WAIT_2 = 3000 * TCP_TICKS_MS, TCP_GIVEUP_CLOSING = 2000 * TCP_TICKS_MS,
              TCP_GIVEUP_TIME_WAIT = 240000 * TCP_TICKS_MS,
              TCP_GIVEUP_CLOSED = 120000 * TCP_TICKS_MS;
constexpr u32 TCP_RTO_INITIAL = 19500000, TCP_SRTT_INITIAL = 1625000;
constexpr u32 TCP_RTO_MIN = 200 * 6500, TCP_RTO_MAX = 60000 * 6500;
constexpr u32 TCP_SRTT_CAP = 520000000, TCP_RTTVAR_CAP = 260000000;

struct TcpSocket {
    u32 interface; // NetworkIf; 0 for loopback pairs and unbound sockets
    u32 remote_address;
    u16 remote_port;
    u16 local_port;
    u32 local_address; // 0 any, or 127.0.0.1
    s32 slot;          // in the socket table, -1 when not registered
    u32 flags;         // TCP_NONBLOCK
    u32 write_waiter, read_waiter; // Semaphore registered by sock_select
    u32 select_ops;                // SockSelectOps
    u32 protocol;                  // 6
    u32 next;    // TcpSocket on tcp_allsocs
    u32 pending; // listener: first completed connection not yet taken; child: the next one
    u32 parent;  // the listener of a connection not yet taken
    s32 references;
    u32 close_reason; // const char*; the first one set stays
    u16 options;      // TCP_OPT_NO_DELAY
    u8 icmp_threshold, icmp_errors;
    u32 rcv_buf; // u8[TCP_BUFFER]
    u32 rcv_size, rcv_count;
    u32 state;
    // The engine's fields.
    u32 rcv_next;
    u32 snd_una; // sequence number of the send buffer's first byte
    u64 give_up; // 0 = none
    u8 ctl_pending;
    u8 burst;     // segments one output call may send
    u8 ack_count; // 255 freezes the burst limit
    u8 mode;      // 0 normal, 1 acknowledgement or control due, 2 backing off
    u16 send_flags;
    u8 tos;
    u8 half_open; // listener: children in SYN_RECEIVED
    u32 peer_window, adv_window;
    u32 srtt;   // ticks x 8
    u32 rttvar; // ticks x 4
    u64 timing_start; // 0 = no measurement
    u32 timed_seq;
    u32 rto;
    u64 rexmt_deadline;
    u64 syn_interval;
    u32 syn_retries;
    u32 iss;
    u32 mss;
    u32 snd_buf; // u8[TCP_BUFFER]
    u32 snd_size, queued, sent_off;
    u32 retry_timer, syn_timer, delack_timer; // KernelTimer signalling tcp_timer_sem
    u32 connect_sem, connect_timer, read_sem, read_timer, write_sem;
    u32 loopback;
    u32 peer; // TcpSocket: the other socket of a loopback pair
    u8 read_shut, write_shut;
    u8 killed; // loopback: the peer closed
    u8 pad;
    u32 acked_next; // the receive next carried by the last segment sent
};

struct TcpStats {
    u32 received, bad_checksum, no_socket;
    u32 bad_header;     // data offset or options wrong
    u32 syn_dropped;    // SYNs over a listener's half-open limit
    u32 challenge_acks; // sent for an in-window RST or a SYN on a synchronised connection
};
extern TcpStats tcp_stats;
extern u32 tcp_allsocs; // TcpSocket
extern Monitor tcp_lock;
extern Semaphore* tcp_timer_sem;

// Application calls (each takes tcp_lock).
TcpSocket* tcp_open();
u32 tcp_bind(TcpSocket* s, u32 port, u32 address);
u32 tcp_listen(TcpSocket* s);
TcpSocket* tcp_accept(TcpSocket* s, s32 timeout_ms);
u32 tcp_connect(TcpSocket* s, u32 address, u32 port);
u32 tcp_status(TcpSocket* s);
s32 tcp_read(TcpSocket* s, void* buffer, s32 length, s32 timeout_ms);
s32 tcp_write(TcpSocket* s, const void* buffer, s32 length);
void tcp_push(TcpSocket* s);
void tcp_shutdown(TcpSocket* s, u32 how);
void tcp_close(TcpSocket* s);
u32 tcp_setnonblock(TcpSocket* s, u32 flags);
u32 tcp_getflags(TcpSocket* s);

// Under tcp_lock.
TcpSocket* tcp_socket_new(); // not registered in the socket table
u32 tcp_activate(TcpSocket* s, u32 address, u32 port);
void tcp_deactivate(TcpSocket* s);
void tcp_delete(TcpSocket* s);
void tcp_kill(TcpSocket* s);
// A connection given up before anyone accepted it: off its listener, and the reference kept for
// the acceptor goes with it.
void tcp_abandon_child(TcpSocket* s);
u32 tcp_alloc_buffers(TcpSocket* s);
void tcp_free_buffers(TcpSocket* s);
bool tcp_rcv_open(const TcpSocket* s);
void tcp_wake_readers(TcpSocket* s);
void tcp_wake_writers(TcpSocket* s);
void tcp_wake_connect(TcpSocket* s);
u32 tcp_isn(u32 local, u32 remote, u16 local_port, u16 remote_port);

// The engine (under tcp_lock).
struct TcpCtl {
    NetworkIf* interface;
    u32 source, destination;
    u16 source_port, destination_port;
    u32 sequence, ack;
    u16 flags, window;
    u8 tos;
};
void tcp_output(TcpSocket* s, s32 mode);
void tcp_send_ctl(const TcpCtl* c);
void tcp_send_reset(NetworkIf* ifc, const IpHeader* ip, const u8* tcp);
void tcp_ack_rcvd(TcpSocket* s, u32 ack);
void tcp_rcv_data(TcpSocket* s, const u8* tcp, u32 header_length, u32 length);
void tcp_arm_ack(TcpSocket* s);
void tcp_close_state(TcpSocket* s);
// The FIN just added to the flags to send goes at once when every queued byte has been sent (it
// would otherwise wait for the retransmission deadline); with bytes still to send it rides on
// the last of them, and while backing off the retransmission carries it.
void tcp_fin_due(TcpSocket* s);
void tcp_abort(TcpSocket* s);
void tcp_clear_timers(TcpSocket* s);
void tcp_set_reason(TcpSocket* s, const char* reason);
void tcp_icmp_error(const IpHeader* quoted, u32 kind, const char* reason);
void tcp_timers_kick(); // tcp_activate's signal to the retransmission thread
u32 tcp_retransmit_thread(u32);
// One pass of the retransmission thread over every socket (under tcp_lock).
void tcp_timer_pass();
