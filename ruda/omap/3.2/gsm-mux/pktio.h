// The packet multiplexer on the modem's packet channel: the control channel (DLCI 0) and two
// data channels, each of which carries the IP datagrams of one "Packet IO interface" of the IP
// stack. Frames are those of mux_frame.h; the flow bitmaps travel with every frame write.
#pragma once

#include "ruda/arm/sync/lock.h"
#include "ruda/ip/netif.h"
#include "ruda/port/types.h"

struct Semaphore;
struct KernelThread;
struct ThreadGroup;

constexpr u32 PKTIO_SLOTS = 63;
constexpr u32 PKTIO_CLOSED = 0, PKTIO_OPEN = 1, PKTIO_OPENING = 2;
constexpr u32 PKTIO_WORK_SABM = 1, PKTIO_WORK_UA = 2, PKTIO_WORK_DM = 4;
constexpr u32 PKTIO_STOP_BYTES = 6080, PKTIO_GO_BYTES = 1520;
constexpr s32 PKTIO_PRIORITY = 18, PKTIO_CHANNEL_PRIORITY = 19;

struct PktioChannel {
    u32 owner; // NetworkIf, 0 when none
    u32 dlci;
    u32 pending_packet; // Netbuf waiting for the writer thread
    u32 rx_head;        // Netbuf: received and not yet delivered, linked through link
    LockWord rx_lock;   // the receive queue and the buffered byte count
    u8 active;          // the delivery and transmit threads run
    u8 tx_waits;        // the transmit thread waits for the modem to lift a stop
    u32 state;          // PKTIO_CLOSED, PKTIO_OPENING or PKTIO_OPEN
    u32 next_pending;   // PktioChannel: the writer's pending list
    u8 queued;
    u8 initiator; // this side opened the channel (the C/R rule)
    u8 final_seen;
    u8 control; // 0xEF
    u32 priority;
    u32 work; // PKTIO_WORK_*
    u32 rx_flow_state;
    u8 rx_stopped, tx_stopped;
    u32 buffered;
    u32 delivery_thread, transmit_thread; // KernelThread
    u32 tx_done_sem, data_sem, open_sem;  // Semaphore
    u32 rx_tail;                          // Netbuf: the receive queue's last
};

struct PktioMux {
    PktioChannel* table[PKTIO_SLOTS];
    PktioChannel* pending_head;
    LockWord pending_lock, tx_lock, flow_lock;
    Semaphore* writer_sem;
    Semaphore* poll_sem;
    u64 local, last_remote, scratch; // flow bitmaps, bit n for DLCI n
    KernelThread* writer;
    KernelThread* receive;
    KernelThread* poll;
    ThreadGroup* group; // "PKTIO"
    u32 short_frames;   // UIH frames shorter than their header, dropped
    u32 dropped_frames; // frames discarded for any other reason
};
extern PktioMux pktio;

void pktio_init();
u32 pktio_start();
u32 pktio_available();
u32 pktio_open(u32 dlci);
NetworkIf* pktio_attach(const char* name, u32 type);
u32 pktio_bind(NetworkIf* ifc, u32 dlci);
u32 pktio_activate(u32 dlci, u32 address, u32 dns1, u32 dns2);
u32 pktio_deactivate(u32 dlci);
u32 pktio_close(u32 dlci);
u32 send_sabm(PktioChannel* ch, u32 command);

// Inside the multiplexer (pktio_chan.cpp, pktio_threads.cpp).
PktioChannel* pktio_chan_create(u32 dlci);
void pktio_chan_destroy(PktioChannel* ch);
u32 pktio_chan_open(PktioChannel* ch, bool reset);
s32 pktio_send_frame(const u8* frame, u32 length);
s32 pktio_send_control(PktioChannel* ch, u8 control, bool command);
void pktio_flow_check(PktioChannel* ch);
void pktio_schedule(PktioChannel* ch, u32 work, Netbuf* packet);
KernelThread* pktio_thread(u32 (*body)(u32), u32 arg, s32 priority, bool joinable);
void pktio_stop_thread(u32* handle);
u32 pktio_writer_thread(u32);
u32 pktio_receive_thread(u32);
u32 pktio_poll_thread(u32);
u32 pktio_delivery_thread(u32 channel);
u32 pktio_transmit_thread(u32 channel);
u32 pktio_reopen_thread(u32 channel);
