// The power policy manager (see policymgr.h).
//
// The policy list has a lock, taken for every change and for each evaluation pass. It is never
// held while a device is asked to change level: the level hooks may re-enter the device manager
// and with it the policy manager (notifications, registrations). A pass that fires a policy
// copies its actions, drops the lock, applies them and starts the pass again from the head, so
// no policy is used after the lock was dropped.
#include "ruda/port/power/policymgr.h"

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/neighbours/neighbours.h"
#include "ruda/port/print/print.h"

namespace {

u32 policy_head;
LockWord policy_lock;
Semaphore* policy_sem;
volatile u8 policy_waiting;

PowerPolicy* pol(u32 w) {
    return word_ptr<PowerPolicy>(w);
}
PolicyAction* actions_of(PowerPolicy* p) {
    return word_ptr<PolicyAction>(p->actions);
}
u32* subs_of(PowerPolicy* p) {
    return word_ptr<u32>(u32(p->state_level));
}
Device* device_of(u32 w) {
    return word_ptr<Device>(w);
}

template <typename F> void for_each_policy(F f) {
    if (!policy_head) return;
    PowerPolicy* p = pol(policy_head);
    do {
        PowerPolicy* next = pol(p->next);
        f(p);
        p = next;
    } while (policy_head && p != pol(policy_head));
}

void append(PowerPolicy* p) {
    if (!policy_head) {
        p->next = p->prev = ptr_word(p);
        policy_head = ptr_word(p);
        return;
    }
    PowerPolicy* first = pol(policy_head);
    PowerPolicy* last = pol(first->prev);
    p->next = ptr_word(first);
    p->prev = ptr_word(last);
    last->next = first->prev = ptr_word(p);
}

bool on_list(PowerPolicy* q) {
    bool found = false;
    for_each_policy([&](PowerPolicy* p) { found |= p == q; });
    return found;
}

void unlink_policy(PowerPolicy* p) {
    if (p->next == ptr_word(p)) {
        policy_head = 0;
    } else {
        pol(p->prev)->next = p->next;
        pol(p->next)->prev = p->prev;
        if (policy_head == ptr_word(p)) policy_head = p->next;
    }
    p->next = p->prev = 0;
}

void free_policy(PowerPolicy* p) {
    if (p->actions) efree(actions_of(p));
    if (p->type == kPolicyComposite && p->state_level) efree(subs_of(p));
    efree(p);
}

bool watches(PowerPolicy* p) {
    return p->type == kPolicyStateEntry || p->type == kPolicyIdle;
}

// A composite fires when every sub-policy still on the list has fired.
bool subs_executed(PowerPolicy* p) {
    u32* subs = subs_of(p);
    for (u32 i = 0; i < p->device_id; i++) {
        PowerPolicy* s = pol(subs[i]);
        if (!on_list(s) || !s->executed) return false;
    }
    return true;
}

struct Step {
    u32 device_id;
    s32 level;
};

// Applies the copied actions of a fired policy with the list lock dropped.
void apply_steps(const Step* steps, u32 n) {
    for (u32 i = 0; i < n; i++) {
        Device* d = deviceLookup(steps[i].device_id);
        if (!d) continue;
        d->target_level = steps[i].level;
        deviceChangeLevel(d, steps[i].level);
    }
}

void set_actions_locked(PowerPolicy* p, PolicyAction* array, s32 count) {
    if (p->actions) efree(actions_of(p));
    p->actions = array ? ptr_word(array) : 0;
    p->action_count = array ? count : 0;
}

} // namespace

PowerPolicy* pmCreatePolicy(u32 device_id, s32 state_level, u32 idle_seconds, s32 action_count,
                            const PolicyAction* actions) {
    auto* p = static_cast<PowerPolicy*>(emallocz(sizeof(PowerPolicy)));
    if (is_error_ptr(p)) return nullptr;
    p->type = idle_seconds ? kPolicyIdle : kPolicyStateEntry;
    p->device_id = device_id;
    p->state_level = state_level;
    p->idle_seconds = idle_seconds;
    pmSetPolicyActions(p, action_count, actions);
    lock_acquire(&policy_lock);
    Device* d = deviceLookup(device_id);
    p->device = d ? ptr_word(d) : 0;
    p->executed = d ? 0 : 1;
    append(p);
    lock_release(&policy_lock);
    return p;
}

PowerPolicy* pmCreateCompositePolicy(u32 sub_count, PowerPolicy* const* subs) {
    auto* p = static_cast<PowerPolicy*>(emallocz(sizeof(PowerPolicy)));
    if (is_error_ptr(p)) return nullptr;
    u32* array = static_cast<u32*>(emallocz(sub_count ? sub_count * 4 : 4));
    if (is_error_ptr(array)) {
        efree(p);
        return nullptr;
    }
    for (u32 i = 0; i < sub_count; i++)
        array[i] = subs ? ptr_word(subs[i]) : 0;
    p->type = kPolicyComposite;
    p->device_id = subs ? sub_count : 0;
    p->state_level = s32(ptr_word(array));
    lock_acquire(&policy_lock);
    append(p);
    lock_release(&policy_lock);
    return p;
}

