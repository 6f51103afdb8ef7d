// Provisional semaphores until the scheduler lands: with a single thread, a wait takes a unit or
// waits for interrupts (which signal semaphores) until one is there; the records come from the
// kernel heap.
#include "ruda/arm/cpu.h"
#include "ruda/arm/sem.h"
#include "ruda/port/heap.h"

Semaphore* sem_create() {
    void* p = emallocz(sizeof(Semaphore));
    return static_cast<Semaphore*>(p);
}

void sem_destroy(Semaphore* s) { efree(s); }

void sem_signal_noyield(Semaphore* s) {
    u32 psr = arm_irq_save();
    s->count++;
    arm_irq_restore(psr);
}

void sem_signal(Semaphore* s) { sem_signal_noyield(s); }

u32 sem_wait(Semaphore* s) {
    u32 psr = arm_cpsr_read();
    for (;;) {
        arm_cpsr_write(psr & ~PSR_I);  // pending interrupts are taken here
        arm_cpsr_write(psr | PSR_I);
        if (s->count > 0) {
            s->count--;
            arm_cpsr_write(psr);
            return 0;
        }
        arm_wfi();
    }
}
