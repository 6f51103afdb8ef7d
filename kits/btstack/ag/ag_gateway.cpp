// The audio gateway of the headset and hands-free profiles: the roles' server channels and
// records, one service-level connection (made by an SDP search and a DLC, or accepted), its AT
// dialogue, and the result codes the gateway's operations send. Runs on the stack thread; the
// operations enter the stack's monitor themselves.
#include <string.h>

#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/ag/ag_at.h"
#include "kits/btstack/ag/ag_internal.h"
#include "kits/btstack/rfcomm/rfcomm.h"
#include "kits/btstack/sdp/sdp.h"
#include "kits/btstack/sdp/sdp_data.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u64 kRingUs = 5000000;        // RING repeats while the call rings
constexpr u64 kConnectionUs = 15000000; // an outgoing service-level connection's limit

struct Role {
    bool registered, accepting;
    AgCallback cb;
    u8 channel;
    u32 record;
};
Role g_roles[3];

enum : u8 { L_IDLE = 0, L_SEARCH, L_DLC, L_SLC, L_UP };
struct Link {
    u8 phase;
    u8 role;
    bool outgoing;
    u8 channel; // the peer's, found by SDP
    u16 dlc;
    u16 transaction;
    u8 address[6];
    agat::LineBuffer line;
    u32 features; // the hands-free unit's
    bool reports, clip, ccwa;
    bool ringing;
    u32 ring_timer, limit_timer;
    char number[agat::kNumberMax + 1];
};
Link g_link;
s32 g_indicators[3] = {1, 0, 0}; // service, call, call set-up
AgStats g_stats;

struct Indication {
    u8 kind, b1, b2, b3, b4;
    u8 pad[3];
    u32 address; // AgAddress
    u32 text;
};
static_assert(sizeof(Indication) == 16);

void indicate(u32 role, u8 kind, u8 b1 = 0, u8 b2 = 0, u8 b4 = 0, const char* text = nullptr,
              bool with_address = false) {
    if (role > 2 || !g_roles[role].cb) return;
    AgAddress a = {};
    const u8* b = g_link.address;
    a.lap = u32(b[0] | b[1] << 8 | b[2] << 16);
    a.uap = b[3];
    a.nap = u16(b[4] | b[5] << 8);
    Indication m = {};
    m.kind = kind;
    m.b1 = b1;
    m.b2 = b2;
    m.b4 = b4;
    m.address = with_address ? ptr_word(&a) : 0;
    m.text = text ? ptr_word(text) : 0;
    g_roles[role].cb(reinterpret_cast<const u8*>(&m));
}

void send_text(const char* t, u32 n) {
    if (g_link.phase >= L_SLC && n) rfcomm_write(g_link.dlc, reinterpret_cast<const u8*>(t), n);
}

void result(const char* text) {
    char out[96];
    send_text(out, agat::format_result(text, out, sizeof out));
}

void result_number(const char* text, s32 n) {
    char out[48];
    send_text(out, agat::format_result_number(text, n, out, sizeof out));
}

void stop_timer(u32& t) {
    if (t) btstack_timer_cancel(t);
    t = 0;
}

void ring_once() {
    result("RING");
    if (g_link.role == AG_HANDSFREE && g_link.clip && g_link.number[0]) {
        char out[64];
        send_text(out,
                  agat::format_clip(g_link.number, u32(strlen(g_link.number)), out, sizeof out));
    }
}

void on_ring_timer(u32, u32) {
    g_link.ring_timer = 0;
    if (!g_link.ringing || g_link.phase != L_UP) return;
    ring_once();
    g_link.ring_timer = btstack_timer_start(kRingUs, on_ring_timer, 0, 0);
}

void stop_ringing() {
    g_link.ringing = false;
    stop_timer(g_link.ring_timer);
}

// The outgoing connection's end: the role's connection result.
void outgoing_result(u8 status) {
    stop_timer(g_link.limit_timer);
    if (g_link.role == AG_HANDSFREE)
        indicate(AG_HANDSFREE, 9, 0, 0, status);
    else
        indicate(AG_HEADSET, 10, 0xFF, status);
}

void link_reset() {
    stop_ringing();
    stop_timer(g_link.limit_timer);
    g_link = {};
}

