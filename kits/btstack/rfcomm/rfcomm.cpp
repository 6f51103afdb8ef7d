// RFCOMM: the multiplexer sessions on L2CAP, the DLCs with their credits and buffers, and the
// server channels.
#include "kits/btstack/rfcomm/rfcomm.h"

#include <string.h>

#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/btstack_internal.h"
#include "kits/btstack/l2cap/l2cap.h"
#include "kits/btstack/rfcomm/rfcomm_frame.h"

using namespace rfcomm;

namespace {

constexpr u16 kPsm = 3;
constexpr u16 kL2capMtu = 1024;
constexpr u16 kFrameSize = kL2capMtu - 6; // the largest information field we propose
constexpr u16 kDefaultFrame = 127;        // without parameter negotiation
constexpr u32 kRx = 8192, kTx = 8192;
constexpr u8 kInitialCredits = 7;
constexpr u32 kAclBacklog = 6; // frames queued below us before we wait
constexpr u64 kReplyUs = 20000000;
constexpr u8 kV24 = 0x8D; // ready to communicate, ready to receive, data valid

enum : u8 { S_FREE = 0, S_CONNECTING, S_OPENING, S_WAIT_SABM, S_OPEN, S_CLOSING };
struct Session {
    u8 state;
    bool initiator;
    u16 cid;
    u16 frame_max; // what the L2CAP MTUs let a frame carry
    u8 address[6];
};
constexpr u32 kSessions = 7;
Session g_sessions[kSessions];

enum : u8 {
    D_FREE = 0,
    D_WAIT_SESSION,
    D_WAIT_PN,
    D_WAIT_UA,
    D_WAIT_AUTH,
    D_WAIT_AUTHORIZE,
    D_WAIT_ACCEPT,
    D_OPEN,
    D_CLOSING,
};
struct Dlc {
    u8 state;
    u8 session;
    u8 dlci;
    u8 channel;
    u16 handle;
    bool outgoing, cbfc, direct, sent_owed;
    bool told; // an incoming DLC's server heard of it (RFCOMM_INCOMING)
    u8 security;
    u16 frame;
    u32 credits_out;   // frames we may still send
    u32 credits_given; // frames the peer may still send
    RfcommCallback cb;
    u32 cookie;
    u8* rx;
    u32 rx_head, rx_count;
    u8* tx;
    u32 tx_head, tx_count;
    u32 timer;
};
constexpr u32 kDlcs = 16;
Dlc g_dlcs[kDlcs];

struct Server {
    bool used;
    u8 channel, security;
    RfcommCallback cb;
    u32 cookie;
};
constexpr u32 kServers = 8;
Server g_servers[kServers];
bool g_psm_registered;
u16 g_next_handle = 1;
RfcommStats g_stats;

void l2cap_event(const L2capMessage* m, u32 cookie);

Dlc* dlc_of(u16 handle) {
    for (Dlc& d : g_dlcs)
        if (d.state != D_FREE && d.handle == handle) return &d;
    return nullptr;
}

Dlc* dlc_at(u32 session, u8 dlci) {
    for (Dlc& d : g_dlcs)
        if (d.state != D_FREE && d.session == session && d.dlci == dlci) return &d;
    return nullptr;
}

Session* session_at(const u8* address) {
    for (Session& s : g_sessions)
        if (s.state != S_FREE && s.state != S_CLOSING && !memcmp(s.address, address, 6)) return &s;
    return nullptr;
}

Session* session_of_cid(u16 cid) {
    for (Session& s : g_sessions)
        if (s.state != S_FREE && s.state != S_CONNECTING && s.cid == cid) return &s;
    return nullptr;
}

Server* server_of(u8 channel) {
    for (Server& s : g_servers)
        if (s.used && s.channel == channel) return &s;
    return nullptr;
}

Dlc* new_dlc() {
    for (Dlc& d : g_dlcs) {
        if (d.state != D_FREE) continue;
        d = {};
        for (;;) {
            u16 h = g_next_handle++;
            if (g_next_handle == 0) g_next_handle = 1;
            if (h && !dlc_of(h)) {
                d.handle = h;
                break;
            }
        }
        d.frame = kDefaultFrame;
        return &d;
    }
    return nullptr;
}

void tell(const Dlc& d, u8 kind, u8 status = 0, const u8* data = nullptr, u32 n = 0) {
    if (!d.cb) return;
    RfcommMessage m = {};
    m.kind = kind;
    m.status = status;
    m.channel = d.channel;
    m.handle = d.handle;
    m.frame_size = d.frame;
    memcpy(m.address, g_sessions[d.session].address, 6);
    m.data = data;
    m.length = n;
    d.cb(&m, d.cookie);
}

void stop_timer(Dlc& d) {
    if (d.timer) btstack_timer_cancel(d.timer);
    d.timer = 0;
}

void close_session_if_idle(u32 s);

// The DLC is gone: its buffers are freed, then its owner hears of it.
void drop(Dlc& d, u8 status) {
    stop_timer(d);
    Dlc copy = d;
    pfree(d.rx);
    pfree(d.tx);
    d.rx = d.tx = nullptr;
    d.state = D_FREE;
    // An incoming DLC that its server never heard of goes without a word.
    if (copy.outgoing || copy.told) tell(copy, RFCOMM_DISCONNECTED, status);
    close_session_if_idle(copy.session);
}

u8 g_scratch[kFrameSize]; // a frame's information as it is gathered (stack thread, monitor)

bool send(u32 s, u8 dlci, bool command, u8 control, bool pf, s32 credits, const u8* info, u32 n) {
    Session& ss = g_sessions[s];
    if (n > kFrameSize) return false;
    bool cr = ss.initiator ? command : !command;
    StackBuf* b = sb_alloc(n + MAX_HEADER + 1);
    u32 len = frame_encode(dlci, cr, control, pf, credits, info, n, sb_data(b), b->capacity);
    b->length = u16(len);
    if (!len || l2cap_send(ss.cid, b) != 0) {
        sb_free(b);
        return false;
    }
    g_stats.frames_out++;
    return true;
}

bool send_message(u32 s, u8 type, bool command, const u8* value, u32 n) {
    u8 info[2 + 16];
    u32 len = message_encode(type, command, value, n, info, sizeof info);
    return len && send(s, 0, true, UIH, false, -1, info, len);
}

u32 dlci_for(const Session& s, u8 channel) {
    // The initiator's DLCs to the responder's channels have the direction bit clear.
    return u32(channel) << 1 | (s.initiator ? 0 : 1);
}

// Credits the receive buffer can take beyond those the peer holds.
u32 grantable(const Dlc& d) {
    if (!d.cbfc) return 0;
    u32 room = d.direct ? kRx : kRx - d.rx_count;
    u32 frames = room / d.frame;
    if (frames > 255) frames = 255;
    return frames > d.credits_given ? frames - d.credits_given : 0;
}

void pump(Dlc& d) {
    if (d.state != D_OPEN) return;
    const Session& s = g_sessions[d.session];
    while (d.tx_count && (!d.cbfc || d.credits_out) && btstack_acl_queued() < kAclBacklog) {
        u32 n = d.tx_count < d.frame ? d.tx_count : d.frame;
        if (n > s.frame_max) n = s.frame_max;
        for (u32 i = 0; i < n; i++)
            g_scratch[i] = d.tx[(d.tx_head + i) % kTx];
        u32 give = grantable(d);
        if (!send(d.session, d.dlci, true, UIH, false, give ? s32(give) : -1, g_scratch, n)) break;
        d.credits_given += give;
        if (d.cbfc) d.credits_out--;
        d.tx_head = (d.tx_head + n) % kTx;
        d.tx_count -= n;
    }
    if (!d.tx_count && d.sent_owed) {
        d.sent_owed = false;
        tell(d, RFCOMM_SENT);
    }
}

// Gives the peer its credits back once a few are due (or the peer has none left).
void give_credits(Dlc& d) {
    if (d.state != D_OPEN) return;
    u32 give = grantable(d);
    if (!give || (give < 3 && d.credits_given > 1)) return;
    if (send(d.session, d.dlci, true, UIH, true, s32(give), nullptr, 0)) d.credits_given += give;
}

void on_timeout(u32 index, u32 handle) {
    Dlc& d = g_dlcs[index];
    if (d.state == D_FREE || d.handle != handle) return;
    d.timer = 0;
    drop(d, d.state == D_CLOSING ? 0 : 8);
}

void start_timer(Dlc& d) {
    stop_timer(d);
    d.timer = btstack_timer_start(kReplyUs, on_timeout, u32(&d - g_dlcs), d.handle);
}

void negotiate(Dlc& d) {
    Negotiation pn = {};
    pn.dlci = d.dlci;
    pn.flow = 0xF0;
    pn.priority = 7;
    pn.frame_size = g_sessions[d.session].frame_max;
    pn.credits = kInitialCredits;
    u8 v[PN_LENGTH];
    pn_encode(pn, v);
    d.state = D_WAIT_PN;
    send_message(d.session, MCC_PN, true, v, PN_LENGTH);
    start_timer(d);
}

void opened(Dlc& d) {
    stop_timer(d);
    d.state = D_OPEN;
    d.rx = static_cast<u8*>(pmalloc(kRx));
    d.tx = static_cast<u8*>(pmalloc(kTx));
    u8 v[2] = {u8(d.dlci << 2 | 2 | 1), kV24};
    send_message(d.session, MCC_MSC, true, v, 2);
}

void session_open(u32 s) {
    g_sessions[s].state = S_OPEN;
    for (Dlc& d : g_dlcs)
        if (d.state == D_WAIT_SESSION && d.session == s) {
            d.dlci = u8(dlci_for(g_sessions[s], d.channel));
            negotiate(d);
        }
}

void session_gone(u32 s) {
    g_sessions[s].state = S_FREE;
    for (Dlc& d : g_dlcs)
        if (d.state != D_FREE && d.session == s) drop(d, d.state == D_OPEN ? 0 : 8);
}

void close_session_if_idle(u32 s) {
    Session& ss = g_sessions[s];
    if (ss.state != S_OPEN || !ss.initiator) return;
    for (const Dlc& d : g_dlcs)
        if (d.state != D_FREE && d.session == s) return;
    ss.state = S_CLOSING;
    send(s, 0, true, DISC, true, -1, nullptr, 0);
}

// Authentication done (or not asked for): authorization when the server asks for it, then the
// server hears of the DLC.
void authenticated(Dlc& d) {
    start_timer(d);
    if (d.security & 0x01) {
        d.state = D_WAIT_AUTHORIZE;
        btstack_link_authorize_request(g_sessions[d.session].address, 1, d.channel);
        return;
    }
    d.state = D_WAIT_ACCEPT;
    d.told = true;
    tell(d, RFCOMM_INCOMING);
}

void incoming_sabm(u32 s, u8 dlci) {
    Session& ss = g_sessions[s];
    u8 channel = u8(dlci >> 1);
    Server* srv = server_of(channel);
    Dlc* d = dlc_at(s, dlci);
    if (d && d->state != D_WAIT_SESSION) return; // a repeated SABM
    if (!srv || dlci_for(ss, channel) == dlci) {
        send(s, dlci, false, DM, true, -1, nullptr, 0);
        if (d) d->state = D_FREE; // negotiated, never opened
        return;
    }
    if (!d) {
        d = new_dlc();
        if (!d) return void(send(s, dlci, false, DM, true, -1, nullptr, 0));
        d->session = u8(s);
        d->dlci = dlci;
        d->frame = ss.frame_max < kDefaultFrame ? ss.frame_max : kDefaultFrame;
    }
    d->channel = channel;
    d->outgoing = false;
    d->security = srv->security;
    d->cb = srv->cb;
    d->cookie = srv->cookie;
    if (d->security & 0x06) {
        // The server asks for authentication: nothing reaches it before the link has it.
        d->state = D_WAIT_AUTH;
        start_timer(*d);
        if (btstack_authenticate(ss.address) != 0) {
            send(s, dlci, false, DM, true, -1, nullptr, 0);
            drop(*d, 8);
        }
        return;
    }
    authenticated(*d);
}

void control_message(u32 s, const u8* p, u32 n) {
    Message m;
    u32 at = 0;
    while (at < n) {
        if (!message_decode(p + at, n - at, &m)) {
            g_stats.dropped++;
            return;
        }
        at += u32(m.value - (p + at)) + m.length;
        if (m.type == MCC_PN) {
            Negotiation pn;
            if (!pn_decode(m.value, m.length, &pn) || pn.dlci == 0) {
                g_stats.dropped++;
                continue;
            }
            Dlc* d = dlc_at(s, pn.dlci);
            if (!m.cr) {
                if (!d || d->state != D_WAIT_PN) continue;
                d->cbfc = pn.flow == 0xE0;
                d->frame =
                    pn.frame_size && pn.frame_size < d->frame
                        ? pn.frame_size
                        : u16(g_sessions[s].frame_max < pn.frame_size ? g_sessions[s].frame_max
                                                                      : pn.frame_size);
                if (!d->frame) d->frame = kDefaultFrame;
                d->credits_out = d->cbfc ? pn.credits : 0;
                d->credits_given = d->cbfc ? kInitialCredits : 0;
                d->state = D_WAIT_UA;
                send(s, d->dlci, true, SABM, true, -1, nullptr, 0);
                start_timer(*d);
                continue;
            }
            // The peer negotiates a DLC it is about to open.
            if (!d) {
                d = new_dlc();
                if (!d) continue;
                d->session = u8(s);
                d->dlci = pn.dlci;
                d->state = D_WAIT_SESSION; // until its SABM
            }
            if (d->state != D_WAIT_SESSION) continue;
            u16 frame = pn.frame_size;
            if (!frame || frame > g_sessions[s].frame_max) frame = g_sessions[s].frame_max;
            d->frame = frame;
            d->cbfc = pn.flow == 0xF0;
            d->credits_out = d->cbfc ? pn.credits : 0;
            d->credits_given = d->cbfc ? kInitialCredits : 0;
            Negotiation r = pn;
            r.flow = d->cbfc ? 0xE0 : 0;
            r.frame_size = frame;
            r.credits = d->cbfc ? kInitialCredits : 0;
            u8 v[PN_LENGTH];
            pn_encode(r, v);
            send_message(s, MCC_PN, false, v, PN_LENGTH);
        } else if (m.type == MCC_MSC && m.cr && m.length >= 2) {
            send_message(s, m.type, false, m.value, m.length);
            Dlc* d = dlc_at(s, u8(m.value[0] >> 2));
            if (d && d->state == D_OPEN) tell(*d, RFCOMM_MODEM, u8(m.value[1] & 0xFE));
        } else if (m.type == MCC_MSC || m.type == MCC_RPN || m.type == MCC_RLS ||
                   m.type == MCC_TEST || m.type == MCC_FCON || m.type == MCC_FCOFF) {
            if (m.cr && m.length <= 16) send_message(s, m.type, false, m.value, m.length);
        } else if (m.type != MCC_NSC && m.cr) {
            u8 t = u8(m.type << 2 | 2 | 1);
            send_message(s, MCC_NSC, false, &t, 1);
        }
    }
}

void data_frame(Dlc& d, const Frame& f) {
    if (f.has_credits && d.cbfc) {
        d.credits_out += f.credits;
        pump(d);
    }
    if (!f.length) return;
    if (d.state != D_OPEN || f.length > d.frame || (d.cbfc && !d.credits_given) ||
        (!d.direct && f.length > kRx - d.rx_count)) {
        g_stats.dropped++;
        return;
    }
    if (d.cbfc) d.credits_given--;
    if (!d.direct) {
        for (u32 i = 0; i < f.length; i++)
            d.rx[(d.rx_head + d.rx_count + i) % kRx] = f.info[i];
        d.rx_count += f.length;
    }
    u16 handle = d.handle;
    tell(d, RFCOMM_DATA, 0, f.info, f.length);
    Dlc* still = dlc_of(handle);
    if (still && still->direct) give_credits(*still);
}

void frame_in(u32 s, const u8* p, u32 n) {
    Frame f;
    if (frame_decode(p, n, &f) != Decode::Ok) {
        g_stats.dropped++;
        return;
    }
    g_stats.frames_in++;
    Session& ss = g_sessions[s];
    if (f.dlci == 0) {
        if (f.control == SABM && ss.state == S_WAIT_SABM) {
            send(s, 0, false, UA, true, -1, nullptr, 0);
            session_open(s);
        } else if (f.control == UA && ss.state == S_OPENING) {
            session_open(s);
        } else if (f.control == UA && ss.state == S_CLOSING) {
            l2cap_disconnect(ss.cid);
        } else if (f.control == DM && ss.state == S_OPENING) {
            l2cap_disconnect(ss.cid);
            session_gone(s);
        } else if (f.control == DISC) {
            send(s, 0, false, UA, true, -1, nullptr, 0);
            ss.state = S_CLOSING;
            for (Dlc& d : g_dlcs)
                if (d.state != D_FREE && d.session == s) drop(d, d.state == D_OPEN ? 0 : 8);
        } else if (f.control == UIH && ss.state == S_OPEN) {
            control_message(s, f.info, f.length);
        }
        return;
    }
    Dlc* d = dlc_at(s, f.dlci);
    switch (f.control) {
    case SABM:
        if (ss.state == S_OPEN) incoming_sabm(s, f.dlci);
        return;
    case UA:
        if (d && d->state == D_WAIT_UA) {
            opened(*d);
            tell(*d, RFCOMM_CONNECTED);
        } else if (d && d->state == D_CLOSING) {
            drop(*d, 0);
        }
        return;
    case DM:
        if (d && d->state != D_WAIT_SESSION) drop(*d, d->state == D_CLOSING ? 0 : 8);
        return;
    case DISC:
        send(s, f.dlci, false, d ? UA : DM, true, -1, nullptr, 0);
        if (d) drop(*d, 0);
        return;
    case UIH:
        if (d) data_frame(*d, f);
        return;
    default:
        g_stats.dropped++;
        return;
    }
}

void l2cap_event(const L2capMessage* m, u32 cookie) {
    switch (m->kind) {
    case L2CAP_INCOMING: {
        Session* s = nullptr;
        for (Session& x : g_sessions)
            if (x.state == S_FREE && !s) s = &x;
        if (!s || session_at(m->address)) {
            l2cap_disconnect(m->cid);
            return;
        }
        *s = {S_WAIT_SABM, false, m->cid, 0, {}};
        memcpy(s->address, m->address, 6);
        u16 mtu = m->out_mtu < m->in_mtu ? m->out_mtu : m->in_mtu;
        s->frame_max = u16(mtu > kFrameSize + 6 ? kFrameSize : mtu - 6);
        return;
    }
    case L2CAP_CONNECTED: {
        if (cookie >= kSessions) return;
        Session& s = g_sessions[cookie];
        if (s.state != S_CONNECTING || s.cid != m->cid) return;
        if (m->result != L2CAP_OK) return session_gone(cookie);
        u16 mtu = m->out_mtu < m->in_mtu ? m->out_mtu : m->in_mtu;
        s.frame_max = u16(mtu > kFrameSize + 6 ? kFrameSize : mtu - 6);
        s.state = S_OPENING;
        send(cookie, 0, true, SABM, true, -1, nullptr, 0);
        return;
    }
    case L2CAP_DISCONNECTED: {
        for (u32 i = 0; i < kSessions; i++)
            if (g_sessions[i].state != S_FREE && g_sessions[i].cid == m->cid) session_gone(i);
        return;
    }
    case L2CAP_DATA: {
        Session* s = session_of_cid(m->cid);
        u32 n = sb_chain_length(m->data);
        if (s && n) {
            if (!m->data->next) {
                frame_in(u32(s - g_sessions), sb_data(m->data), n);
            } else {
                u8* flat = static_cast<u8*>(pmalloc(n));
                sb_copy_out(m->data, 0, flat, n);
                frame_in(u32(s - g_sessions), flat, n);
                pfree(flat);
            }
        }
        sb_free(m->data);
        return;
    }
    case L2CAP_SENT: {
        Session* s = session_of_cid(m->cid);
        if (!s) return;
        for (Dlc& d : g_dlcs)
            if (d.state == D_OPEN && d.session == u32(s - g_sessions)) pump(d);
        return;
    }
    default:
        return;
    }
}

void registered(u32 index, u32 channel) {
    Server& s = g_servers[index];
    if (!s.used || s.channel != channel || !s.cb) return;
    RfcommMessage m = {};
    m.kind = RFCOMM_REGISTERED;
    m.channel = u8(channel);
    s.cb(&m, s.cookie);
}

} // namespace

