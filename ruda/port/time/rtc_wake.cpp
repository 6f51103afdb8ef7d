#include "ruda/port/time/rtc_wake.h"

#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/board/rtc.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/threads/kthread.h"

namespace {

Monitor g_mon;
WakeEntry g_list;    // anchor of the circular list
WakeEntry* g_waited; // the entry the thread waits for, off the list
KernelThread* g_thread;

WakeEntry* at(u32 w) {
    return word_ptr<WakeEntry>(w);
}

WakeEntry* anchor() {
    if (!g_list.next) g_list.next = g_list.prev = ptr_word(&g_list);
    return &g_list;
}

bool empty() {
    return anchor()->next == ptr_word(&g_list);
}

void link_after(WakeEntry* e, WakeEntry* prev) {
    e->prev = ptr_word(prev);
    e->next = prev->next;
    at(prev->next)->prev = ptr_word(e);
    prev->next = ptr_word(e);
}

void unlink(WakeEntry* e) {
    at(e->prev)->next = e->next;
    at(e->next)->prev = e->prev;
    e->next = e->prev = 0;
}

bool listed(const WakeEntry* e) {
    return e->next != 0;
}

// Before the first entry with a later time: equal times keep their insertion order.
void insert_sorted(WakeEntry* e) {
    WakeEntry* q = anchor();
    WakeEntry* p = at(q->next);
    while (p != q && p->time <= e->time)
        p = at(p->next);
    link_after(e, at(p->prev));
}

void fire(WakeEntry* e) {
    if (e->semaphore) {
        e->time = 0;
        sem_signal(word_ptr<Semaphore>(e->semaphore));
    } else {
        efree(e);
    }
}

} // namespace

void rtc_wake_insert(WakeEntry* e) {
    mon_enter(&g_mon);
    insert_sorted(e);
    if (g_waited && g_waited->time > e->time) {
        // An earlier time: the waited entry goes back behind the new one and the thread starts
        // over with the new head.
        link_after(g_waited, e);
        g_waited = nullptr;
        if (g_thread) thr_interrupt(g_thread);
    } else {
        mon_notify(&g_mon, 0);
    }
    mon_exit(&g_mon);
}

u32 timed_callback_thread(u32) {
    mon_enter(&g_mon);
    for (;;) {
        while (empty())
            mon_wait(&g_mon, -1);
        WakeEntry* e = at(anchor()->next);
        unlink(e);
        g_waited = e;
        if (e->time > rtc_get_true_seconds() + 1) {
            mon_exit(&g_mon);
            u32 r = rtc_sleep_until(e->time);
            mon_enter(&g_mon);
            if (g_waited != e) continue; // put back by an inserter or dropped by its sleeper
            if (r != 0) {
                // An interruption meant for an earlier wait: the entry is still ours.
                g_waited = nullptr;
                insert_sorted(e);
                continue;
            }
        }
        g_waited = nullptr;
        fire(e);
    }
}

void timed_callback_init() {
    mon_init(&g_mon);
    anchor();
    g_thread = kernel_thread_start(timed_callback_thread, WAKE_THREAD_PRIORITY);
    if (is_error_ptr(g_thread)) g_thread = nullptr;
}

u32 wake_list_sleep_until(u32 true_seconds) {
    Semaphore* s = sem_create();
    if (is_error_ptr(s)) return ptr_word(s);
    WakeEntry e = {0, 0, ptr_word(s), true_seconds};
    rtc_wake_insert(&e);
    u32 r = sem_wait(s);
    if (r) {
        mon_enter(&g_mon);
        if (g_waited == &e) {
            g_waited = nullptr; // the thread lets go of it when it wakes
            if (g_thread) thr_interrupt(g_thread);
        } else if (e.time != 0 && listed(&e)) {
            unlink(&e);
        }
        mon_exit(&g_mon);
    }
    sem_destroy(s);
    return r;
}

u32 rtc_sleep(u32 seconds) {
    return wake_list_sleep_until(rtc_get_true_seconds() + seconds);
}

u32 rtc_wake_add(u32 seconds, bool absolute) {
    auto* e = static_cast<WakeEntry*>(emallocz(sizeof(WakeEntry)));
    if (is_error_ptr(e)) return ptr_word(e);
    e->time = absolute ? seconds : rtc_get_true_seconds() + seconds;
    rtc_wake_insert(e);
    return 0;
}

u32 rtc_wake_pending_before(u32 seconds, bool absolute) {
    u32 t = absolute ? seconds : rtc_get_true_seconds() + seconds;
    mon_enter(&g_mon);
    bool pending = g_waited && g_waited->time < t;
    WakeEntry* q = anchor();
    for (WakeEntry* p = at(q->next); !pending && p != q; p = at(p->next))
        pending = p->time < t;
    mon_exit(&g_mon);
    return pending ? 1 : 0;
}