void failed_outgoing() {
    u16 dlc = g_link.phase >= L_DLC ? g_link.dlc : 0;
    kprintf("bt ag: no %s connection (phase %d, channel %d)\n",
            g_link.role == AG_HANDSFREE ? "hands-free" : "headset", int(g_link.phase),
            int(g_link.channel));
    outgoing_result(8);
    link_reset();
    if (dlc) rfcomm_disconnect(dlc);
}

void slc_up() {
    g_link.phase = L_UP;
    u8 role = g_link.role;
    indicate(role, role == AG_HANDSFREE ? 1 : 3, 0, 0, 0, nullptr, true);
    if (g_link.outgoing) outgoing_result(0);
}

void on_limit(u32, u32) {
    g_link.limit_timer = 0;
    if (g_link.phase != L_IDLE && g_link.phase != L_UP && g_link.outgoing) failed_outgoing();
}

void command(const agat::Command& c) {
    using agat::Cmd;
    bool hf = g_link.role == AG_HANDSFREE;
    u8 role = g_link.role;
    switch (c.cmd) {
    case Cmd::Brsf:
        if (!hf) break;
        g_link.features = u32(c.value);
        result_number("+BRSF: ", s32(AG_FEATURES));
        result("OK");
        return;
    case Cmd::CindTest:
        if (!hf) break;
        result("+CIND: (\"service\",(0,1)),(\"call\",(0,1)),(\"callsetup\",(0-3))");
        result("OK");
        return;
    case Cmd::CindRead: {
        if (!hf) break;
        char t[32] = "+CIND: ";
        char* q = t + 7;
        for (u32 i = 0; i < 3; i++) {
            *q++ = char('0' + g_indicators[i]);
            if (i < 2) *q++ = ',';
        }
        *q = 0;
        result(t);
        result("OK");
        return;
    }
    case Cmd::Cmer:
        if (!hf) break;
        g_link.reports = c.value == 1;
        result("OK");
        if (g_link.phase == L_SLC) slc_up();
        return;
    case Cmd::ChldTest:
        if (!hf) break;
        result("+CHLD: (0,1,2)");
        result("OK");
        return;
    case Cmd::Answer:
    case Cmd::HangUp:
        if (!hf || g_link.phase != L_UP) break;
        stop_ringing();
        result("OK");
        indicate(role, c.cmd == Cmd::Answer ? 11 : 12);
        return;
    case Cmd::Dial:
    case Cmd::DialMemory:
        if (!hf || g_link.phase != L_UP) break;
        result("OK");
        indicate(role, 6, c.cmd == Cmd::Dial ? 1 : 2, 0, 0, c.text);
        return;
    case Cmd::Redial:
        if (!hf || g_link.phase != L_UP) break;
        result("OK");
        indicate(role, 6, 3);
        return;
    case Cmd::SpeakerGain:
    case Cmd::MicrophoneGain:
        result("OK");
        if (g_link.phase == L_UP)
            indicate(role, u8((hf ? 4 : 8) + (c.cmd == Cmd::MicrophoneGain)), u8(c.value));
        return;
    case Cmd::KeyPress:
        if (hf) break;
        stop_ringing();
        result("OK");
        indicate(role, 7);
        return;
    case Cmd::Dtmf:
    case Cmd::Chld:
    case Cmd::VoiceRecognition:
        if (!hf || g_link.phase != L_UP) break;
        result("OK");
        indicate(role, c.cmd == Cmd::Dtmf ? 14 : c.cmd == Cmd::Chld ? 15 : 16, u8(c.value));
        return;
    case Cmd::CallerId:
    case Cmd::CallWaiting:
        if (!hf) break;
        (c.cmd == Cmd::CallerId ? g_link.clip : g_link.ccwa) = c.value == 1;
        result("OK");
        return;
    case Cmd::NoiseReduction:
    case Cmd::ErrorReports:
        if (!hf) break;
        result("OK");
        return;
    case Cmd::Unknown:
        break;
    }
    g_stats.errors++;
    result("ERROR");
}

void on_line(const char* line, u32 n, void*) {
    g_stats.lines++;
    if (!line) {
        g_stats.overlong++;
        g_stats.errors++;
        result("ERROR");
        return;
    }
    command(agat::parse(line, n));
}

