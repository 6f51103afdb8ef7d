// ACL data between the stack and the controller: frames from the remote cut into packets of any
// size on up to three links, with malformed packets, half frames, packets for handles that are no
// link, and links lost mid-frame; frames from the stack cut into the controller's buffers while
// it gives buffers back or holds them. Every frame the remote sent whole (its packets in a row,
// its first holding the basic header) reaches L2CAP once and unchanged, in order, and nothing
// else does; every frame the stack took leaves on its link in order and is reported sent once,
// or lost with its link. L2CAP above is the target's.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "kits/btstack/btstack.h"
#include "kits/btstack/btstack_internal.h"
#include "tests/fuzz/btstack_fuzz_host.h"

using namespace btfuzz;

namespace {

struct Expected {
    std::vector<u8> frame;
    bool must; // sent whole: it has to arrive
};
std::map<u16, std::deque<Expected>> g_expect; // frames from the remote, by handle
std::map<u16, Expected*> g_open;              // a frame whose packets are still coming
std::map<u16, bool> g_wild; // a packet of no frame began one: what it joins may arrive

struct Outgoing {
    std::vector<u8> frame;
    u16 handle;
    bool done, ok, seen;
};
std::vector<Outgoing> g_out;
u32 g_frames;

} // namespace

// --- L2CAP as the ACL layer sees it ----------------------------------------------------------

void l2cap_frame_received(u16 handle, const u8* frame, u32 n) {
    std::deque<Expected>& q = g_expect[handle];
    for (size_t i = 0; i < q.size(); i++) {
        if (q[i].frame.size() != n || memcmp(q[i].frame.data(), frame, n)) continue;
        for (size_t k = 0; k < i; k++)
            if (q[k].must) __builtin_trap(); // a whole frame was lost, or came after this one
        q.erase(q.begin(), q.begin() + long(i) + 1);
        return;
    }
    // A frame the remote never sent: only one begun by a packet of no frame may end so.
    if (!g_wild.count(handle)) __builtin_trap();
}
void l2cap_link_up(u16, const u8*) {}
void l2cap_link_down(u16) {}
void l2cap_link_failed(const u8*, u8) {}
void l2cap_auth_done(const u8*, bool) {}
void l2cap_reset() {}
void rfcomm_reset() {}
void rfcomm_auth_done(const u8*, bool) {}
void sdp_server_reset() {}
void sdp_client_reset() {}

