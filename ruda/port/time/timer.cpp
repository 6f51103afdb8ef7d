#include "ruda/port/time/timer.h"

#include "ruda/arm/cpu.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/exceptions/jmpbuf.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/mem/zone.h"

namespace {

Zone* g_zone;
KernelTimer g_queue; // anchor of the circular queue
// A request slot is free, claimed by a poster that is still writing it, or posted. A final post
// (a destroy, or the cancel of a sleep) is the owner's last word on the record: after it the
// record may be freed or go out of scope, so only the drain that takes it lets the record go.
enum : u8 { kSlotFree = 0, kSlotClaimed = 1, kSlotPosted = 2, kSlotPostedFinal = 3 };
u8 g_busy[TIMER_REQUEST_SLOTS];
u32 g_posted[TIMER_REQUEST_SLOTS];
u32 g_drains; // passes of the timer thread over the table: a poster sees whether it ran

KernelTimer* at(u32 w) {
    return word_ptr<KernelTimer>(w);
}
KernelTimer* anchor() {
    if (!g_queue.next) g_queue.next = g_queue.prev = ptr_word(&g_queue);
    return &g_queue;
}

void unlink(KernelTimer* t) {
    if (t->next == ptr_word(t)) return;
    at(t->prev)->next = t->next;
    at(t->next)->prev = t->prev;
    t->next = t->prev = ptr_word(t);
}

void link_before(KernelTimer* t, KernelTimer* before) {
    t->next = ptr_word(before);
    t->prev = before->prev;
    at(before->prev)->next = ptr_word(t);
    before->prev = ptr_word(t);
}

// In front of the first queued timer due at the same time or later; disarmed timers met on the
// way leave the queue.
void insert(KernelTimer* t) {
    KernelTimer* q = anchor();
    KernelTimer* p = at(q->next);
    while (p != q) {
        KernelTimer* next = at(p->next);
        if (p->deadline == TIMER_DISARMED)
            unlink(p);
        else if (p->deadline >= t->deadline)
            break;
        p = next;
    }
    link_before(t, p);
}

void signal(KernelTimer* t) {
    if (t->semaphore) sem_signal_noyield(word_ptr<Semaphore>(t->semaphore));
}

bool requests_pending() {
    for (u32 i = 0; i < TIMER_REQUEST_SLOTS; i++)
        if (__atomic_load_n(&g_busy[i], __ATOMIC_ACQUIRE) >= kSlotPosted) return true;
    return false;
}

// Take the posted timers out of the table. A timer may sit in several slots (posted again before
// the thread ran). Its final post comes after all its others: once a final post is taken, every
// earlier post of that record is already in the table, so a second look takes them in the same
// pass, and the record is let go after them, so that no slot is read after it is gone.
u32 take_slot(u32 i, u32* taken, bool* final, u32 n) {
    u8 state = __atomic_load_n(&g_busy[i], __ATOMIC_ACQUIRE);
    if (state < kSlotPosted) return n;
    taken[n] = __atomic_load_n(&g_posted[i], __ATOMIC_ACQUIRE);
    final[n] = state == kSlotPostedFinal;
    __atomic_store_n(&g_busy[i], kSlotFree, __ATOMIC_RELEASE);
    return n + 1;
}

void drain_requests() {
    u32 taken[TIMER_REQUEST_SLOTS];
    bool final[TIMER_REQUEST_SLOTS];
    u32 n = 0;
    for (u32 i = 0; i < TIMER_REQUEST_SLOTS; i++)
        n = take_slot(i, taken, final, n);
    u32 first_pass = n;
    for (u32 k = 0; k < first_pass; k++) {
        if (!final[k]) continue;
        for (u32 i = 0; i < TIMER_REQUEST_SLOTS; i++)
            if (__atomic_load_n(&g_busy[i], __ATOMIC_ACQUIRE) == kSlotPosted &&
                __atomic_load_n(&g_posted[i], __ATOMIC_ACQUIRE) == taken[k])
                n = take_slot(i, taken, final, n);
    }
    __atomic_add_fetch(&g_drains, 1, __ATOMIC_RELEASE);
    for (u32 i = 0; i < n; i++) {
        if (final[i]) continue;
        KernelTimer* t = at(taken[i]);
        unlink(t);
        if (t->deadline != TIMER_DISARMED) insert(t);
    }
    for (u32 i = 0; i < n; i++) {
        if (!final[i]) continue;
        KernelTimer* t = at(taken[i]);
        unlink(t);
        if (t->period == TIMER_CANCELLED) {
            t->period = 0; // the confirmation that the owner waits for
            signal(t);
        } else if (t->period == TIMER_RELEASED)
            zone_free(g_zone, t);
    }
}

// Walk from the earliest timer; returns with the comparator programmed or the queue empty.
void run_due(u64 now) {
    KernelTimer* q = anchor();
    for (;;) {
        KernelTimer* t = at(q->next);
        if (t == q) {
            timer_arm_max();
            return;
        }
        if (t->deadline == TIMER_DISARMED) {
            unlink(t);
            continue;
        }
        if (t->deadline > now) {
            // timer_arm judges the distance as a signed count: a deadline it reports as passed
            // is due now, whatever its unsigned value.
            u64 passed = timer_arm(t->deadline);
            if (!passed) return;
            now = passed;
        }
        unlink(t);
        signal(t);
        if (t->period > 0) {
            t->deadline += u64(t->period); // on the period grid, not from now: catches up
            insert(t);
        } else {
            t->deadline = TIMER_FIRED;
        }
    }
}

void post(KernelTimer* t, u8 kind = kSlotPosted) {
    for (;;) {
        for (u32 i = 0; i < TIMER_REQUEST_SLOTS; i++) {
            u8 free_slot = kSlotFree;
            if (!__atomic_compare_exchange_n(&g_busy[i], &free_slot, kSlotClaimed, false,
                                             __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
                continue;
            // The timer thread takes a slot only once it names its timer: a drain between the
            // claim and the store would otherwise take the slot's previous timer again (and
            // free a released one twice) and lose this request.
            __atomic_store_n(&g_posted[i], ptr_word(t), __ATOMIC_RELEASE);
            __atomic_store_n(&g_busy[i], kind, __ATOMIC_RELEASE);
            timer_request(t);
            return;
        }
        // All slots busy: let the timer thread drain them. It runs at once for a poster below
        // its priority, and after a yield for one at its priority; above it, inside an
        // interrupt that came while it was ready, or before it exists, it cannot run before
        // this poster scans again, and the scan would go on for ever.
        u32 seen = __atomic_load_n(&g_drains, __ATOMIC_ACQUIRE);
        timer_signal();
        KernelThread* self = thr_current();
        if (__atomic_load_n(&g_drains, __ATOMIC_ACQUIRE) == seen && self &&
            self->priority == TIMER_THREAD_PRIORITY)
            thr_yield();
        if (__atomic_load_n(&g_drains, __ATOMIC_ACQUIRE) == seen)
            panic(__FILE__, __LINE__, "timer request table full");
    }
}

u64 request_swi(u32 timer, u32, u32, u32) {
    KernelTimer* t = at(timer);
    s64 early = s64(t->deadline - TIMER_LATENCY_TICKS);
    if (early < s64(timer_armed_expiry)) {
        if (timer_arm(u64(early))) timer_signal();
    }
    return 0;
}

u64 disarm_read_swi(u32 timer, u32, u32, u32) {
    KernelTimer* t = at(timer);
    u64 old = t->deadline;
    t->deadline = TIMER_DISARMED;
    return old;
}

} // namespace

u32 timer_thread_body(u32) {
    // Every domain as client, kept by the thread's own context: resume a jump buffer whose
    // domain word says so.
    JmpBuf here;
    if (setjmp(&here) == 0) {
        here.dacr = TIMER_THREAD_DOMAINS;
        longjmp(&here, 1);
    }
    for (;;) {
        sem_wait(timer_semaphore);
        timer_service(ticks_now());
    }
}

void timer_service(u64 now) {
    do {
        timer_armed_expiry = TIMER_NOT_PROGRAMMED;
        drain_requests();
        run_due(now);
        now = ticks_now();
        // A timer posted while this service ran may be due before what was just programmed.
    } while (requests_pending());
}

void timer_init() {
    g_zone = zone_create(sizeof(KernelTimer), "timer");
    anchor();
    swi_register(SLOT_TIMER_REQUEST, request_swi);
    swi_register(SLOT_TIMER_DISARM_READ, disarm_read_swi);
    timer_thread_start();
}

void timer_init_static(KernelTimer* t, Semaphore* s) {
    t->next = t->prev = ptr_word(t);
    t->semaphore = s ? ptr_word(s) : 0;
    t->deadline = TIMER_DISARMED;
    t->period = 0;
}

KernelTimer* timer_create(Semaphore* s) {
    if (!g_zone) g_zone = zone_create_in(sizeof(KernelTimer), "timer", vm_kernel_space(), 0xF);
    void* p = zone_alloc(g_zone);
    if (is_error_ptr(p)) return static_cast<KernelTimer*>(p);
    auto* t = static_cast<KernelTimer*>(p);
    timer_init_static(t, s);
    return t;
}

KernelTimer* timer_create_periodic(Semaphore* s, u64 period) {
    KernelTimer* t = timer_create(s);
    if (is_error_ptr(t)) return t;
    timer_set(t, ticks_now() + period, s64(period));
    return t;
}

namespace {
// 0 and 1 mean disarmed and fired: a deadline on those ticks (only the first two ticks after
// start) is already past and is kept as tick 2, so that it fires instead of reading as disarmed.
u64 armable(u64 deadline) {
    return deadline <= TIMER_FIRED ? TIMER_FIRED + 1 : deadline;
}
} // namespace

void timer_set(KernelTimer* t, u64 deadline, s64 period) {
    t->deadline = armable(deadline);
    t->period = period;
    post(t);
}

void timer_start_at(KernelTimer* t, u64 deadline) {
    t->deadline = armable(deadline);
    post(t);
}

void timer_start(KernelTimer* t, u64 ticks) {
    timer_start_at(t, ticks_now() + ticks);
}

void timer_disarm(KernelTimer* t) {
    t->deadline = TIMER_DISARMED;
}

u64 timer_disarm_read(KernelTimer* t) {
    return swi_call(SLOT_TIMER_DISARM_READ, disarm_read_swi, ptr_word(t));
}

u32 timer_request(KernelTimer* t) {
    return u32(swi_call(SLOT_TIMER_REQUEST, request_swi, ptr_word(t)));
}

void timer_destroy(KernelTimer* t) {
    t->semaphore = 0;
    t->period = TIMER_RELEASED;
    t->deadline = TIMER_DISARMED;
    post(t, kSlotPostedFinal);
}

bool timer_has_fired(const KernelTimer* t) {
    return t->deadline == TIMER_FIRED;
}
bool timer_is_disarmed(const KernelTimer* t) {
    return t->deadline == TIMER_DISARMED;
}
bool timer_is_queued(const KernelTimer* t) {
    return t->next != ptr_word(t);
}

u32 timer_queue_length() {
    u32 n = 0;
    KernelTimer* q = anchor();
    for (u32 w = q->next; w != ptr_word(q); w = at(w)->next)
        n++;
    return n;
}

u32 sleep_ticks(u64 ticks) {
    Semaphore* s = sem_create();
    if (is_error_ptr(s)) return ptr_word(s);
    KernelTimer t;
    timer_init_static(&t, s);
    timer_start(&t, ticks);
    u32 r = sem_wait(s);
    if (r) {
        t.period = TIMER_CANCELLED;
        t.deadline = TIMER_DISARMED;
        post(&t, kSlotPostedFinal);
        // An expiry that raced with the interruption may have left a unit: wait for the
        // confirmation itself, not just for a signal.
        while (t.period == TIMER_CANCELLED)
            sem_wait(s);
    }
    sem_destroy(s);
    return r;
}

KernelTimer* timer_queue_at(u32 index) {
    KernelTimer* q = anchor();
    for (u32 w = q->next; w != ptr_word(q); w = at(w)->next)
        if (index-- == 0) return at(w);
    return nullptr;
}
