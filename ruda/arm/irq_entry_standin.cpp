// Provisional IRQ entry until the scheduler's lands: calls the interrupt controller's dispatcher.
#include "ruda/arm/irq_hook.h"

void (*irq_dispatch_hook)(ArmTrapFrame* frame);

void irq_entry(ArmTrapFrame* frame) {
    if (irq_dispatch_hook) irq_dispatch_hook(frame);
}
