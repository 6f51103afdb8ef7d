// IGMPv2 (RFC 2236) with version 1 compatibility: the handset's 8 group memberships, reports at
// a join and after queries (a report from another host suppresses ours), leaves, the 400 s
// version 1 router timer, and the Ethernet multicast filter.
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/ip/ether.h"
#include "ruda/ip/ip.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

IgmpState igmp_state;

namespace {

constexpr u32 kAllHosts = 0xE0000001u, kAllRouters = 0xE0000002u;
constexpr u8 kQuery = 0x11, kReportV1 = 0x12, kReportV2 = 0x16, kLeave = 0x17;
constexpr u64 kSecondReportTicks = 650000;        // 100 ms
constexpr u64 kV1RouterTicks = 2600000000ull;     // 400 s
constexpr u32 kPacket = 32;

KernelTimer* T(u32 w) {
    return word_ptr<KernelTimer>(w);
}

u8 report_type() {
    return igmp_state.version2 ? kReportV2 : kReportV1;
}

bool ethernet(const NetworkIf* ifc) {
    return ifc && ifc->kind >= 1 && ifc->kind <= 3;
}

void arm(u32 timer, u64 ticks) {
    if (KernelTimer* t = T(timer)) timer_start(t, ticks);
}

void disarm(u32 timer) {
    if (KernelTimer* t = T(timer)) timer_disarm(t);
}

bool running(u32 timer) {
    KernelTimer* t = T(timer);
    return t && !timer_is_disarmed(t);
}

// Schedules the report of entry i after a query unless one is pending already.
void schedule(u32 i, u32 delay_ms) {
    IgmpGroup& g = igmp_state.groups[i];
    if (!g.members || g.group == kAllHosts || running(g.timer)) return;
    arm(g.timer, (u64(delay_ms) + 10u * i) * TICKS_PER_MS);
}

} // namespace

void igmp_send(u32 destination, u32 group, u32 type) {
    NetworkIf* ifc = route_lookup(destination);
    if (!ifc) return;
    Netbuf* b = netbuf_alloc();
    if (!b) return;
    b->interface = ptr_word(ifc);
    u8* p = netbuf_data(b);
    p[0] = 0x46, p[1] = 0xC0;
    put16(p + 2, kPacket);
    put16(p + 4, ip_next_id());
    put16(p + 6, 0);
    p[8] = 1, p[9] = IP_PROTO_IGMP;
    p[10] = p[11] = 0;
    put32(p + 12, ifc->address);
    put32(p + 16, destination);
    p[20] = 0x94, p[21] = 0x04, p[22] = 0, p[23] = 0; // Router Alert
    ip_store_checksum(p + 10, ip_checksum(p, 24));
    u8* m = p + 24;
    m[0] = u8(type), m[1] = 0, m[2] = m[3] = 0;
    put32(m + 4, group);
    ip_store_checksum(m + 2, ip_checksum(m, 8));
    netif_output(b, s32(kPacket));
}

void igmp_start() {
    IgmpState& s = igmp_state;
    for (IgmpGroup& g : s.groups)
        g.group = 0, g.members = 0;
    s.version2 = 1;
    Semaphore* sem = sem_create();
    if (is_error_ptr(sem)) return;
    s.semaphore = ptr_word(sem);
    KernelTimer* v1 = timer_create(sem);
    s.v1_timer = is_error_ptr(v1) ? 0 : ptr_word(v1);
    for (IgmpGroup& g : s.groups) {
        KernelTimer* t = timer_create(sem);
        g.timer = is_error_ptr(t) ? 0 : ptr_word(t);
    }
    KernelThread* t = thr_create(tcpip_group, igmp_report_thread, 0);
    if (!t || is_error_ptr(t)) return;
    thr_joinable(t);
    s.thread = ptr_word(t);
    thr_set_priority(t, IGMP_PRIORITY);
}

void igmp_stop() {
    IgmpState& s = igmp_state;
    if (auto* t = word_ptr<KernelThread>(s.thread)) {
        s.thread = 0;
        thr_interrupt(t);
        thr_join(t);
    }
    for (IgmpGroup& g : s.groups)
        if (KernelTimer* t = T(g.timer)) timer_destroy(t), g.timer = 0;
    if (KernelTimer* t = T(s.v1_timer)) timer_destroy(t), s.v1_timer = 0;
    if (auto* sem = word_ptr<Semaphore>(s.semaphore)) s.semaphore = 0, sem_destroy(sem);
}

