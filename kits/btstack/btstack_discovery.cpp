// Inquiry, remote names and the local device's requests answered by a confirm.
#include <string.h>

#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/btstack.h"
#include "kits/btstack/btstack_internal.h"
#include "kits/btstack/hci.h"

namespace {

struct Inquiry {
    BtInquiryCallback callback;
    u32 cookie;
    u16 handle;
    bool running;
} g_inquiry;
u16 g_inquiry_handles;

// Remote name requests waiting for their completion event, by address.
struct NameWait {
    bool used;
    u8 address[6];
    BtConfirmCallback callback;
    u32 context;
};
constexpr u32 kNameWaits = 8;
NameWait g_names[kNameWaits];

// Requests that a Command Complete answers: what to confirm with, kept until then.
struct Request {
    bool used;
    u16 confirm;
    BtConfirmCallback callback;
    u32 context;
};
constexpr u32 kRequests = 8;
Request g_requests[kRequests];

u32 tag(const u32* tags, u32 which, u32 otherwise) {
    for (const u32* t = tags; t && t[0] != BT_TAG_END; t += 2)
        if (t[0] == which) return t[1];
    return otherwise;
}

void inquiry_message(u16 kind, u8 ok, const hci::InquiryResponse* r) {
    BtInquiryMessage m = {};
    m.kind = kind;
    m.ok = ok;
    m.handle = g_inquiry.handle;
    if (r) {
        memcpy(m.address, r->address, 6);
        m.page_scan_repetition = r->page_scan_repetition;
        m.clock_offset = r->clock_offset;
        m.cod = r->cod;
    }
    if (g_inquiry.callback) g_inquiry.callback(&m, g_inquiry.cookie);
}

void inquiry_started(u8 status, const u8*, u32, u32 handle) {
    if (!status || !g_inquiry.running || g_inquiry.handle != handle) return;
    g_inquiry.running = false;
    inquiry_message(BT_INQUIRY_DONE, 0, nullptr);
}

void confirm(BtConfirmCallback cb, u32 context, u16 id, u8 status, const u8* address, u32 value,
             const char* text) {
    BtConfirm c = {};
    c.id = id;
    c.status = status;
    if (address) memcpy(c.address, address, 6);
    c.value = value;
    c.text = text ? text : "";
    if (cb) cb(0, context, &c);
}

NameWait* name_wait(const u8* address) {
    for (NameWait& w : g_names)
        if (w.used && !memcmp(w.address, address, 6)) return &w;
    return nullptr;
}

void name_started(u8 status, const u8*, u32, u32 index) {
    NameWait& w = g_names[index];
    if (!status || !w.used) return;
    w.used = false;
    confirm(w.callback, w.context, BT_CONFIRM_REMOTE_NAME, status, w.address, 0, nullptr);
}

void request_done(u8 status, const u8* ret, u32 n, u32 index) {
    Request& r = g_requests[index];
    if (!r.used) return;
    r.used = false;
    char name[hci::NAME_BYTES + 1] = {};
    const u8* address = nullptr;
    u32 value = 0;
    const char* text = nullptr;
    if (status == 0) {
        switch (r.confirm) {
        case BT_CONFIRM_LOCAL_NAME: {
            u32 len = n < hci::NAME_BYTES ? n : hci::NAME_BYTES;
            u32 i = 0;
            for (; i < len && ret[i]; i++)
                name[i] = char(ret[i]);
            name[i] = 0;
            text = name;
            break;
        }
        case BT_CONFIRM_LOCAL_ADDRESS:
            if (n < 6)
                status = 8;
            else
                address = ret;
            break;
        case BT_CONFIRM_CLASS:
            if (n < 3)
                status = 8;
            else
                value = u32(ret[0] | ret[1] << 8 | ret[2] << 16);
            break;
        default:
            break;
        }
    }
    if (status == 0 && r.confirm == BT_CONFIRM_LOCAL_NAME && !text) status = 8;
    confirm(r.callback, r.context, r.confirm, status, address, value, text);
}

// Queues a command whose Command Complete answers the request.
u32 request(u16 confirm_id, u16 op, const u8* params, u32 n, BtConfirmCallback cb, u32 context) {
    if (!btstack_running()) return 8;
    diziv_enter();
    u32 result = 8;
    for (u32 i = 0; i < kRequests; i++) {
        if (g_requests[i].used) continue;
        g_requests[i] = {true, confirm_id, cb, context};
        if (btstack_hci_command(op, params, n, request_done, i))
            result = 0;
        else
            g_requests[i].used = false;
        break;
    }
    diziv_exit();
    return result;
}

} // namespace

void btstack_discovery_reset() {
    g_inquiry = {};
    memset(g_names, 0, sizeof g_names);
    memset(g_requests, 0, sizeof g_requests);
}

void btstack_discovery_event(const hci::Event& e) {
    if (e.code == hci::EV_INQUIRY_RESULT) {
        u32 n = hci::inquiry_result_count(e);
        for (u32 i = 0; i < n && g_inquiry.running; i++) {
            hci::InquiryResponse r;
            hci::inquiry_result_get(e, i, &r);
            inquiry_message(BT_INQUIRY_FOUND, 1, &r);
        }
    } else if (e.code == hci::EV_INQUIRY_COMPLETE) {
        if (!g_inquiry.running || e.length < 1) return;
        g_inquiry.running = false;
        inquiry_message(BT_INQUIRY_DONE, e.params[0] == 0, nullptr);
    } else if (e.code == hci::EV_REMOTE_NAME_COMPLETE) {
        hci::RemoteName name;
        if (!hci::remote_name_decode(e, &name)) return;
        NameWait* w = name_wait(name.address);
        if (!w) return;
        w->used = false;
        confirm(w->callback, w->context, BT_CONFIRM_REMOTE_NAME, name.status, name.address, 0,
                name.status ? nullptr : name.name);
    }
}

