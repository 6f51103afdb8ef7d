// Routing: the calling thread group's table, then the global one, first match decides; the
// USB-route flag sends everything to the first Ethernet interface. Tables are read without a
// lock and replaced whole.
#include <cstring>

#include "ruda/arm/sched/group.h"
#include "ruda/ip/ip.h"
#include "ruda/port/mem/heap.h"

RouteTable route_global;

namespace {

u32 g_route_usb;

// 1 matched (out: the entry), 0 no entry matched.
bool search(const RouteEntry* e, u32 count, u32 address, const RouteEntry** match) {
    for (u32 i = 0; i < count; i++) {
        bool every = e[i].network == 0xFFFFFFFFu && e[i].mask == 0xFFFFFFFFu;
        if (every || (address & e[i].mask) == e[i].network) {
            *match = &e[i];
            return true;
        }
    }
    return false;
}

RouteEntry* copy(const RouteEntry* entries, u32 count, u32 capacity) {
    if (capacity < count) capacity = count;
    if (!capacity) return nullptr;
    void* p = emallocz(capacity * sizeof(RouteEntry));
    if (!p || is_error_ptr(p)) return word_ptr<RouteEntry>(0x80A40000u);
    if (count) memcpy(p, entries, count * sizeof(RouteEntry));
    return static_cast<RouteEntry*>(p);
}

u32 set_global(const RouteEntry* entries, u32 count, u32 capacity) {
    RouteEntry* fresh = copy(entries, count, capacity);
    if (is_error_ptr(fresh)) return ptr_word(fresh);
    u32 old = route_global.entries;
    route_global.count = 0;
    route_global.entries = ptr_word(fresh);
    route_global.capacity = capacity < count ? count : capacity;
    route_global.count = count;
    if (old) efree(word_ptr<void>(old));
    return 0;
}

} // namespace

u32 ip_route_usb() {
    return g_route_usb;
}

void ip_set_route_usb() {
    g_route_usb = 1;
}

NetworkIf* route_lookup(u32 address) {
    if (g_route_usb) {
        NetworkIf* e = netif_first_ether();
        if (e && !e->link_word && e->open_op) word_fn<u32(u32)>(e->open_op)(ptr_word(e));
        return e;
    }
    const RouteEntry* match = nullptr;
    ThreadGroup* g = group_current();
    bool found = g && search(word_ptr<RouteEntry>(g->route_entries), g->route_count, address, &match);
    if (!found)
        found = search(word_ptr<RouteEntry>(route_global.entries), route_global.count, address, &match);
    if (!found || !match->enabled) return nullptr;
    return word_ptr<NetworkIf>(match->interface);
}

u32 route_set_global(const RouteEntry* entries, u32 count) {
    return set_global(entries, count, count);
}

u32 route_reserve_global(u32 capacity) {
    return set_global(nullptr, 0, capacity);
}

bool route_add_global(const RouteEntry& entry) {
    if (route_global.count >= route_global.capacity) return false;
    word_ptr<RouteEntry>(route_global.entries)[route_global.count] = entry;
    __atomic_store_n(&route_global.count, route_global.count + 1, __ATOMIC_RELEASE);
    return true;
}

bool route_add_group(ThreadGroup* g, const RouteEntry& entry) {
    if (g->route_count >= g->route_capacity) return false;
    word_ptr<RouteEntry>(g->route_entries)[g->route_count] = entry;
    __atomic_store_n(&g->route_count, g->route_count + 1, __ATOMIC_RELEASE);
    return true;
}

u32 route_set_group(ThreadGroup* g, const RouteEntry* entries, u32 count, u32 capacity) {
    RouteEntry* fresh = copy(entries, count, capacity);
    if (is_error_ptr(fresh)) return ptr_word(fresh);
    u32 old = g->route_entries;
    g->route_count = 0;
    g->route_entries = ptr_word(fresh);
    g->route_capacity = capacity < count ? count : capacity;
    g->route_count = count;
    if (old) efree(word_ptr<void>(old));
    return 0;
}
