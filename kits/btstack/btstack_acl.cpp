// ACL data between the host and the controller: whole L2CAP frames cut into packets of the
// controller's buffer size, sent while the controller has free buffers (its Number of Completed
// Packets gives them back), and packets from the controller joined into frames again for L2CAP.
#include <string.h>

#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/btstack.h"
#include "kits/btstack/btstack_internal.h"
#include "kits/btstack/hci.h"

namespace {

enum : u8 { PB_CONTINUE = 1, PB_START = 2 };
constexpr u32 kAclHeader = 4;
constexpr u32 kFrameMax = 4 + 4096; // the largest frame joined again; longer ones are dropped

struct Outgoing {
    u16 handle;
    StackBuf* frame;
    u32 length, sent;
    AclSent done;
    u32 cookie;
};
constexpr u32 kQueue = 32;
Outgoing g_queue[kQueue];
u32 g_head, g_count;
u32 g_credits; // controller buffers free
bool g_credits_known;

// Packets at the controller not completed yet, by link: a completion counts for no more packets
// than its link has there, and a link that goes takes its packets with it (their buffers are
// free again).
struct AtController {
    u16 handle;
    u16 count; // 0: a free entry
};
constexpr u32 kAtController = 16;
AtController g_at[kAtController];

AtController* at_controller(u16 handle) {
    for (AtController& a : g_at)
        if (a.count && a.handle == handle) return &a;
    return nullptr;
}

// A packet went to the controller: false when it cannot be counted (its buffer is then taken as
// free at once).
bool note_sent(u16 handle) {
    AtController* a = at_controller(handle);
    for (u32 i = 0; !a && i < kAtController; i++)
        if (!g_at[i].count) a = &g_at[i];
    if (!a) return false;
    a->handle = handle;
    a->count++;
    return true;
}

struct Incoming {
    u16 handle;
    bool used;
    u8* frame; // pmalloc'd, want bytes
    u32 want, have;
};
constexpr u32 kLinks = 7;
Incoming g_in[kLinks];
AclStats g_stats;

Incoming* incoming(u16 handle, bool create) {
    Incoming* free_slot = nullptr;
    for (Incoming& i : g_in) {
        if (i.used && i.handle == handle) return &i;
        if (!i.used && !free_slot) free_slot = &i;
    }
    if (!create || !free_slot) return nullptr;
    *free_slot = {handle, true, nullptr, 0, 0};
    return free_slot;
}

void drop_partial(Incoming& i) {
    pfree(i.frame);
    i.frame = nullptr;
    i.want = i.have = 0;
}

void finish_head(bool ok) {
    Outgoing o = g_queue[g_head];
    g_head = (g_head + 1) % kQueue;
    g_count--;
    sb_free(o.frame);
    if (o.done) o.done(o.cookie, ok);
}

// One packet of the head frame to the transport; false when it cannot go now.
bool send_packet(Outgoing& o) {
    // Commands keep two places of the BCSP queue for themselves.
    if (btstack_driver() == HciDriver::Bcsp && btstack_bcsp_room() <= 2) return false;
    u32 max = btstack_local_info()->acl_length;
    if (!max) max = 27; // the smallest buffer a controller may have
    u32 n = o.length - o.sent;
    if (n > max) n = max;
    StackBuf* b = sb_alloc(kAclHeader + n);
    u8* p = sb_data(b);
    u16 flags = u16((o.sent ? PB_CONTINUE : PB_START) << 12);
    p[0] = u8(o.handle);
    p[1] = u8((o.handle >> 8 & 0x0F) | flags >> 8);
    p[2] = u8(n);
    p[3] = u8(n >> 8);
    sb_copy_out(o.frame, o.sent, p + kAclHeader, n);
    bool taken = btstack_driver() == HciDriver::H4 ? btstack_h4_queue_acl(b)
                                                   : btstack_bcsp_send(b, bcsp::CH_ACL, true);
    if (!taken) {
        sb_free(b);
        return false;
    }
    o.sent += n;
    g_stats.sent_packets++;
    return true;
}

} // namespace

void btstack_acl_reset() {
    while (g_count)
        finish_head(false);
    for (Incoming& i : g_in) {
        if (i.used) drop_partial(i);
        i.used = false;
    }
    g_credits = 0;
    g_credits_known = false;
    memset(g_at, 0, sizeof g_at);
    g_stats = {};
}

void btstack_acl_pump() {
    if (!g_credits_known) {
        const BtLocalInfo* info = btstack_local_info();
        if (!info->acl_count) return;
        g_credits = info->acl_count;
        g_credits_known = true;
    }
    while (g_count && g_credits) {
        Outgoing& o = g_queue[g_head];
        if (!send_packet(o)) return;
        if (note_sent(o.handle)) g_credits--;
        if (o.sent == o.length) finish_head(true);
    }
}

