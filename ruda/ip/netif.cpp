// The interface table (NETIF_TABLE slots) with its look-ups, netif_output (the one way a finished
// IP packet leaves), the network-traffic indication of the modem's packet interfaces, the
// "TCP/IP" thread group and the print engine's address conversions.
#include <cstring>

#include "native/os_entry.h"
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/ip/ip.h"
#include "ruda/omap/tick/tick.h"
#include "ruda/port/print/fmt.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

ThreadGroup* tcpip_group;

namespace {

NetworkIf* g_table[NETIF_TABLE];
LockWord g_table_lock;

// The traffic indication: the flag the Java side last heard and the quiet timer.
volatile u8 g_traffic;
KernelTimer* g_traffic_timer;
constexpr u64 kTrafficQuietTicks = 1625000; // 250 ms
constexpr u32 kTrafficLine = 257;

Semaphore* S(u32 w) {
    return word_ptr<Semaphore>(w);
}

bool ethernet(const NetworkIf* ifc) {
    return ifc->kind >= 1 && ifc->kind <= 3;
}

bool in_table(const NetworkIf* ifc) {
    for (NetworkIf* slot : g_table)
        if (slot == ifc) return true;
    return false;
}

void group_handler(u32) {}

int address_verb(va_list* args, FmtState* state, u32, const FmtTable*) {
    char text[40];
    if (state->verb == 'E') {
        const u8* e = va_arg(*args, const u8*);
        if (!e)
            ksnprintf(text, sizeof text, "<nil>");
        else
            ksnprintf(text, sizeof text, "%02x%02x%02x%02x%02x%02x", e[0], e[1], e[2], e[3], e[4],
                      e[5]);
    } else if (state->verb == 'I' || state->verb == 'M') {
        u32 a = va_arg(*args, u32);
        ksnprintf(text, sizeof text, "%d.%d.%d.%d", int(a >> 24), int((a >> 16) & 255),
                  int((a >> 8) & 255), int(a & 255));
    } else {
        ksnprintf(text, sizeof text, "(eipconv)");
    }
    fmt_string(text, state);
    return 0;
}

} // namespace

void tcpip_init() {
    if (tcpip_group) return;
    ThreadGroup* g = group_create(&group_init_record);
    if (is_error_ptr(g) || !g) return;
    g->name = ptr_word("TCP/IP");
    group_set_end_callback(g, group_handler, 0);
    tcpip_group = g;
}

void eipconv_init() {
    fmt_install_verb('I', address_verb);
    fmt_install_verb('M', address_verb);
    fmt_install_verb('E', address_verb);
}

void netif_add(NetworkIf* ifc) {
    lock_acquire(&g_table_lock);
    for (NetworkIf*& slot : g_table)
        if (!slot) {
            slot = ifc;
            break;
        }
    lock_release(&g_table_lock);
    ifc->config_flags = 3;
    ifc->control_op = fn_word(netif_default_ctl);
    Semaphore* sem = sem_create();
    ifc->output.semaphore = is_error_ptr(sem) ? 0 : ptr_word(sem);
    pktq_init(&ifc->output, NETIF_QUEUE_SLOTS);
    ifc->attach_time = ticks_now();
    ifc->magic = NETIF_MAGIC;
}

void netif_remove(NetworkIf* ifc) {
    lock_acquire(&g_table_lock);
    ifc->magic = 0;
    pktq_flush(&ifc->output);
    lock_acquire(&ifc->output.lock);
    u32 sem = ifc->output.semaphore;
    ifc->output.semaphore = 0;
    lock_release(&ifc->output.lock);
    if (sem) sem_destroy(S(sem)); // a sleeping reader wakes with "operation interrupted"
    for (NetworkIf*& slot : g_table)
        if (slot == ifc) slot = nullptr;
    lock_release(&g_table_lock);
}

u32 netif_default_ctl(NetworkIf* ifc, u32 code, u32 value) {
    if (code == 3) ifc->address = value, ifc->config_flags = 0;
    if (code == 4) ifc->netmask = value, ifc->config_flags = 0;
    if (code == 5) ifc->config_flags |= 1;
    return 1;
}

NetworkIf* netif_at(u32 slot) {
    return slot < NETIF_TABLE ? g_table[slot] : nullptr;
}

NetworkIf* netif_find_by_addr(u32 address) {
    for (NetworkIf* ifc : g_table)
        if (ifc && ifc->address == address) return ifc;
    return nullptr;
}

u32 netif_has_address(u32 address) {
    return netif_find_by_addr(address) ? 1 : 0;
}

NetworkIf* netif_find_by_name(const char* name) {
    for (NetworkIf* ifc : g_table)
        if (ifc && ifc->name && !strcmp(word_ptr<const char>(ifc->name), name)) return ifc;
    return nullptr;
}

NetworkIf* netif_find_by_link(u32 key1, u32 key2) {
    for (NetworkIf* ifc : g_table) {
        if (!ifc || !ethernet(ifc)) continue;
        const u32* keys = &ifc->link_word + 1;
        if (keys[0] == key1 && keys[1] == key2) return ifc;
    }
    return nullptr;
}

NetworkIf* netif_first_ether() {
    for (NetworkIf* ifc : g_table)
        if (ifc && ethernet(ifc)) return ifc;
    return nullptr;
}

u32 ip_local_address() {
    for (NetworkIf* ifc : g_table)
        if (ifc && ifc->address) return ifc->address;
    return 0;
}

s32 netif_output(Netbuf* b, s32 length) {
    NetworkIf* ifc = netbuf_if(b);
    // A record no longer in the table may already be freed: it is not read at all.
    if (!ifc || !in_table(ifc) || ifc->magic != NETIF_MAGIC) {
        netbuf_free(b);
        return 0;
    }
    b->length = length;
    u32 sent;
    if (ethernet(ifc)) {
        sent = ether_output(b);
    } else {
        sent = pktq_put(&ifc->output, b);
        if (sent && (ifc->kind == 11 || ifc->kind == 12 || ifc->kind == 16))
            netif_note_traffic(ifc);
    }
    if (!sent) {
        // The put never happened, so the queued-buffer count was never raised for b.
        netbuf_free(b);
        return 0;
    }
    ifc->packets_out++;
    ifc->bytes_out += u32(length);
    return length;
}

void netif_note_traffic(NetworkIf*) {
    if (!g_traffic) {
        g_traffic = 1;
        netTrafficEvent_post(1);
    }
    if (KernelTimer* t = g_traffic_timer) {
        timer_disarm(t);
        timer_start(t, kTrafficQuietTicks);
    }
}

u32 traffic_thread(u32) {
    Semaphore* sem = sem_create();
    if (is_error_ptr(sem)) return 0;
    KernelTimer* t = timer_create(sem);
    if (is_error_ptr(t)) return 0;
    g_traffic_timer = t;
    for (;;) {
        if (sem_wait(sem) != 0) {
            stdio_printf("%s line#%d\n", "TrafficThread", kTrafficLine);
            continue;
        }
        g_traffic = 0;
        netTrafficEvent_post(0);
    }
}