void igmp_add(NetworkIf* ifc, u32 group) {
    IgmpState& s = igmp_state;
    lock_acquire(&s.lock);
    IgmpGroup* free = nullptr;
    for (IgmpGroup& g : s.groups) {
        if (g.members && g.group == group) {
            g.members++;
            lock_release(&s.lock);
            return;
        }
        if (!g.members && !free) free = &g;
    }
    if (!free) { // all 8 taken: not joined
        lock_release(&s.lock);
        return;
    }
    free->group = group;
    free->members = 1;
    if (group != kAllHosts) {
        igmp_send(group, group, report_type());
        arm(free->timer, kSecondReportTicks);
    }
    lock_release(&s.lock);
    if (!ifc) ifc = route_lookup(group);
    if (ifc) igmp_update_filter(ifc);
}

void igmp_drop(NetworkIf*, u32 group) {
    IgmpState& s = igmp_state;
    lock_acquire(&s.lock);
    for (IgmpGroup& g : s.groups) {
        if (!g.members || g.group != group) continue;
        bool leave = --g.members == 0 && s.version2;
        if (!g.members) disarm(g.timer);
        lock_release(&s.lock);
        if (leave) igmp_send(kAllRouters, group, kLeave);
        return;
    }
    lock_release(&s.lock);
    stdio_printf("IGMP: WARNING leaving group %I that we are not a member of", group);
}

void igmp_update_filter(NetworkIf* ifc) {
    if (!ethernet(ifc)) return;
    u32 list[1 + IGMP_GROUPS];
    u32 n = 0;
    list[n++] = kAllHosts;
    lock_acquire(&igmp_state.lock);
    for (const IgmpGroup& g : igmp_state.groups)
        if (g.members && g.group != kAllHosts) list[n++] = g.group;
    lock_release(&igmp_state.lock);
    ether_set_multicast(ifc, list, n);
}

void igmp_input(Netbuf* b, IpHeader* ip, u8* igmp) {
    IgmpState& s = igmp_state;
    u32 header = (ip->version_ihl & 15) * 4u;
    u32 total = get16(ip->total_length);
    if (total > u32(b->length)) total = u32(b->length);
    u32 length = total > header ? total - header : 0;
    if (length < 8 || ip_checksum(igmp, length) != 0xFFFF) {
        netbuf_free(b);
        return;
    }
    u32 destination = get32(ip->destination), group = get32(igmp + 4);
    if (igmp[0] == kQuery) {
        u32 max_ms;
        if (igmp[1] == 0) {
            s.version2 = 0;
            arm(s.v1_timer, kV1RouterTicks);
            max_ms = 10000;
        } else {
            max_ms = igmp[1] * 100u;
        }
        u32 d = u32(ticks_now() % (max_ms - 80));
        lock_acquire(&s.lock);
        for (u32 i = 0; i < IGMP_GROUPS; i++)
            if (destination == kAllHosts || s.groups[i].group == group) schedule(i, d);
        lock_release(&s.lock);
    } else if ((igmp[0] == kReportV1 || igmp[0] == kReportV2) &&
               !netif_has_address(get32(ip->source)) && destination != kAllHosts &&
               (group == 0 || group == destination)) {
        lock_acquire(&s.lock);
        for (IgmpGroup& g : s.groups)
            if (g.members && g.group == destination) disarm(g.timer);
        lock_release(&s.lock);
    }
    netbuf_free(b);
}

u32 igmp_report_thread(u32) {
    IgmpState& s = igmp_state;
    auto* sem = word_ptr<Semaphore>(s.semaphore);
    for (;;) {
        if (sem_wait(sem) != 0) return 0;
        if (KernelTimer* v1 = T(s.v1_timer); v1 && timer_has_fired(v1)) {
            timer_disarm(v1);
            s.version2 = 1;
        }
        lock_acquire(&s.lock);
        for (IgmpGroup& g : s.groups) {
            KernelTimer* t = T(g.timer);
            if (!t || !timer_has_fired(t)) continue;
            timer_disarm(t);
            if (g.members) igmp_send(g.group, g.group, report_type());
            break;
        }
        lock_release(&s.lock);
    }
}