u32 btstack_inquiry_start(BtInquiryCallback callback, u32 cookie, u16* handle_slot,
                          const u32* tags) {
    if (!btstack_running()) return 8;
    u32 lap = tag(tags, BT_TAG_ACCESS_CODE, 0x9E8B33);
    u32 length = tag(tags, BT_TAG_INQUIRY_LENGTH, 8);
    u32 max = tag(tags, BT_TAG_INQUIRY_MAX, 0);
    if (length < 1) length = 1;
    if (length > 0x30) length = 0x30;
    if (max > 0xFF) max = 0xFF;
    diziv_enter();
    u32 result = 8;
    if (!g_inquiry.running) {
        if (++g_inquiry_handles == 0) g_inquiry_handles = 1;
        u8 p[5] = {u8(lap), u8(lap >> 8), u8(lap >> 16), u8(length), u8(max)};
        g_inquiry = {callback, cookie, g_inquiry_handles, true};
        if (btstack_hci_command(hci::OP_INQUIRY, p, 5, inquiry_started, g_inquiry.handle)) {
            if (handle_slot) *handle_slot = g_inquiry.handle;
            result = 0;
        } else {
            g_inquiry.running = false;
        }
    }
    diziv_exit();
    return result;
}

u32 btstack_inquiry_cancel(u16 handle) {
    diziv_enter();
    u32 result = 8;
    if (g_inquiry.running && g_inquiry.handle == handle &&
        btstack_hci_command(hci::OP_INQUIRY_CANCEL, nullptr, 0, nullptr, 0)) {
        g_inquiry.running = false;
        result = 0;
    }
    diziv_exit();
    return result;
}

bool btstack_inquiry_running() {
    return g_inquiry.running;
}

u32 btstack_remote_name(const u8 address[6], u16 clock_offset, BtConfirmCallback cb, u32 context) {
    if (!btstack_running()) return 8;
    diziv_enter();
    u32 result = 8;
    if (!name_wait(address)) { // one request an address: its completion names only the address
        for (u32 i = 0; i < kNameWaits; i++) {
            NameWait& w = g_names[i];
            if (w.used) continue;
            w = {true, {}, cb, context};
            memcpy(w.address, address, 6);
            u8 p[10];
            memcpy(p, address, 6);
            p[6] = 1; // page-scan repetition mode R1
            p[7] = 0;
            p[8] = u8(clock_offset);
            p[9] = u8(clock_offset >> 8);
            if (btstack_hci_command(hci::OP_REMOTE_NAME_REQUEST, p, 10, name_started, i))
                result = 0;
            else
                w.used = false;
            break;
        }
    }
    diziv_exit();
    return result;
}

u32 btstack_get_local_name(BtConfirmCallback cb, u32 context) {
    return request(BT_CONFIRM_LOCAL_NAME, hci::OP_READ_LOCAL_NAME, nullptr, 0, cb, context);
}

u32 btstack_set_local_name(const char* name, BtConfirmCallback cb, u32 context) {
    u8 p[hci::NAME_BYTES] = {};
    u32 n = u32(strlen(name));
    if (n > hci::NAME_BYTES) return 8;
    memcpy(p, name, n);
    return request(BT_CONFIRM_SET_LOCAL_NAME, hci::OP_WRITE_LOCAL_NAME, p, hci::NAME_BYTES, cb,
                   context);
}

u32 btstack_get_local_address(BtConfirmCallback cb, u32 context) {
    return request(BT_CONFIRM_LOCAL_ADDRESS, hci::OP_READ_BD_ADDR, nullptr, 0, cb, context);
}

u32 btstack_get_class(BtConfirmCallback cb, u32 context) {
    return request(BT_CONFIRM_CLASS, hci::OP_READ_CLASS_OF_DEVICE, nullptr, 0, cb, context);
}

u32 btstack_set_class(u32 cod, BtConfirmCallback cb, u32 context) {
    u8 p[3] = {u8(cod), u8(cod >> 8), u8(cod >> 16)};
    return request(BT_CONFIRM_SET_CLASS, hci::OP_WRITE_CLASS_OF_DEVICE, p, 3, cb, context);
}

u32 btstack_test_enable(BtConfirmCallback cb, u32 context) {
    return request(BT_CONFIRM_TEST_ENABLE, hci::OP_ENABLE_DUT_MODE, nullptr, 0, cb, context);
}

u32 btstack_test_setting(u32 a, u32 b, BtConfirmCallback cb, u32 context) {
    // Two commands in order; the second one's completion confirms the setting.
    u8 auth = u8(a), enc = u8(b);
    diziv_enter();
    u32 st =
        btstack_hci_command(hci::OP_WRITE_AUTHENTICATION_ENABLE, &auth, 1, nullptr, 0)
            ? request(BT_CONFIRM_TEST_SETTING, hci::OP_WRITE_ENCRYPTION_MODE, &enc, 1, cb, context)
            : 8;
    diziv_exit();
    return st;
}

u32 btstack_test_filter(u32 type, u32 condition, u32 value, BtConfirmCallback cb, u32 context) {
    u8 p[3] = {u8(type), u8(condition), u8(value)};
    return request(BT_CONFIRM_TEST_FILTER, hci::OP_SET_EVENT_FILTER, p, 3, cb, context);
}
