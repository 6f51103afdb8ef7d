// L2CAP: the channel records, the signalling channel's commands and the data frames.
#include "kits/btstack/l2cap/l2cap.h"

#include <string.h>

#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/btstack_internal.h"
#include "kits/btstack/l2cap/l2cap_frame.h"

using namespace l2cap;

namespace {

enum : u8 {
    FREE = 0,
    WAIT_LINK,     // outgoing: the ACL link is being made
    WAIT_AUTH_OUT, // outgoing: the link authenticates before the request
    WAIT_RESPONSE, // outgoing: our Connection Request waits for its answer
    WAIT_AUTH_IN,  // incoming: answered pending while the link authenticates
    WAIT_AUTHORIZE,
    CONFIG, // both sides configure
    OPEN,
    CLOSING, // our Disconnection Request waits for its answer
};
enum : u8 { CONF_SENT = 1, CONF_OURS_DONE = 2, CONF_THEIRS_DONE = 4 };

constexpr u64 kRtxUs = 20000000;  // a request's answer
constexpr u64 kErtxUs = 60000000; // an answer that said pending

struct Channel {
    u8 state;
    bool outgoing;
    u8 conf;
    u8 id;      // the identifier of our request waiting for its answer
    u8 peer_id; // the peer's Connection Request, answered later
    u8 security;
    bool told; // an incoming channel's server heard of it (L2CAP_INCOMING)
    u16 local_cid, remote_cid, handle, psm;
    u16 in_mtu, out_mtu;
    u8 address[6];
    L2capCallback cb;
    u32 cookie;
    u32 timer;
};
constexpr u32 kChannels = 16;
Channel g_ch[kChannels];

struct Server {
    bool used;
    u8 security;
    u16 psm, in_mtu;
    L2capCallback cb;
    u32 cookie;
};
constexpr u32 kServers = 8;
Server g_servers[kServers];

u8 g_next_id = 1;
u16 g_next_cid = CID_FIRST_DYNAMIC;
L2capStats g_stats;

u8 next_id() {
    u8 id = g_next_id++;
    if (g_next_id == 0) g_next_id = 1;
    return id;
}

Channel* by_cid(u16 cid) {
    for (Channel& c : g_ch)
        if (c.state != FREE && c.local_cid == cid) return &c;
    return nullptr;
}

Server* server_of(u16 psm) {
    for (Server& s : g_servers)
        if (s.used && s.psm == psm) return &s;
    return nullptr;
}

Channel* new_channel() {
    for (Channel& c : g_ch) {
        if (c.state != FREE) continue;
        c = {};
        // A local identifier no channel holds.
        for (;;) {
            u16 cid = g_next_cid++;
            if (g_next_cid == 0) g_next_cid = CID_FIRST_DYNAMIC;
            if (cid >= CID_FIRST_DYNAMIC && !by_cid(cid)) {
                c.local_cid = cid;
                break;
            }
        }
        return &c;
    }
    return nullptr;
}

void message(const Channel& c, u8 kind, u16 result = 0, u8 status = 0, StackBuf* data = nullptr) {
    if (!c.cb) {
        sb_free(data);
        return;
    }
    L2capMessage m = {};
    m.kind = kind;
    m.status = status;
    m.psm = c.psm;
    m.cid = c.local_cid;
    m.handle = c.handle;
    m.result = result;
    m.in_mtu = c.in_mtu;
    m.out_mtu = c.out_mtu;
    memcpy(m.address, c.address, 6);
    m.data = data;
    c.cb(&m, c.cookie);
}

void stop_timer(Channel& c) {
    if (c.timer) btstack_timer_cancel(c.timer);
    c.timer = 0;
}

// Frees the record first, then tells its owner (who may open another on the same slot).
void finish(Channel& c, u8 kind, u16 result) {
    stop_timer(c);
    Channel copy = c;
    c.state = FREE;
    // An incoming channel that its server never heard of goes without a word.
    if (!copy.outgoing && !copy.told) return;
    message(copy, kind, result);
}

void fail(Channel& c, u16 result) {
    finish(c, c.outgoing ? L2CAP_CONNECTED : L2CAP_DISCONNECTED, result);
}

bool send_frame(u16 handle, u16 cid, const u8* payload, u32 n) {
    StackBuf* b = sb_alloc(HEADER + n);
    frame_encode(cid, payload, n, sb_data(b), HEADER + n);
    if (btstack_acl_send(handle, b, nullptr, 0)) {
        g_stats.frames_out++;
        return true;
    }
    sb_free(b);
    return false;
}

bool send_signal(u16 handle, u8 code, u8 id, const u8* data, u32 n) {
    u8 cmd[COMMAND_HEADER + 64];
    if (n > sizeof cmd - COMMAND_HEADER) return false;
    u32 len = command_encode(code, id, data, n, cmd, sizeof cmd);
    return send_frame(handle, CID_SIGNALLING, cmd, len);
}

void on_timeout(u32 index, u32 cid) {
    Channel& c = g_ch[index];
    if (c.state == FREE || c.local_cid != cid) return;
    c.timer = 0;
    if (c.state == CLOSING) return finish(c, L2CAP_DISCONNECTED, L2CAP_OK);
    fail(c, L2CAP_TIMEOUT);
}

void start_timer(Channel& c, u64 us) {
    stop_timer(c);
    c.timer = btstack_timer_start(us, on_timeout, u32(&c - g_ch), c.local_cid);
}

void send_config(Channel& c) {
    u8 p[8];
    put16(p, c.remote_cid);
    put16(p + 2, 0); // no continuation
    u32 n = 4;
    if (c.in_mtu != MTU_DEFAULT) {
        p[4] = OPTION_MTU;
        p[5] = 2;
        put16(p + 6, c.in_mtu);
        n = 8;
    }
    c.id = next_id();
    c.conf |= CONF_SENT;
    send_signal(c.handle, CONFIGURE_REQUEST, c.id, p, n);
    start_timer(c, kRtxUs);
}

void configured(Channel& c) {
    // An open channel the peer configures again stays open: its owner heard of it once.
    if (c.state != CONFIG ||
        (c.conf & (CONF_OURS_DONE | CONF_THEIRS_DONE)) != (CONF_OURS_DONE | CONF_THEIRS_DONE))
        return;
    stop_timer(c);
    c.state = OPEN;
    c.told = true;
    message(c, c.outgoing ? L2CAP_CONNECTED : L2CAP_INCOMING, L2CAP_OK);
}

void connection_response(Channel& c, u16 result, u16 status) {
    u8 p[8];
    put16(p, c.local_cid);
    put16(p + 2, c.remote_cid);
    put16(p + 4, result);
    put16(p + 6, status);
    send_signal(c.handle, CONNECTION_RESPONSE, c.peer_id, p, 8);
}

void send_request(Channel& c) {
    u8 p[4];
    put16(p, c.psm);
    put16(p + 2, c.local_cid);
    c.id = next_id();
    c.state = WAIT_RESPONSE;
    if (!send_signal(c.handle, CONNECTION_REQUEST, c.id, p, 4)) return fail(c, L2CAP_NO_RESOURCES);
    start_timer(c, kRtxUs);
}

// The link is up: authenticate first when asked, else the request goes.
void link_ready(Channel& c) {
    if (c.security & (L2CAP_AUTHENTICATE | L2CAP_ENCRYPT)) {
        c.state = WAIT_AUTH_OUT;
        if (btstack_authenticate(c.address) != 0) fail(c, L2CAP_SECURITY_BLOCK);
        return;
    }
    send_request(c);
}

// The incoming channel may go on to configuration (its authentication and authorization done).
void accept_incoming(Channel& c) {
    c.state = CONFIG;
    connection_response(c, CONN_SUCCESS, CONN_STATUS_NONE);
    send_config(c);
}

void after_authentication(Channel& c) {
    if (c.security & L2CAP_AUTHORIZE) {
        // The peer hears that its request waits, or it gives up before the user has answered.
        c.state = WAIT_AUTHORIZE;
        connection_response(c, CONN_PENDING, CONN_STATUS_AUTHORIZATION);
        start_timer(c, kErtxUs);
        btstack_link_authorize_request(c.address, 0, c.psm);
        return;
    }
    accept_incoming(c);
}

void reject(u16 handle, u8 id, u16 reason) {
    u8 p[2];
    put16(p, reason);
    g_stats.rejected++;
    send_signal(handle, COMMAND_REJECT, id, p, 2);
}

void incoming_request(u16 handle, const Command& cmd) {
    if (cmd.length < 4) return reject(handle, cmd.id, REJECT_NOT_UNDERSTOOD);
    u16 psm = get16(cmd.data), scid = get16(cmd.data + 2);
    Server* s = server_of(psm);
    Channel* c = s ? new_channel() : nullptr;
    if (!c) {
        u8 p[8];
        put16(p, 0);
        put16(p + 2, scid);
        put16(p + 4, s ? CONN_NO_RESOURCES : CONN_BAD_PSM);
        put16(p + 6, 0);
        send_signal(handle, CONNECTION_RESPONSE, cmd.id, p, 8);
        return;
    }
    c->state = CONFIG;
    c->outgoing = false;
    c->peer_id = cmd.id;
    c->security = s->security;
    c->remote_cid = scid;
    c->handle = handle;
    c->psm = psm;
    c->in_mtu = s->in_mtu;
    c->out_mtu = MTU_DEFAULT;
    c->cb = s->cb;
    c->cookie = s->cookie;
    btstack_link_address(handle, c->address);
    if (c->security & (L2CAP_AUTHENTICATE | L2CAP_ENCRYPT)) {
        // Nothing reaches the server before the link has authenticated.
        c->state = WAIT_AUTH_IN;
        connection_response(*c, CONN_PENDING, CONN_STATUS_AUTHENTICATION);
        start_timer(*c, kErtxUs);
        if (btstack_authenticate(c->address) != 0) {
            connection_response(*c, CONN_SECURITY_BLOCK, CONN_STATUS_NONE);
            finish(*c, L2CAP_DISCONNECTED, L2CAP_SECURITY_BLOCK);
        }
        return;
    }
    after_authentication(*c);
}

u16 result_code(u16 result) {
    switch (result) {
    case CONN_BAD_PSM:
        return L2CAP_BAD_PSM;
    case CONN_SECURITY_BLOCK:
        return L2CAP_SECURITY_BLOCK;
    case CONN_NO_RESOURCES:
        return L2CAP_NO_RESOURCES;
    default:
        return L2CAP_FAILED;
    }
}

void connect_response(u16 handle, const Command& cmd) {
    if (cmd.length < 8) return;
    u16 dcid = get16(cmd.data), scid = get16(cmd.data + 2), result = get16(cmd.data + 4);
    Channel* c = by_cid(scid);
    if (!c || c->handle != handle || c->state != WAIT_RESPONSE || c->id != cmd.id) return;
    if (result == CONN_PENDING) return start_timer(*c, kErtxUs);
    if (result != CONN_SUCCESS) return fail(*c, result_code(result));
    c->remote_cid = dcid;
    c->state = CONFIG;
    send_config(*c);
}

void configure_request(u16 handle, const Command& cmd) {
    if (cmd.length < 4) return reject(handle, cmd.id, REJECT_NOT_UNDERSTOOD);
    u16 dcid = get16(cmd.data), flags = get16(cmd.data + 2);
    Channel* c = by_cid(dcid);
    if (!c || c->handle != handle || (c->state != CONFIG && c->state != OPEN)) {
        u8 p[6];
        put16(p, REJECT_INVALID_CID);
        put16(p + 2, dcid);
        put16(p + 4, 0);
        g_stats.rejected++;
        send_signal(handle, COMMAND_REJECT, cmd.id, p, 6);
        return;
    }
    Options o;
    u8 reply[6 + 8 + 4];
    put16(reply, c->remote_cid);
    put16(reply + 2, flags & 1);
    u32 n = 6;
    u16 result = CONF_SUCCESS;
    if (!options_decode(cmd.data + 4, cmd.length - 4u, &o)) {
        g_stats.dropped_signalling++;
        result = CONF_REJECTED;
    } else if (o.unknown_count) {
        result = CONF_UNKNOWN;
        memcpy(reply + 6, o.unknown, o.unknown_count);
        n += o.unknown_count;
    } else if (o.has_mtu && o.mtu < MTU_MINIMUM) {
        result = CONF_UNACCEPTABLE;
        reply[6] = OPTION_MTU;
        reply[7] = 2;
        put16(reply + 8, MTU_MINIMUM);
        n += 4;
    } else if (o.has_mtu) {
        c->out_mtu = o.mtu;
    }
    put16(reply + 4, result);
    send_signal(handle, CONFIGURE_RESPONSE, cmd.id, reply, n);
    if (result == CONF_SUCCESS && !(flags & 1)) {
        c->conf |= CONF_THEIRS_DONE;
        if (!(c->conf & CONF_SENT)) send_config(*c);
        configured(*c);
    }
}

void configure_response(u16 handle, const Command& cmd) {
    if (cmd.length < 6) return;
    Channel* c = by_cid(get16(cmd.data));
    if (!c || c->handle != handle || c->state != CONFIG || c->id != cmd.id) return;
    u16 result = get16(cmd.data + 4);
    if (result == CONF_SUCCESS) {
        c->conf |= CONF_OURS_DONE;
        stop_timer(*c);
        return configured(*c);
    }
    Options o;
    if (result == CONF_UNACCEPTABLE && options_decode(cmd.data + 6, cmd.length - 6u, &o) &&
        o.has_mtu && o.mtu >= MTU_MINIMUM && o.mtu < c->in_mtu) {
        // The peer takes less than we offered: ask again with what it suggests.
        c->in_mtu = o.mtu;
        return send_config(*c);
    }
    // Nothing to agree on: the channel goes.
    u8 p[4];
    put16(p, c->remote_cid);
    put16(p + 2, c->local_cid);
    send_signal(handle, DISCONNECTION_REQUEST, next_id(), p, 4);
    fail(*c, L2CAP_BAD_PARAMETERS);
}

void disconnection_request(u16 handle, const Command& cmd) {
    if (cmd.length < 4) return reject(handle, cmd.id, REJECT_NOT_UNDERSTOOD);
    u16 dcid = get16(cmd.data), scid = get16(cmd.data + 2);
    Channel* c = by_cid(dcid);
    if (!c || c->handle != handle || c->remote_cid != scid) {
        u8 p[6];
        put16(p, REJECT_INVALID_CID);
        put16(p + 2, dcid);
        put16(p + 4, scid);
        g_stats.rejected++;
        send_signal(handle, COMMAND_REJECT, cmd.id, p, 6);
        return;
    }
    send_signal(handle, DISCONNECTION_RESPONSE, cmd.id, cmd.data, 4);
    bool open = c->state == OPEN || c->state == CLOSING || !c->outgoing;
    finish(*c, open ? L2CAP_DISCONNECTED : L2CAP_CONNECTED, open ? L2CAP_OK : L2CAP_FAILED);
}

void signalling(u16 handle, const u8* p, u32 n) {
    u32 at = 0;
    Command cmd;
    while (command_next(p, n, &at, &cmd)) {
        switch (cmd.code) {
        case CONNECTION_REQUEST:
            incoming_request(handle, cmd);
            break;
        case CONNECTION_RESPONSE:
            connect_response(handle, cmd);
            break;
        case CONFIGURE_REQUEST:
            configure_request(handle, cmd);
            break;
        case CONFIGURE_RESPONSE:
            configure_response(handle, cmd);
            break;
        case DISCONNECTION_REQUEST:
            disconnection_request(handle, cmd);
            break;
        case DISCONNECTION_RESPONSE: {
            if (cmd.length < 4) break;
            Channel* c = by_cid(get16(cmd.data + 2));
            if (c && c->handle == handle && c->state == CLOSING)
                finish(*c, L2CAP_DISCONNECTED, L2CAP_OK);
            break;
        }
        case ECHO_REQUEST:
            g_stats.echoes++;
            if (cmd.length <= 64)
                send_signal(handle, ECHO_RESPONSE, cmd.id, cmd.data, cmd.length);
            else
                send_signal(handle, ECHO_RESPONSE, cmd.id, nullptr, 0);
            break;
        case INFORMATION_REQUEST: {
            if (cmd.length < 2) break;
            u8 r[4] = {cmd.data[0], cmd.data[1], 1, 0}; // not supported
            send_signal(handle, INFORMATION_RESPONSE, cmd.id, r, 4);
            break;
        }
        case COMMAND_REJECT: {
            // A request of ours the peer did not take: its channel fails.
            for (Channel& c : g_ch)
                if (c.state != FREE && c.handle == handle && c.id == cmd.id &&
                    (c.state == WAIT_RESPONSE || c.state == CONFIG))
                    fail(c, L2CAP_FAILED);
            break;
        }
        case ECHO_RESPONSE:
        case INFORMATION_RESPONSE:
            break;
        default:
            reject(handle, cmd.id, REJECT_NOT_UNDERSTOOD);
            break;
        }
    }
    if (at != n) g_stats.dropped_signalling++; // a command ran past the frame
}

void registered(u32 index, u32 psm) {
    Server& s = g_servers[index];
    if (!s.used || s.psm != psm || !s.cb) return;
    L2capMessage m = {};
    m.kind = L2CAP_REGISTERED;
    m.psm = u16(psm);
    m.in_mtu = s.in_mtu;
    s.cb(&m, s.cookie);
}

bool valid_psm(u16 psm) {
    return (psm & 1) && !(psm & 0x100);
}

} // namespace

