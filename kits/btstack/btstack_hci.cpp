// The stack's start, its ready callback, and HCI commands and events on BCSP channel 5.
#include <string.h>

#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/btstack.h"
#include "kits/btstack/btstack_internal.h"
#include "kits/btstack/hci.h"

namespace {

BtStackReady g_ready;
HciDriver g_driver = HciDriver::Bcsp;
u32 g_context;
bool g_running;
BtLocalInfo g_info;

struct Pending {
    u16 op;
    u8 n;
    u8 params[hci::MAX_PARAMS];
    HciDone done;
    u32 cookie;
};
constexpr u32 kPending = 8;
Pending g_pending[kPending];
u32 g_pending_head, g_pending_count;
bool g_in_flight;
u32 g_timeout_timer;

void tell(u16 type, u8 status) {
    u8 msg[4] = {u8(type), u8(type >> 8), status, 0};
    if (g_ready) g_ready(type, g_context, msg);
}

void send_next();

void finish(u8 status, const u8* ret, u32 n) {
    if (!g_in_flight) return;
    Pending& p = g_pending[g_pending_head];
    HciDone done = p.done;
    u32 cookie = p.cookie;
    g_in_flight = false;
    g_pending_head = (g_pending_head + 1) % kPending;
    g_pending_count--;
    btstack_timer_cancel(g_timeout_timer);
    g_timeout_timer = 0;
    if (done) done(status, ret, n, cookie);
    send_next();
}

void on_timeout(u32, u32) {
    g_timeout_timer = 0;
    finish(8, nullptr, 0);
}

void send_next() {
    if (g_in_flight || !g_pending_count) return;
    Pending& p = g_pending[g_pending_head];
    StackBuf* b = sb_alloc(3u + p.n);
    hci::command_encode(p.op, p.params, p.n, sb_data(b), 3u + p.n);
    bool taken =
        g_driver == HciDriver::H4 ? btstack_h4_queue(b) : btstack_bcsp_send(b, bcsp::CH_HCI, true);
    g_in_flight = true;
    if (!taken) {
        sb_free(b);
        // The failure is told on the stack thread: the caller may hold locks that the command's
        // callback takes.
        g_timeout_timer = btstack_timer_start(0, on_timeout, 0, 0);
        if (!g_timeout_timer) finish(8, nullptr, 0);
        return;
    }
    g_timeout_timer = btstack_timer_start(HCI_TIMEOUT_US, on_timeout, 0, 0);
}

} // namespace

void btstack_hci_event(StackBuf* chain) {
    u8 ev[2 + hci::MAX_PARAMS];
    u32 n = sb_chain_length(chain);
    if (n > sizeof ev) n = 0;
    sb_copy_out(chain, 0, ev, n);
    sb_free(chain);
    hci::Event e;
    if (!hci::event_decode(ev, n, &e)) return;
    if (e.code == hci::EV_COMMAND_COMPLETE || e.code == hci::EV_COMMAND_STATUS) {
        if (!g_in_flight || e.op != g_pending[g_pending_head].op) return;
        // A Command Status ends the command too: its result comes later as an event of its own.
        finish(e.status, e.ret, e.ret_length);
    } else if (e.code == hci::EV_NUMBER_OF_COMPLETED_PACKETS) {
        btstack_acl_completed(e);
    } else if (e.code == hci::EV_HARDWARE_ERROR) {
        btstack_bcsp_reset();
    } else {
        btstack_discovery_event(e);
        btstack_links_event(e);
    }
}

namespace {

// The start sequence of the upper layers.
void init_failed(u8 status) {
    tell(BTSTACK_MSG_INIT_DONE, status ? status : 8);
}

void got_version(u8 status, const u8* r, u32 n, u32) {
    if (status || n < 8) return init_failed(status);
    g_info.hci_version = r[0];
    g_info.hci_revision = u16(r[1] | r[2] << 8);
    g_info.manufacturer = u16(r[4] | r[5] << 8);
    g_info.ready = 1;
    // The board store is the chip's from now on.
    nvs_init(g_info.address, 6);
    tell(BTSTACK_MSG_INIT_DONE, 0);
}

void got_address(u8 status, const u8* r, u32 n, u32) {
    if (status || n < 6) return init_failed(status);
    memcpy(g_info.address, r, 6);
    btstack_hci_command(hci::OP_READ_LOCAL_VERSION, nullptr, 0, got_version, 0);
}

void got_buffers(u8 status, const u8* r, u32 n, u32) {
    if (status || n < 7) return init_failed(status);
    g_info.acl_length = u16(r[0] | r[1] << 8);
    g_info.sco_length = r[2];
    g_info.acl_count = u16(r[3] | r[4] << 8);
    g_info.sco_count = u16(r[5] | r[6] << 8);
    btstack_hci_command(hci::OP_READ_BD_ADDR, nullptr, 0, got_address, 0);
}

void reset_done(u8 status, const u8*, u32, u32) {
    if (status) return init_failed(status);
    btstack_hci_command(hci::OP_READ_BUFFER_SIZE, nullptr, 0, got_buffers, 0);
}

void start_upper(u32, u32) {
    btstack_hci_command(hci::OP_RESET, nullptr, 0, reset_done, 0);
}

// The driver the settings' "hci:" names; false for one the stack does not have.
bool hci_driver(const char* settings, HciDriver* out) {
    const char* at = settings ? strstr(settings, "hci:") : nullptr;
    *out = HciDriver::Bcsp;
    if (!at) return true;
    at += 4;
    auto is = [at](const char* name, u32 n) {
        return !strncmp(at, name, n) && (at[n] == 0 || at[n] == ' ' || at[n] == ',');
    };
    if (is("bcsp", 4)) return true;
    *out = HciDriver::H4;
    return is("h4", 2);
}

} // namespace

