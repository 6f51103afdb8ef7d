// ACL links and their security: connection, authentication with link keys or a PIN, the keys
// the controller creates, disconnection. Link events go to the service's handler.
#include <string.h>

#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/btstack.h"
#include "kits/btstack/btstack_internal.h"
#include "kits/btstack/hci.h"

namespace {

enum : u8 { FREE = 0, CONNECTING, UP, DISCONNECTING };

struct Link {
    u8 state;
    bool authenticate; // authentication asked for once the link is up
    u8 address[6];
    u16 handle;
};
constexpr u32 kLinks = 7; // a piconet's active slaves
Link g_links[kLinks];
BtLinkHandler g_handler, g_mode_handler;

Link* by_address(const u8* a) {
    for (Link& l : g_links)
        if (l.state != FREE && !memcmp(l.address, a, 6)) return &l;
    return nullptr;
}

Link* by_handle(u16 h) {
    for (Link& l : g_links)
        if ((l.state == UP || l.state == DISCONNECTING) && l.handle == h) return &l;
    return nullptr;
}

void tell(u8 code, const u8* address, u16 handle, u8 result = 0, u8 reason = 0,
          const u8* key = nullptr) {
    if (!g_handler) return;
    BtLinkEvent e = {};
    e.code = code;
    e.result = result;
    memcpy(e.address, address, 6);
    if (key) memcpy(e.key, key, 16);
    e.handle = handle;
    e.reason = reason;
    g_handler(&e);
}

void request_auth(Link& l) {
    u8 p[2] = {u8(l.handle), u8(l.handle >> 8)};
    l.authenticate = false;
    if (!btstack_hci_command(hci::OP_AUTHENTICATION_REQUESTED, p, 2, nullptr, 0))
        tell(BT_AUTH_COMPLETE, l.address, l.handle, 0, 8);
}

// A refused Create Connection: no link, the authentication fails.
void connect_started(u8 status, const u8*, u32, u32 index) {
    Link& l = g_links[index];
    if (!status || l.state != CONNECTING) return;
    bool auth = l.authenticate;
    l.state = FREE;
    l2cap_link_failed(l.address, status);
    if (auth) tell(BT_AUTH_COMPLETE, l.address, 0xFFFF, 0, status);
}

void auth_started(u8, const u8*, u32, u32) {}

u16 le16(const u8* p) {
    return u16(p[0] | p[1] << 8);
}

} // namespace

void btstack_links_reset() {
    memset(g_links, 0, sizeof g_links);
}

void btstack_set_link_handler(BtLinkHandler handler) {
    g_handler = handler;
}

void btstack_set_mode_handler(BtLinkHandler handler) {
    g_mode_handler = handler;
}

void btstack_links_event(const hci::Event& e) {
    const u8* p = e.params;
    switch (e.code) {
    case hci::EV_CONNECTION_COMPLETE: {
        // An ACL link's (SCO links are btstack_sco's; other kinds are no link of ours).
        if (e.length != 11 || p[9] != 1) return;
        Link* l = by_address(p + 3);
        if (!l || l->state != CONNECTING) return;
        if (p[0] != 0) {
            bool auth = l->authenticate;
            l->state = FREE;
            l2cap_link_failed(p + 3, p[0]);
            if (auth) tell(BT_AUTH_COMPLETE, p + 3, 0xFFFF, 0, p[0]);
            return;
        }
        l->state = UP;
        l->handle = le16(p + 1) & 0x0FFF;
        tell(BT_LINK_UP, l->address, l->handle);
        l2cap_link_up(l->handle, l->address);
        if (l->authenticate) request_auth(*l);
        return;
    }
    case hci::EV_CONNECTION_REQUEST: {
        // A remote pages us: an ACL link is taken while there is room, as the slave.
        if (e.length != 10) return;
        Link* free_link = nullptr;
        for (Link& l : g_links)
            if (l.state == FREE && !free_link) free_link = &l;
        u8 reply[7];
        memcpy(reply, p, 6);
        if (p[9] != 1 || !free_link || by_address(p)) {
            reply[6] = 0x0D; // limited resources
            btstack_hci_command(hci::OP_REJECT_CONNECTION, reply, 7, nullptr, 0);
            return;
        }
        *free_link = {CONNECTING, false, {}, 0};
        memcpy(free_link->address, p, 6);
        reply[6] = 0x01; // remain the slave
        if (!btstack_hci_command(hci::OP_ACCEPT_CONNECTION, reply, 7, nullptr, 0))
            free_link->state = FREE;
        return;
    }
    case hci::EV_DISCONNECTION_COMPLETE: {
        if (e.length != 4 || p[0] != 0) return;
        Link* l = by_handle(le16(p + 1) & 0x0FFF);
        if (!l) return;
        u8 address[6];
        memcpy(address, l->address, 6);
        u16 h = l->handle;
        l->state = FREE;
        btstack_sco_link_down(address);
        btstack_acl_link_down(h);
        l2cap_link_down(h);
        tell(BT_LINK_DOWN, address, h, 0, p[3]);
        return;
    }
    case hci::EV_AUTHENTICATION_COMPLETE: {
        if (e.length != 3) return;
        Link* l = by_handle(le16(p + 1) & 0x0FFF);
        if (!l) return;
        tell(BT_AUTH_COMPLETE, l->address, l->handle, p[0] == 0 ? 1 : 0, p[0]);
        l2cap_auth_done(l->address, p[0] == 0);
        rfcomm_auth_done(l->address, p[0] == 0);
        return;
    }
    case hci::EV_MODE_CHANGE: {
        if (e.length != 6 || p[0] != 0 || p[3] > 3 || !g_mode_handler) return;
        Link* l = by_handle(le16(p + 1) & 0x0FFF);
        if (!l) return;
        BtLinkEvent m = {};
        m.code = u8(BT_MODE_ACTIVE + p[3]);
        memcpy(m.address, l->address, 6);
        m.handle = l->handle;
        g_mode_handler(&m);
        return;
    }
    case hci::EV_PIN_CODE_REQUEST:
        if (e.length == 6) tell(BT_PIN_REQUEST, p, 0xFFFF);
        return;
    case hci::EV_LINK_KEY_REQUEST:
        if (e.length == 6) tell(BT_LINK_KEY_REQUEST, p, 0xFFFF);
        return;
    case hci::EV_LINK_KEY_NOTIFICATION:
        if (e.length == 23) tell(BT_LINK_KEY_CREATED, p, 0xFFFF, 0, p[22], p + 6);
        return;
    default:
        return;
    }
}