void dlc_event(const RfcommMessage* m, u32 cookie) {
    u32 role = cookie;
    switch (m->kind) {
    case RFCOMM_INCOMING:
        if (g_link.phase != L_IDLE || !g_roles[role].accepting ||
            rfcomm_accept(m->handle, true) != 0) {
            rfcomm_accept(m->handle, false);
            return;
        }
        g_link = {};
        g_link.role = u8(role);
        g_link.dlc = m->handle;
        memcpy(g_link.address, m->address, 6);
        g_link.phase = L_SLC;
        rfcomm_set_direct(m->handle, true);
        if (role == AG_HEADSET) slc_up();
        return;
    case RFCOMM_CONNECTED:
        if (g_link.phase != L_DLC || m->handle != g_link.dlc) return;
        rfcomm_set_direct(m->handle, true);
        g_link.phase = L_SLC;
        if (g_link.role == AG_HEADSET) slc_up(); // the headset's connection is its DLC
        return;
    case RFCOMM_DISCONNECTED: {
        if (g_link.phase == L_IDLE || m->handle != g_link.dlc) return;
        bool was_up = g_link.phase == L_UP;
        u8 r = g_link.role;
        if (!was_up && g_link.outgoing) {
            outgoing_result(8);
            link_reset();
            return;
        }
        link_reset();
        if (was_up || r) indicate(r, r == AG_HANDSFREE ? 3 : 6);
        return;
    }
    case RFCOMM_DATA:
        if (m->handle == g_link.dlc && g_link.phase >= L_SLC)
            agat::feed(&g_link.line, m->data, m->length, on_line, nullptr);
        return;
    case RFCOMM_REGISTERED: {
        Role& r = g_roles[role];
        u8 status = m->status;
        if (!status) {
            r.channel = m->channel;
            u8 record[128];
            u32 n = ag_record(role, m->channel, record, sizeof record);
            if (!n || sdp_add_record(record, n, &r.record) != 0) status = 8;
        }
        r.registered = status == 0;
        indicate(role, role == AG_HANDSFREE ? 7 : 1, status);
        if (status) {
            if (r.channel) rfcomm_unregister(r.channel);
            r = {};
        }
        return;
    }
    default:
        return;
    }
}

void sdp_event(const SdpMessage* m, u32) {
    if (g_link.phase != L_SEARCH) return; // one search at a time: ours
    if (m->kind == SDP_REPLY) {
        if (!g_link.channel) g_link.channel = ag_peer_channel(m->data, m->length);
        return;
    }
    if (m->kind != SDP_DONE) return;
    if (m->status) kprintf("bt ag: service search status %d\n", int(m->status));
    if (!g_link.channel || rfcomm_connect(g_link.address, g_link.channel, 0, dlc_event, g_link.role,
                                          &g_link.dlc) != 0) {
        failed_outgoing();
        return;
    }
    g_link.phase = L_DLC;
}

bool role_valid(u32 kind) {
    return (kind == AG_HEADSET || kind == AG_HANDSFREE) && g_roles[kind].registered;
}

// The connected role's link, for an operation of that role.
bool up_for(u32 kind) {
    return g_link.phase == L_UP && g_link.role == kind;
}

void registered_again(u32 kind, u32) {
    indicate(kind, kind == AG_HANDSFREE ? 7 : 1, 0);
}

} // namespace

u32 btstack_ag_prepare(u32) {
    return 0;
}

u32 btstack_ag_register(u32 kind, AgCallback callback, const u32*) {
    // Without the stack's thread the registration's answer would never come.
    if ((kind != AG_HEADSET && kind != AG_HANDSFREE) || !callback || !btstack_running()) return 8;
    diziv_enter();
    Role& r = g_roles[kind];
    u32 status = 8;
    if (r.registered && r.cb == callback) {
        // Registered already: the same answer again, from the stack thread.
        btstack_timer_start(0, registered_again, kind, 0);
        status = 0;
    } else if (!r.registered && !r.cb) {
        r.cb = callback;
        u8 slot = 0;
        status = rfcomm_register(0, 0, dlc_event, kind, &slot);
        if (status) r = {};
    }
    diziv_exit();
    return status;
}

