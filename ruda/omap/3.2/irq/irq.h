// The board's interrupt lines in one number space, and the dispatcher that turns interrupts into
// semaphore signals. A dispatched line stays masked until its driver acknowledges it.
//   0-31    level-1 controller, bit = line
//   32-95   level-2 controller, bank (line - 32) / 32, bit (line - 32) % 32
//   96-287  GPIO line (line - 96)
//   288-319 an external controller reached through four hooks (none in this system)
#pragma once

#include "ruda/omap/3.2/irq/intc_regs.h"
#include "ruda/omap/tick/mputimer_regs.h"
#include "ruda/port/types.h"

struct Semaphore;
struct ArmTrapFrame;

constexpr u32 IRQ_LINES = 320;
constexpr u32 IRQ_FIRST_L2 = 32, IRQ_FIRST_GPIO = 96, IRQ_FIRST_EXTERNAL = 288;
constexpr u32 IRQ_CASCADE = INTC_CASCADE_LINE, IRQ_KERNEL_TIMER = IRQ_MPU_TIMER2;
constexpr u32 IRQ_DMA = 19, IRQ_DMA2 = 63;
constexpr u32 SLOT_IRQ_ENABLE = 0x45, SLOT_IRQ_DISABLE = 0x46, SLOT_IRQ_ACK = 0x47;

// Sensitivity bytes for irq_set_edge.
enum : u8 {
    IRQ_AS_IS = 0,
    IRQ_RISING = 1,
    IRQ_FALLING = 2,
    IRQ_BOTH_EDGES = 3, // GPIO lines only
    IRQ_LEVEL = 4,      // on GPIO lines: the falling edge
    IRQ_LEVEL_HIGH = 8, // on GPIO lines: the rising edge
};

void irq_init();
void irq_enable(u32 line);
void irq_disable(u32 line);
void irq_ack(u32 line);
void irq_set_edge(u32 line, u8 sensitivity);
void irq_attach(Semaphore* s, u32 line);
void irq_detach(Semaphore* s, u32 line);
void irq_dispatch();
void irq_dispatch_entry(ArmTrapFrame* frame); // what the IRQ entry calls

// Handlers that run inside the interrupt: the fast DMA handler is offered lines 19 and 63, the
// camera DMA handler every other line; a handler that returns true has taken the line.
extern bool (*irq_fast_dma_handler)(u32 line);
extern bool (*irq_camera_dma_handler)(u32 line);

// The external controller's hooks (lines 288-319).
struct IrqExternalHooks {
    void (*enable)(u32 line);
    void (*disable)(u32 line);
    void (*ack)(u32 line);
    void (*set_edge)(u32 line, u8 sensitivity);
};
extern IrqExternalHooks irq_external;

// Idle accounting: the counter value at which the idle loop started waiting (0: none) and the
// total ticks spent idle.
extern u32 idle_start_stamp;
extern u64 idle_ticks_total;
Semaphore* irq_semaphore(u32 line);
