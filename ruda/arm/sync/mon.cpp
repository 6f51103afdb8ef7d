// Monitors: entry with hand-off to the oldest entry waiter, recursion, wait sets on private
// semaphores, timed waits, notification.
#include "ruda/arm/sync/mon.h"

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/port/mem/zone.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u32 kAllocAttempts = 51;
constexpr u64 kAllocRetryTicks = 650000; // 100 ms

Zone* sub_zone;

KernelThread* T(u32 w) {
    return word_ptr<KernelThread>(w);
}
Submonitor* SUB(volatile Monitor* word) {
    return word_ptr<Submonitor>(*word);
}
volatile Monitor* MW(u32 w) {
    return word_ptr<volatile Monitor>(w);
}

Zone* zone() {
    // Shared by every monitor of the system: it must not live in the range of the group whose
    // thread happens to contend first.
    if (!sub_zone)
        sub_zone = zone_create_in(sizeof(Submonitor), "submonitors", vm_kernel_space(), 0xF);
    return sub_zone;
}

// The queues keep their newest thread, so that joining one costs the same however many wait in
// it, and a thread that is no longer queued (its link 0 and not the newest) is known as such at
// once.
void append_entry(Submonitor* m, KernelThread* t) {
    t->queue_link = 0;
    if (m->entry_head)
        T(m->entry_tail)->queue_link = ptr_word(t);
    else
        m->entry_head = ptr_word(t);
    m->entry_tail = ptr_word(t);
}

KernelThread* pop_entry(Submonitor* m) {
    KernelThread* t = T(m->entry_head);
    if (!t) return nullptr;
    m->entry_head = t->queue_link;
    if (!m->entry_head) m->entry_tail = 0;
    t->queue_link = 0;
    return t;
}

// The thread's link must be the entry queue's (it is not on a run queue).
bool unlink_entry(Submonitor* m, KernelThread* t) {
    if (!t->queue_link && m->entry_tail != ptr_word(t)) return false;
    u32 prev = 0;
    for (u32* link = &m->entry_head; *link; prev = *link, link = &T(*link)->queue_link) {
        if (*link == ptr_word(t)) {
            *link = t->queue_link;
            if (m->entry_tail == ptr_word(t)) m->entry_tail = prev;
            t->queue_link = 0;
            return true;
        }
    }
    return false;
}

void append_waiter(Submonitor* m, KernelThread* t) {
    t->mon_next = 0;
    if (m->wait_head)
        T(m->wait_tail)->mon_next = ptr_word(t);
    else
        m->wait_head = ptr_word(t);
    m->wait_tail = ptr_word(t);
}

KernelThread* pop_waiter(Submonitor* m) {
    KernelThread* t = T(m->wait_head);
    if (!t) return nullptr;
    m->wait_head = t->mon_next;
    if (!m->wait_head) m->wait_tail = 0;
    t->mon_next = 0;
    return t;
}

bool unlink_waiter(Submonitor* m, KernelThread* t) {
    if (!t->mon_next && m->wait_tail != ptr_word(t)) return false;
    u32 prev = 0;
    for (u32* link = &m->wait_head; *link; prev = *link, link = &T(*link)->mon_next) {
        if (*link == ptr_word(t)) {
            *link = t->mon_next;
            if (m->wait_tail == ptr_word(t)) m->wait_tail = prev;
            t->mon_next = 0;
            return true;
        }
    }
    return false;
}

u32 enter_locked(volatile Monitor* word, bool interruptible) {
    KernelThread* self = thr_current();
    if (interruptible && self->interrupted && (vm_exception_word & VM_THREAD_DEATH_PENDING)) {
        self->interrupted = 0;
        return ERR_INTERRUPTED;
    }
    if (!*word) {
        void* sub = nullptr;
        for (u32 attempt = 1;; attempt++) {
            sub = zone_alloc(zone());
            if (!is_error_ptr(sub)) break;
            if (attempt == kAllocAttempts)
                panic("ruda/arm/mon", 43, "failed to allocate submonitor: %R", ptr_word(sub));
            sleep_ticks(kAllocRetryTicks);
            if (*word) break; // made by another thread meanwhile
        }
        if (!*word)
            *word = ptr_word(sub);
        else if (!is_error_ptr(sub))
            zone_free(zone(), sub);
    }
    Submonitor* m = SUB(word);
    for (;;) {
        if (!m->owner) {
            m->owner = ptr_word(self);
            m->count = 1;
            return 0;
        }
        if (m->owner == ptr_word(self)) {
            m->count++;
            return 0;
        }
        append_entry(m, self);
        if (interruptible) {
            self->mon_entry = 1;
            self->waited_on = ptr_word(const_cast<Monitor*>(word));
        }
        thr_block_locked(self, THR_MONENTER);
        self->waited_on = 0;
        self->mon_entry = 0;
        if (!m->owner) continue;
        if (interruptible && self->interrupted) {
            self->interrupted = 0;
            unlink_entry(m, self);
            return ERR_INTERRUPTED;
        }
        unlink_entry(m, self); // queues again at the tail
    }
}

