// The IRQ entry's call into the interrupt controller's dispatcher.
#pragma once

#include "ruda/arm/cpu.h"

// Called by the IRQ entry in system mode with IRQs masked, on the interrupted thread's stack. The
// dispatcher acknowledges the lines and signals their semaphores without yielding; the entry
// yields after it returns, so every interrupt ends in a yield. 0 until the platform sets it.
extern void (*irq_dispatch_hook)(ArmTrapFrame* frame);

// The IRQ vector handler, irq_entry, belongs to the scheduler (ruda/arm/sched/thread.h): every
// interrupt ends in a yield.