void l2cap_reset() {
    memset(g_ch, 0, sizeof g_ch);
    memset(g_servers, 0, sizeof g_servers);
    g_stats = {};
}

void l2cap_frame_received(u16 handle, const u8* frame, u32 n) {
    Frame f;
    g_stats.frames_in++;
    if (!frame_decode(frame, n, &f)) {
        g_stats.dropped_data++;
        return;
    }
    if (f.cid == CID_SIGNALLING) return signalling(handle, f.payload, f.length);
    Channel* c = by_cid(f.cid);
    if (!c || c->handle != handle || (c->state != OPEN && c->state != CLOSING) ||
        f.length > c->in_mtu) {
        g_stats.dropped_data++;
        return;
    }
    StackBuf* b = sb_alloc(f.length);
    if (f.length) memcpy(sb_data(b), f.payload, f.length);
    message(*c, L2CAP_DATA, L2CAP_OK, 0, b);
}

void l2cap_link_up(u16 handle, const u8* address) {
    for (Channel& c : g_ch) {
        if (c.state != WAIT_LINK || memcmp(c.address, address, 6)) continue;
        c.handle = handle;
        link_ready(c);
    }
}

void l2cap_link_failed(const u8* address, u8) {
    for (Channel& c : g_ch)
        if (c.state == WAIT_LINK && !memcmp(c.address, address, 6)) fail(c, L2CAP_TIMEOUT);
}