u32 exit_locked(volatile Monitor* word) {
    Submonitor* m = SUB(word);
    if (!m || m->owner != thr_current_word) return ERR_NOT_OWNER;
    if (m->count > 1) {
        m->count--;
        return 0;
    }
    m->owner = 0;
    m->count = 0;
    if (KernelThread* t = pop_entry(m)) {
        if (thr_wake_locked(t)) thr_switch_to(t);
    }
    return 0;
}

u64 enter_handler(u32 word, u32 interruptible, u32, u32) {
    if (!word) return 0;
    return enter_locked(MW(word), interruptible != 0);
}

u64 exit_handler(u32 word, u32, u32, u32) {
    return word ? exit_locked(MW(word)) : ERR_NOT_OWNER;
}

u64 wait_handler(u32 w, u32 timeout_w, u32, u32) {
    volatile Monitor* word = MW(w);
    KernelThread* self = thr_current();
    Submonitor* m = w ? SUB(word) : nullptr;
    if (!m || m->owner != ptr_word(self)) return ERR_NOT_OWNER;
    s32 timeout = s32(timeout_w);
    // A wait answers only 0, "interrupted" or "not the owner": without a semaphore or a timer
    // to wait on, it ends at once as a wait whose time ran out.
    Semaphore* sem = sem_create();
    if (is_error_ptr(sem)) return 0;
    append_waiter(m, self);
    self->wait_sem = ptr_word(sem);
    u32 kept = m->count;
    m->count = 1;
    exit_locked(word);
    u32 result;
    if (timeout >= 0) {
        Timer* timer = timer_create(sem);
        if (is_error_ptr(timer)) {
            result = 0;
        } else {
            timer_start(timer, ticks_from_ms(u32(timeout)));
            result = sem_wait(sem);
            timer_destroy(timer);
        }
    } else {
        result = sem_wait(sem);
    }
    enter_locked(word, false);
    self->wait_sem = 0;
    sem_destroy(sem);
    unlink_waiter(m, self);
    if (self->interrupted) {
        self->interrupted = 0;
        result = ERR_INTERRUPTED;
    }
    m->count = kept;
    return result;
}

u64 notify_handler(u32 w, u32 all, u32, u32) {
    Submonitor* m = w ? SUB(MW(w)) : nullptr;
    if (!m || m->owner != thr_current_word) return ERR_NOT_OWNER;
    while (KernelThread* t = pop_waiter(m)) {
        if (t->wait_sem) sem_signal_noyield(word_ptr<Semaphore>(t->wait_sem));
        if (!all) break;
    }
    return 0;
}

} // namespace

void mon_interrupt_entry_waiter(KernelThread* t) {
    Submonitor* m = t->waited_on ? SUB(MW(t->waited_on)) : nullptr;
    if (m) unlink_entry(m, t);
    t->waited_on = 0;
    t->mon_entry = 0;
    thr_wake_locked(t);
}

void mon_subsystem_init() {
    zone();
    swi_register(SWI_MON_ENTER, enter_handler);
    swi_register(SWI_MON_EXIT, exit_handler);
    swi_register(SWI_MON_WAIT, wait_handler);
    swi_register(SWI_MON_NOTIFY, notify_handler);
}

void mon_init(volatile Monitor* word) {
    *word = 0;
}

