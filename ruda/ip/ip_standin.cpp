// Stand-in for the IP stack until it lands: the network buffer pool, packet queues and the
// interface table as the stack's floor has them, and the stack's receiving ends (ip_input,
// ether_input) keeping what they are given for tests (ip_standin.h). Ethernet interfaces are
// entered and announced; their threads, ARP and the DHCP server only count their starts.
#include <cstring>

#include "ruda/arm/sync/sem.h"
#include "ruda/ip/ether.h"
#include "ruda/ip/ip_standin.h"
#include "ruda/ip/netif.h"
#include "ruda/omap/tick/tick.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/mem/zone.h"
#include "ruda/port/print/fmt.h"
#include "ruda/port/print/print.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/timer.h"

u32 ip_log_flags;

namespace {

Zone* g_pool;
LockWord g_pool_lock;
NetworkIf* g_table[NETIF_TABLE];
LockWord g_table_lock;
IpStandinLog g_log;
bool g_log_ready;

constexpr u64 kAllocRetryTicks = 32500; // 5 ms

Semaphore* S(u32 w) {
    return word_ptr<Semaphore>(w);
}

Zone* pool() {
    if (g_pool) return g_pool;
    lock_acquire(&g_pool_lock);
    if (!g_pool) {
        Zone* z = zone_create(NETBUF_SIZE, "netbufs");
        if (!is_error_ptr(z)) {
            zone_set_max(z, NETBUF_POOL);
            zone_reserve(z, NETBUF_POOL);
            g_pool = z;
        }
    }
    lock_release(&g_pool_lock);
    return g_pool;
}

Netbuf* take(u32 headroom) {
    Zone* z = pool();
    if (!z) return nullptr;
    void* e = zone_alloc_raw(z);
    if (is_error_ptr(e) || !e) return nullptr;
    auto* b = static_cast<Netbuf*>(e);
    b->link = 0;
    b->interface = 0;
    b->length = 0;
    b->counted = 0;
    b->data = ptr_word(b->payload + headroom);
    return b;
}

void log_init() {
    if (g_log_ready) return;
    g_log_ready = true;
    pktq_init(&g_log.input, NETIF_QUEUE_SLOTS);
    pktq_init(&g_log.ether, NETIF_QUEUE_SLOTS);
    g_log.input.semaphore = ptr_word(sem_create());
    g_log.ether.semaphore = ptr_word(sem_create());
}

Netbuf* next(PacketQueue* q, u32 ms) {
    for (u32 waited = 0;; waited++) {
        Netbuf* b = pktq_get(q, 0);
        if (b && !is_error_ptr(b)) return b;
        if (waited >= ms) return nullptr;
        sleep_ticks(TICKS_PER_MS);
    }
}

// The stack's print conversions: %I and %M an address in host order, %E six Ethernet bytes.
int address_verb(va_list* args, FmtState* state, u32, const FmtTable*) {
    char text[40];
    if (state->verb == 'E') {
        const u8* e = va_arg(*args, const u8*);
        if (!e)
            ksnprintf(text, sizeof text, "<nil>");
        else
            ksnprintf(text, sizeof text, "%02x%02x%02x%02x%02x%02x", e[0], e[1], e[2], e[3], e[4],
                      e[5]);
    } else {
        u32 a = va_arg(*args, u32);
        ksnprintf(text, sizeof text, "%d.%d.%d.%d", int(a >> 24), int((a >> 16) & 255),
                  int((a >> 8) & 255), int(a & 255));
    }
    fmt_string(text, state);
    return 0;
}

void install_verbs() {
    static bool done;
    if (done) return;
    done = true;
    fmt_install_verb('I', address_verb);
    fmt_install_verb('M', address_verb);
    fmt_install_verb('E', address_verb);
}

u32 default_ctl(NetworkIf* ifc, u32 code, u32 value) {
    if (code == 3) ifc->address = value, ifc->config_flags = 0;
    if (code == 4) ifc->netmask = value, ifc->config_flags = 0;
    if (code == 5) ifc->config_flags |= 1;
    return 1;
}

} // namespace

Netbuf* netbuf_alloc() {
    return take(NETBUF_HEADROOM);
}

Netbuf* netbuf_alloc_wait() {
    for (;;) {
        if (Netbuf* b = take(0)) return b;
        sleep_ticks(kAllocRetryTicks);
    }
}

void netbuf_free(Netbuf* b) {
    if (!b || !g_pool) return;
    b->length = s32(0xDEADBEEF);
    zone_free(g_pool, b);
}

void pktq_init(PacketQueue* q, u32 capacity) {
    void* slots = emallocz(capacity * 4);
    q->slots = is_error_ptr(slots) ? 0 : ptr_word(slots);
    q->capacity = q->slots ? capacity : 0;
    q->nonempty = 0;
    q->put = q->get = 0;
}