void l2cap_link_down(u16 handle) {
    for (Channel& c : g_ch) {
        if (c.state == FREE || c.state == WAIT_LINK || c.handle != handle) continue;
        if (c.state == OPEN || c.state == CLOSING || !c.outgoing)
            finish(c, L2CAP_DISCONNECTED, L2CAP_OK);
        else
            fail(c, L2CAP_FAILED);
    }
}

void l2cap_auth_done(const u8* address, bool ok) {
    for (Channel& c : g_ch) {
        if (memcmp(c.address, address, 6)) continue;
        if (c.state == WAIT_AUTH_OUT) {
            if (ok)
                send_request(c);
            else
                fail(c, L2CAP_SECURITY_BLOCK);
        } else if (c.state == WAIT_AUTH_IN) {
            if (ok) {
                after_authentication(c);
            } else {
                connection_response(c, CONN_SECURITY_BLOCK, CONN_STATUS_NONE);
                finish(c, L2CAP_DISCONNECTED, L2CAP_SECURITY_BLOCK);
            }
        }
    }
}

u32 l2cap_authorize(const u8 address[6], u16 psm, bool granted) {
    diziv_enter();
    u32 result = 8;
    for (Channel& c : g_ch) {
        if (c.state != WAIT_AUTHORIZE || c.psm != psm || memcmp(c.address, address, 6)) continue;
        result = 0;
        stop_timer(c);
        if (granted) {
            accept_incoming(c);
        } else {
            connection_response(c, CONN_SECURITY_BLOCK, CONN_STATUS_NONE);
            finish(c, L2CAP_DISCONNECTED, L2CAP_SECURITY_BLOCK);
        }
        break;
    }
    diziv_exit();
    return result;
}

