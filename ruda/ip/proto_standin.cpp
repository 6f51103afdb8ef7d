// Stand-ins for what the stack calls of neighbours still to come: the packet log (the frames and
// packets it is given are kept for tests), the stack's fixed-address flag, the network natives'
// domain name (kept), and the Java side's traffic event (recorded).
#include <cstring>

#include "native/os_entry.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/ip/ether.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/proto_standin.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/time/timer.h"

u32 ip_log_flags;
u32 proto_standin_fixed_address = 1;

namespace {

ProtoStandinLog g_log;
bool g_ready;

void log_init() {
    if (g_ready) return;
    g_ready = true;
    pktq_init(&g_log.logged, NETIF_QUEUE_SLOTS);
    g_log.logged.semaphore = ptr_word(sem_create());
}

} // namespace

// A copy of the prefix and the packet in one buffer (data at the prefix), the interface in it.
void ether_log_packet(NetworkIf* ifc, const u8* data, u32 length, const u8* prefix,
                      u32 prefix_length) {
    log_init();
    g_log.logged_packets++;
    Netbuf* b = netbuf_alloc();
    if (!b) return;
    b->data = ptr_word(b->payload); // a whole frame of 1514 bytes fits
    u32 room = NETBUF_PAYLOAD;
    if (prefix_length > room) prefix_length = room;
    if (length > room - prefix_length) length = room - prefix_length;
    memcpy(netbuf_data(b), prefix, prefix_length);
    memcpy(netbuf_data(b) + prefix_length, data, length);
    b->length = s32(prefix_length + length);
    b->interface = ptr_word(ifc);
    if (!pktq_put(&g_log.logged, b)) netbuf_free(b);
}

// Without the stack's configuration the interfaces keep the addresses their drivers choose.
u32 ip_fixed_address_flag() {
    return proto_standin_fixed_address;
}

void net_setDomainName(const char* text, u32 length) {
    if (length >= sizeof g_log.domain) length = sizeof g_log.domain - 1;
    if (text) memcpy(g_log.domain, text, length);
    g_log.domain[text ? length : 0] = 0;
    g_log.domain_sets++;
}

// Weak: the class library's natives define the real post; links without them record it here.
__attribute__((weak)) void netTrafficEvent_post(u8 status) {
    g_log.traffic_posts++;
    g_log.traffic_last = status;
}

ProtoStandinLog* proto_standin_log() {
    log_init();
    return &g_log;
}

Netbuf* proto_standin_next_logged(u32 ms) {
    log_init();
    for (u32 waited = 0;; waited++) {
        Netbuf* b = pktq_get(&g_log.logged, 0);
        if (b && !is_error_ptr(b)) return b;
        if (waited >= ms) return nullptr;
        sleep_ticks(TICKS_PER_MS);
    }
}
