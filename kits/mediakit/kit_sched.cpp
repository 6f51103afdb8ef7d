// The per-thread scheduler: one pass picks the highest-priority ready object under the
// scheduler's lock, runs it outside the lock inside a leave trap, and waits on the wake
// semaphore (until the nearest timer deadline) when nothing is ready.
#include "kits/mediakit/kit_sched.h"

#include "kits/mediakit/kit_leave.h"
#include "kits/mediakit/kit_log.h"
#include <cstring>

KitScheduler* kit_sched_current() {
    void** block = oscl_tls_registry_find();
    return block ? static_cast<KitScheduler*>(block[OSCL_SLOT_SCHEDULER]) : nullptr;
}

KitScheduler* kit_sched_install(const char* name, KitAllocator* allocator) {
    if (!oscl_tls_registry_find()) {
        if (kit_trap_do([&] { oscl_tls_registry_init(allocator); }) != 0) return nullptr;
    } else if (kit_sched_current()) {
        return nullptr;
    }
    auto* s = static_cast<KitScheduler*>(kit_new_block(sizeof(KitScheduler)));
    if (!s) return nullptr;
    memset(s, 0, sizeof *s);
    strncpy(s->name, name ? name : "", sizeof s->name - 1);
    if (oscl_mutex_create(&s->lock) != OSCL_OK || oscl_sem_create(&s->wake, 0) != OSCL_OK) {
        oscl_mutex_close(&s->lock);
        kit_delete_block(s);
        return nullptr;
    }
    s->thread = oscl_thread_self();
    oscl_tls_registry_set(OSCL_SLOT_SCHEDULER, s);
    return s;
}

void kit_sched_uninstall(KitAllocator* allocator) {
    KitScheduler* s = kit_sched_current();
    if (!s) return;
    while (s->first) s->first->RemoveFromScheduler();
    oscl_tls_registry_set(OSCL_SLOT_SCHEDULER, nullptr);
    oscl_sem_close(&s->wake);
    oscl_mutex_close(&s->lock);
    kit_delete_block(s);
    oscl_tls_registry_cleanup(allocator);
}

void kit_sched_stop(KitScheduler* s) {
    oscl_mutex_lock(&s->lock);
    s->stop = 1;
    oscl_mutex_unlock(&s->lock);
    oscl_sem_signal(&s->wake);
}

void kit_sched_run(KitScheduler* s, bool once) {
    s->running = 1;
    for (;;) {
        oscl_mutex_lock(&s->lock);
        if (s->stop) {
            s->stop = 0;
            oscl_mutex_unlock(&s->lock);
            break;
        }
        u64 now = oscl_time_now_ms(), next = 0;
        KitActive* ready = nullptr;
        for (KitActive* a = s->first; a; a = a->next_) {
            if (!a->active_) continue;
            if (a->status_ == KIT_REQUEST_PENDING && a->deadline_) {
                if (a->deadline_ <= now) {
                    a->deadline_ = 0;
                    a->status_ = 0;
                } else if (!next || a->deadline_ < next) {
                    next = a->deadline_;
                }
            }
            if (!ready && a->status_ != KIT_REQUEST_PENDING) ready = a;
        }
        if (ready) ready->active_ = 0;
        oscl_mutex_unlock(&s->lock);
        if (ready) {
            s->runs++;
            KitActive* a = ready;
            if (s32 code = kit_trap_do([a] { a->Run(); })) {
                if (s32 left = a->RunError(code))
                    kit_log(KIT_LOG_ERROR, s->name, "%s: Run left with %d", a->Name(), left);
            }
            continue;
        }
        if (once) break;
        if (next)
            oscl_sem_timed_wait(&s->wake, u32(next - now));
        else
            oscl_sem_wait(&s->wake);
    }
    s->running = 0;
}

KitActive::KitActive(s32 priority, const char* name) : priority_(priority), name_(name) {}

KitActive::~KitActive() {
    if (scheduler_) RemoveFromScheduler();
}

void KitActive::DoCancel() {
    if (status_ == KIT_REQUEST_PENDING) status_ = KIT_REQUEST_CANCELLED;
}

bool KitActive::AddToScheduler() {
    KitScheduler* s = kit_sched_current();
    if (!s || scheduler_) return scheduler_ == s && s;
    oscl_mutex_lock(&s->lock);
    KitActive** at = &s->first;
    while (*at && (*at)->priority_ >= priority_) at = &(*at)->next_;
    next_ = *at;
    *at = this;
    scheduler_ = s;
    oscl_mutex_unlock(&s->lock);
    return true;
}

void KitActive::RemoveFromScheduler() {
    KitScheduler* s = scheduler_;
    if (!s) return;
    Cancel();
    oscl_mutex_lock(&s->lock);
    for (KitActive** at = &s->first; *at; at = &(*at)->next_) {
        if (*at == this) {
            *at = next_;
            break;
        }
    }
    scheduler_ = nullptr;
    next_ = nullptr;
    oscl_mutex_unlock(&s->lock);
}

void KitActive::SetBusy() {
    status_ = KIT_REQUEST_PENDING;
    active_ = 1;
}

void KitActive::Complete(s32 status) {
    status_ = status;
}

void KitActive::CompleteFromThread(s32 status) {
    KitScheduler* s = scheduler_;
    if (!s) return;
    oscl_mutex_lock(&s->lock);
    bool was_pending = active_ && status_ == KIT_REQUEST_PENDING;
    if (was_pending) status_ = status;
    oscl_mutex_unlock(&s->lock);
    if (was_pending) oscl_sem_signal(&s->wake);
}

void KitActive::Cancel() {
    if (!active_) return;
    if (scheduler_) oscl_mutex_lock(&scheduler_->lock);
    DoCancel();
    deadline_ = 0;
    active_ = 0;
    if (scheduler_) oscl_mutex_unlock(&scheduler_->lock);
}

void KitTimerActive::After(u32 ms) {
    SetBusy();
    if (ms == 0) {
        Complete(0);
        return;
    }
    u64 at = oscl_time_now_ms() + ms;
    deadline_ = at;
}

void KitTimerActive::RunIfNotReady(u32 ms) {
    if (!IsBusy()) After(ms);
}

void KitTimerActive::DoCancel() {
    KitActive::DoCancel();
    deadline_ = 0;
}