u32 l2cap_register(u16 psm, u16 in_mtu, u8 security, L2capCallback cb, u32 cookie, u16* psm_slot) {
    if (in_mtu == 0) in_mtu = MTU_DEFAULT;
    if (in_mtu < MTU_MINIMUM || (psm && !valid_psm(psm))) return 8;
    diziv_enter();
    u32 result = 8;
    if (psm == 0) {
        for (u16 p = 0x1001; p < 0x8000 && !psm; p = u16(p + 2))
            if (valid_psm(p) && !server_of(p)) psm = p;
    }
    Server* slot = nullptr;
    for (Server& s : g_servers)
        if (!s.used && !slot) slot = &s;
    if (psm && slot && !server_of(psm)) {
        *slot = {true, security, psm, in_mtu, cb, cookie};
        if (psm_slot) *psm_slot = psm;
        btstack_timer_start(0, registered, u32(slot - g_servers), psm);
        result = 0;
    }
    diziv_exit();
    return result;
}

u32 l2cap_unregister(u16 psm) {
    diziv_enter();
    Server* s = server_of(psm);
    if (s) s->used = false;
    diziv_exit();
    return s ? 0 : 8;
}

u32 l2cap_connect(const u8 address[6], u16 psm, u16 in_mtu, u8 security, L2capCallback cb,
                  u32 cookie, u16* cid_slot) {
    if (in_mtu == 0) in_mtu = MTU_DEFAULT;
    if (in_mtu < MTU_MINIMUM || !valid_psm(psm) || !btstack_running()) return 8;
    diziv_enter();
    u32 result = 8;
    Channel* c = new_channel();
    if (c) {
        c->outgoing = true;
        c->security = security;
        c->psm = psm;
        c->in_mtu = in_mtu;
        c->out_mtu = MTU_DEFAULT;
        c->cb = cb;
        c->cookie = cookie;
        memcpy(c->address, address, 6);
        if (cid_slot) *cid_slot = c->local_cid;
        s32 handle = btstack_link_handle(address, true);
        result = 0;
        if (handle >= 0) {
            c->handle = u16(handle);
            c->state = WAIT_LINK;
            link_ready(*c); // its failure is told as L2CAP_CONNECTED
        } else if (btstack_link_connect(address) == 0) {
            c->state = WAIT_LINK;
            handle = btstack_link_handle(address, true);
            if (handle >= 0) {
                c->handle = u16(handle);
                link_ready(*c);
            }
        } else {
            c->state = FREE;
            result = 8;
        }
    }
    diziv_exit();
    return result;
}