namespace {

void sent(u32 cookie, bool ok) {
    if (cookie >= g_out.size()) __builtin_trap();
    Outgoing& o = g_out[cookie];
    if (o.done) __builtin_trap(); // told twice
    o.done = true;
    o.ok = ok;
}

void frame_from_stack(u16 handle, const u8* p, u32 n) {
    // The earliest frame of the link that went and was not seen yet.
    for (Outgoing& o : g_out) {
        if (o.handle != handle || o.seen || (o.done && !o.ok)) continue;
        if (!o.done || o.frame.size() != n || memcmp(o.frame.data(), p, n)) __builtin_trap();
        o.seen = true;
        return;
    }
    __builtin_trap();
}

// While the controller gives its buffers back, every frame has gone by now (reported sent and
// left on its link) or was lost with its link.
void check_sent() {
    for (const Outgoing& o : g_out)
        if (!o.done || (o.ok && !o.seen)) __builtin_trap();
}

// Frames the remote sent whole have all arrived.
void check_received() {
    for (auto& [h, q] : g_expect)
        for (const Expected& e : q)
            if (e.must) __builtin_trap();
}

std::vector<u8> make_frame(Input& in, u32 length) {
    std::vector<u8> f(4 + length);
    f[0] = u8(length);
    f[1] = u8(length >> 8);
    // Each frame of the run has a channel of its own, so that no two are alike.
    u16 cid = u16(0x40 + g_frames++);
    f[2] = u8(cid);
    f[3] = u8(cid >> 8);
    u8 seed = in.byte();
    for (u32 i = 0; i < length; i++)
        f[4 + i] = u8(seed + i * 7);
    return f;
}

u32 frame_length(Input& in) {
    u8 kind = in.byte();
    if (kind < 200) return in.byte() % 90;
    if (kind < 250) return in.u16le() % 1200;
    return 4090 + in.byte() % 12; // about the largest frame the stack joins
}

// A frame from the remote on the link in packets of the sizes the input gives (the first may
// be cut before the end of the basic header); or only its first part.
void remote_frame(Input& in, u16 handle, bool whole) {
    std::vector<u8> f = make_frame(in, frame_length(in));
    u8 piece = u8(1 + in.byte() % 100);
    u32 first = in.byte() % 8 == 0 ? 1 + in.byte() % 4 : piece;
    g_open.erase(handle);
    g_wild.erase(handle);
    std::deque<Expected>& q = g_expect[handle];
    // An earlier frame left open is lost with this one's start.
    q.push_back({f, whole && first >= 4 && f.size() <= 4 + 4096});
    Expected* e = &q.back();
    u32 at = 0, packets = 0;
    while (at < f.size()) {
        u32 k = packets ? piece : first;
        if (k > f.size() - at) k = u32(f.size() - at);
        if (!whole && packets && in.byte() % 3 == 0) {
            g_open[handle] = e; // the rest never comes
            e->must = false;
            break;
        }
        acl_packet(handle, packets ? 1 : 2, f.data() + at, k);
        at += k;
        packets++;
    }
    step();
}

// A packet that joins no frame: a length that is not the data's, a start too short for a basic
// header, a continuation with nothing before it, flags no packet has, or a handle of no link.
void bad_packet(Input& in, u16 handle) {
    u8 kind = in.byte() % 6;
    u8 data[16] = {};
    u32 n = in.byte() % sizeof data;
    for (u32 i = 0; i < n; i++)
        data[i] = in.byte();
    switch (kind) {
    case 0: {
        u8 raw[4 + sizeof data] = {u8(handle), u8(handle >> 8 | 0x20), u8(n + 1 + in.byte() % 3), 0};
        memcpy(raw + 4, data, n);
        acl_raw(raw, 4 + n);
        break;
    }
    case 1:
        acl_packet(handle, 2, data, n < 2 ? n : 1);
        break;
    case 2:
        acl_packet(handle, 1, data, n);
        g_wild[handle] = true;
        break;
    case 3:
        acl_packet(handle, u8(in.byte() % 2 ? 0 : 3), data, n);
        g_wild[handle] = true;
        break;
    default: {
        u16 other = u16(0x0F00 | in.byte());
        acl_packet(other, u8(1 + in.byte() % 2), data, n);
        g_wild[other] = true;
        break;
    }
    }
    // Whatever the packet did to a frame in progress on the link, that frame may be lost.
    if (kind < 4) {
        g_open.erase(handle);
        for (Expected& e : g_expect[handle])
            e.must = false;
    }
    step();
}

void stack_frame(Input& in, u16 handle) {
    std::vector<u8> f = make_frame(in, frame_length(in) % 2000);
    StackBuf* b = sb_alloc(u32(f.size()));
    memcpy(sb_data(b), f.data(), f.size());
    u32 cookie = u32(g_out.size());
    g_out.push_back({f, handle, false, false, false});
    if (!btstack_acl_send(handle, b, sent, cookie)) {
        sb_free(b);
        g_out.pop_back();
    }
    step();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, u32(size)};
    controller = {};
    u8 setup = in.byte();
    controller.acl_length = u16(27 + (setup & 0x0F) * 23);
    controller.acl_count = u16(1 + (setup >> 4 & 7));
    start();
    g_expect.clear();
    g_open.clear();
    g_wild.clear();
    g_out.clear();
    g_frames = 0;
    set_frame_sink(frame_from_stack);
    u16 handles[3] = {link_in(kRemote), 0, 0};
    while (in.more()) {
        u8 op = in.byte();
        u16 h = handles[op >> 6 & 3 ? (op >> 6) - 1 : 0];
        switch (op & 7) {
        case 0: {
            u8 address[6] = {0x10, 0x20, 0x30, 0x40, 0x50, u8(op)};
            for (u16& slot : handles)
                if (!slot) {
                    slot = link_in(address);
                    break;
                }
            break;
        }
        case 1:
        case 2:
            if (h) remote_frame(in, h, (op & 7) == 1);
            break;
        case 3:
            if (h) bad_packet(in, h);
            break;
        case 4:
        case 5:
            if (h) stack_frame(in, h);
            break;
        case 6:
            if (in.byte() % 4) {
                controller.give_credits = !controller.give_credits;
                if (controller.give_credits) step();
            } else {
                // Completions the controller owes nobody: of a link with no packet there, or
                // more than a link has there.
                u8 p[5] = {1, u8(h), u8(h >> 8), u8(in.byte() % 8), 0};
                if (in.byte() % 2) p[1] = u8(in.byte());
                event(0x13, p, 5);
            }
            break;
        default:
            if (h && in.byte() % 4 == 0) {
                link_down(h);
                g_expect.erase(h);
                g_open.erase(h);
                g_wild.erase(h);
                for (u16& slot : handles)
                    if (slot == h) slot = 0;
                for (const Outgoing& o : g_out)
                    if (o.handle == h && !o.done) __builtin_trap(); // not told of the loss
            } else {
                advance(1000);
            }
            break;
        }
        check_received();
        if (controller.give_credits) check_sent();
    }
    controller.give_credits = true;
    step();
    check_sent();
    finish();
    for (const Outgoing& o : g_out)
        if (!o.done) __builtin_trap(); // a frame never reported
    return 0;
}
