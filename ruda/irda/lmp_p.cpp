// IrLMP for a client that wants a remote service (the primary): discovery with its duplicate
// addresses, the peer's selection, and the link's connection and disconnection.
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/irda/lmp.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"

namespace {

// Polls every 10 ms for up to ms until done() holds: 0, LMP_TIMEOUT or LMP_INTERRUPTED.
template <typename Done> u32 poll(u32 ms, Done done) {
    for (u32 waited = 0;; waited += 10) {
        if (done()) return 0;
        if (waited >= ms) return LMP_TIMEOUT;
        if (sleep_ticks(ticks_from_ms(10))) return LMP_INTERRUPTED;
    }
}

bool primary() {
    return g_irlap.role == IRLAP_PRIMARY;
}

} // namespace

u32 lmp_discovery_request() {
    if (g_lmp.state != LMP_IDLE) return 3;
    g_discovery.new_addresses = false;
    g_lmp.duplicates_retried = false;
    g_lmp.state = LMP_DISCOVERING;
    g_lmp.result = 0;
    u32 refusals = 0;
    while (irlap_discovery_request()) {
        u32 r = poll(1200, [] { return !g_irlap.media_busy_watch; });
        if (!primary()) return 4;
        if (r == LMP_INTERRUPTED) {
            g_lmp.state = LMP_IDLE;
            return LMP_INTERRUPTED;
        }
        if (++refusals > 20) {
            g_irlap.media_busy_watch = true;
            poll(600, [] { return false; });
            g_lmp.state = LMP_IDLE;
            return 2;
        }
    }
    u32 r = poll(3000, [] { return g_lmp.result != 0 || g_lmp.state != LMP_DISCOVERING; });
    if (r == LMP_INTERRUPTED) return LMP_INTERRUPTED;
    if (r) {
        if (!primary()) return 4;
        g_lmp.state = LMP_IDLE;
        g_irlap.media_busy_watch = true;
        return 1;
    }
    if (!g_lmp.result) return 1; // nothing answered
    for (u32 slot = 6; slot-- > 0;) {
        if (g_discovery.filled & (1u << slot)) {
            for (u32 i = 0; i < 4; i++)
                g_lmp.peer[i] = g_discovery.entry[slot].address[i];
            return 0;
        }
    }
    return 1;
}

void lmp_discovery_done() {
    if (g_lmp.state != LMP_DISCOVERING) return;
    if (g_discovery.filled) {
        bool duplicates = false;
        for (u32 a = 0; a < 16; a++) {
            if (!(g_discovery.filled & (1u << a))) continue;
            for (u32 b = 0; b < 16; b++) {
                if (a == b || !(g_discovery.filled & (1u << b))) continue;
                const u8* x = g_discovery.entry[a].address;
                const u8* y = g_discovery.entry[b].address;
                if (x[0] == y[0] && x[1] == y[1] && x[2] == y[2] && x[3] == y[3]) {
                    g_discovery.entry[a].duplicate = 1;
                    duplicates = true;
                }
            }
        }
        if (duplicates && !g_lmp.duplicates_retried) {
            g_lmp.duplicates_retried = true;
            g_discovery.new_addresses = true;
            if (irlap_discovery_request() == 0) return; // IrLMP stays discovering
        }
        if (duplicates)
            for (u32 a = 0; a < 16; a++)
                if (g_discovery.entry[a].duplicate) g_discovery.filled &= ~(1u << a);
        if (g_discovery.filled) g_lmp.result = ptr_word(&g_discovery);
    }
    g_lmp.state = LMP_IDLE;
}

u32 lmp_link_connect() {
    if (g_lmp.state == LMP_CONNECTED) return 2;
    if (g_lmp.state != LMP_IDLE) return 3;
    g_lmp.state = LMP_LINK_CONNECTING;
    if (irlap_connect_request(g_lmp.peer)) {
        g_lmp.state = LMP_IDLE;
        return 4;
    }
    u32 r = poll(10000,
                 [] { return g_irlap.link_state == IRLAP_LINK_UP || g_irlap.state == IRLAP_NDM; });
    if (r == 0 && lmp_link_ready()) return 0;
    g_lmp.state = LMP_IDLE;
    return r ? r : 4;
}

void lmp_link_disconnect() {
    if (g_lmp.state == LMP_CONNECTED) irlap_disconnect_request();
    for (LsapEntry& e : g_lsap)
        e.remote = 0xFF;
    g_lmp.state = LMP_IDLE;
}