void rfcomm_reset() {
    for (Dlc& d : g_dlcs) {
        if (d.state == D_FREE) continue;
        pfree(d.rx);
        pfree(d.tx);
    }
    memset(g_dlcs, 0, sizeof g_dlcs);
    memset(g_sessions, 0, sizeof g_sessions);
    memset(g_servers, 0, sizeof g_servers);
    g_psm_registered = false;
    g_stats = {};
}

void rfcomm_auth_done(const u8* address, bool ok) {
    for (Dlc& d : g_dlcs) {
        if (d.state != D_WAIT_AUTH || memcmp(g_sessions[d.session].address, address, 6)) continue;
        if (!ok) {
            send(d.session, d.dlci, false, DM, true, -1, nullptr, 0);
            drop(d, 8);
            continue;
        }
        authenticated(d);
    }
}

u32 rfcomm_authorize(const u8 address[6], u8 channel, bool granted) {
    diziv_enter();
    u32 result = 8;
    for (Dlc& d : g_dlcs) {
        if (d.state != D_WAIT_AUTHORIZE || d.channel != channel ||
            memcmp(g_sessions[d.session].address, address, 6))
            continue;
        result = 0;
        if (granted) {
            d.state = D_WAIT_ACCEPT;
            d.told = true;
            tell(d, RFCOMM_INCOMING);
        } else {
            send(d.session, d.dlci, false, DM, true, -1, nullptr, 0);
            drop(d, 8);
        }
        break;
    }
    diziv_exit();
    return result;
}