void pmSetPolicyActions(PowerPolicy* p, s32 count, const PolicyAction* actions) {
    PolicyAction* array = nullptr;
    if (count > 0 && actions && u32(count) < 0x10000000u / sizeof(PolicyAction)) {
        array = static_cast<PolicyAction*>(emallocz(u32(count) * sizeof(PolicyAction)));
        if (is_error_ptr(array)) array = nullptr;
    }
    lock_acquire(&policy_lock);
    for (s32 i = 0; array && i < count; i++) {
        array[i] = PolicyAction{actions[i].device_id, actions[i].level, 0};
        Device* d = deviceLookup(actions[i].device_id);
        array[i].device = d ? ptr_word(d) : 0;
    }
    set_actions_locked(p, array, count);
    lock_release(&policy_lock);
}

void pmEnablePolicy(PowerPolicy* p, u32 on) {
    if (!p) return;
    if (!on) {
        p->enabled = 0;
        p->executed = 0;
        return;
    }
    p->enabled = 1;
    pmWakeThread();
}

void pmDeletePolicy(PowerPolicy* p) {
    if (!p) return;
    lock_acquire(&policy_lock);
    if (!on_list(p)) {
        lock_release(&policy_lock);
        return;
    }
    if (p->type == kPolicyComposite) {
        u32* subs = subs_of(p);
        for (u32 i = 0; i < p->device_id; i++) {
            PowerPolicy* s = pol(subs[i]);
            if (s == p || !on_list(s)) continue;
            unlink_policy(s);
            free_policy(s);
        }
    }
    unlink_policy(p);
    free_policy(p);
    lock_release(&policy_lock);
}

PowerPolicy* pmFindPolicy(PowerPolicy* p) {
    lock_acquire(&policy_lock);
    bool found = on_list(p);
    lock_release(&policy_lock);
    return found ? p : nullptr;
}

void pmResetPolicy(PowerPolicy* p) {
    if (!p) return;
    switch (p->type) {
    case kPolicyStateEntry:
        kprintf("pmResetPolicy: cannot reset state entry policies\n");
        break;
    case kPolicyIdle:
        if (p->device) deviceActivity(device_of(p->device), p->state_level);
        break;
    case kPolicyComposite:
        for (u32 i = 0; i < p->device_id; i++) {
            PowerPolicy* s = pol(subs_of(p)[i]);
            if (s != p && pmFindPolicy(s)) pmResetPolicy(s);
        }
        break;
    default:
        break;
    }
}

void walkPolicies() {
    lock_acquire(&policy_lock);
    stdio_printf("walkPolicies\n");
    for_each_policy([](PowerPolicy* p) {
        stdio_printf("\tPolicyType <%d> Dev<%d> S<%d> I<%d> N<%d>\n", p->type, p->device_id,
                     p->state_level, p->idle_seconds, p->action_count);
        if (p->type == kPolicyComposite) {
            stdio_printf("\t\tSub: ");
            for (u32 i = 0; i < p->device_id; i++) {
                PowerPolicy* s = pol(subs_of(p)[i]);
                if (on_list(s))
                    stdio_printf("[D<%d> S<%d> I<%d>] ", s->device_id, s->state_level,
                                 s->idle_seconds);
            }
            stdio_printf("\n");
        }
        stdio_printf("\t\tActions: ");
        for (s32 i = 0; i < p->action_count; i++)
            stdio_printf("[D<%d> S<%d>] ", actions_of(p)[i].device_id, actions_of(p)[i].level);
        stdio_printf("\n");
        stdio_printf("\t\tStatus: Enabled<%d> Executed<%d>\n", p->enabled, p->executed);
    });
    lock_release(&policy_lock);
}

void pmBindDevice(Device* d) {
    u32 id = device_descriptor(d)->id;
    lock_acquire(&policy_lock);
    for_each_policy([&](PowerPolicy* p) {
        if (watches(p) && p->device_id == id) {
            p->executed = 0;
            p->device = ptr_word(d);
        }
        for (s32 i = 0; i < p->action_count; i++)
            if (actions_of(p)[i].device_id == id) actions_of(p)[i].device = ptr_word(d);
    });
    lock_release(&policy_lock);
}

void pmUnbindDevice(Device* d) {
    lock_acquire(&policy_lock);
    for_each_policy([&](PowerPolicy* p) {
        if (watches(p) && p->device == ptr_word(d)) {
            p->device = 0;
            p->executed = 1;
        }
        for (s32 i = 0; i < p->action_count; i++)
            if (actions_of(p)[i].device == ptr_word(d)) actions_of(p)[i].device = 0;
    });
    lock_release(&policy_lock);
}

