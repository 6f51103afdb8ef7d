// Thread groups: creation under a parent, the end of a group, stop and resume of a subtree, and
// waiting for a group's end.
#include "ruda/arm/sched/group.h"

#include <cstring>

#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/paging/vmipaging.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/arm/vmem/vm_internal.h"

ThreadGroup group_init_record;
u32 group_default_domain;
u32 group_current_word = ptr_word(&group_init_record);

namespace {

constexpr u32 kAllDomainsClient = 0x55555555u;

ThreadGroup* G(u32 w) {
    return word_ptr<ThreadGroup>(w);
}
KernelThread* T(u32 w) {
    return word_ptr<KernelThread>(w);
}

void set_dacr(u32 v) {
    domain_access_current = v;
    if (cp15_read(CP15_DACR) != v) cp15_write(CP15_DACR, v);
}

// Domain access while a call works on group records (see group_record_open): one record, or a
// subtree whose records may lie in several domains.
struct RecordAccess {
    u32 saved;
    explicit RecordAccess(const ThreadGroup* g) : saved(group_record_open(g)) {}
    ~RecordAccess() { group_record_close(saved); }
};
struct SubtreeAccess {
    u32 saved = domain_access_current;
    SubtreeAccess() { set_dacr(saved | kAllDomainsClient); }
    ~SubtreeAccess() { set_dacr(saved); }
};

// The domain of the sections a record lies in ("init" lies in the kernel's image, domain 0).
u32 record_domain(const ThreadGroup* g) {
    if (g == &group_init_record || !vm_l1_virt) return 0;
    return (vm_l1[ptr_word(g) >> 20] >> 5) & 15;
}

u64 create_handler(u32 parent_w, u32, u32, u32) {
    ThreadGroup* parent = parent_w ? G(parent_w) : group_current();
    arm_cpsr_write(arm_cpsr_read() & ~PSR_I); // the work needs no masked interrupts
    u32 saved = domain_access_current;
    set_dacr(kAllDomainsClient);
    // The group's range: a child of "init" gets the default domain, a deeper group shares its
    // parent's.
    AddressSpace request = {};
    request.lo = GROUP_RANGE_LO;
    request.hi = GROUP_RANGE_HI;
    request.size = GROUP_RANGE_SIZE;
    request.domain =
        parent->parent ? word_ptr<AddressSpace>(parent->space)->domain : group_default_domain;
    u32 err = vmrange_alloc(&request);
    if (err) {
        set_dacr(saved);
        return err;
    }
    // The record lies in the group's own range.
    u32 record = vmem_alloc(0, sizeof(ThreadGroup), &request, 0xF);
    if (is_error(record)) {
        vmrange_release(&request);
        set_dacr(saved);
        return record;
    }
    ThreadGroup* g = G(record);
    memset(g, 0, sizeof *g);
    g->space_desc = request;
    g->space = ptr_word(&g->space_desc);
    g->access_bits = 3u << (2 * request.domain);
    g->access_mask = ~g->access_bits;
    g->parent = ptr_word(parent);
    memcpy(g->std_device, parent->std_device, sizeof g->std_device);
    lock_acquire(&parent->lock);
    g->next_sibling = parent->first_child;
    parent->first_child = ptr_word(g);
    lock_release(&parent->lock);
    set_dacr(saved);
    return ptr_word(g);
}

u64 destroy_handler(u32 gw, u32, u32, u32) {
    ThreadGroup* g = G(gw);
    if (!g || g == &group_init_record) return 0;
    u32 saved = domain_access_current;
    set_dacr(kAllDomainsClient);
    if (ThreadGroup* parent = G(g->parent)) {
        lock_acquire(&parent->lock);
        for (u32* link = &parent->first_child; *link; link = &G(*link)->next_sibling) {
            if (*link == gw) {
                *link = g->next_sibling;
                break;
            }
        }
        lock_release(&parent->lock);
    }
    if (g->space == ptr_word(&g->space_desc)) {
        // The record lies in the range it describes: work on a copy of the descriptor.
        AddressSpace range = g->space_desc;
        vmem_free(gw, &range);
        vmrange_release(&range);
    } else {
        vmem_free(gw, word_ptr<AddressSpace>(g->space));
    }
    set_dacr(saved);
    return 0;
}

u64 ended_handler(u32 gw, u32 code, u32, u32) {
    ThreadGroup* g = G(gw);
    if (!g) return 0;
    RecordAccess access(g);
    g->exit_code = code;
    if (g->end_callback)
        word_fn<void(u32)>(g->end_callback)(g->end_arg);
    else
        destroy_handler(gw, 0, 0, 0);
    return 0;
}

u64 set_end_callback_handler(u32 gw, u32 cb, u32 arg, u32) {
    if (!gw) return 0;
    RecordAccess access(G(gw));
    G(gw)->end_callback = cb;
    G(gw)->end_arg = arg;
    return 0;
}

void lock_subtree(ThreadGroup* g) {
    lock_acquire(&g->lock);
    for (u32 c = g->first_child; c; c = G(c)->next_sibling)
        lock_subtree(G(c));
}

void stop_subtree(ThreadGroup* g, KernelThread* caller) {
    g->stopped = 1;
    for (u32 tw = g->first_thread; tw; tw = T(tw)->group_link) {
        KernelThread* t = T(tw);
        if (t == caller || t->priority < 0 || t->state == THR_GRP_SUSPENDED) continue;
        t->state = THR_GRP_SUSPENDED;
        thr_remove(t);
    }
    u32 first_child = g->first_child;
    lock_release(&g->lock);
    for (u32 c = first_child; c; c = G(c)->next_sibling)
        stop_subtree(G(c), caller);
}

void resume_subtree(ThreadGroup* g, KernelThread* caller) {
    lock_acquire(&g->lock);
    g->stopped = 0;
    for (u32 tw = g->first_thread; tw; tw = T(tw)->group_link) {
        KernelThread* t = T(tw);
        if (t == caller || t->priority < 0 || t->state != THR_GRP_SUSPENDED) continue;
        t->state = THR_RUNNING;
        thr_enqueue(t);
    }
    u32 first_child = g->first_child;
    lock_release(&g->lock);
    for (u32 c = first_child; c; c = G(c)->next_sibling)
        resume_subtree(G(c), caller);
}

u64 stop_handler(u32 gw, u32, u32, u32) {
    if (!gw) return 0;
    SubtreeAccess access;
    lock_subtree(G(gw));
    stop_subtree(G(gw), thr_current());
    return 0;
}

u64 resume_handler(u32 gw, u32, u32, u32) {
    if (!gw) return 0;
    SubtreeAccess access;
    resume_subtree(G(gw), thr_current());
    return 0;
}

u64 wait_handler(u32 gw, u32, u32, u32) {
    ThreadGroup* g = G(gw);
    if (!g) return 0;
    RecordAccess access(g);
    if (!g->end_arg) return 0;
    auto* s = word_ptr<Semaphore>(g->end_arg);
    while (sem_wait(s) == ERR_INTERRUPTED) {
    }
    sem_destroy(s);
    u32 code = g->exit_code;
    destroy_handler(gw, 0, 0, 0);
    return code;
}

void end_signal(u32 sem) {
    sem_signal_noyield(word_ptr<Semaphore>(sem));
}

} // namespace