// Entry and exit that neither queue nor wake stay out of the kernel: they are steps 3 and 4 of
// the entry and the exit of a monitor without entry waiters, done in the calling thread with
// IRQs masked for the few instructions that read and write the submonitor, which is what the
// system call would do around them. The system call remains for making the submonitor, for
// queueing behind another owner, for an interruptible entry by an interrupted thread, and for
// handing the monitor to the oldest entry waiter. The owner's re-entry and inner exit need no
// mask either: only the owner ever makes itself the owner or stops being it, and only the owner
// changes the count while it holds the monitor, so what it reads of both stays true until it
// writes the count (a word another thread reads whole, before or after).
namespace {

// The submonitor when the calling thread owns the monitor, else null.
Submonitor* owned(volatile Monitor* word, u32 me) {
    u32 sub = *word;
    Submonitor* m = sub ? word_ptr<Submonitor>(sub) : nullptr;
    return m && m->owner == me ? m : nullptr;
}

// True when the calling thread now holds the monitor; otherwise the system call decides. A
// monitor another thread owns cannot become the caller's while the caller is not running, so
// only a free owner needs the mask.
bool enter_fast(volatile Monitor* word) {
    u32 me = thr_current_word;
    if (Submonitor* m = owned(word, me)) {
        m->count++;
        return true;
    }
    u32 psr = arm_irq_save();
    u32 sub = *word;
    Submonitor* m = sub ? word_ptr<Submonitor>(sub) : nullptr;
    bool free = m && !m->owner;
    if (free) {
        m->owner = me;
        m->count = 1;
    }
    arm_irq_restore(psr);
    return free;
}

} // namespace

u32 mon_enter(volatile Monitor* word) {
    if (enter_fast(word)) return 0;
    swi_call(SWI_MON_ENTER, enter_handler, ptr_word(const_cast<Monitor*>(word)), 0);
    return 0;
}

u32 mon_enter_interruptible(volatile Monitor* word) {
    // An interrupted thread lets the kernel decide whether the entry ends now.
    if (!thr_current()->interrupted && enter_fast(word)) return 0;
    return swi_result_low(
        swi_call(SWI_MON_ENTER, enter_handler, ptr_word(const_cast<Monitor*>(word)), 1));
}

u32 mon_exit(volatile Monitor* word) {
    Submonitor* m = owned(word, thr_current_word);
    if (!m) return ERR_NOT_OWNER;
    if (m->count > 1) {
        m->count--;
        return 0;
    }
    u32 psr = arm_irq_save();
    bool queued = m->entry_head != 0;
    if (!queued) {
        m->owner = 0;
        m->count = 0;
    }
    arm_irq_restore(psr);
    if (!queued) return 0;
    // The last exit with threads queued: the kernel hands the monitor to the oldest.
    return swi_result_low(
        swi_call(SWI_MON_EXIT, exit_handler, ptr_word(const_cast<Monitor*>(word))));
}

u32 mon_wait(volatile Monitor* word, s32 timeout_ms) {
    return swi_result_low(swi_call(SWI_MON_WAIT, wait_handler, ptr_word(const_cast<Monitor*>(word)),
                                   u32(timeout_ms)));
}

u32 mon_notify(volatile Monitor* word, u32 all) {
    return swi_result_low(
        swi_call(SWI_MON_NOTIFY, notify_handler, ptr_word(const_cast<Monitor*>(word)), all));
}

void mon_destroy(volatile Monitor* word) {
    u32 psr = arm_irq_save();
    Submonitor* m = SUB(word);
    if (m && !m->entry_head && !m->wait_head) {
        *word = 0;
        zone_free(zone(), m);
    }
    arm_irq_restore(psr);
}

void mon_free_submonitor(Submonitor* sub) {
    zone_free(zone(), sub);
}

bool mon_is_owner(volatile Monitor* word) {
    return *word && SUB(word)->owner == thr_current_word;
}
bool mon_is_held(volatile Monitor* word) {
    return *word && SUB(word)->owner != 0;
}
u32 mon_owner(volatile Monitor* word) {
    return *word ? SUB(word)->owner : 0;
}
u32 mon_count(volatile Monitor* word) {
    return *word ? SUB(word)->count : 0;
}
u32 mon_entry_queue(volatile Monitor* word) {
    return *word ? SUB(word)->entry_head : 0;
}
u32 mon_wait_set(volatile Monitor* word) {
    return *word ? SUB(word)->wait_head : 0;
}