namespace {

void frame_sent(u32 cookie, bool ok) {
    Channel& c = g_ch[cookie >> 16];
    if (c.state == FREE || c.local_cid != (cookie & 0xFFFF)) return;
    message(c, L2CAP_SENT, L2CAP_OK, ok ? 0 : 8);
}

} // namespace

u32 l2cap_send(u16 cid, StackBuf* data) {
    u32 n = sb_chain_length(data);
    diziv_enter();
    Channel* c = by_cid(cid);
    u32 result = 8;
    if (c && c->state == OPEN && n <= c->out_mtu) {
        StackBuf* b = sb_alloc(HEADER + n);
        put16(sb_data(b), u16(n));
        put16(sb_data(b) + 2, c->remote_cid);
        sb_copy_out(data, 0, sb_data(b) + HEADER, n);
        if (btstack_acl_send(c->handle, b, frame_sent, u32(c - g_ch) << 16 | cid)) {
            g_stats.frames_out++;
            sb_free(data);
            result = 0;
        } else {
            sb_free(b);
        }
    }
    diziv_exit();
    return result;
}

u32 l2cap_send_bytes(u16 cid, const u8* p, u32 n) {
    StackBuf* b = sb_alloc(n);
    if (n) memcpy(sb_data(b), p, n);
    u32 r = l2cap_send(cid, b);
    if (r) sb_free(b);
    return r;
}