void pmLevelNotify(Device* d) {
    lock_acquire(&policy_lock);
    d->new_level = 1;
    d->idle_fired = 0;
    d->last_activity = ticks_now();
    bool rearmed = false;
    for_each_policy([&](PowerPolicy* p) {
        bool mine = watches(p) && p->device == ptr_word(d);
        if (p->type == kPolicyComposite) {
            for (u32 i = 0; i < p->device_id && !mine; i++) {
                PowerPolicy* s = pol(subs_of(p)[i]);
                mine = on_list(s) && watches(s) && s->device == ptr_word(d);
            }
        }
        if (mine) {
            p->executed = 0;
            rearmed = true;
        }
    });
    lock_release(&policy_lock);
    if (rearmed) pmWakeThread();
}

void pmWakeThread() {
    if (policy_waiting && policy_sem) sem_signal(policy_sem);
}

u64 pmEvaluatePolicies() {
    const u64 now = ticks_now();
    for (;;) {
        lock_acquire(&policy_lock);
        u64 nearest = 0;
        PowerPolicy* fired = nullptr;
        if (policy_head) {
            PowerPolicy* p = pol(policy_head);
            do {
                if (!p->enabled || p->executed) {
                    p = pol(p->next);
                    continue;
                }
                if (p->type == kPolicyStateEntry || p->type == kPolicyIdle) {
                    Device* d = device_of(p->device);
                    if (d && d->level == p->state_level) {
                        if (p->type == kPolicyIdle) {
                            u64 deadline =
                                d->last_activity + u64(p->idle_seconds) * kPolicyTicksPerSecond;
                            if (deadline > now) {
                                if (!nearest || deadline < nearest) nearest = deadline;
                            } else {
                                d->idle_fired = 1;
                                fired = p;
                            }
                        } else if (d->new_level) {
                            d->new_level = 0;
                            fired = p;
                        }
                    }
                } else if (p->type == kPolicyComposite) {
                    if (subs_executed(p)) fired = p;
                } else {
                    u32 type = p->type;
                    lock_release(&policy_lock);
                    panic(__FILE__, __LINE__, "Invalid policy type <%d>\n", type);
                }
                if (fired) break;
                p = pol(p->next);
            } while (p != pol(policy_head));
        }
        if (!fired) {
            lock_release(&policy_lock);
            return nearest;
        }
        // Copy the bound actions, mark the policy fired, and apply them without the lock.
        Step local[16];
        u32 n = 0;
        Step* steps = local;
        if (fired->action_count > 16) {
            steps = static_cast<Step*>(emalloc(u32(fired->action_count) * sizeof(Step)));
            if (is_error_ptr(steps)) steps = nullptr;
        }
        for (s32 i = 0; steps && i < fired->action_count; i++) {
            const PolicyAction& a = actions_of(fired)[i];
            if (a.device) steps[n++] = Step{a.device_id, a.level};
        }
        fired->executed = 1;
        lock_release(&policy_lock);
        if (steps) apply_steps(steps, n);
        if (steps && steps != local) efree(steps);
    }
}

// --- the policy thread ---------------------------------------------------------------------------

namespace {

constexpr u64 kFirstEvaluationDelay = 120 * kPolicyTicksPerSecond;
constexpr u64 kIdleRecheck = 30 * kPolicyTicksPerSecond;
constexpr s32 kPolicyThreadPriority = 18;

KernelThread* policy_thread_handle;

u32 policy_thread(u32) {
    Semaphore* sem = sem_create();
    Timer* timer = is_error_ptr(sem) ? nullptr : timer_create(sem);
    if (is_error_ptr(sem) || is_error_ptr(timer)) {
        kprintf("policy_thread: cannot create its semaphore or timer\n");
        return 0;
    }
    sleep_ticks(kFirstEvaluationDelay);
    policy_sem = sem;
    for (;;) {
        u64 deadline = pmEvaluatePolicies();
        u64 now = ticks_now();
        if (deadline == 0) deadline = now + kIdleRecheck;
        timer_start(timer, deadline > now ? deadline - now : 0);
        policy_waiting = 1;
        sem_wait(sem);
        policy_waiting = 0;
        timer_disarm(timer);
    }
}

} // namespace

void policy_thread_start() {
    if (policy_thread_handle) return;
    KernelThread* t = thr_create(nullptr, policy_thread, 0);
    if (is_error_ptr(t)) {
        kprintf("policy_thread_start: cannot create the thread\n");
        return;
    }
    policy_thread_handle = t;
    thr_set_priority(t, kPolicyThreadPriority);
}