bool btstack_acl_send(u16 handle, StackBuf* frame, AclSent done, u32 cookie) {
    u32 n = sb_chain_length(frame);
    diziv_enter();
    bool ok = g_count < kQueue && n > 0 && n <= 0xFFFF + 4u;
    if (ok) {
        g_queue[(g_head + g_count) % kQueue] = {u16(handle & 0x0FFF), frame, n, 0, done, cookie};
        g_count++;
        btstack_note_work();
    }
    diziv_exit();
    return ok;
}

u32 btstack_acl_queued() {
    return g_count;
}

void btstack_acl_completed(const hci::Event& e) {
    if (e.length < 1 || e.length != 1u + 4u * e.params[0]) return;
    for (u32 i = 0; i < e.params[0]; i++) {
        u16 handle = u16((e.params[1 + 4 * i] | e.params[1 + 4 * i + 1] << 8) & 0x0FFF);
        u32 count = u32(e.params[1 + 4 * i + 2] | e.params[1 + 4 * i + 3] << 8);
        AtController* a = at_controller(handle);
        if (!a) continue; // no packet of that link is at the controller
        if (count > a->count) count = a->count;
        a->count = u16(a->count - count);
        g_credits += count;
    }
    const BtLocalInfo* info = btstack_local_info();
    if (info->acl_count && g_credits > info->acl_count) g_credits = info->acl_count;
    btstack_note_work();
}

void btstack_acl_link_down(u16 handle) {
    if (AtController* a = at_controller(handle)) {
        g_credits += a->count;
        a->count = 0;
        btstack_note_work();
    }
    Incoming* i = incoming(handle, false);
    if (i) {
        drop_partial(*i);
        i->used = false;
    }
    // Frames still queued for the link go nowhere, wherever they stand in the queue: each is told
    // lost (the packets of a frame half sent are lost with the link), the others keep their order.
    Outgoing lost[kQueue];
    u32 kept = 0, dropped = 0;
    for (u32 k = 0; k < g_count; k++) {
        const Outgoing& o = g_queue[(g_head + k) % kQueue];
        if (o.handle == handle)
            lost[dropped++] = o;
        else
            g_queue[(g_head + kept++) % kQueue] = o;
    }
    g_count = kept;
    for (u32 k = 0; k < dropped; k++) {
        sb_free(lost[k].frame);
        if (lost[k].done) lost[k].done(lost[k].cookie, false);
    }
}

void btstack_acl_received(StackBuf* packet) {
    u8 head[kAclHeader];
    u32 total = sb_chain_length(packet);
    if (total < kAclHeader) {
        g_stats.dropped++;
        sb_free(packet);
        return;
    }
    sb_copy_out(packet, 0, head, kAclHeader);
    u16 handle = u16((head[0] | head[1] << 8) & 0x0FFF);
    u8 pb = u8(head[1] >> 4 & 3);
    u32 n = u32(head[2] | head[3] << 8);
    g_stats.received_packets++;
    // Only a link that is up joins frames: a packet for another handle takes no place of the
    // links' (they would run out for the links that come later).
    u8 address[6];
    Incoming* in = btstack_link_address(handle, address) ? incoming(handle, true) : nullptr;
    if (n != total - kAclHeader || !in) {
        g_stats.dropped++;
        sb_free(packet);
        return;
    }
    if (pb != PB_CONTINUE) {
        // A new frame: a half-joined one before it is lost.
        if (in->frame) {
            g_stats.dropped++;
            drop_partial(*in);
        }
        u8 len[2];
        if (n < 2) {
            g_stats.dropped++;
            sb_free(packet);
            return;
        }
        sb_copy_out(packet, kAclHeader, len, 2);
        u32 want = 4u + u32(len[0] | len[1] << 8);
        if (want > kFrameMax || n > want) {
            g_stats.dropped++;
            sb_free(packet);
            return;
        }
        in->frame = static_cast<u8*>(pmalloc(want));
        in->want = want;
        in->have = 0;
    } else if (!in->frame || n > in->want - in->have) {
        g_stats.dropped++;
        if (in->frame) drop_partial(*in);
        sb_free(packet);
        return;
    }
    sb_copy_out(packet, kAclHeader, in->frame + in->have, n);
    in->have += n;
    sb_free(packet);
    if (in->have < in->want) return;
    u8* frame = in->frame;
    u32 len = in->want;
    in->frame = nullptr;
    in->want = in->have = 0;
    g_stats.frames_in++;
    l2cap_frame_received(handle, frame, len);
    pfree(frame);
}

const AclStats* btstack_acl_stats() {
    return &g_stats;
}
