// The stack's port on the host with the controller and remote models (btstack_fuzz_host.h).
#include "tests/fuzz/btstack_fuzz_host.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/btstack_internal.h"
#include "kits/btstack/hci.h"
#include "kits/btstack/l2cap/l2cap_frame.h"

namespace btfuzz {
Controller controller;
LinkLog links;
Channel channels[kChannels];
u16 remote_mtu;
} // namespace btfuzz

using namespace btfuzz;

namespace {

u64 g_now = 1000000;
std::vector<u8> g_line; // what the stack wrote on the H4 line, not read yet
u8 g_uart_word;         // the port record the stack is given

// Packets from the controller to the stack, delivered by the steps.
struct ToStack {
    u8 kind; // H4_EVENT or H4_ACL
    std::vector<u8> bytes;
};
std::vector<ToStack> g_to_stack;

// The controller's state as the events it delivered left it.
struct Pending {
    bool waiting;
    u16 op;
    u64 sent;
} g_command;
std::map<u16, u32> g_links;        // handle -> links of that handle (a duplicate is kept)
std::map<u16, u32> g_in_flight;    // ACL packets not completed, by handle
u32 g_in_flight_total;
std::map<u16, std::vector<u8>> g_join; // frames the stack is sending, by handle
std::map<u16, std::vector<u8>> g_addresses; // handle -> address, for the models' links
std::map<u16, u32> g_sco_handles;          // handles of SCO links
u16 g_fresh_handle = 0x0E00;
u16 g_next_handle = 0x0001;
bool g_started;

CommandFn g_command_hook;
AuthorizeFn g_authorize;
LinkFn g_link_observer;
DataFn g_data;
FrameFn g_signals;
std::vector<u16> g_listening;
// The largest MTU the remote told the stack in any Configure Request, by link and stack cid.
std::map<u32, u16> g_mtu_told;
u8 g_next_id = 1;
u16 g_next_cid = 0x0040;

void trap() {
    __builtin_trap();
}

void queue_event(u8 code, const u8* params, u32 n) {
    if (n > 255) trap();
    ToStack t{H4_EVENT, {}};
    t.bytes.push_back(code);
    t.bytes.push_back(u8(n));
    t.bytes.insert(t.bytes.end(), params, params + n);
    g_to_stack.push_back(std::move(t));
}

void complete(u16 op, u8 status, const u8* ret = nullptr, u32 n = 0) {
    u8 p[256] = {1, u8(op), u8(op >> 8), status};
    if (n > sizeof p - 4) n = sizeof p - 4;
    if (n) memcpy(p + 4, ret, n);
    queue_event(hci::EV_COMMAND_COMPLETE, p, 4 + n);
}

void status(u16 op, u8 s) {
    u8 p[4] = {s, 1, u8(op), u8(op >> 8)};
    queue_event(hci::EV_COMMAND_STATUS, p, 4);
}

void connection_complete(u8 s, u16 handle, const u8* address, u8 type = 1) {
    u8 p[11] = {s, u8(handle), u8(handle >> 8)};
    memcpy(p + 3, address, 6);
    p[9] = type;
    p[10] = 0;
    queue_event(hci::EV_CONNECTION_COMPLETE, p, 11);
}

u16 new_handle() {
    for (;;) {
        u16 h = g_next_handle++;
        if (g_next_handle > 0x0EFF) g_next_handle = 1;
        if (!g_links.count(h) && !g_addresses.count(h) && !g_sco_handles.count(h)) return h;
    }
}

// The controller's own answer to a command of the stack.
void answer(u16 op, const u8* p, u32 n) {
    using namespace hci;
    switch (op) {
    case OP_RESET:
        return complete(op, 0);
    case OP_READ_BUFFER_SIZE: {
        u8 r[7] = {u8(controller.acl_length), u8(controller.acl_length >> 8), 48,
                   u8(controller.acl_count),  u8(controller.acl_count >> 8),  1, 0};
        return complete(op, 0, r, 7);
    }
    case OP_READ_BD_ADDR:
        return complete(op, 0, kLocal, 6);
    case OP_READ_LOCAL_VERSION: {
        u8 r[8] = {2, 0, 0, 2, 10, 0, 0, 0};
        return complete(op, 0, r, 8);
    }
    case OP_CREATE_CONNECTION:
        status(op, 0);
        if (n < 6) return;
        if (controller.connect_status) return connection_complete(controller.connect_status, 0, p);
        {
            u16 h = new_handle();
            g_addresses[h] = std::vector<u8>(p, p + 6);
            return connection_complete(0, h, p);
        }
    case OP_ACCEPT_CONNECTION: {
        status(op, 0);
        if (n < 6) return;
        u16 h = new_handle();
        g_addresses[h] = std::vector<u8>(p, p + 6);
        return connection_complete(0, h, p);
    }
    case OP_REJECT_CONNECTION:
        status(op, 0);
        if (n >= 7) connection_complete(p[6], 0, p);
        return;
    case OP_DISCONNECT: {
        status(op, 0);
        if (n < 2) return;
        u8 e[4] = {0, p[0], u8(p[1] & 0x0F), 0x16};
        return queue_event(EV_DISCONNECTION_COMPLETE, e, 4);
    }
    case OP_AUTHENTICATION_REQUESTED: {
        status(op, 0);
        if (n < 2) return;
        u8 e[3] = {controller.auth_status, p[0], u8(p[1] & 0x0F)};
        return queue_event(EV_AUTHENTICATION_COMPLETE, e, 3);
    }
    case OP_ADD_SCO_CONNECTION: {
        status(op, 0);
        if (n < 2) return;
        u16 acl = u16((p[0] | p[1] << 8) & 0x0FFF);
        auto it = g_addresses.find(acl);
        if (it == g_addresses.end()) return;
        return connection_complete(0, new_handle(), it->second.data(), 0);
    }
    case OP_REMOTE_NAME_REQUEST: {
        status(op, 0);
        if (n < 6) return;
        u8 e[255] = {0};
        memcpy(e + 1, p, 6);
        memcpy(e + 7, "remote", 7);
        return queue_event(EV_REMOTE_NAME_COMPLETE, e, 255);
    }
    case OP_INQUIRY:
        return status(op, 0);
    case OP_READ_LOCAL_NAME: {
        u8 r[248] = {'h', 'a', 'n', 'd', 's', 'e', 't'};
        return complete(op, 0, r, 248);
    }
    case OP_READ_CLASS_OF_DEVICE: {
        u8 r[3] = {0x04, 0x02, 0x50};
        return complete(op, 0, r, 3);
    }
    default:
        return complete(op, 0);
    }
}

void command_from_stack(const u8* p, u32 n) {
    hci::Command c;
    if (!hci::command_decode(p, n, &c)) trap();
    // One command at a time: a second only after the first was answered or timed out.
    if (g_command.waiting && g_now - g_command.sent < HCI_TIMEOUT_US) trap();
    g_command = {true, c.op, g_now};
    if (g_command_hook && g_command_hook(c.op, c.params, c.length)) return;
    if (controller.answer) answer(c.op, c.params, c.length);
}

void l2cap_from_stack(u16 handle, const std::vector<u8>& frame);

void acl_from_stack(const u8* p, u32 n) {
    u16 handle = u16((p[0] | p[1] << 8) & 0x0FFF);
    u8 pb = u8(p[1] >> 4 & 3);
    u32 len = u32(p[2] | p[3] << 8);
    if (len != n - 4 || len == 0) trap();
    if (!g_links.count(handle)) trap(); // a packet for a link that is not up
    u32 max = controller.acl_length ? controller.acl_length : 27;
    if (len > max) trap();
    g_in_flight[handle]++;
    if (++g_in_flight_total > controller.acl_count) trap(); // beyond the controller's buffers
    std::vector<u8>& join = g_join[handle];
    if (pb == 2) {
        if (!join.empty()) trap(); // a frame started before the last was whole
    } else if (pb == 1) {
        if (join.empty()) trap();
    } else {
        trap();
    }
    join.insert(join.end(), p + 4, p + n);
    if (join.size() < 4) trap(); // the first packet holds the basic header
    u32 want = 4u + u32(join[0] | join[1] << 8);
    if (join.size() > want) trap();
    if (join.size() == want) {
        std::vector<u8> frame;
        frame.swap(join);
        l2cap_from_stack(handle, frame);
    }
}

// Reads whole packets off the line; true when there were any.
bool read_line() {
    bool any = false;
    size_t at = 0;
    for (;;) {
        size_t left = g_line.size() - at;
        if (!left) break;
        u8 kind = g_line[at];
        if (kind == H4_COMMAND) {
            if (left < 4 || left < 4u + g_line[at + 3]) break;
            u32 n = 3u + g_line[at + 3];
            std::vector<u8> c(g_line.begin() + long(at + 1), g_line.begin() + long(at + 1 + n));
            at += 1 + n;
            command_from_stack(c.data(), n);
        } else if (kind == H4_ACL) {
            if (left < 5) break;
            u32 n = 4u + u32(g_line[at + 3] | g_line[at + 4] << 8);
            if (left < 1 + n) break;
            std::vector<u8> a(g_line.begin() + long(at + 1), g_line.begin() + long(at + 1 + n));
            at += 1 + n;
            acl_from_stack(a.data(), n);
        } else {
            trap(); // not a packet the host sends
        }
        any = true;
    }
    g_line.erase(g_line.begin(), g_line.begin() + long(at));
    return any;
}

// The controller's state follows every event it delivers (the target's own as well).
void observe_event(const std::vector<u8>& e) {
    if (e.size() < 2 || e[1] != e.size() - 2) return;
    const u8* p = e.data() + 2;
    u32 n = e[1];
    switch (e[0]) {
    case hci::EV_COMMAND_COMPLETE:
        if (n >= 3 && g_command.waiting && u16(p[1] | p[2] << 8) == g_command.op)
            g_command.waiting = false;
        break;
    case hci::EV_COMMAND_STATUS:
        if (n >= 4 && g_command.waiting && u16(p[2] | p[3] << 8) == g_command.op)
            g_command.waiting = false;
        break;
    case hci::EV_CONNECTION_COMPLETE:
        if (n == 11 && p[0] == 0 && p[9] == 1) g_links[u16((p[1] | p[2] << 8) & 0x0FFF)]++;
        if (n == 11 && p[0] == 0 && p[9] != 1) g_sco_handles[u16((p[1] | p[2] << 8) & 0x0FFF)]++;
        break;
    case hci::EV_DISCONNECTION_COMPLETE:
        if (n == 4 && p[0] == 0) {
            u16 h = u16((p[1] | p[2] << 8) & 0x0FFF);
            // The controller drops what it still had of the handle: those buffers are free.
            g_in_flight_total -= g_in_flight[h];
            g_in_flight.erase(h);
            g_join.erase(h);
            g_sco_handles.erase(h);
            auto it = g_links.find(h);
            if (it != g_links.end() && --it->second == 0) {
                g_links.erase(it);
                g_addresses.erase(h);
                for (Channel& c : channels)
                    if (c.used && c.handle == h) c = {};
            }
        }
        break;
    case hci::EV_NUMBER_OF_COMPLETED_PACKETS:
        if (n >= 1 && n == 1u + 4u * p[0]) {
            for (u32 i = 0; i < p[0]; i++) {
                u16 h = u16((p[1 + 4 * i] | p[2 + 4 * i] << 8) & 0x0FFF);
                u32 k = u32(p[3 + 4 * i] | p[4 + 4 * i] << 8);
                u32& f = g_in_flight[h];
                if (k > f) k = f;
                f -= k;
                g_in_flight_total -= k;
            }
        }
        break;
    case hci::EV_HARDWARE_ERROR:
        break;
    default:
        break;
    }
}

// A controller never gives a new link the handle of one that is up: a completion of the
// target's that would is given a fresh handle.
void fresh_handle(std::vector<u8>& e) {
    if (e.size() != 13 || e[0] != hci::EV_CONNECTION_COMPLETE || e[1] != 11 || e[2] != 0) return;
    u16 h = u16((e[3] | e[4] << 8) & 0x0FFF);
    if (!g_links.count(h) && !g_sco_handles.count(h)) return;
    // The fresh handles share their range with the model's own (new_handle): skip any in use.
    do {
        if (++g_fresh_handle > 0x0EFF) g_fresh_handle = 0x0E00;
    } while (g_links.count(g_fresh_handle) || g_sco_handles.count(g_fresh_handle) ||
             g_addresses.count(g_fresh_handle));
    e[3] = u8(g_fresh_handle);
    e[4] = u8(g_fresh_handle >> 8);
}

StackBuf* chain_of(const std::vector<u8>& bytes) {
    // Two buffers when there is more than one byte, so that chains are walked.
    u32 n = u32(bytes.size());
    u32 first = n > 1 ? n / 2 : n;
    StackBuf* a = sb_alloc(first);
    if (first) memcpy(sb_data(a), bytes.data(), first);
    if (n > first) {
        StackBuf* b = sb_alloc(n - first);
        memcpy(sb_data(b), bytes.data() + first, n - first);
        a->next = ptr_word(b);
    }
    return a;
}

bool deliver() {
    if (g_to_stack.empty()) return false;
    std::vector<ToStack> batch;
    batch.swap(g_to_stack);
    for (ToStack& t : batch) {
        if (t.kind == H4_EVENT) observe_event(t.bytes);
        btstack_h4_received(t.kind, chain_of(t.bytes));
    }
    return true;
}

void give_credits() {
    if (!controller.give_credits || !g_in_flight_total) return;
    u8 p[1 + 4 * 60] = {0};
    u32 k = 0;
    for (auto& [h, count] : g_in_flight) {
        if (!count || k == 60) continue;
        p[1 + 4 * k] = u8(h);
        p[2 + 4 * k] = u8(h >> 8);
        p[3 + 4 * k] = u8(count);
        p[4 + 4 * k] = u8(count >> 8);
        k++;
    }
    p[0] = u8(k);
    if (k) queue_event(hci::EV_NUMBER_OF_COMPLETED_PACKETS, p, 1 + 4 * k);
}

// --- The remote's L2CAP ------------------------------------------------------------------

void remote_signal(u16 handle, u8 code, u8 id, const u8* data, u32 n) {
    u8 cmd[4 + 64];
    u8 frame[4 + sizeof cmd];
    u32 len = l2cap::command_encode(code, id, data, n, cmd, sizeof cmd);
    u32 f = l2cap::frame_encode(l2cap::CID_SIGNALLING, cmd, len, frame, sizeof frame);
    send_frame(handle, frame, f);
}

Channel* by_remote_cid(u16 handle, u16 cid) {
    for (Channel& c : channels)
        if (c.used && c.handle == handle && c.remote_cid == cid) return &c;
    return nullptr;
}

Channel* new_channel(u16 handle, u16 psm) {
    for (Channel& c : channels) {
        if (c.used) continue;
        c = {};
        c.used = true;
        c.handle = handle;
        c.psm = psm;
        c.remote_cid = g_next_cid++;
        if (g_next_cid == 0) g_next_cid = 0x0040;
        c.stack_mtu = l2cap::MTU_DEFAULT;
        return &c;
    }
    return nullptr;
}

void remote_configure(Channel& c) {
    u8 p[8];
    l2cap::put16(p, c.stack_cid);
    l2cap::put16(p + 2, 0);
    u32 n = 4;
    if (remote_mtu) {
        p[4] = l2cap::OPTION_MTU;
        p[5] = 2;
        l2cap::put16(p + 6, remote_mtu);
        n = 8;
    }
    remote_signal(c.handle, l2cap::CONFIGURE_REQUEST, g_next_id++, p, n);
}

void check_open(Channel& c) {
    if (c.ours_done && c.theirs_done) c.open = true;
}

void remote_signalling(u16 handle, const u8* p, u32 n) {
    using namespace l2cap;
    u32 at = 0;
    Command cmd;
    while (command_next(p, n, &at, &cmd)) {
        const u8* d = cmd.data;
        switch (cmd.code) {
        case CONNECTION_REQUEST: {
            if (cmd.length < 4) break;
            u16 psm = get16(d), scid = get16(d + 2);
            bool listening = false;
            for (u16 l : g_listening)
                listening |= l == psm;
            Channel* c = listening ? new_channel(handle, psm) : nullptr;
            u8 r[8];
            put16(r, c ? c->remote_cid : 0);
            put16(r + 2, scid);
            put16(r + 4, c ? CONN_SUCCESS : CONN_BAD_PSM);
            put16(r + 6, 0);
            remote_signal(handle, CONNECTION_RESPONSE, cmd.id, r, 8);
            if (c) {
                c->stack_cid = scid;
                remote_configure(*c);
            }
            break;
        }
        case CONNECTION_RESPONSE: {
            if (cmd.length < 8) break;
            u16 dcid = get16(d), scid = get16(d + 2), result = get16(d + 4);
            Channel* c = by_remote_cid(handle, scid);
            if (!c || !c->outgoing || c->stack_cid) break;
            if (result == CONN_PENDING) break;
            c->result = u8(result);
            if (result != CONN_SUCCESS) {
                *c = {};
                break;
            }
            c->stack_cid = dcid;
            remote_configure(*c);
            break;
        }
        case CONFIGURE_REQUEST: {
            if (cmd.length < 4) break;
            Channel* c = by_remote_cid(handle, get16(d));
            u8 r[6];
            put16(r, c ? c->stack_cid : 0);
            put16(r + 2, 0);
            put16(r + 4, CONF_SUCCESS);
            Options o;
            if (c && options_decode(d + 4, cmd.length - 4u, &o) && o.has_mtu) c->stack_mtu = o.mtu;
            remote_signal(handle, CONFIGURE_RESPONSE, cmd.id, r, 6);
            if (c && !(get16(d + 2) & 1)) {
                c->theirs_done = true;
                check_open(*c);
            }
            break;
        }
        case CONFIGURE_RESPONSE: {
            if (cmd.length < 6) break;
            Channel* c = by_remote_cid(handle, get16(d));
            if (c && get16(d + 4) == CONF_SUCCESS) {
                c->ours_done = true;
                check_open(*c);
            }
            break;
        }
        case DISCONNECTION_REQUEST: {
            if (cmd.length < 4) break;
            Channel* c = by_remote_cid(handle, get16(d));
            remote_signal(handle, DISCONNECTION_RESPONSE, cmd.id, d, 4);
            if (c && c->stack_cid == get16(d + 2)) *c = {};
            break;
        }
        case DISCONNECTION_RESPONSE: {
            if (cmd.length < 4) break;
            Channel* c = by_remote_cid(handle, get16(d + 2));
            if (c) *c = {};
            break;
        }
        case ECHO_REQUEST:
            remote_signal(handle, ECHO_RESPONSE, cmd.id, nullptr, 0);
            break;
        case INFORMATION_REQUEST: {
            u8 r[4] = {cmd.length >= 2 ? d[0] : u8(0), cmd.length >= 2 ? d[1] : u8(0), 1, 0};
            remote_signal(handle, INFORMATION_RESPONSE, cmd.id, r, 4);
            break;
        }
        default:
            break;
        }
    }
    if (at != n) trap(); // the stack's own signalling is whole
}

void l2cap_from_stack(u16 handle, const std::vector<u8>& frame) {
    l2cap::Frame f;
    if (!l2cap::frame_decode(frame.data(), u32(frame.size()), &f)) trap();
    if (f.cid == l2cap::CID_SIGNALLING) {
        if (g_signals) g_signals(handle, f.payload, f.length);
        return remote_signalling(handle, f.payload, f.length);
    }
    Channel* c = by_remote_cid(handle, f.cid);
    if (!c) {
        if (g_signals) g_signals(handle, frame.data(), u32(frame.size()));
        return;
    }
    u32 mtu = remote_mtu ? remote_mtu : l2cap::MTU_DEFAULT;
    auto told = g_mtu_told.find(u32(handle) << 16 | c->stack_cid);
    if (told != g_mtu_told.end() && told->second > mtu) mtu = told->second;
    if (f.length > mtu) trap(); // more than the remote takes
    if (g_data) g_data(u32(c - channels), f.payload, f.length);
}

void link_handler(const BtLinkEvent* e) {
    switch (e->code) {
    case BT_LINK_UP:
        links.ups++;
        break;
    case BT_LINK_DOWN:
        links.downs++;
        break;
    case BT_AUTH_COMPLETE:
        links.auths++;
        break;
    case BT_PIN_REQUEST: {
        links.pins++;
        static const u8 pin[4] = {'0', '0', '0', '0'};
        btstack_pin_reply(e->address, pin, 4);
        break;
    }
    case BT_LINK_KEY_REQUEST:
        links.keys++;
        btstack_link_key_reply(e->address, nullptr);
        break;
    case BT_AUTHORIZE:
        links.authorizes++;
        links.last_authorize_service = e->service;
        links.last_authorize_channel = e->channel;
        if (g_authorize) g_authorize(e);
        break;
    default:
        break;
    }
    if (g_link_observer) g_link_observer(e);
}

void ready(u16, u32, const u8*) {}

} // namespace

