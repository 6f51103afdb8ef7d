// RFCOMM sessions and their DLCs against a remote on PSM 3: the remote opens a session to the
// stack's server channels (plain, authorize, authenticate) or the stack opens one to the
// remote's, with parameter negotiation (credit-based flow or none, any frame size and credits),
// modem status, data both ways with credits, reads, skips and direct delivery; among them frames
// of any DLCI, control, length and check byte, control messages of any type and length,
// answers that never come, and lost channels and links. The stack never sends a DLC data beyond
// the credits the remote gave it or longer than the frame size the remote agreed to, and what
// it sends is what was written, in order; what the remote sends within the credits the stack
// gave and the frame size arrives unchanged and in order, and reads give back exactly what
// arrived; the DLC callbacks hear of each DLC in order, nothing after it is gone; no block is
// lost.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "kits/btstack/btstack.h"
#include "kits/btstack/l2cap/l2cap.h"
#include "kits/btstack/rfcomm/rfcomm.h"
#include "kits/btstack/rfcomm/rfcomm_frame.h"
#include "tests/fuzz/btstack_fuzz_host.h"

using namespace btfuzz;
using namespace rfcomm;

namespace {

constexpr u16 kPsm = 3;
constexpr u8 kServers[3] = {1, 2, 3};         // plain, authorize, authenticate
constexpr u8 kSecurity[3] = {0, 0x01, 0x02};
constexpr u8 kRemoteServers[2] = {5, 7};      // the remote serves these

// --- The remote's view of the session --------------------------------------------------------

struct RemoteDlc {
    bool cbfc;             // credit-based flow agreed
    u32 frame = 127;       // the most the remote takes in one frame
    u32 stack_frame = 127; // the most the stack said it takes
    s32 to_stack;          // credits the remote gave the stack, not used yet
    s32 to_remote;         // credits the stack gave the remote, not used yet
    bool stack_asked;      // the stack's PN waits for the remote's answer
    u8 stack_credits;      // what it offered
    bool remote_asked;     // the remote's PN waits for the stack's answer
    u8 offered_flow, offered_credits;
    u16 offered_frame;
};
struct Session {
    s32 channel = -1;  // the remote's L2CAP channel index
    bool initiator;    // the remote opened the multiplexer
    bool open;
    std::map<u8, RemoteDlc> dlcs;
} g_session;
bool g_answer = true; // the remote answers the stack's SABM, PN, MSC and DISC

// --- The stack's DLCs as their callbacks tell ------------------------------------------------

enum : u8 { D_WAITING = 1, D_OPEN, D_CLOSING, D_GONE };
struct StackDlc {
    u8 state;
    bool outgoing;
    u8 channel;
    bool direct;
    std::vector<u8> written;  // the bytes written, not seen by the remote yet
    std::deque<u8> buffered;  // what arrived and was buffered, not read yet
};
std::map<u16, StackDlc> g_dlcs;
std::vector<u16> g_handles;
u16 g_slot = 0xFFFF;
std::vector<u16> g_pending_accept;
struct Authorize {
    u8 address[6];
    u16 channel;
};
std::vector<Authorize> g_authorizations;

// The data frame the remote is sending: it must arrive when sent within the stack's credits.
struct Expected {
    bool set, must, arrived;
    u16 handle;
    std::vector<u8> bytes;
} g_expect;

u8 dlci_of(u8 channel, bool remote_server) {
    // The initiator's DLCs to the responder's channels have the direction bit clear.
    bool to_responder = remote_server ? !g_session.initiator : g_session.initiator;
    return u8(channel << 1 | (to_responder ? 0 : 1));
}

StackDlc* by_dlci(u8 dlci) {
    for (auto& [h, d] : g_dlcs)
        if (d.state != D_GONE && dlci_of(d.channel, d.outgoing) == dlci) return &d;
    return nullptr;
}

void message(const RfcommMessage* m, u32) {
    if (m->kind == RFCOMM_REGISTERED) return;
    auto it = g_dlcs.find(m->handle);
    if (m->kind == RFCOMM_INCOMING) {
        if (it != g_dlcs.end() && it->second.state != D_GONE) __builtin_trap();
        g_dlcs[m->handle] = {D_WAITING, false, m->channel, false, {}, {}};
        g_handles.push_back(m->handle);
        g_pending_accept.push_back(m->handle);
        return;
    }
    if (it == g_dlcs.end() && m->handle == g_slot) {
        it = g_dlcs.emplace(m->handle, StackDlc{D_WAITING, true, m->channel, false, {}, {}}).first;
        g_handles.push_back(m->handle);
    }
    if (it == g_dlcs.end() || it->second.state == D_GONE) __builtin_trap();
    StackDlc& d = it->second;
    switch (m->kind) {
    case RFCOMM_CONNECTED:
        if (!d.outgoing || d.state != D_WAITING) __builtin_trap();
        d.state = D_OPEN;
        return;
    case RFCOMM_DISCONNECTED:
        d.state = D_GONE;
        return;
    case RFCOMM_DATA: {
        if (d.state != D_OPEN) __builtin_trap();
        std::vector<u8> got(m->data, m->data + m->length);
        if (!g_expect.set || g_expect.arrived || g_expect.handle != m->handle ||
            got != g_expect.bytes)
            __builtin_trap(); // data the remote did not send on this DLC
        g_expect.arrived = true;
        if (!d.direct) d.buffered.insert(d.buffered.end(), got.begin(), got.end());
        return;
    }
    case RFCOMM_SENT:
    case RFCOMM_MODEM:
        if (d.state != D_OPEN) __builtin_trap();
        return;
    default:
        __builtin_trap();
    }
}

void authorize(const BtLinkEvent* e) {
    if (e->service != 1) __builtin_trap();
    Authorize a;
    memcpy(a.address, e->address, 6);
    a.channel = e->channel;
    g_authorizations.push_back(a);
}

// --- The remote's frames -----------------------------------------------------------------

void remote_frame(u8 dlci, bool command, u8 control, bool pf, s32 credits, const u8* info,
                  u32 n, bool bad_fcs = false) {
    if (g_session.channel < 0 || !channels[g_session.channel].open) return;
    bool cr = g_session.initiator ? command : !command;
    u8 frame[2048];
    u32 len = frame_encode(dlci, cr, control, pf, credits, info, n, frame, sizeof frame);
    if (!len) return;
    if (bad_fcs) frame[len - 1] ^= 0x5A;
    // What the frame does to the session as a sound frame, read back as the stack reads it.
    Frame f;
    bool sound = frame_decode(frame, len, &f) == Decode::Ok;
    if (sound && (f.control == DISC || f.control == DM)) {
        // A DLC the remote ends starts anew (its negotiation too).
        if (f.dlci)
            g_session.dlcs.erase(f.dlci);
        else if (f.control == DISC)
            g_session.dlcs.clear();
    }
    if (sound && f.control == UIH && f.has_credits) {
        auto it = g_session.dlcs.find(f.dlci);
        if (it != g_session.dlcs.end() && it->second.cbfc) it->second.to_stack += f.credits;
    }
    // Any data frame may arrive (remote_data tells when one must).
    bool maybe = !g_expect.set && sound && f.control == UIH && f.dlci && f.length;
    if (maybe) {
        u16 handle = 0;
        StackDlc* d = by_dlci(dlci);
        for (auto& [h, x] : g_dlcs)
            if (&x == d) handle = h;
        g_expect = {true, false, false, handle, std::vector<u8>(info, info + n)};
    }
    remote_send(u32(g_session.channel), frame, len);
    if (maybe) g_expect = {};
}

void remote_message(u8 type, bool command, const u8* value, u32 n) {
    u8 info[2 + 127];
    u32 len = message_encode(type, command, value, n, info, sizeof info);
    if (len) remote_frame(0, true, UIH, false, -1, info, len);
}

void remote_pn(u8 dlci, bool command, u8 flow, u16 frame_size, u8 credits) {
    Negotiation pn = {dlci, flow, 7, frame_size, credits};
    u8 v[PN_LENGTH];
    pn_encode(pn, v);
    RemoteDlc& r = g_session.dlcs[dlci];
    if (command) {
        r.remote_asked = true;
        r.offered_flow = flow;
        r.offered_credits = u8(credits & 7);
        r.offered_frame = frame_size;
    } else if (r.stack_asked) {
        // The answer the stack waits for: what both sides take from now.
        r.stack_asked = false;
        r.cbfc = flow == 0xE0;
        r.to_stack = r.cbfc ? credits & 7 : 0;
        r.to_remote = r.cbfc ? r.stack_credits : 0;
        r.frame = frame_size ? frame_size : 127;
    }
    remote_message(MCC_PN, command, v, PN_LENGTH);
}

// What the stack sent on DLCI 0: its control messages, answered as a peer would.
void stack_control(const u8* p, u32 n) {
    Message m;
    u32 at = 0;
    while (at < n && message_decode(p + at, n - at, &m)) {
        at += u32(m.value - (p + at)) + m.length;
        if (m.type == MCC_PN) {
            Negotiation pn;
            if (!pn_decode(m.value, m.length, &pn)) __builtin_trap(); // ours are whole
            RemoteDlc& r = g_session.dlcs[pn.dlci];
            r.stack_frame = pn.frame_size;
            if (m.cr) {
                // The stack negotiates a DLC it opens: the remote agrees to credits and takes
                // its frame size.
                r.stack_asked = true;
                r.stack_credits = pn.credits;
                if (g_answer) remote_pn(pn.dlci, false, pn.flow == 0xF0 ? 0xE0 : 0, pn.frame_size, 7);
            } else if (r.remote_asked) {
                // The stack's answer to the remote's PN: what it agreed to.
                r.remote_asked = false;
                r.cbfc = r.offered_flow == 0xF0 && pn.flow == 0xE0;
                r.to_stack = r.cbfc ? r.offered_credits : 0;
                r.to_remote = r.cbfc ? pn.credits : 0;
                if (r.offered_frame && pn.frame_size > r.offered_frame)
                    __builtin_trap(); // more than the remote offered
                r.frame = pn.frame_size;
            }
        } else if (m.type == MCC_MSC && m.cr && g_answer) {
            remote_message(MCC_MSC, false, m.value, m.length);
        }
    }
}

void frame_from_stack(u32 index, const u8* p, u32 n) {
    if (s32(index) != g_session.channel) {
        // The stack opened a session of its own while the remote had none.
        if (g_session.channel >= 0 && channels[g_session.channel].used) return;
        g_session = {};
        g_session.channel = s32(index);
        g_session.initiator = channels[index].outgoing;
    }
    Frame f;
    if (frame_decode(p, n, &f) != Decode::Ok) __builtin_trap(); // the stack's frames are sound
    if (f.dlci == 0) {
        if (f.control == SABM && g_answer) {
            remote_frame(0, false, UA, true, -1, nullptr, 0);
            g_session.open = true;
        } else if (f.control == UA) {
            g_session.open = true;
        } else if (f.control == DISC) {
            g_session.dlcs.clear();
            if (g_answer) remote_frame(0, false, UA, true, -1, nullptr, 0);
        } else if (f.control == UIH) {
            stack_control(f.info, f.length);
        }
        return;
    }
    switch (f.control) {
    case SABM: {
        if (!g_answer) break;
        bool served = false;
        for (u8 c : kRemoteServers)
            served |= dlci_of(c, true) == f.dlci;
        remote_frame(f.dlci, false, served ? UA : DM, true, -1, nullptr, 0);
        break;
    }
    case DISC:
    case DM:
        g_session.dlcs.erase(f.dlci);
        if (f.control == DISC && g_answer) remote_frame(f.dlci, false, UA, true, -1, nullptr, 0);
        break;
    case UIH: {
        RemoteDlc& r = g_session.dlcs[f.dlci];
        if (f.has_credits && r.cbfc) r.to_remote += f.credits;
        if (!f.length) break;
        if (r.cbfc && --r.to_stack < 0) __builtin_trap(); // beyond the credits it was given
        if (f.length > r.frame) __builtin_trap();         // longer than the remote takes
        StackDlc* d = by_dlci(f.dlci);
        if (!d || d->written.size() < f.length || memcmp(d->written.data(), f.info, f.length))
            __builtin_trap(); // not what was written, in order
        d->written.erase(d->written.begin(), d->written.begin() + f.length);
        break;
    }
    default:
        break;
    }
}

// The remote's data on a DLC; it has to arrive when the stack gave a credit for it (and its
// frame size takes it) on an open DLC.
void remote_data(Input& in, u8 dlci, u32 n) {
    std::vector<u8> data(n);
    for (u32 i = 0; i < n; i++)
        data[i] = u8(i * 11 + dlci);
    RemoteDlc& r = g_session.dlcs[dlci];
    StackDlc* d = by_dlci(dlci);
    u16 handle = 0;
    for (auto& [h, x] : g_dlcs)
        if (&x == d) handle = h;
    bool within = r.cbfc && r.to_remote > 0 && n <= r.stack_frame && n > 0;
    g_expect = {true, within && d && d->state == D_OPEN, false, handle, data};
    if (r.cbfc && r.to_remote > 0 && n > 0) r.to_remote--;
    s32 credits = in.byte() % 4 == 0 ? s32(in.byte() % 8) : -1;
    remote_frame(dlci, true, UIH, credits >= 0, credits, data.data(), n);
    if (g_expect.must && !g_expect.arrived) __builtin_trap();
    g_expect = {};
}

u8 pick_dlci(Input& in) {
    u8 b = in.byte();
    if (b < 240) {
        u8 c = b % 5;
        if (c < 3) return dlci_of(kServers[c], false);
        return dlci_of(kRemoteServers[c - 3], true);
    }
    return b % 64;
}

void remote_open_session() {
    if (g_session.channel >= 0 && channels[g_session.channel].used) return;
    g_session = {};
    g_session.initiator = true;
    g_session.channel = remote_connect(link_of(), kPsm);
    if (g_session.channel >= 0) remote_frame(0, true, SABM, true, -1, nullptr, 0);
}

void remote_op(Input& in) {
    u8 what = in.byte() % 8;
    u8 dlci = pick_dlci(in);
    switch (what) {
    case 0:
        remote_frame(dlci, true, SABM, true, -1, nullptr, 0);
        break;
    case 1:
        remote_frame(dlci, true, DISC, true, -1, nullptr, 0);
        break;
    case 2: {
        static const u8 kFlows[3] = {0xF0, 0xE0, 0x00};
        u16 size = in.byte() % 2 ? u16(in.byte()) : in.u16le() % 1100;
        remote_pn(dlci, in.byte() % 4 != 0, kFlows[in.byte() % 3], size, u8(in.byte() % 8));
        break;
    }
    case 3: {
        u8 v[2] = {u8(dlci << 2 | 3), in.byte()};
        remote_message(MCC_MSC, in.byte() % 4 != 0, v, in.byte() % 3);
        break;
    }
    case 4: {
        // Any message type, length and command bit.
        u8 v[40];
        u32 n = in.bytes(v, sizeof v);
        remote_message(u8(in.byte() % 64), in.byte() % 2, v, n);
        break;
    }
    case 5: {
        // Any frame, its check byte wrong now and then.
        static const u8 kControls[6] = {SABM, UA, DM, DISC, UIH, 0x03};
        u8 info[64];
        u32 n = in.bytes(info, sizeof info);
        s32 credits = in.byte() % 3 == 0 ? in.byte() : -1;
        remote_frame(dlci, in.byte() % 2, kControls[in.byte() % 6], in.byte() % 2,
                     u8(dlci) ? credits : -1, info, n, in.byte() % 16 == 0);
        break;
    }
    default: {
        u32 n = in.byte() % 2 ? in.byte() % 40 : in.u16le() % 1100;
        remote_data(in, dlci, n);
        break;
    }
    }
}

void stack_op(Input& in) {
    u8 which = in.byte() % 9;
    u16 h = g_handles.empty() ? 0 : g_handles[in.byte() % g_handles.size()];
    switch (which) {
    case 0: {
        g_slot = 0xFFFF;
        u8 channel = in.byte() % 4 ? kRemoteServers[in.byte() % 2] : u8(1 + in.byte() % 30);
        u32 r = rfcomm_connect(kRemote, channel, u8(in.byte() % 3 ? 0 : 2), message, 0, &g_slot);
        if (r == 0 && !g_dlcs.count(g_slot)) {
            g_dlcs[g_slot] = {D_WAITING, true, channel, false, {}, {}};
            g_handles.push_back(g_slot);
        }
        g_slot = 0xFFFF;
        break;
    }
    case 1:
        if (!g_pending_accept.empty()) {
            u16 handle = g_pending_accept.front();
            g_pending_accept.erase(g_pending_accept.begin());
            bool yes = in.byte() % 4 != 0;
            if (rfcomm_accept(handle, yes) == 0) g_dlcs[handle].state = yes ? D_OPEN : D_GONE;
        }
        break;
    case 2: {
        std::vector<u8> data(in.byte() % 2 ? in.byte() : in.u16le() % 9000);
        for (size_t i = 0; i < data.size(); i++)
            data[i] = u8(i * 3 + h);
        if (h && rfcomm_write(h, data.data(), u32(data.size())) == 0) {
            if (g_dlcs[h].state != D_OPEN) __builtin_trap();
            g_dlcs[h].written.insert(g_dlcs[h].written.end(), data.begin(), data.end());
        }
        break;
    }
    case 3: {
        if (!h) break;
        u32 n = in.u16le() % 9000, got = 0;
        std::vector<u8> out(n + 1);
        bool skip = in.byte() % 4 == 0;
        u32 r = skip ? rfcomm_skip(h, n, &got) : rfcomm_read(h, out.data(), n, &got);
        StackDlc& d = g_dlcs[h];
        if (r != 0) {
            if (d.state == D_OPEN) __builtin_trap();
            break;
        }
        if (d.state != D_OPEN || got > n || got > d.buffered.size()) __builtin_trap();
        for (u32 i = 0; i < got; i++) {
            if (!skip && out[i] != d.buffered.front()) __builtin_trap(); // not what arrived
            d.buffered.pop_front();
        }
        if (got < n && !d.buffered.empty()) __builtin_trap();
        break;
    }
    case 4: {
        u32 count = 0;
        if (h && rfcomm_available(h, &count) == 0 && count != g_dlcs[h].buffered.size())
            __builtin_trap();
        if (h) {
            bool direct = in.byte() % 2;
            if (rfcomm_set_direct(h, direct) == 0) g_dlcs[h].direct = direct;
        }
        break;
    }
    case 5:
        if (h && rfcomm_disconnect(h) == 0 && g_dlcs[h].state == D_OPEN)
            g_dlcs[h].state = D_CLOSING;
        break;
    case 6:
        if (!g_authorizations.empty()) {
            Authorize a = g_authorizations.front();
            g_authorizations.erase(g_authorizations.begin());
            rfcomm_authorize(a.address, u8(a.channel), in.byte() % 2);
        }
        break;
    case 7:
        if (h) rfcomm_modem_status(h, in.byte());
        break;
    default:
        if (in.byte() % 2)
            rfcomm_unregister(kServers[in.byte() % 3]);
        else
            rfcomm_register(kServers[in.byte() % 3], 0, message, 0, nullptr);
        break;
    }
    step();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, u32(size)};
    controller = {};
    u8 setup = in.byte();
    controller.acl_length = u16(27 + (setup & 7) * 150);
    controller.acl_count = u16(2 + (setup >> 3 & 3));
    start();
    g_session = {};
    g_answer = true;
    g_dlcs.clear();
    g_handles.clear();
    g_pending_accept.clear();
    g_authorizations.clear();
    g_expect = {};
    remote_mtu = setup & 0x20 ? u16(48 + in.byte() * 4) : 0;
    set_data_sink(frame_from_stack);
    set_authorize(authorize);
    remote_listen(kPsm);
    for (u32 i = 0; i < 3; i++)
        rfcomm_register(kServers[i], kSecurity[i], message, 0, nullptr);
    step();
    link_in();
    if (setup & 0x40) remote_open_session();
    while (in.more()) {
        u8 op = in.byte();
        switch (op % 8) {
        case 0:
            remote_open_session();
            break;
        case 1:
        case 2:
        case 3:
            remote_op(in);
            break;
        case 4:
        case 5:
            stack_op(in);
            break;
        case 6:
            g_answer = !g_answer;
            break;
        default: {
            u8 what = in.byte() % 8;
            if (what == 0 && g_session.channel >= 0) {
                remote_disconnect(u32(g_session.channel));
            } else if (what == 1) {
                link_down(link_of());
                link_in();
            } else {
                advance(u64(in.byte()) * 1000000);
            }
            break;
        }
        }
    }
    finish();
    for (auto& [h, d] : g_dlcs)
        if (d.state != D_GONE) __builtin_trap(); // never told gone
    return 0;
}