u32 l2cap_disconnect(u16 cid) {
    diziv_enter();
    Channel* c = by_cid(cid);
    u32 result = c ? 0 : 8;
    if (c) {
        if (c->state == OPEN || c->state == CONFIG) {
            u8 p[4];
            put16(p, c->remote_cid);
            put16(p + 2, c->local_cid);
            c->state = CLOSING;
            send_signal(c->handle, DISCONNECTION_REQUEST, next_id(), p, 4);
            start_timer(*c, kRtxUs);
        } else {
            if (c->state == WAIT_AUTH_IN || c->state == WAIT_AUTHORIZE)
                connection_response(*c, CONN_NO_RESOURCES, CONN_STATUS_NONE);
            finish(*c, L2CAP_DISCONNECTED, L2CAP_OK);
        }
    }
    diziv_exit();
    return result;
}

bool l2cap_channel_info(u16 cid, L2capMessage* out) {
    diziv_enter();
    Channel* c = by_cid(cid);
    if (c) {
        *out = {};
        out->psm = c->psm;
        out->cid = c->local_cid;
        out->handle = c->handle;
        out->in_mtu = c->in_mtu;
        out->out_mtu = c->out_mtu;
        memcpy(out->address, c->address, 6);
    }
    diziv_exit();
    return c != nullptr;
}

const L2capStats* l2cap_stats() {
    return &g_stats;
}