// --- The port ------------------------------------------------------------------------------

extern "C" void word_range_fault(uptr) {
    abort();
}

void panic(const char*, int, const char*, ...) {
    abort();
}

u64 diziv_time_us() {
    return g_now;
}
void diziv_enter() {}
void diziv_exit() {}
void diziv_wait(u64) {}
void diziv_signal() {}
bool diziv_stopping() {
    return false;
}
bool diziv_take_rx_ready() {
    return false;
}
bool diziv_take_tx_done() {
    return false;
}
UartPort* diziv_uart() {
    return reinterpret_cast<UartPort*>(&g_uart_word);
}
void diziv_get_settings(DizivSettings* out) {
    memset(out, 0, sizeof *out);
}
void diziv_parse_settings(DizivSettings*, const char*) {}
void diziv_put_settings(const DizivSettings*) {}
u32 diziv_uart_open() {
    return 0;
}
void diziv_uart_reopen() {}
u32 diziv_start(u32, u32, void (*)(u32, u32), u32, u32) {
    btstack_prepare_step();
    btstack_start_step();
    return 0;
}
u32 diziv_uart_write(const void* buffer, u32 count, u32* written) {
    auto* p = static_cast<const u8*>(buffer);
    g_line.insert(g_line.end(), p, p + count);
    *written = count;
    return 1;
}
u32 diziv_uart_read(void*, u32, u32* read) {
    *read = 0;
    return 0;
}
u16 diziv_uart_rx_count() {
    return 0;
}
u16 diziv_uart_tx_space() {
    return 0x4000;
}
void nvs_init(const u8*, u32) {}
u32 h4_sleep_before_send(u32) {
    return 1;
}
u32 h4_sleep_wake() {
    return 1;
}
void h4_sleep_reset() {}
void h4_rx_reset() {}
void h4_receive_step() {}
void h4_tx_drain() {
    while (btstack_h4_tx_step()) {
    }
}

