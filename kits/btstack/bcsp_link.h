// The BCSP link: link establishment (sync, sync-response, conf, conf-response on channel 1), the
// sliding window of reliable packets with sequence numbers, acknowledgement and retransmission,
// ack-only packets, and unreliable packets. Pure logic: the owner passes bytes in and the time,
// and gets bytes out, delivered payloads and link state changes through its functions.
#pragma once

#include "kits/btstack/bcsp_frame.h"

namespace bcsp {

enum class LinkState : u8 { Shy = 0, Curious = 1, Garrulous = 2 };

constexpr u32 WINDOW = 4;              // reliable packets in flight
constexpr u32 QUEUE = 8;               // reliable packets held, in flight or waiting
constexpr u64 RESEND_US = 250000;      // retransmission time-out
constexpr u64 LINK_MSG_US = 250000;    // sync and conf repeat

// Link-establishment messages.
extern const u8 MSG_SYNC[4], MSG_SYNC_RESP[4], MSG_CONF[4], MSG_CONF_RESP[4];

struct LinkOps {
    void (*write)(void* ctx, const u8* bytes, u32 n);
    void (*deliver)(void* ctx, u8 channel, bool reliable, const u8* payload, u32 n);
    void (*state)(void* ctx, LinkState state); // on every change
};

struct Slot {
    u8 channel;
    u16 length;
    u8 data[MAX_PAYLOAD];
};

struct LinkStats {
    u32 bad_header, bad_length, bad_crc, bad_frame; // dropped frames
    u32 out_of_order, resent, acks_sent, delivered, sent_reliable, peer_restarts;
};

struct Link {
    LinkOps ops;
    void* ctx;
    bool use_crc;
    LinkState le;
    u64 le_at;       // next sync or conf
    u8 txseq;        // sequence number of the next new reliable packet
    u8 rxseq;        // the next reliable sequence number expected from the peer
    u32 head;        // queue index of the oldest unacknowledged packet
    u32 unacked;     // packets of the queue already sent
    u32 queued;      // packets in the queue, sent or not
    u64 resend_at;   // 0 when nothing waits for an acknowledgement
    bool ack_due;
    Slot queue[QUEUE];
    Deframer rx;
    LinkStats stats;
    u8 frame[MAX_FRAME];
};

void link_init(Link* l, const LinkOps& ops, void* ctx, bool use_crc, u64 now);
// Back to the start: nothing queued, sequence numbers 0, sync again.
void link_reset(Link* l, u64 now);
// Queues (reliable) or sends (unreliable) a payload. False when the queue is full, the payload
// too long, or an unreliable payload before the link is up.
bool link_send(Link* l, u8 channel, bool reliable, const u8* payload, u32 n, u64 now);
void link_input(Link* l, const u8* bytes, u32 n, u64 now);
// Runs the timers and sends what the window allows; the time of the next thing to do.
u64 link_poll(Link* l, u64 now);
inline bool link_up(const Link* l) {
    return l->le == LinkState::Garrulous;
}
inline u32 link_room(const Link* l) {
    return QUEUE - l->queued;
}

} // namespace bcsp
