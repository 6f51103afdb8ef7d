// L2CAP's channels and signalling against a remote on one or two links: channels the remote opens
// to servers that ask for nothing, for authentication or for authorization, channels the stack
// opens, data both ways, and among them signalling commands of any code, identifier and fields
// (the channels' identifiers or others), data frames for any channel, answers that never come
// (time-outs), lost links and failed authentication. The channel callbacks hear of a channel in
// order (opened or connected, data and sent while open, then gone, nothing after), data up to
// what the channel takes arrives unchanged on an open channel and nothing else arrives, every
// frame sent is told sent once, every request of the remote that the stack understands gets its
// answer, and the remote never gets more than its MTU; no block is lost.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "kits/btstack/btstack.h"
#include "kits/btstack/l2cap/l2cap.h"
#include "kits/btstack/l2cap/l2cap_frame.h"
#include "tests/fuzz/btstack_fuzz_host.h"

using namespace btfuzz;

namespace {

constexpr u16 kPsms[4] = {0x1001, 0x1003, 0x1005, 0x1007}; // plain, authorize, authenticate, none
constexpr u8 kSecurity[3] = {0, L2CAP_AUTHORIZE, L2CAP_AUTHENTICATE};

enum : u8 { C_PENDING = 1, C_OPEN, C_GONE };
struct StackChannel {
    u8 state;
    bool outgoing;
    u16 in_mtu;
    u16 handle;
    u32 sends, sent; // frames taken by l2cap_send, L2CAP_SENT messages
    std::deque<std::vector<u8>> to_remote; // payloads sent, in order
};
std::map<u16, StackChannel> g_ch;
std::vector<u16> g_cids; // every cid the stack told of, for the input to pick
u16 g_slot;              // where l2cap_connect writes the cid (before it may tell of it)

// The data frame being delivered, and whether it has to arrive.
struct Expected {
    bool set, must, arrived;
    u16 cid;
    std::vector<u8> bytes;
} g_expect;

// Requests of the remote waiting for an answer with their identifier: the codes that answer.
struct Asked {
    u8 id;
    u8 answer;
};
std::vector<Asked> g_asked;

struct Authorize {
    u8 address[6];
    u16 psm;
};
std::vector<Authorize> g_authorizations;

void message(const L2capMessage* m, u32 cookie) {
    if (m->kind == L2CAP_REGISTERED) return;
    auto it = g_ch.find(m->cid);
    switch (m->kind) {
    case L2CAP_INCOMING:
        if (it != g_ch.end() || cookie == 0) __builtin_trap(); // a channel told twice
        g_ch[m->cid] = {C_OPEN, false, m->in_mtu, m->handle, 0, 0, {}};
        g_cids.push_back(m->cid);
        return;
    case L2CAP_CONNECTED:
        if (it == g_ch.end() && m->cid == g_slot) {
            // Told within l2cap_connect itself.
            it = g_ch.emplace(m->cid, StackChannel{C_PENDING, true, 0, 0, 0, 0, {}}).first;
            g_cids.push_back(m->cid);
        }
        if (it == g_ch.end() || !it->second.outgoing || it->second.state != C_PENDING)
            __builtin_trap();
        it->second.state = m->result == L2CAP_OK ? C_OPEN : C_GONE;
        it->second.in_mtu = m->in_mtu;
        it->second.handle = m->handle;
        return;
    case L2CAP_DISCONNECTED:
        if (it == g_ch.end() || it->second.state == C_GONE) __builtin_trap();
        it->second.state = C_GONE;
        return;
    case L2CAP_DATA: {
        u32 n = sb_chain_length(m->data);
        std::vector<u8> got(n);
        sb_copy_out(m->data, 0, got.data(), n);
        sb_free(m->data);
        if (it == g_ch.end() || it->second.state != C_OPEN || n > it->second.in_mtu)
            __builtin_trap();
        if (!g_expect.set || g_expect.arrived || g_expect.cid != m->cid || got != g_expect.bytes)
            __builtin_trap(); // data the remote never sent on this channel
        g_expect.arrived = true;
        return;
    }
    case L2CAP_SENT:
        if (it == g_ch.end() || it->second.state == C_GONE || ++it->second.sent > it->second.sends)
            __builtin_trap();
        return;
    default:
        __builtin_trap();
    }
}

void authorize(const BtLinkEvent* e) {
    if (e->service != 0) __builtin_trap();
    Authorize a;
    memcpy(a.address, e->address, 6);
    a.psm = e->channel;
    g_authorizations.push_back(a);
}

// What the stack sent the remote that is not a model channel's data: signalling answers.
void frame_from_stack(u16, const u8* p, u32 n) {
    u32 at = 0;
    l2cap::Command c;
    while (l2cap::command_next(p, n, &at, &c)) {
        for (size_t i = 0; i < g_asked.size(); i++) {
            if (g_asked[i].id != c.id) continue;
            if (c.code == l2cap::COMMAND_REJECT || c.code == g_asked[i].answer) {
                g_asked.erase(g_asked.begin() + long(i));
                break;
            }
        }
    }
}

void data_from_stack(u32 index, const u8* p, u32 n) {
    auto it = g_ch.find(channels[index].stack_cid);
    if (it == g_ch.end() || it->second.to_remote.empty()) __builtin_trap(); // nothing was sent
    std::vector<u8> want = it->second.to_remote.front();
    it->second.to_remote.pop_front();
    if (want.size() != n || (n && memcmp(want.data(), p, n))) __builtin_trap();
}

u16 pick_cid(Input& in) {
    u8 b = in.byte();
    if (b < 200 && !g_cids.empty()) return g_cids[b % g_cids.size()];
    if (b < 230) {
        u32 k = b % kChannels;
        return channels[k].used ? channels[k].remote_cid : u16(0x0040 + k);
    }
    return in.u16le();
}

// The remote's data frame for a channel of the stack: it must arrive when the channel is open
// and takes its length.
void data_frame(Input& in, u16 handle, u16 cid, const u8* payload, u32 n, u32 piece) {
    auto it = g_ch.find(cid);
    g_expect = {true, it != g_ch.end() && it->second.state == C_OPEN && n <= it->second.in_mtu &&
                          handle == it->second.handle,
                false, cid, std::vector<u8>(payload, payload + n)};
    std::vector<u8> frame(4 + n);
    l2cap::frame_encode(cid, payload, n, frame.data(), u32(frame.size()));
    send_frame(handle, frame.data(), u32(frame.size()), piece);
    (void)in;
    step();
    if (g_expect.must && !g_expect.arrived) __builtin_trap();
    g_expect = {};
}

// A signalling frame of commands from the input; the requests the stack understands are
// remembered until answered.
void signalling(Input& in, u16 handle) {
    u8 payload[300];
    u32 n = 0;
    u32 count = 1 + in.byte() % 3;
    for (u32 k = 0; k < count && n < 200; k++) {
        u8 code = in.byte() % 13;
        u8 id = in.byte();
        u8 data[64];
        u32 len = 0;
        auto put16 = [&](u16 v) {
            data[len++] = u8(v);
            data[len++] = u8(v >> 8);
        };
        switch (code) {
        case l2cap::CONNECTION_REQUEST:
            put16(kPsms[in.byte() % 4]);
            put16(pick_cid(in));
            break;
        case l2cap::CONNECTION_RESPONSE:
        case l2cap::CONFIGURE_RESPONSE:
        case l2cap::DISCONNECTION_REQUEST:
        case l2cap::DISCONNECTION_RESPONSE:
            put16(pick_cid(in));
            put16(pick_cid(in));
            put16(u16(in.byte() % 5));
            put16(u16(in.byte() % 2));
            break;
        case l2cap::CONFIGURE_REQUEST: {
            put16(pick_cid(in));
            put16(u16(in.byte() % 4 == 0)); // continuation
            u32 options = in.byte() % 4;
            for (u32 o = 0; o < options && len + 2 <= sizeof data; o++) {
                u8 type = in.byte() % 6;
                if (type == 5) type = u8(0x80 | in.byte());
                u8 l = type == 1 ? 2 : in.byte() % 6;
                if (in.byte() % 16 == 0) l = in.byte();
                data[len++] = type;
                data[len++] = l;
                u16 mtu = in.byte() % 2 ? u16(40 + in.byte()) : in.u16le();
                for (u32 i = 0; i < l && len < sizeof data; i++)
                    data[len++] = i == 0 ? u8(mtu) : i == 1 ? u8(mtu >> 8) : in.byte();
            }
            break;
        }
        default:
            len = in.bytes(data, 24);
            break;
        }
        if (len > sizeof data) len = sizeof data;
        u32 declared = in.byte() % 16 == 0 ? len + in.byte() % 8 : len;
        payload[n] = code;
        payload[n + 1] = id;
        payload[n + 2] = u8(declared);
        payload[n + 3] = u8(declared >> 8);
        memcpy(payload + n + 4, data, len);
        n += 4 + len;
    }
    // The commands as the frame holds them (a length that runs past the frame ends the walk):
    // the requests the stack understands are answered.
    u32 at = 0;
    l2cap::Command c;
    while (l2cap::command_next(payload, n, &at, &c)) {
        u8 answer = 0;
        if (c.code == l2cap::CONNECTION_REQUEST || c.code == l2cap::CONFIGURE_REQUEST ||
            c.code == l2cap::DISCONNECTION_REQUEST) {
            answer = c.length < 4 ? u8(l2cap::COMMAND_REJECT) : u8(c.code + 1);
        } else if (c.code == l2cap::ECHO_REQUEST) {
            answer = l2cap::ECHO_RESPONSE;
        } else if (c.code == l2cap::INFORMATION_REQUEST && c.length >= 2) {
            answer = l2cap::INFORMATION_RESPONSE;
        } else if (c.code == 0 || c.code > l2cap::INFORMATION_RESPONSE) {
            answer = l2cap::COMMAND_REJECT;
        }
        if (answer) g_asked.push_back({c.id, answer});
    }
    u8 frame[4 + sizeof payload];
    u32 f = l2cap::frame_encode(l2cap::CID_SIGNALLING, payload, n, frame, sizeof frame);
    send_frame(handle, frame, f, in.byte() % 4 ? 0 : 4 + in.byte() % 16);
    step();
    if (!g_asked.empty()) __builtin_trap(); // a request the stack left unanswered
}

void stack_call(Input& in) {
    u8 which = in.byte() % 6;
    switch (which) {
    case 0: {
        u16 mtu = in.byte() % 2 ? u16(48 + in.byte()) : 0;
        u8 security = kSecurity[in.byte() % 3];
        const u8* address = in.byte() % 8 ? kRemote : kLocal;
        g_slot = 0xFFFF;
        u32 r = l2cap_connect(address, kPsms[in.byte() % 4], mtu, security, message, 1, &g_slot);
        if (r == 0 && !g_ch.count(g_slot)) {
            g_ch[g_slot] = {C_PENDING, true, 0, 0, 0, 0, {}};
            g_cids.push_back(g_slot);
        }
        g_slot = 0xFFFF;
        break;
    }
    case 1:
        if (!g_cids.empty()) l2cap_disconnect(g_cids[in.byte() % g_cids.size()]);
        break;
    case 2: {
        if (g_cids.empty()) break;
        u16 cid = g_cids[in.byte() % g_cids.size()];
        std::vector<u8> data(in.byte() % 2 ? in.byte() : in.u16le() % 1500);
        for (size_t i = 0; i < data.size(); i++)
            data[i] = u8(i * 13 + cid);
        StackBuf* b = sb_alloc(u32(data.size()));
        if (!data.empty()) memcpy(sb_data(b), data.data(), data.size());
        if (l2cap_send(cid, b) == 0) {
            StackChannel& c = g_ch[cid];
            if (c.state != C_OPEN) __builtin_trap(); // taken for a channel that is not open
            c.sends++;
            c.to_remote.push_back(data);
        } else {
            sb_free(b);
        }
        break;
    }
    case 3:
        if (!g_authorizations.empty()) {
            Authorize a = g_authorizations.front();
            g_authorizations.erase(g_authorizations.begin());
            l2cap_authorize(a.address, a.psm, in.byte() % 2);
        }
        break;
    case 4:
        l2cap_unregister(kPsms[in.byte() % 3]);
        break;
    default: {
        u16 psm = 0;
        l2cap_register(in.byte() % 2 ? kPsms[in.byte() % 4] : 0, u16(in.byte() % 2 ? 48 : 0),
                       kSecurity[in.byte() % 3], message, 2, &psm);
        break;
    }
    }
    step();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, u32(size)};
    controller = {};
    u8 setup = in.byte();
    controller.acl_length = u16(27 + (setup & 7) * 100);
    controller.acl_count = u16(1 + (setup >> 3 & 3));
    controller.auth_status = setup & 0x20 ? 5 : 0;
    start();
    g_ch.clear();
    g_cids.clear();
    g_expect = {};
    g_asked.clear();
    g_authorizations.clear();
    remote_mtu = setup & 0x40 ? u16(48 + in.byte()) : 0;
    set_authorize(authorize);
    set_frame_sink(frame_from_stack);
    set_data_sink(data_from_stack);
    const u16 mtus[3] = {0, 48, 1000};
    for (u32 i = 0; i < 3; i++)
        l2cap_register(kPsms[i], mtus[(setup >> 7) + i > 2 ? 0 : (setup >> 7) + i], kSecurity[i],
                       message, 1, nullptr);
    remote_listen(kPsms[0]);
    remote_listen(kPsms[1]);
    u16 handle = link_in();
    while (in.more()) {
        u8 op = in.byte();
        switch (op % 9) {
        case 0:
            remote_connect(handle, kPsms[in.byte() % 4]);
            break;
        case 1:
        case 2:
            signalling(in, handle);
            break;
        case 3: {
            u8 payload[255];
            u32 n = in.bytes(payload, sizeof payload);
            data_frame(in, handle, pick_cid(in), payload, n, in.byte() % 4 ? 0 : 4 + in.byte());
            break;
        }
        case 4: {
            u32 k = in.byte() % kChannels;
            if (!channels[k].open) break;
            std::vector<u8> payload(in.byte() % 2 ? in.byte() : in.u16le() % 1200);
            for (size_t i = 0; i < payload.size(); i++)
                payload[i] = u8(i * 7 + k);
            data_frame(in, handle, channels[k].stack_cid, payload.data(), u32(payload.size()), 0);
            break;
        }
        case 5:
            remote_disconnect(in.byte() % kChannels);
            break;
        case 6:
        case 7:
            stack_call(in);
            break;
        default: {
            u8 what = in.byte() % 8;
            if (what == 0) {
                link_down(handle);
                handle = link_in();
            } else if (what == 1) {
                controller.auth_status = controller.auth_status ? 0 : 5;
            } else {
                advance(u64(in.byte()) * 1000000);
            }
            break;
        }
        }
    }
    finish();
    for (auto& [cid, c] : g_ch)
        if (c.state != C_GONE) __builtin_trap(); // a channel never told gone
    return 0;
}
