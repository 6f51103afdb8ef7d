// The key layer: presses held back until a long press is known, long-press and second
// long-press codes, auto-repeat, and the table of special keys. One thread (priority 19) runs
// the deadlines on a kernel timer.
#include <cstring>

#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/input/input.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

KeyRepeatConfig key_repeat_config;
u8 key_repeat_off;

namespace {

constexpr u64 kNever = 0;

struct PressedKey {
    PressedKey* next;
    KeyRepeatConfig* config;
    u64 press_time;
    u64 deadline; // 0: none
    u16 key_code, key_id, character, long_code, second_code;
    u8 press_posted, long_fired, second_fired;
};

LockWord g_lock;
PressedKey* g_pressed;
PressedKey* g_free;
Semaphore* g_sem;
KernelTimer* g_timer;
KernelThread* g_thread;
u32 g_users;

void post(KeyRepeatConfig* c, u32 type, u32 key_code, u32 character) {
    if (c->queue) input_post_key(c->queue, type, key_code, character);
}

void free_key(PressedKey* k) {
    k->next = g_free;
    g_free = k;
}

// Under the lock: the timer follows the earliest deadline.
void rearm() {
    u64 earliest = 0;
    for (PressedKey* k = g_pressed; k; k = k->next)
        if (k->deadline && (!earliest || k->deadline < earliest)) earliest = k->deadline;
    if (!g_timer) return;
    if (earliest)
        timer_start_at(g_timer, earliest);
    else
        timer_disarm(g_timer);
}

bool auto_repeat(const PressedKey* k) {
    return k->long_code == k->character;
}

void run_deadlines() {
    u64 now = ticks_now();
    for (PressedKey* k = g_pressed; k; k = k->next) {
        if (!k->deadline || k->deadline > now) continue;
        KeyRepeatConfig* c = k->config;
        if (auto_repeat(k)) {
            if (!key_repeat_off) post(c, INPUT_KEY_REPEAT, k->key_code, k->long_code);
            k->deadline += c->repeat_interval;
        } else if (!k->long_fired) {
            k->long_fired = 1;
            post(c, INPUT_KEY_PRESS, 0, k->long_code);
            k->deadline = k->second_code ? k->deadline + c->second_long_press : kNever;
        } else if (k->second_code && !k->second_fired) {
            k->second_fired = 1;
            post(c, INPUT_KEY_PRESS, 0, k->second_code);
            k->deadline = kNever;
        } else {
            k->deadline = kNever;
        }
    }
}

u32 layer_thread(u32) {
    for (;;) {
        if (sem_wait(g_sem)) return 0; // interrupted: the layer stops
        lock_acquire(&g_lock);
        run_deadlines();
        rearm();
        lock_release(&g_lock);
    }
}

void release(u32 key_id) {
    PressedKey** at = &g_pressed;
    while (*at && (*at)->key_id != key_id)
        at = &(*at)->next;
    PressedKey* k = *at;
    if (!k) {
        kprintf("Unpressed key released <0x%ux>\n", key_id);
        kprintf("Previous keys: ");
        for (PressedKey* p = g_pressed; p; p = p->next)
            kprintf("<0x%ux> ", p->key_id);
        kprintf("\n");
        while (g_pressed) {
            PressedKey* p = g_pressed;
            g_pressed = p->next;
            free_key(p);
        }
        return;
    }
    *at = k->next;
    KeyRepeatConfig* c = k->config;
    if (auto_repeat(k)) {
        if (k->press_posted) post(c, INPUT_KEY_RELEASE, k->key_code, k->character);
    } else if (!k->long_fired) {
        if (!k->press_posted) post(c, INPUT_KEY_PRESS, k->key_code, k->character);
        post(c, INPUT_KEY_RELEASE, k->key_code, k->character);
    } else {
        if (k->second_fired) post(c, INPUT_KEY_RELEASE, 0, k->second_code);
        post(c, INPUT_KEY_RELEASE, 0, k->long_code);
        if (k->press_posted) post(c, INPUT_KEY_RELEASE, k->key_code, k->character);
    }
    free_key(k);
}

} // namespace

void key_repeat_start() {
    lock_acquire(&g_lock);
    if (g_users++ == 0) {
        input_system_queue_init();
        key_repeat_config = {input_system_queue, 2600000, 975000, 4875000, 19500000};
        g_sem = sem_create();
        g_timer = timer_create(g_sem);
        g_thread = thr_create(nullptr, layer_thread, 0);
        if (!is_error_ptr(g_thread)) thr_set_priority(g_thread, 19);
    }
    lock_release(&g_lock);
}

void key_repeat_stop() {
    lock_acquire(&g_lock);
    bool last = g_users && --g_users == 0;
    lock_release(&g_lock);
    if (!last) return;
    thr_interrupt(g_thread);
    thr_join(g_thread);
    timer_destroy(g_timer);
    sem_destroy(g_sem);
    g_thread = nullptr;
    g_timer = nullptr;
    g_sem = nullptr;
}

void key_event(u32 type, u32 key_code, u32 character, u32 long_code, u32 second_code, u32 key_id,
               u32 press_at_once) {
    lock_acquire(&g_lock);
    KeyRepeatConfig* c = &key_repeat_config;
    if (!key_code) key_code = character;
    if ((type == INPUT_KEY_PRESS && !long_code) ||
        (type != INPUT_KEY_PRESS && type != INPUT_KEY_RELEASE)) {
        post(c, type, key_code, character);
    } else if (type == INPUT_KEY_PRESS) {
        PressedKey* k = g_free;
        if (k)
            g_free = k->next;
        else
            k = static_cast<PressedKey*>(emalloc(sizeof(PressedKey)));
        if (k) {
            memset(k, 0, sizeof *k);
            if (character >= 0xE000 && character <= 0xE013 && long_code == character) long_code = 0;
            k->config = c;
            k->press_time = ticks_now();
            k->key_code = u16(key_code);
            k->key_id = u16(key_id);
            k->character = u16(character);
            k->long_code = u16(long_code);
            k->second_code = u16(second_code);
            if (!long_code || press_at_once || long_code == character) {
                post(c, INPUT_KEY_PRESS, key_code, character);
                k->press_posted = 1;
            }
            if (long_code == character)
                k->deadline = k->press_time + c->repeat_delay;
            else if (!long_code && (!second_code || second_code == character))
                k->deadline = kNever;
            else
                k->deadline = k->press_time + c->long_press;
            k->next = g_pressed;
            g_pressed = k;
            rearm();
        }
    } else if (!long_code) {
        post(c, type, key_code, character);
    } else {
        release(key_id);
        rearm();
    }
    lock_release(&g_lock);
}