u32 pktq_put(PacketQueue* q, Netbuf* b) {
    lock_acquire(&q->lock);
    if (!q->capacity || (q->put + 1) % q->capacity == q->get) {
        lock_release(&q->lock);
        return 0;
    }
    word_ptr<u32>(q->slots)[q->put] = ptr_word(b);
    q->put = (q->put + 1) % q->capacity;
    q->nonempty = 1;
    NetworkIf* ifc = netbuf_if(b);
    if (b->counted && ifc && (ifc->flags & NETIF_FLAG_COUNT_QUEUED)) ifc->queued++;
    lock_release(&q->lock);
    if (q->semaphore) sem_set_count(S(q->semaphore), 0);
    if (q->semaphore) sem_signal(S(q->semaphore));
    return 1;
}

Netbuf* pktq_get(PacketQueue* q, u32 wait) {
    for (;;) {
        lock_acquire(&q->lock);
        if (q->capacity && q->put != q->get) {
            Netbuf* b = word_ptr<Netbuf>(word_ptr<u32>(q->slots)[q->get]);
            q->get = (q->get + 1) % q->capacity;
            if (q->put == q->get) q->nonempty = 0;
            lock_release(&q->lock);
            return b;
        }
        lock_release(&q->lock);
        if (!wait || !q->semaphore) return nullptr;
        if (sem_wait(S(q->semaphore)) != 0) return word_ptr<Netbuf>(NET_E_INTERRUPTED);
    }
}

void pktq_flush(PacketQueue* q) {
    for (;;) {
        Netbuf* b = pktq_get(q, 0);
        if (!b || is_error_ptr(b)) break;
        netbuf_free(b);
    }
    if (q->slots) efree(word_ptr<void>(q->slots));
    q->slots = q->capacity = q->put = q->get = q->nonempty = 0;
}

void netif_add(NetworkIf* ifc) {
    install_verbs();
    lock_acquire(&g_table_lock);
    for (NetworkIf*& slot : g_table)
        if (!slot) {
            slot = ifc;
            break;
        }
    lock_release(&g_table_lock);
    ifc->config_flags = 3;
    ifc->control_op = fn_word(default_ctl);
    ifc->output.semaphore = ptr_word(sem_create());
    pktq_init(&ifc->output, NETIF_QUEUE_SLOTS);
    ifc->attach_time = ticks_now();
    ifc->magic = NETIF_MAGIC;
}

void netif_remove(NetworkIf* ifc) {
    lock_acquire(&g_table_lock);
    ifc->magic = 0;
    pktq_flush(&ifc->output);
    if (ifc->output.semaphore) sem_destroy(S(ifc->output.semaphore));
    ifc->output.semaphore = 0;
    for (NetworkIf*& slot : g_table)
        if (slot == ifc) slot = nullptr;
    lock_release(&g_table_lock);
}

void netif_start(NetworkIf* ifc) {
    g_log.starts++;
    osEventPost("NetworkIf", "up", int(ptr_word(ifc)));
}

void netif_stop(NetworkIf* ifc) {
    g_log.stops++;
    osEventPost("NetworkIf", "down", int(ptr_word(ifc)));
}

void ip_input(Netbuf* b) {
    log_init();
    if (!pktq_put(&g_log.input, b)) {
        g_log.input_dropped++;
        netbuf_free(b);
    }
}

void ether_input(Netbuf* b, u32 type) {
    log_init();
    b->link = type;
    if (!pktq_put(&g_log.ether, b)) {
        g_log.ether_dropped++;
        netbuf_free(b);
    }
}

void ether_attach(NetworkIf* ifc) {
    ifc->description = ptr_word("Ethernet interface");
    ifc->kind = 1;
    netif_add(ifc);
    osEventPost(word_ptr<const char>(ifc->short_name), "OSAdd", int(ptr_word(ifc)));
}

void ether_log_packet(NetworkIf*, const u8*, u32, const u8*, u32) {
    g_log.logged_packets++;
}

// Without the stack's configuration the interfaces keep the addresses their drivers choose.
u32 ip_standin_fixed_address = 1;

u32 ip_fixed_address_flag() {
    return ip_standin_fixed_address;
}

void dhcpd_start(NetworkIf*) {
    g_log.dhcpd_running = 1;
    g_log.dhcpd_starts++;
}

void dhcpd_stop(NetworkIf*) {
    g_log.dhcpd_running = 0;
}

IpStandinLog* ip_standin_log() {
    log_init();
    return &g_log;
}

Netbuf* ip_standin_next_input(u32 ms) {
    log_init();
    return next(&g_log.input, ms);
}

Netbuf* ip_standin_next_ether(u32 ms) {
    log_init();
    return next(&g_log.ether, ms);
}

u32 ip_standin_free_netbufs() {
    Zone* z = pool();
    return z ? z->max - (z->total - z->free) : 0;
}
