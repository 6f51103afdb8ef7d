// SCO links: voice connections beside a device's ACL link, made with Add SCO Connection and
// ended with Disconnect. The controller carries the voice between its radio and its PCM port;
// SCO data that reaches the host anyway is counted and dropped.
#include <string.h>

#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/btstack.h"
#include "kits/btstack/btstack_internal.h"
#include "kits/btstack/hci.h"

namespace {

enum : u8 { FREE = 0, CONNECTING, UP, DISCONNECTING };

struct Sco {
    u8 state;
    u8 address[6];
    u16 handle;
    BtScoHandler handler;
    u32 cookie;
};
constexpr u32 kScoLinks = 3; // what a controller carries at once
Sco g_sco[kScoLinks];
ScoStats g_stats;

constexpr u16 kPacketTypes = 0x00E0; // HV1, HV2, HV3
constexpr u8 kLinkTypeSco = 0;

Sco* by_address(const u8* a) {
    for (Sco& s : g_sco)
        if (s.state != FREE && !memcmp(s.address, a, 6)) return &s;
    return nullptr;
}

Sco* by_handle(u16 h) {
    for (Sco& s : g_sco)
        if ((s.state == UP || s.state == DISCONNECTING) && s.handle == h) return &s;
    return nullptr;
}

void tell(Sco& s, u8 what, u8 status) {
    BtScoHandler h = s.handler;
    u32 cookie = s.cookie;
    u16 handle = s.handle;
    if (what == BT_SCO_DOWN || status) s = {};
    if (h) h(cookie, what, status, handle);
}

// A refused Add SCO Connection: the link does not come.
void add_started(u8 status, const u8*, u32, u32 index) {
    Sco& s = g_sco[index];
    if (!status || s.state != CONNECTING) return;
    g_stats.failed++;
    tell(s, BT_SCO_UP, status);
}

void disconnect_started(u8 status, const u8*, u32, u32 index) {
    Sco& s = g_sco[index];
    if (status && s.state == DISCONNECTING) s.state = UP; // still up
}

u16 le16(const u8* p) {
    return u16(p[0] | p[1] << 8);
}

} // namespace

void btstack_sco_reset() {
    memset(g_sco, 0, sizeof g_sco);
    g_stats = {};
}

bool btstack_sco_event(const hci::Event& e) {
    const u8* p = e.params;
    if (e.code == hci::EV_CONNECTION_COMPLETE) {
        if (e.length != 11 || p[9] != kLinkTypeSco) return false;
        Sco* s = by_address(p + 3);
        if (!s || s->state != CONNECTING) return true;
        if (p[0]) {
            g_stats.failed++;
            tell(*s, BT_SCO_UP, p[0]);
            return true;
        }
        s->state = UP;
        s->handle = le16(p + 1) & 0x0FFF;
        g_stats.made++;
        tell(*s, BT_SCO_UP, 0);
        return true;
    }
    if (e.code == hci::EV_DISCONNECTION_COMPLETE) {
        if (e.length != 4 || p[0] != 0) return false;
        Sco* s = by_handle(le16(p + 1) & 0x0FFF);
        if (!s) return false;
        g_stats.ended++;
        tell(*s, BT_SCO_DOWN, p[3]);
        return true;
    }
    return false;
}

void btstack_sco_link_down(const u8* address) {
    Sco* s = by_address(address);
    if (!s) return;
    if (s->state == CONNECTING) {
        g_stats.failed++;
        tell(*s, BT_SCO_UP, 8);
    } else {
        g_stats.ended++;
        tell(*s, BT_SCO_DOWN, 0x08); // the ACL link under it went
    }
}

void btstack_sco_received(StackBuf* packet) {
    u8 head[3];
    u32 n = sb_chain_length(packet);
    if (n >= 3 && sb_copy_out(packet, 0, head, 3) == 3 && head[2] == n - 3 &&
        by_handle(le16(head) & 0x0FFF)) {
        g_stats.packets_in++;
        g_stats.bytes_in += n - 3;
    }
    sb_free(packet);
}

u32 btstack_sco_connect(const u8 address[6], BtScoHandler handler, u32 cookie) {
    if (!address || !btstack_running()) return 8;
    diziv_enter();
    u32 status = 8;
    s32 acl = btstack_link_handle(address, true);
    if (acl >= 0 && !by_address(address)) {
        for (u32 i = 0; i < kScoLinks; i++) {
            Sco& s = g_sco[i];
            if (s.state != FREE) continue;
            s = {CONNECTING, {}, 0, handler, cookie};
            memcpy(s.address, address, 6);
            u8 p[4] = {u8(acl), u8(acl >> 8), u8(kPacketTypes), u8(kPacketTypes >> 8)};
            if (btstack_hci_command(hci::OP_ADD_SCO_CONNECTION, p, 4, add_started, i))
                status = 0;
            else
                s = {};
            break;
        }
    }
    diziv_exit();
    return status;
}

u32 btstack_sco_disconnect(const u8 address[6]) {
    if (!address) return 8;
    diziv_enter();
    u32 status = 8;
    Sco* s = by_address(address);
    if (s && s->state == UP) {
        u8 p[3] = {u8(s->handle), u8(s->handle >> 8), 0x13}; // the user ended it
        s->state = DISCONNECTING;
        if (btstack_hci_command(hci::OP_DISCONNECT, p, 3, disconnect_started, u32(s - g_sco)))
            status = 0;
        else
            s->state = UP;
    }
    diziv_exit();
    return status;
}

bool btstack_sco_up(const u8 address[6]) {
    diziv_enter();
    Sco* s = address ? by_address(address) : nullptr;
    bool up = s && s->state == UP;
    diziv_exit();
    return up;
}

const ScoStats* btstack_sco_stats() {
    return &g_stats;
}