u32 rfcomm_register(u8 channel, u8 security, RfcommCallback cb, u32 cookie, u8* channel_slot) {
    if (channel > 30) return 8;
    diziv_enter();
    u32 result = 8;
    if (!g_psm_registered)
        g_psm_registered = l2cap_register(kPsm, kL2capMtu, 0, l2cap_event, kSessions, nullptr) == 0;
    for (u8 c = 1; c <= 30 && !channel; c++)
        if (!server_of(c)) channel = c;
    Server* slot = nullptr;
    for (Server& s : g_servers)
        if (!s.used && !slot) slot = &s;
    if (g_psm_registered && channel && slot && !server_of(channel)) {
        *slot = {true, channel, security, cb, cookie};
        if (channel_slot) *channel_slot = channel;
        btstack_timer_start(0, registered, u32(slot - g_servers), channel);
        result = 0;
    }
    diziv_exit();
    return result;
}

u32 rfcomm_unregister(u8 channel) {
    diziv_enter();
    Server* s = server_of(channel);
    if (s) s->used = false;
    diziv_exit();
    return s ? 0 : 8;
}

u32 rfcomm_connect(const u8 address[6], u8 channel, u8 security, RfcommCallback cb, u32 cookie,
                   u16* handle_slot) {
    if (channel < 1 || channel > 30) return 8;
    diziv_enter();
    u32 result = 8;
    Session* s = session_at(address);
    if (!s) {
        for (Session& x : g_sessions)
            if (x.state == S_FREE && !s) s = &x;
        if (s) {
            u32 index = u32(s - g_sessions);
            *s = {S_CONNECTING, true, 0, kDefaultFrame, {}};
            memcpy(s->address, address, 6);
            if (l2cap_connect(address, kPsm, kL2capMtu, security, l2cap_event, index, &s->cid) !=
                0) {
                s->state = S_FREE;
                s = nullptr;
            }
        }
    }
    Dlc* d = s ? new_dlc() : nullptr;
    if (d) {
        d->session = u8(s - g_sessions);
        d->channel = channel;
        d->outgoing = true;
        d->security = security;
        d->cb = cb;
        d->cookie = cookie;
        if (handle_slot) *handle_slot = d->handle;
        if (s->state == S_OPEN) {
            d->dlci = u8(dlci_for(*s, channel));
            if (dlc_at(d->session, d->dlci) != d) {
                d->state = D_FREE; // that channel is open already
            } else {
                negotiate(*d);
                result = 0;
            }
        } else {
            d->state = D_WAIT_SESSION;
            d->dlci = 0xFF;
            result = 0;
        }
    }
    diziv_exit();
    return result;
}