u32 btstack_ag_connect(u32 kind, const AgAddress* address) {
    if (!address) return 8;
    diziv_enter();
    u32 status = 8;
    if (role_valid(kind) && g_link.phase == L_IDLE) {
        g_link = {};
        g_link.role = u8(kind);
        g_link.outgoing = true;
        u8* b = g_link.address;
        b[0] = u8(address->lap);
        b[1] = u8(address->lap >> 8);
        b[2] = u8(address->lap >> 16);
        b[3] = address->uap;
        b[4] = u8(address->nap);
        b[5] = u8(address->nap >> 8);
        u8 uuid[16];
        sdp::uuid_from16(kind == AG_HANDSFREE ? AG_UUID_HANDSFREE : AG_UUID_HEADSET, uuid);
        u32 ids[] = {0x00040004};
        g_link.phase = L_SEARCH;
        if (sdp_search(g_link.address, uuid, 1, ids, 1, sdp_event, 0, &g_link.transaction) == 0) {
            g_link.limit_timer = btstack_timer_start(kConnectionUs, on_limit, 0, 0);
            status = 0;
        } else {
            g_link = {};
        }
    }
    diziv_exit();
    return status;
}

u32 btstack_ag_role_start(u32 kind) {
    diziv_enter();
    u32 status = role_valid(kind) ? 0 : 8;
    if (!status) g_roles[kind].accepting = true;
    diziv_exit();
    return status;
}

u32 btstack_ag_request(u32 kind, u32 which) {
    diziv_enter();
    u32 status = 8;
    // The in-band ring tone of a hands-free connection; an audio connection needs a
    // synchronous link, which this stack does not make.
    if (which == 1 && kind == AG_HANDSFREE && up_for(kind)) {
        result_number("+BSIR: ", 1);
        indicate(AG_HANDSFREE, 10, 0);
        status = 0;
    }
    diziv_exit();
    return status;
}

u32 btstack_ag_disconnect(u32 kind) {
    diziv_enter();
    u32 status = 8;
    if (g_link.phase >= L_SLC && g_link.role == kind) status = rfcomm_disconnect(g_link.dlc);
    diziv_exit();
    return status;
}

u32 btstack_ag_release(u32) {
    return 8; // no audio connection is ever up
}

u32 btstack_ag_ring(u32 kind, bool start, u16, u16) {
    diziv_enter();
    u32 status = up_for(kind) ? 0 : 8;
    if (!status) {
        if (start) {
            g_link.ringing = true;
            stop_timer(g_link.ring_timer);
            ring_once();
            g_link.ring_timer = btstack_timer_start(kRingUs, on_ring_timer, 0, 0);
        } else {
            stop_ringing();
        }
    }
    diziv_exit();
    return status;
}

u32 btstack_ag_indicator(u32 indicator, u32 value) {
    diziv_enter();
    u32 status = 8;
    bool valid = indicator >= 1 && indicator <= 3 && value <= (indicator == 3 ? 3u : 1u);
    if (valid) {
        g_indicators[indicator - 1] = s32(value);
        status = 0;
        if (up_for(AG_HANDSFREE) && g_link.reports) {
            char t[24] = "+CIEV: ";
            t[7] = char('0' + indicator);
            t[8] = ',';
            t[9] = char('0' + value);
            t[10] = 0;
            result(t);
        }
    }
    diziv_exit();
    return status;
}

u32 btstack_ag_speaker_gain(u32 kind, u32 gain) {
    diziv_enter();
    u32 status = up_for(kind) && gain <= 15 ? 0 : 8;
    // The headset profile writes "+VGS=", the hands-free profile "+VGS: ".
    if (!status) result_number(kind == AG_HEADSET ? "+VGS=" : "+VGS: ", s32(gain));
    diziv_exit();
    return status;
}

u32 btstack_ag_caller_id(const char* number, u32 n) {
    if (!number) return 8;
    diziv_enter();
    u32 status = up_for(AG_HANDSFREE) ? 0 : 8;
    if (!status) {
        agat::clean_number(number, n, g_link.number);
        g_link.ringing = true;
        stop_timer(g_link.ring_timer);
        ring_once();
        g_link.ring_timer = btstack_timer_start(kRingUs, on_ring_timer, 0, 0);
    }
    diziv_exit();
    return status;
}

u32 btstack_ag_call_waiting(const char* number, u32 n) {
    if (!number) return 8;
    diziv_enter();
    u32 status = up_for(AG_HANDSFREE) && g_link.ccwa ? 0 : 8;
    if (!status) {
        char out[64];
        send_text(out, agat::format_ccwa(number, n, out, sizeof out));
    }
    diziv_exit();
    return status;
}

void btstack_ag_input(const u8* p, u32 n) {
    diziv_enter();
    if (g_link.phase >= L_SLC) agat::feed(&g_link.line, p, n, on_line, nullptr);
    diziv_exit();
}

const AgStats* btstack_ag_stats() {
    return &g_stats;
}
