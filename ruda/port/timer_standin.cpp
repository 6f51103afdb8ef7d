// Provisional kernel timers until the timer service lands: a list of armed timers that fire when
// the stand-in clock passes their deadline. The clock only moves when timer_standin_advance is
// called (by whoever owns a tick source); a timer started for 0 ticks fires at once.
#include "ruda/port/timer.h"

#include "ruda/arm/cpu.h"
#include "ruda/port/heap.h"

struct Timer {
    u64 deadline; // 0 disarmed, 1 fired, else absolute
    u32 sem;      // Semaphore
    u32 next;     // Timer: armed list
};

namespace {

u64 standin_now = 2;
u32 armed; // Timer

Timer* TM(u32 w) {
    return word_ptr<Timer>(w);
}

void unlink(Timer* t) {
    for (u32* link = &armed; *link; link = &TM(*link)->next) {
        if (*link == ptr_word(t)) {
            *link = t->next;
            t->next = 0;
            return;
        }
    }
}

void fire_due() {
    for (u32* link = &armed; *link;) {
        Timer* t = TM(*link);
        if (t->deadline <= standin_now) {
            *link = t->next;
            t->next = 0;
            t->deadline = 1;
            if (t->sem) sem_signal_noyield(word_ptr<Semaphore>(t->sem));
        } else {
            link = &t->next;
        }
    }
}

} // namespace

// Moves the stand-in clock forward and fires the timers that fall due (with IRQs masked).
void timer_standin_advance(u64 ticks) {
    u32 psr = arm_irq_save();
    standin_now += ticks;
    fire_due();
    arm_irq_restore(psr);
}

u64 ticks_now() {
    return standin_now;
}

Timer* timer_create(Semaphore* s) {
    auto* t = static_cast<Timer*>(emallocz(sizeof(Timer)));
    if (is_error_ptr(t)) return t;
    t->sem = ptr_word(s);
    return t;
}

void timer_start(Timer* t, u64 ticks) {
    u32 psr = arm_irq_save();
    unlink(t);
    t->deadline = standin_now + ticks;
    t->next = armed;
    armed = ptr_word(t);
    fire_due();
    arm_irq_restore(psr);
}

void timer_disarm(Timer* t) {
    u32 psr = arm_irq_save();
    unlink(t);
    t->deadline = 0;
    arm_irq_restore(psr);
}

void timer_destroy(Timer* t) {
    timer_disarm(t);
    efree(t);
}

u32 sleep_ticks(u64 ticks) {
    Semaphore* s = sem_create();
    if (is_error_ptr(s)) return ptr_word(s);
    Timer* t = timer_create(s);
    if (is_error_ptr(t)) {
        sem_destroy(s);
        return ptr_word(t);
    }
    timer_start(t, ticks);
    u32 r = sem_wait(s);
    timer_destroy(t);
    sem_destroy(s);
    return r;
}