u32 rfcomm_accept(u16 handle, bool accept) {
    diziv_enter();
    Dlc* d = dlc_of(handle);
    u32 result = d && d->state == D_WAIT_ACCEPT ? 0 : 8;
    if (!result) {
        if (accept) {
            send(d->session, d->dlci, false, UA, true, -1, nullptr, 0);
            opened(*d);
        } else {
            send(d->session, d->dlci, false, DM, true, -1, nullptr, 0);
            stop_timer(*d);
            d->state = D_FREE;
        }
    }
    diziv_exit();
    return result;
}

u32 rfcomm_send_room(u16 handle) {
    diziv_enter();
    Dlc* d = dlc_of(handle);
    u32 room = d && d->state == D_OPEN ? kTx - d->tx_count : 0;
    diziv_exit();
    return room;
}

u32 rfcomm_write(u16 handle, const u8* p, u32 n) {
    diziv_enter();
    Dlc* d = dlc_of(handle);
    u32 result = 8;
    if (d && d->state == D_OPEN && n <= kTx - d->tx_count) {
        for (u32 i = 0; i < n; i++)
            d->tx[(d->tx_head + d->tx_count + i) % kTx] = p[i];
        d->tx_count += n;
        d->sent_owed = true;
        pump(*d);
        result = 0;
    }
    diziv_exit();
    return result;
}