void btstack_link_up() {
    tell(BTSTACK_MSG_LINK_UP, 0);
}

bool btstack_hci_command(u16 op, const u8* params, u32 n, HciDone done, u32 cookie) {
    if (n > hci::MAX_PARAMS) return false;
    diziv_enter();
    bool ok = g_pending_count < kPending;
    if (ok) {
        Pending& p = g_pending[(g_pending_head + g_pending_count) % kPending];
        p.op = op;
        p.n = u8(n);
        if (n) memcpy(p.params, params, n);
        p.done = done;
        p.cookie = cookie;
        g_pending_count++;
        send_next();
    }
    diziv_exit();
    return ok;
}

void btstack_prepare_step() {
    memset(&g_info, 0, sizeof g_info);
    g_pending_head = g_pending_count = 0;
    g_in_flight = false;
    btstack_discovery_reset();
    btstack_links_reset();
    btstack_acl_reset();
    l2cap_reset();
    rfcomm_reset();
    sdp_server_reset();
    sdp_client_reset();
    nvs_init(nullptr, 0);
}

void btstack_start_step() {
    btstack_bcsp_register(bcsp::CH_HCI, btstack_hci_event);
    btstack_bcsp_register(bcsp::CH_ACL, btstack_acl_received);
    btstack_link_start();
    g_running = true;
}

u32 btstack_init(BtStackReady callback, u32 context, const char* settings) {
    if (!callback) return 3;
    HciDriver driver;
    if (!diziv_uart() || !hci_driver(settings, &driver)) return 8;
    g_driver = driver;
    g_ready = callback;
    g_context = context;
    DizivSettings s;
    diziv_get_settings(&s);
    diziv_parse_settings(&s, settings);
    diziv_put_settings(&s);
    diziv_uart_open();
    return diziv_start(1, 0, nullptr, 0, 0) == 0 ? 0 : 8;
}

u32 btstack_start_upper() {
    if (!g_running) return 8;
    return btstack_timer_start(0, start_upper, 0, 0) ? 0 : 8;
}

HciDriver btstack_driver() {
    return g_driver;
}

bool btstack_running() {
    return g_running;
}

const BtLocalInfo* btstack_local_info() {
    return &g_info;
}

namespace {

void scan_done(u8, const u8*, u32, u32) {}

bool write_activity(u16 op, const BtScanActivity* a) {
    u8 p[4] = {u8(a->interval), u8(a->interval >> 8), u8(a->window), u8(a->window >> 8)};
    return btstack_hci_command(op, p, 4, scan_done, 0);
}

} // namespace

u32 btstack_set_scan(u32 page_mode, const BtScanActivity* page, u32 inquiry_mode,
                     const BtScanActivity* inquiry, u32 iac_lap) {
    if (!g_running) return 8;
    if (page && !write_activity(hci::OP_WRITE_PAGE_SCAN_ACTIVITY, page)) return 8;
    if (inquiry) {
        u8 lap[4] = {1, u8(iac_lap), u8(iac_lap >> 8), u8(iac_lap >> 16)};
        if (!write_activity(hci::OP_WRITE_INQUIRY_SCAN_ACTIVITY, inquiry) ||
            !btstack_hci_command(hci::OP_WRITE_CURRENT_IAC_LAP, lap, 4, scan_done, 0))
            return 8;
    }
    u8 scan = u8(((inquiry_mode & 1) ? 1 : 0) | ((page_mode & 4) ? 2 : 0));
    return btstack_hci_command(hci::OP_WRITE_SCAN_ENABLE, &scan, 1, scan_done, 0) ? 0 : 8;
}

