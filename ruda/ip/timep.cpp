// The time client (RFC 868 over UDP port 37): asks the two time servers in turn with doubling
// timeouts until one answers, and sets the real-time clock's drift from its answer.
#include "ruda/ip/ether.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/udp.h"
#include "ruda/port/board/rtc.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/time/timer.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timeconv.h"

u32 timep_servers[2];
u32 timep_last_server;

namespace {

constexpr u32 kPort = 37;
constexpr u32 k1900To1970 = 2208988800u;
constexpr s32 kFirstTimeout = 2000, kLastTimeout = 32000;
constexpr s64 kYear = 366ll * 86400;

// Up to timeout_ms for the 4-byte answer of server: only its port 37 counts, anything else
// that arrives meanwhile is dropped. 1 with *value, 0 when none came.
bool answer(UdpSocket* s, u32 server, s32 timeout_ms, u32* value) {
    u64 deadline = ticks_now() + u64(timeout_ms) * TICKS_PER_MS;
    for (;;) {
        u64 now = ticks_now();
        if (now >= deadline) return false;
        s32 left = s32((deadline - now + TICKS_PER_MS - 1) / TICKS_PER_MS);
        u8 d[8];
        u32 from = 0, port = 0;
        s32 n = udp_recvfrom(s, d, sizeof d, &from, &port, left);
        if (n == -2 || n == s32(UDP_E_INTERRUPTED) || n == -1) return false;
        if (from != server || port != kPort) continue;
        if (n != 4) return false;
        *value = get32(d);
        return true;
    }
}

} // namespace

u32 timep_sync() {
    u32 servers[2] = {timep_servers[0], timep_servers[1]};
    if (!servers[0] && !servers[1]) return 0;
    stdio_printf("TimeP ");
    UdpSocket* s = udp_open();
    if (!s || is_error_ptr(s)) return 0;
    if (udp_bind(s, 0, 0) != 0) {
        udp_close(s);
        return 0;
    }
    s32 timeout = kFirstTimeout;
    const u8 empty[1] = {0};
    for (;;) {
        for (u32 server : servers) {
            if (!server) continue;
            stdio_printf(" %I", server);
            s32 r = udp_sendto(s, empty, 0, 0, server, kPort);
            if (r < 0) {
                sleep_ticks(TICKS_PER_MS);
                r = udp_sendto(s, empty, 0, 0, server, kPort);
            }
            if (r < 0) {
                udp_close(s);
                stdio_printf(" aborted (%d)\n", r);
                return 0;
            }
            u32 value = 0;
            if (!answer(s, server, timeout, &value)) continue;
            u32 clock = rtc_get_seconds();
            s32 drift = s32(u32(value - k1900To1970) - clock);
            s64 moved = s64(drift) - s64(rtc_drift_seconds);
            if (moved > kYear || moved < -kYear)
                stdio_printf(" (the clock moves by %d days)", int(moved / 86400));
            time_set_rtc_drift(drift);
            timep_last_server = server;
            udp_close(s);
            stdio_printf(".");
            return 1;
        }
        timeout = timeout * 2 > kLastTimeout ? kLastTimeout : timeout * 2;
    }
}