u32 rfcomm_available(u16 handle, u32* count) {
    diziv_enter();
    Dlc* d = dlc_of(handle);
    if (d && d->state == D_OPEN) *count = d->rx_count;
    diziv_exit();
    return d && d->state == D_OPEN ? 0 : 8;
}

namespace {

u32 take(u16 handle, u8* out, u32 n, u32* got) {
    diziv_enter();
    Dlc* d = dlc_of(handle);
    u32 result = 8;
    if (d && d->state == D_OPEN) {
        if (n > d->rx_count) n = d->rx_count;
        for (u32 i = 0; out && i < n; i++)
            out[i] = d->rx[(d->rx_head + i) % kRx];
        d->rx_head = (d->rx_head + n) % kRx;
        d->rx_count -= n;
        *got = n;
        give_credits(*d);
        result = 0;
    }
    diziv_exit();
    return result;
}

} // namespace

u32 rfcomm_read(u16 handle, u8* out, u32 n, u32* got) {
    return out ? take(handle, out, n, got) : 8;
}

u32 rfcomm_skip(u16 handle, u32 n, u32* dropped) {
    return take(handle, nullptr, n, dropped);
}

u32 rfcomm_set_direct(u16 handle, bool direct) {
    diziv_enter();
    Dlc* d = dlc_of(handle);
    if (d) d->direct = direct;
    diziv_exit();
    return d ? 0 : 8;
}

