// The Ethernet side of the host port's "net" commands: what "net show" adds for Ethernet
// interfaces (each ARP cache entry, the IGMP groups, the ICMP counters), and "net timesync
// ADDR", which makes ADDR the time server and runs the time client on a thread of its own.
#include "ruda/arm/sched/thread.h"
#include "ruda/ip/ether.h"
#include "ruda/ip/ip.h"
#include "ruda/omap/hostlink/net_tcp.h"
#include "ruda/port/board/rtc.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/time/timer.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/rtc_bcd.h"

namespace {

constexpr s32 kSyncPriority = 10;
// The command's answer must reach the host before the host port gives up on it (5 s): a
// client that has no answer by then says so, and goes on asking on its own thread.
constexpr u32 kWaitMs = 4000;
volatile u32 g_sync_done, g_sync_result;

u32 sync_thread(u32) {
    g_sync_result = timep_sync();
    g_sync_done = 1;
    return 0;
}

int append(char* answer, u32 size, int at, const char* format, ...) {
    if (at >= int(size)) return at;
    va_list ap;
    va_start(ap, format);
    int n = kvsnprintf(answer + at, int(size) - at, format, ap);
    va_end(ap);
    return at + n;
}

} // namespace

int net_ether_show(char* answer, u32 size) {
    int at = 0;
    u64 now = ticks_now();
    for (u32 i = 0; i < NETIF_TABLE; i++) {
        NetworkIf* f = netif_at(i);
        if (!f || f->kind < 1 || f->kind > 3) continue;
        auto* e = reinterpret_cast<EtherIf*>(f);
        at = append(answer, size, at, " | arp %s hw=%E", word_ptr<const char>(f->name), e->own_hw);
        for (const ArpEntry& a : e->arp) {
            if (!a.address) continue;
            s64 left = s64(a.refresh) - s64(now);
            at = append(answer, size, at, " %I=%E%s refresh=%ds", a.address, a.hw,
                        a.valid ? "" : "(waiting)", int(left / s64(TICKS_PER_SECOND)));
        }
    }
    at = append(answer, size, at, " | igmp v%ud", igmp_state.version2 ? 2u : 1u);
    for (const IgmpGroup& g : igmp_state.groups)
        if (g.members) at = append(answer, size, at, " %I x%ud", g.group, g.members);
    at = append(answer, size, at,
                " | icmp echo_in=%ud echo_out=%ud unreachable=%ud errors_sent=%ud bad=%ud",
                icmp_stats.echo_requests, icmp_stats.echo_replies_sent, icmp_stats.unreachable,
                icmp_stats.errors_sent, icmp_stats.bad_checksum);
    return at;
}

void net_timesync(u32 address, char* answer, u32 size) {
    if (g_sync_done == 0 && g_sync_result == 1) {
        ksnprintf(answer, int(size), "error net timesync: a time client is still asking");
        return;
    }
    timep_servers[0] = address;
    timep_servers[1] = 0;
    g_sync_done = 0;
    g_sync_result = 1; // marks a client running
    KernelThread* t = thr_create(tcpip_group, sync_thread, 0);
    if (!t || is_error_ptr(t)) {
        g_sync_done = 1, g_sync_result = 0;
        ksnprintf(answer, int(size), "error net timesync: no thread");
        return;
    }
    thr_set_priority(t, kSyncPriority);
    for (u32 waited = 0; !g_sync_done && waited < kWaitMs; waited += 10)
        sleep_ticks(10 * TICKS_PER_MS);
    if (!g_sync_done) {
        ksnprintf(answer, int(size), "error net timesync: no answer from %I yet", address);
        return;
    }
    if (!g_sync_result) {
        ksnprintf(answer, int(size), "error net timesync: the time client could not ask %I",
                  address);
        return;
    }
    RtcBcdTime d;
    rtc_seconds_to_bcd(rtc_get_true_seconds(), &d);
    ksnprintf(answer, int(size), "ok %ud-%02ud-%02ud %02ud:%02ud:%02ud from %I",
              2000 + bcd_value(d.year), bcd_value(d.month), bcd_value(d.day), bcd_value(d.hours),
              bcd_value(d.minutes), bcd_value(d.seconds), timep_last_server);
}