namespace {

// A Create Connection for a free link record; false when there is none or the queue is full.
bool create_link(const u8* address, bool authenticate) {
    for (u32 i = 0; i < kLinks; i++) {
        if (g_links[i].state != FREE) continue;
        Link& n = g_links[i];
        n = {CONNECTING, authenticate, {}, 0};
        memcpy(n.address, address, 6);
        // DM1-DH5 packets, repetition mode R1, no clock offset, role switch allowed.
        u8 p[13] = {};
        memcpy(p, address, 6);
        p[6] = 0x18;
        p[7] = 0xCC;
        p[8] = 1;
        p[12] = 1;
        if (btstack_hci_command(hci::OP_CREATE_CONNECTION, p, 13, connect_started, i)) return true;
        n.state = FREE;
        return false;
    }
    return false;
}

} // namespace

u32 btstack_link_connect(const u8 address[6]) {
    if (!btstack_running()) return 8;
    diziv_enter();
    Link* l = by_address(address);
    u32 result = l && l->state != DISCONNECTING ? 0 : 8;
    if (!l && create_link(address, false)) result = 0;
    diziv_exit();
    return result;
}

u32 btstack_authenticate(const u8 address[6]) {
    if (!btstack_running()) return 8;
    diziv_enter();
    u32 result = 8;
    Link* l = by_address(address);
    if (l && l->state == UP) {
        u8 p[2] = {u8(l->handle), u8(l->handle >> 8)};
        result =
            btstack_hci_command(hci::OP_AUTHENTICATION_REQUESTED, p, 2, auth_started, 0) ? 0 : 8;
    } else if (l && l->state == CONNECTING) {
        l->authenticate = true;
        result = 0;
    } else if (!l && create_link(address, true)) {
        result = 0;
    }
    diziv_exit();
    return result;
}

u32 btstack_pin_reply(const u8 address[6], const u8* pin, u32 length) {
    if (length > 16) return 8;
    u8 p[23] = {};
    memcpy(p, address, 6);
    bool ok;
    diziv_enter();
    if (length) {
        p[6] = u8(length);
        memcpy(p + 7, pin, length);
        ok = btstack_hci_command(hci::OP_PIN_CODE_REPLY, p, 23, nullptr, 0);
    } else {
        ok = btstack_hci_command(hci::OP_PIN_CODE_NEGATIVE_REPLY, p, 6, nullptr, 0);
    }
    diziv_exit();
    return ok ? 0 : 8;
}

u32 btstack_link_key_reply(const u8 address[6], const u8* key) {
    u8 p[22] = {};
    memcpy(p, address, 6);
    bool ok;
    diziv_enter();
    if (key) {
        memcpy(p + 6, key, 16);
        ok = btstack_hci_command(hci::OP_LINK_KEY_REPLY, p, 22, nullptr, 0);
    } else {
        ok = btstack_hci_command(hci::OP_LINK_KEY_NEGATIVE_REPLY, p, 6, nullptr, 0);
    }
    diziv_exit();
    return ok ? 0 : 8;
}

u32 btstack_disconnect(const u8 address[6]) {
    diziv_enter();
    u32 result = 8;
    Link* l = by_address(address);
    if (l && l->state == UP) {
        u8 p[3] = {u8(l->handle), u8(l->handle >> 8), 0x13}; // the user ended the connection
        if (btstack_hci_command(hci::OP_DISCONNECT, p, 3, nullptr, 0)) {
            l->state = DISCONNECTING;
            result = 0;
        }
    }
    diziv_exit();
    return result;
}

s32 btstack_link_handle(const u8 address[6], bool up) {
    diziv_enter();
    Link* l = by_address(address);
    s32 h = l && (l->state == UP || (!up && l->state == DISCONNECTING)) ? s32(l->handle) : -1;
    diziv_exit();
    return h;
}

bool btstack_link_address(u16 handle, u8* address) {
    Link* l = by_handle(handle);
    if (l) memcpy(address, l->address, 6);
    return l != nullptr;
}

void btstack_link_authorize_request(const u8* address, u8 service, u16 channel) {
    if (!g_handler) return;
    BtLinkEvent e = {};
    e.code = BT_AUTHORIZE;
    memcpy(e.address, address, 6);
    e.handle = 0xFFFF;
    e.service = service;
    e.channel = channel;
    g_handler(&e);
}