u32 rfcomm_disconnect(u16 handle) {
    diziv_enter();
    Dlc* d = dlc_of(handle);
    u32 result = d ? 0 : 8;
    if (d) {
        if (d->state == D_OPEN) {
            d->state = D_CLOSING;
            send(d->session, d->dlci, true, DISC, true, -1, nullptr, 0);
            start_timer(*d);
        } else if (d->state != D_CLOSING) {
            if (d->state == D_WAIT_ACCEPT || d->state == D_WAIT_AUTH ||
                d->state == D_WAIT_AUTHORIZE)
                send(d->session, d->dlci, false, DM, true, -1, nullptr, 0);
            drop(*d, 8);
        }
    }
    diziv_exit();
    return result;
}

bool rfcomm_is_open(u16 handle) {
    diziv_enter();
    Dlc* d = dlc_of(handle);
    bool open = d && d->state == D_OPEN;
    diziv_exit();
    return open;
}

u32 rfcomm_modem_status(u16 handle, u8 signals) {
    diziv_enter();
    Dlc* d = dlc_of(handle);
    u32 result = 8;
    if (d && d->state == D_OPEN) {
        u8 v[2] = {u8(d->dlci << 2 | 2 | 1), u8(signals | 1)};
        send_message(d->session, MCC_MSC, true, v, 2);
        result = 0;
    }
    diziv_exit();
    return result;
}

const RfcommStats* rfcomm_stats() {
    return &g_stats;
}