u32 group_record_open(const ThreadGroup* g) {
    u32 saved = domain_access_current;
    if (!((saved >> (2 * record_domain(g))) & 3)) set_dacr(saved | kAllDomainsClient);
    return saved;
}

void group_record_close(u32 saved) {
    if (domain_access_current != saved) set_dacr(saved);
}

void group_init() {
    group_init_record.access_bits = domain_access_current = cp15_read(CP15_DACR);
    group_init_record.access_mask = ~0u;
    group_init_record.first_thread = ptr_word(&thr_first);
    group_init_record.name = ptr_word("init");
    group_init_record.space = ptr_word(&group_init_record.space_desc);
    swi_register(SWI_GROUP_CREATE, create_handler);
    swi_register(SWI_GROUP_DESTROY, destroy_handler);
    swi_register(SWI_GROUP_ENDED, ended_handler);
    swi_register(SWI_GROUP_SET_END_CALLBACK, set_end_callback_handler);
    swi_register(SWI_GROUP_STOP, stop_handler);
    swi_register(SWI_GROUP_RESUME, resume_handler);
    swi_register(SWI_GROUP_WAIT, wait_handler);
    // The demand pager's thread and semaphores come last: they need the groups.
    vmiPagingInit3();
}

ThreadGroup* group_create(ThreadGroup* parent) {
    return word_ptr<ThreadGroup>(
        swi_result_low(swi_call(SWI_GROUP_CREATE, create_handler, parent ? ptr_word(parent) : 0)));
}

void group_destroy(ThreadGroup* g) {
    swi_call(SWI_GROUP_DESTROY, destroy_handler, ptr_word(g));
}
void group_ended(ThreadGroup* g, u32 code) {
    swi_call(SWI_GROUP_ENDED, ended_handler, ptr_word(g), code);
}
void group_set_end_callback(ThreadGroup* g, GroupEndCallback cb, u32 arg) {
    swi_call(SWI_GROUP_SET_END_CALLBACK, set_end_callback_handler, ptr_word(g), fn_word(cb), arg);
}
void group_stop(ThreadGroup* g) {
    swi_call(SWI_GROUP_STOP, stop_handler, ptr_word(g));
}
void group_resume(ThreadGroup* g) {
    swi_call(SWI_GROUP_RESUME, resume_handler, ptr_word(g));
}
u32 group_wait(ThreadGroup* g) {
    return swi_result_low(swi_call(SWI_GROUP_WAIT, wait_handler, ptr_word(g)));
}

u32 group_joinable(ThreadGroup* g) {
    Semaphore* s = sem_create();
    if (is_error_ptr(s)) return ptr_word(s);
    group_set_end_callback(g, end_signal, ptr_word(s));
    return 0;
}

u32 group_std_device(int which) {
    ThreadGroup* g = group_current();
    if (!g || which < 0 || which > 2) return 0;
    return g->std_device[which];
}

void group_set_std_device(ThreadGroup* g, int which, u32 device) {
    if (g && which >= 0 && which <= 2) g->std_device[which] = device;
}
