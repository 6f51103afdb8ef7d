// HCI events from the controller against the stack's requests: command completions and statuses
// with any status and return parameters (or none, so that the command times out), inquiry
// results and ends, remote names of any bytes, connection requests and completions, losses,
// authentication, mode changes, PIN and key requests, key notifications, completed packets and
// hardware errors, also with lengths that are not their kind's; among them the stack's requests
// (inquiry, names, the local device's settings, the device-under-test mode, scans, links,
// authentication, SCO links and L2CAP channels that make links). Every request is confirmed at
// most once with its own kind and a terminated name, inquiry messages belong to a running
// inquiry that ends once, links go down only when up, SCO links end once; no block is lost.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>

#include "kits/btstack/btstack.h"
#include "kits/btstack/hci.h"
#include "kits/btstack/l2cap/l2cap.h"
#include "tests/fuzz/btstack_fuzz_host.h"

using namespace btfuzz;

namespace {

const u8 kAddresses[4][6] = {
    {0x01, 0x02, 0x03, 0x04, 0x05, 0x06},
    {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
};

struct Request {
    u16 kind;
    bool confirmed;
};
std::map<u32, Request> g_requests;
u32 g_serial;

struct Inquiry {
    u16 handle;
    bool done;
};
std::map<u32, Inquiry> g_inquiries;
u16 g_last_inquiry;

std::map<u32, u8> g_sco; // cookie -> 0 connecting, 1 up, 2 ended
std::map<u64, bool> g_up; // address -> link up

u64 key(const u8* a) {
    u64 k = 0;
    memcpy(&k, a, 6);
    return k;
}

void confirmed(u16 type, u32 context, const BtConfirm* c) {
    auto it = g_requests.find(context);
    if (type != 0 || it == g_requests.end() || it->second.confirmed) __builtin_trap();
    it->second.confirmed = true;
    if (c->id != it->second.kind || !c->text || strnlen(c->text, 250) > 248) __builtin_trap();
}

void inquiry_message(const BtInquiryMessage* m, u32 cookie) {
    auto it = g_inquiries.find(cookie);
    if (it == g_inquiries.end() || it->second.done || m->handle != it->second.handle)
        __builtin_trap();
    if (m->kind == BT_INQUIRY_DONE)
        it->second.done = true;
    else if (m->kind != BT_INQUIRY_FOUND || m->cod > 0xFFFFFF)
        __builtin_trap();
}

void sco_message(u32 cookie, u8 what, u8 status, u16) {
    auto it = g_sco.find(cookie);
    if (it == g_sco.end() || it->second == 2) __builtin_trap();
    if (what == BT_SCO_UP && it->second == 0)
        it->second = status ? 2 : 1;
    else if (what == BT_SCO_DOWN && it->second == 1)
        it->second = 2;
    else
        __builtin_trap();
}

void link_event(const BtLinkEvent* e) {
    bool& up = g_up[key(e->address)];
    if (e->code == BT_LINK_UP) {
        if (up) __builtin_trap();
        up = true;
    } else if (e->code == BT_LINK_DOWN) {
        if (!up) __builtin_trap();
        up = false;
    }
}

void channel_message(const L2capMessage* m, u32) {
    if (m->kind == L2CAP_DATA) sb_free(m->data);
}

u32 track(u16 kind, u32 result) {
    if (result == 0) g_requests[g_serial] = {kind, false};
    return result;
}

const u8* address(Input& in) {
    return kAddresses[in.byte() % 4];
}

// An event of any code and bytes, or one whose length byte is not its own.
void raw_event(Input& in) {
    u8 e[260];
    e[0] = in.byte();
    u32 n = in.bytes(e + 2, 255);
    e[1] = u8(n);
    if (in.byte() % 8 == 0) {
        e[1] = in.byte();
        return event_raw(e, 2 + n);
    }
    event(e[0], e + 2, n);
}

// An event of a kind the stack reads, with parameters from the input around what it expects.
void shaped_event(Input& in) {
    u8 p[255] = {};
    u8 which = in.byte() % 14;
    u16 handle = u16(in.byte() % 4 ? link_of(kAddresses[in.byte() % 4]) : in.u16le() & 0x0FFF);
    switch (which) {
    case 0: // Connection Complete
        p[0] = in.byte() % 4 ? 0 : in.byte();
        p[1] = u8(handle);
        p[2] = u8(handle >> 8);
        memcpy(p + 3, address(in), 6);
        p[9] = in.byte() % 2;
        return event(hci::EV_CONNECTION_COMPLETE, p, 11);
    case 1: // Disconnection Complete
        p[0] = in.byte() % 4 ? 0 : in.byte();
        p[1] = u8(handle);
        p[2] = u8(handle >> 8);
        p[3] = in.byte();
        return event(hci::EV_DISCONNECTION_COMPLETE, p, 4);
    case 2: // Authentication Complete
        p[0] = in.byte() % 2 ? 0 : in.byte();
        p[1] = u8(handle);
        p[2] = u8(handle >> 8);
        return event(hci::EV_AUTHENTICATION_COMPLETE, p, 3);
    case 3: { // Inquiry Result
        u32 count = in.byte() % 19;
        p[0] = u8(count);
        u32 n = 1 + count * hci::INQUIRY_RESPONSE_BYTES;
        for (u32 i = 1; i < n; i++)
            p[i] = in.byte();
        if (in.byte() % 8 == 0) n = in.byte() % 255;
        return event(hci::EV_INQUIRY_RESULT, p, n);
    }
    case 4: // Inquiry Complete
        p[0] = in.byte() % 2 ? 0 : in.byte();
        return event(hci::EV_INQUIRY_COMPLETE, p, in.byte() % 4 ? 1 : 0);
    case 5: { // Remote Name Request Complete: a name of any bytes, unterminated too
        p[0] = in.byte() % 2 ? 0 : in.byte();
        memcpy(p + 1, address(in), 6);
        u32 n = 7 + in.bytes(p + 7, 248);
        if (in.byte() % 2) n = 255;
        return event(hci::EV_REMOTE_NAME_COMPLETE, p, n);
    }
    case 6: // Mode Change
        p[0] = in.byte() % 2 ? 0 : in.byte();
        p[1] = u8(handle);
        p[2] = u8(handle >> 8);
        p[3] = in.byte() % 5;
        return event(hci::EV_MODE_CHANGE, p, 6);
    case 7: // PIN Code Request
        memcpy(p, address(in), 6);
        return event(hci::EV_PIN_CODE_REQUEST, p, 6);
    case 8: // Link Key Request
        memcpy(p, address(in), 6);
        return event(hci::EV_LINK_KEY_REQUEST, p, 6);
    case 9: // Link Key Notification
        memcpy(p, address(in), 6);
        for (u32 i = 6; i < 23; i++)
            p[i] = in.byte();
        return event(hci::EV_LINK_KEY_NOTIFICATION, p, 23);
    case 10: // Connection Request (an ACL link, or SCO)
        memcpy(p, address(in), 6);
        p[9] = in.byte() % 3 ? 1 : 0;
        return event(hci::EV_CONNECTION_REQUEST, p, 10);
    case 11: { // Number of Completed Packets
        u32 k = in.byte() % 4;
        p[0] = u8(k);
        for (u32 i = 0; i < k; i++) {
            p[1 + 4 * i] = u8(handle);
            p[2 + 4 * i] = u8(handle >> 8);
            p[3 + 4 * i] = in.byte();
            p[4 + 4 * i] = in.byte() % 2;
        }
        return event(hci::EV_NUMBER_OF_COMPLETED_PACKETS, p, 1 + 4 * k);
    }
    case 12:
        p[0] = in.byte();
        return event(hci::EV_HARDWARE_ERROR, p, 1);
    default: { // Command Complete or Status of the command waiting, or of another
        u16 op = pending_command();
        if (!op || in.byte() % 4 == 0) op = in.u16le();
        if (in.byte() % 2) {
            p[0] = in.byte() % 3;
            p[1] = u8(op);
            p[2] = u8(op >> 8);
            p[3] = in.byte() % 2 ? 0 : in.byte();
            u32 n = 4 + in.bytes(p + 4, 248);
            if (in.byte() % 8 == 0) n = in.byte() % 4;
            return event(hci::EV_COMMAND_COMPLETE, p, n);
        }
        p[0] = in.byte() % 2 ? 0 : in.byte();
        p[1] = 1;
        p[2] = u8(op);
        p[3] = u8(op >> 8);
        return event(hci::EV_COMMAND_STATUS, p, 4);
    }
    }
}

void request(Input& in) {
    u8 which = in.byte() % 17;
    g_serial++;
    switch (which) {
    case 0: {
        u32 tags[7] = {BT_TAG_INQUIRY_LENGTH, in.byte(), BT_TAG_INQUIRY_MAX, in.byte(),
                       BT_TAG_ACCESS_CODE, 0x9E8B33u + in.byte() % 2, BT_TAG_END};
        u16 handle = 0;
        if (btstack_inquiry_start(inquiry_message, g_serial, &handle, tags) == 0) {
            g_inquiries[g_serial] = {handle, false};
            g_last_inquiry = handle;
        }
        break;
    }
    case 1:
        if (btstack_inquiry_cancel(in.byte() % 2 ? g_last_inquiry : in.u16le()) == 0) {
            for (auto& [cookie, i] : g_inquiries)
                i.done = true; // a cancelled inquiry tells nothing more
        }
        break;
    case 2:
        track(BT_CONFIRM_REMOTE_NAME,
              btstack_remote_name(address(in), in.u16le(), confirmed, g_serial));
        break;
    case 3:
        track(BT_CONFIRM_LOCAL_NAME, btstack_get_local_name(confirmed, g_serial));
        break;
    case 4: {
        char name[260] = {};
        u32 n = in.bytes(reinterpret_cast<u8*>(name), 255);
        for (u32 i = 0; i < n; i++)
            if (!name[i]) name[i] = 'x';
        track(BT_CONFIRM_SET_LOCAL_NAME, btstack_set_local_name(name, confirmed, g_serial));
        break;
    }
    case 5:
        track(BT_CONFIRM_LOCAL_ADDRESS, btstack_get_local_address(confirmed, g_serial));
        break;
    case 6:
        track(BT_CONFIRM_CLASS, btstack_get_class(confirmed, g_serial));
        break;
    case 7:
        track(BT_CONFIRM_SET_CLASS, btstack_set_class(in.u16le(), confirmed, g_serial));
        break;
    case 8:
        track(BT_CONFIRM_TEST_ENABLE, btstack_test_enable(confirmed, g_serial));
        break;
    case 9:
        track(BT_CONFIRM_TEST_SETTING,
              btstack_test_setting(in.byte(), in.byte(), confirmed, g_serial));
        break;
    case 10:
        track(BT_CONFIRM_TEST_FILTER,
              btstack_test_filter(in.byte(), in.byte(), in.byte(), confirmed, g_serial));
        break;
    case 11: {
        BtScanActivity a{in.u16le(), in.u16le()};
        btstack_set_scan(in.byte(), in.byte() % 2 ? &a : nullptr, in.byte(),
                         in.byte() % 2 ? &a : nullptr, 0x9E8B33);
        break;
    }
    case 12:
        btstack_authenticate(address(in));
        break;
    case 13:
        btstack_link_connect(address(in));
        break;
    case 14:
        btstack_disconnect(address(in));
        break;
    case 15: {
        const u8* a = address(in);
        if (in.byte() % 2) {
            if (btstack_sco_connect(a, sco_message, g_serial) == 0) g_sco[g_serial] = 0;
        } else {
            btstack_sco_disconnect(a);
        }
        break;
    }
    default: {
        u16 cid;
        l2cap_connect(address(in), u16(1 + 2 * (in.byte() % 4)), 0, u8(in.byte() % 8),
                      channel_message, 0, &cid);
        break;
    }
    }
    step();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, u32(size)};
    controller = {};
    start();
    g_requests.clear();
    g_inquiries.clear();
    g_sco.clear();
    g_up.clear();
    set_link_observer(link_event);
    while (in.more()) {
        u8 op = in.byte();
        switch (op % 8) {
        case 0:
            raw_event(in);
            break;
        case 1:
        case 2:
            shaped_event(in);
            break;
        case 3:
            controller.answer = !controller.answer;
            controller.auth_status = in.byte() % 3 ? 0 : 5;
            controller.connect_status = in.byte() % 3 ? 0 : 4;
            break;
        case 4:
            advance(u64(in.byte()) * 50000);
            break;
        default:
            request(in);
            break;
        }
    }
    finish();
    return 0;
}