// --- The models' calls -----------------------------------------------------------------------

namespace btfuzz {

void set_authorize(AuthorizeFn fn) {
    g_authorize = fn;
}
void set_link_observer(LinkFn fn) {
    g_link_observer = fn;
}
u16 pending_command() {
    return g_command.waiting ? g_command.op : 0;
}
void set_command_hook(CommandFn fn) {
    g_command_hook = fn;
}
void set_data_sink(DataFn fn) {
    g_data = fn;
}
void set_frame_sink(FrameFn fn) {
    g_signals = fn;
}

u64 now() {
    return g_now;
}

bool g_stepping;

void step() {
    // A model's answer given from within a step is carried by that step's next round.
    if (g_stepping) return;
    g_stepping = true;
    for (u32 rounds = 0;; rounds++) {
        if (rounds == 20000) trap(); // the stack and its peers never come to rest
        btstack_step();
        bool moved = read_line();
        give_credits(); // whatever packets are at the controller (when it gives them back)
        moved |= deliver();
        if (!moved) break;
    }
    g_stepping = false;
}

void advance(u64 us) {
    g_now += us;
    step();
}

void event(u8 code, const u8* params, u32 n) {
    queue_event(code, params, n);
    fresh_handle(g_to_stack.back().bytes);
    step();
}

void event_raw(const u8* bytes, u32 n) {
    std::vector<u8> e(bytes, bytes + n);
    fresh_handle(e);
    g_to_stack.push_back({H4_EVENT, e});
    step();
}

void acl_packet(u16 handle, u8 pb, const u8* data, u32 n) {
    if (n > 0xFFFF) return;
    ToStack t{H4_ACL, {}};
    t.bytes = {u8(handle), u8((handle >> 8 & 0x0F) | pb << 4), u8(n), u8(n >> 8)};
    t.bytes.insert(t.bytes.end(), data, data + n);
    g_to_stack.push_back(std::move(t));
}

void acl_raw(const u8* bytes, u32 n) {
    g_to_stack.push_back({H4_ACL, std::vector<u8>(bytes, bytes + n)});
}

// The MTUs the remote's signalling tells the stack (whatever the stack makes of them).
void note_mtus(u16 handle, const u8* frame, u32 n) {
    l2cap::Frame f;
    if (!l2cap::frame_decode(frame, n, &f) || f.cid != l2cap::CID_SIGNALLING) return;
    u32 at = 0;
    l2cap::Command c;
    while (l2cap::command_next(f.payload, f.length, &at, &c)) {
        if (c.code != l2cap::CONFIGURE_REQUEST || c.length < 4) continue;
        u16 dcid = l2cap::get16(c.data);
        for (u32 o = 4; o + 2 <= c.length;) {
            u8 type = c.data[o], len = c.data[o + 1];
            if ((type & 0x7F) == l2cap::OPTION_MTU && len == 2 && o + 4 <= c.length) {
                u16& told = g_mtu_told[u32(handle) << 16 | dcid];
                u16 mtu = l2cap::get16(c.data + o + 2);
                if (mtu > told) told = mtu;
            }
            o += 2u + len;
        }
    }
}

void send_frame(u16 handle, const u8* frame, u32 n, u32 piece) {
    note_mtus(handle, frame, n);
    if (!piece) piece = controller.acl_length ? controller.acl_length : 27;
    for (u32 at = 0; at < n || at == 0; at += piece) {
        u32 k = n - at < piece ? n - at : piece;
        acl_packet(handle, at ? 1 : 2, frame + at, k);
        if (!n) break;
    }
}

u16 link_in(const u8 address[6]) {
    u8 p[10];
    memcpy(p, address, 6);
    p[6] = 0x04; // a phone
    p[7] = 0x02;
    p[8] = 0x50;
    p[9] = 1; // ACL
    event(hci::EV_CONNECTION_REQUEST, p, 10);
    return link_of(address);
}

u16 link_of(const u8 address[6]) {
    for (auto& [h, a] : g_addresses)
        if (!memcmp(a.data(), address, 6) && g_links.count(h)) return h;
    return 0;
}

void link_down(u16 handle, u8 reason) {
    u8 e[4] = {0, u8(handle), u8(handle >> 8), reason};
    event(hci::EV_DISCONNECTION_COMPLETE, e, 4);
}

void start() {
    if (!g_started) {
        g_started = true;
        btstack_set_link_handler(link_handler);
    }
    g_line.clear();
    g_to_stack.clear();
    g_command = {};
    // Each run starts from the same handles, so that an input does what it did when it was found.
    g_fresh_handle = 0x0E00;
    g_next_handle = 0x0001;
    g_links.clear();
    g_in_flight.clear();
    g_in_flight_total = 0;
    g_join.clear();
    g_addresses.clear();
    g_sco_handles.clear();
    g_listening.clear();
    g_mtu_told.clear();
    links = {};
    memset(channels, 0, sizeof channels);
    remote_mtu = 0;
    g_command_hook = nullptr;
    g_authorize = nullptr;
    g_link_observer = nullptr;
    g_data = nullptr;
    g_signals = nullptr;
    if (btstack_init(ready, 0, "hci:h4") != 0) trap();
    if (btstack_start_upper() != 0) trap();
    step();
    if (!btstack_local_info()->ready) trap();
}

void finish() {
    // The links go; every timer then runs out (a timer may start another: a few rounds).
    std::vector<u16> up;
    for (auto& [h, count] : g_links)
        up.push_back(h);
    controller.answer = true;
    g_command_hook = nullptr;
    for (u16 h : up)
        link_down(h);
    for (u32 i = 0; i < 4; i++)
        advance(600000000);
    btstack_prepare_step();
    btstack_h4_start();
    if (btstack_blocks_in_use() != 0) trap(); // the stack lost memory
    // The timers still set belong to the run just ended; they fire now, on the reset stack.
    advance(600000000);
    btstack_prepare_step();
    btstack_h4_start();
    if (btstack_blocks_in_use() != 0) trap();
}

void remote_listen(u16 psm) {
    g_listening.push_back(psm);
}

s32 remote_connect(u16 handle, u16 psm) {
    Channel* c = new_channel(handle, psm);
    if (!c) return -1;
    c->outgoing = true;
    u8 p[4];
    l2cap::put16(p, psm);
    l2cap::put16(p + 2, c->remote_cid);
    remote_signal(handle, l2cap::CONNECTION_REQUEST, g_next_id++, p, 4);
    step();
    return s32(c - channels);
}

void remote_disconnect(u32 index) {
    if (index >= kChannels || !channels[index].used) return;
    Channel& c = channels[index];
    u8 p[4];
    l2cap::put16(p, c.stack_cid);
    l2cap::put16(p + 2, c.remote_cid);
    remote_signal(c.handle, l2cap::DISCONNECTION_REQUEST, g_next_id++, p, 4);
    step();
}

bool remote_send(u32 index, const u8* p, u32 n, u32 piece) {
    if (index >= kChannels || !channels[index].open || n > 0xFFFF - 4) return false;
    std::vector<u8> frame(4 + n);
    l2cap::frame_encode(channels[index].stack_cid, p, n, frame.data(), u32(frame.size()));
    send_frame(channels[index].handle, frame.data(), u32(frame.size()), piece);
    step();
    return true;
}

} // namespace btfuzz
