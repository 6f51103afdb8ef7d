// The BCSP link engine.
#include "kits/btstack/bcsp_link.h"

#include <string.h>

namespace bcsp {

const u8 MSG_SYNC[4] = {0xDA, 0xDC, 0xED, 0xED};
const u8 MSG_SYNC_RESP[4] = {0xAC, 0xAF, 0xEF, 0xEE};
const u8 MSG_CONF[4] = {0xAD, 0xEF, 0xAC, 0xED};
const u8 MSG_CONF_RESP[4] = {0xDE, 0xAD, 0xD0, 0xD0};

namespace {

void set_state(Link* l, LinkState s) {
    if (l->le == s) return;
    l->le = s;
    if (l->ops.state) l->ops.state(l->ctx, s);
}

void put(Link* l, u8 channel, bool reliable, u8 seq, const u8* payload, u32 n) {
    Header h{seq, l->rxseq, l->use_crc, reliable, channel, u16(n)};
    u32 len = frame_encode(h, payload, l->frame, sizeof l->frame);
    if (len) l->ops.write(l->ctx, l->frame, len);
    l->ack_due = false;
}

void link_message(Link* l, const u8* msg) {
    put(l, CH_LINK, false, 0, msg, 4);
}

// Sends the queued packets that the window allows.
void send_window(Link* l, u64 now) {
    if (!link_up(l)) return;
    while (l->unacked < l->queued && l->unacked < WINDOW) {
        Slot& s = l->queue[(l->head + l->unacked) % QUEUE];
        put(l, s.channel, true, u8((l->txseq + l->unacked) & 7), s.data, s.length);
        l->unacked++;
        l->stats.sent_reliable++;
        if (!l->resend_at) l->resend_at = now + RESEND_US;
    }
}

// The peer acknowledged everything before sequence number ack.
void take_ack(Link* l, u8 ack, u64 now) {
    u32 n = (ack - l->txseq) & 7;
    if (n > l->unacked) return; // not in the window: stale or wrong
    l->head = (l->head + n) % QUEUE;
    l->unacked -= n;
    l->queued -= n;
    l->txseq = u8((l->txseq + n) & 7);
    if (n) l->resend_at = l->unacked ? now + RESEND_US : 0;
}

void link_packet(Link* l, const Header& h, const u8* p, u64 now) {
    if (h.length != 4) return;
    if (!memcmp(p, MSG_SYNC, 4)) {
        if (l->le == LinkState::Garrulous) {
            // The peer started again: so does this end, and answers it.
            l->stats.peer_restarts++;
            link_reset(l, now);
        }
        link_message(l, MSG_SYNC_RESP);
    } else if (!memcmp(p, MSG_SYNC_RESP, 4)) {
        if (l->le == LinkState::Shy) {
            set_state(l, LinkState::Curious);
            link_message(l, MSG_CONF);
            l->le_at = now + LINK_MSG_US;
        }
    } else if (!memcmp(p, MSG_CONF, 4)) {
        if (l->le != LinkState::Shy) link_message(l, MSG_CONF_RESP);
    } else if (!memcmp(p, MSG_CONF_RESP, 4)) {
        if (l->le == LinkState::Curious) {
            set_state(l, LinkState::Garrulous);
            send_window(l, now);
        }
    }
}

void packet(Link* l, u64 now) {
    const Header& h = l->rx.header;
    const u8* p = l->rx.payload;
    if (h.channel == CH_LINK && !h.reliable) {
        link_packet(l, h, p, now);
        return;
    }
    if (!link_up(l)) return;
    take_ack(l, h.ack, now);
    if (h.reliable) {
        l->ack_due = true;
        if (h.seq != l->rxseq) {
            l->stats.out_of_order++;
            return;
        }
        l->rxseq = u8((l->rxseq + 1) & 7);
        l->stats.delivered++;
        l->ops.deliver(l->ctx, h.channel, true, p, h.length);
    } else if (h.channel != CH_ACK) {
        l->stats.delivered++;
        l->ops.deliver(l->ctx, h.channel, false, p, h.length);
    }
}

} // namespace

void link_init(Link* l, const LinkOps& ops, void* ctx, bool use_crc, u64 now) {
    l->ops = ops;
    l->ctx = ctx;
    l->use_crc = use_crc;
    memset(&l->stats, 0, sizeof l->stats);
    memset(l->rx.counts, 0, sizeof l->rx.counts);
    l->le = LinkState::Shy;
    link_reset(l, now);
}

void link_reset(Link* l, u64 now) {
    set_state(l, LinkState::Shy);
    l->txseq = l->rxseq = 0;
    l->head = l->unacked = l->queued = 0;
    l->resend_at = 0;
    l->ack_due = false;
    l->le_at = now;
    deframer_reset(&l->rx);
}

bool link_send(Link* l, u8 channel, bool reliable, const u8* payload, u32 n, u64 now) {
    if (n > MAX_PAYLOAD || channel > 15) return false;
    if (!reliable) {
        if (!link_up(l)) return false;
        put(l, channel, false, 0, payload, n);
        return true;
    }
    if (l->queued == QUEUE) return false;
    Slot& s = l->queue[(l->head + l->queued) % QUEUE];
    s.channel = channel;
    s.length = u16(n);
    if (n) memcpy(s.data, payload, n);
    l->queued++;
    send_window(l, now);
    return true;
}

void link_input(Link* l, const u8* bytes, u32 n, u64 now) {
    for (u32 i = 0; i < n; i++) {
        switch (deframer_byte(&l->rx, bytes[i])) {
        case RxResult::None: break;
        case RxResult::Packet: packet(l, now); break;
        case RxResult::BadHeader: l->stats.bad_header++; break;
        case RxResult::BadLength: l->stats.bad_length++; break;
        case RxResult::BadCrc: l->stats.bad_crc++; break;
        case RxResult::BadEscape:
        case RxResult::TooLong: l->stats.bad_frame++; break;
        }
    }
    if (l->ack_due && link_up(l)) {
        send_window(l, now);
        if (l->ack_due) {
            put(l, CH_ACK, false, 0, nullptr, 0);
            l->stats.acks_sent++;
        }
    }
}

u64 link_poll(Link* l, u64 now) {
    if (l->le != LinkState::Garrulous && now >= l->le_at) {
        link_message(l, l->le == LinkState::Shy ? MSG_SYNC : MSG_CONF);
        l->le_at = now + LINK_MSG_US;
    }
    if (l->resend_at && now >= l->resend_at && link_up(l)) {
        // Everything in flight again, oldest first.
        l->stats.resent += l->unacked;
        l->unacked = 0;
        l->resend_at = 0;
    }
    send_window(l, now);
    u64 next = ~u64(0);
    if (l->le != LinkState::Garrulous) next = l->le_at;
    if (l->resend_at && l->resend_at < next) next = l->resend_at;
    return next;
}

} // namespace bcsp
