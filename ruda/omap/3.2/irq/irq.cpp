#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/3.2/irq/intc_regs.h"
#include "ruda/omap/gpio/gpio_regs.h"

#include "ruda/arm/cpu.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/exceptions/irq_hook.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/exceptions/vectors.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/regs.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/board/clock_regs.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/omap/tick/tick.h"
#include "ruda/port/print/print.h"

bool (*irq_fast_dma_handler)(u32 line);
bool (*irq_camera_dma_handler)(u32 line);
IrqExternalHooks irq_external;
u32 idle_start_stamp;
u64 idle_ticks_total;

namespace {

constexpr const char* kModule = "ruda/omap/3.2/irq";

// Clock and MPU I/O registers touched at start.
constexpr u32 kMpuIo18 = 0x18, kMpuIo0C = 0xC;

u32 g_handlers[IRQ_LINES]; // Semaphore per line
u8 g_sensitivity[IRQ_LINES];

u32 l1() {
    return dev_base(DEV_INTC_L1);
}
u32 l2_bank(u32 b) {
    return dev_base(DEV_INTC_L2) + b * INTC_L2_BANK_STRIDE;
}

// The controller bank and bit of a level-1 or level-2 line.
void bank_of(u32 line, u32* base, u32* bit) {
    if (line < IRQ_FIRST_L2) {
        *base = l1();
        *bit = line;
    } else {
        *base = l2_bank((line - IRQ_FIRST_L2) / 32);
        *bit = (line - IRQ_FIRST_L2) % 32;
    }
}

bool gpio_bank_line(u32 line, u32* bank) {
    for (u32 b = 0; b < GPIO_BANKS; b++)
        if (GPIO_BANK_IRQ[b] == line) {
            *bank = b;
            return true;
        }
    return false;
}

void dispatch_line(u32 line);

void enable_controller_line(u32 line) {
    u32 base, bit;
    bank_of(line, &base, &bit);
    u8 s = g_sensitivity[line];
    u32 level_reg = base + INTC_LEVEL + 4 * bit;
    if (s == IRQ_RISING || s == IRQ_FALLING)
        reg_clear32(level_reg, INTC_LEVEL_SENSITIVE);
    else if (s == IRQ_LEVEL || s == IRQ_LEVEL_HIGH)
        reg_set32(level_reg, INTC_LEVEL_SENSITIVE);
    else if (s != IRQ_AS_IS)
        panic(kModule, __LINE__, "unsupported sensitivity");
    reg_write32(base + INTC_STATUS, ~(1u << bit));
    reg_clear32(base + INTC_MASK, 1u << bit);
    reg_write32((line < IRQ_FIRST_L2 ? l1() : l2_bank(0)) + INTC_CONTROL, 1);
}

void enable_gpio_line(u32 line) {
    u32 g = line - IRQ_FIRST_GPIO;
    u32 bank = gpio_bank(g / 32), bit = 1u << (g % 32);
    reg_set32(bank + GPIO_DIRECTION, bit);
    u8 s = g_sensitivity[line];
    if (s == IRQ_BOTH_EDGES) {
        // Arm the edge away from the present level; read again in case it moved meanwhile.
        u32 level = reg_read32(bank + GPIO_DATA_IN) & bit;
        for (int i = 0; i < 10; i++) {
            if (level)
                reg_clear32(bank + GPIO_IRQ_EDGE, bit);
            else
                reg_set32(bank + GPIO_IRQ_EDGE, bit);
            u32 again = reg_read32(bank + GPIO_DATA_IN) & bit;
            if (again == level) break;
            level = again;
        }
    } else if (s == IRQ_RISING || s == IRQ_LEVEL_HIGH) {
        reg_set32(bank + GPIO_IRQ_EDGE, bit);
    } else if (s == IRQ_FALLING || s == IRQ_LEVEL) {
        reg_clear32(bank + GPIO_IRQ_EDGE, bit);
    }
    // A line waiting for a high level that is already high sees no rising edge: dispatch it now.
    if (s == IRQ_LEVEL_HIGH && (reg_read32(bank + GPIO_DATA_IN) & bit)) {
        dispatch_line(line);
        return;
    }
    reg_clear32(bank + GPIO_IRQ_MASK, bit);
}

u64 enable_swi(u32 line, u32, u32, u32) {
    if (line < IRQ_FIRST_GPIO)
        enable_controller_line(line);
    else if (line < IRQ_FIRST_EXTERNAL)
        enable_gpio_line(line);
    else if (line < IRQ_LINES) {
        if (irq_external.enable) irq_external.enable(line);
    } else {
        panic(kModule, __LINE__, "unhandled irq_enable");
    }
    return 0;
}

u64 disable_swi(u32 line, u32, u32, u32) {
    if (line < IRQ_FIRST_GPIO) {
        u32 base, bit;
        bank_of(line, &base, &bit);
        reg_set32(base + INTC_MASK, 1u << bit);
    } else if (line < IRQ_FIRST_EXTERNAL) {
        u32 g = line - IRQ_FIRST_GPIO;
        reg_set32(gpio_bank(g / 32) + GPIO_IRQ_MASK, 1u << (g % 32));
    } else if (line < IRQ_LINES) {
        if (irq_external.disable) irq_external.disable(line);
    } else {
        panic(kModule, __LINE__, "unhandled irq_disable");
    }
    return 0;
}

u64 ack_swi(u32 line, u32, u32, u32) {
    if (line < IRQ_FIRST_EXTERNAL) return enable_swi(line, 0, 0, 0);
    if (line < IRQ_LINES) {
        if (irq_external.ack) irq_external.ack(line);
        return 0;
    }
    panic(kModule, __LINE__, "unhandled irq_ack");
}

void dispatch_line(u32 line) {
    disable_swi(line, 0, 0, 0);
    if (line == IRQ_DMA || line == IRQ_DMA2) {
        if (irq_fast_dma_handler && irq_fast_dma_handler(line)) return;
    } else if (irq_camera_dma_handler && irq_camera_dma_handler(line)) {
        return;
    }
    u32 s = g_handlers[line == IRQ_DMA2 ? IRQ_DMA : line];
    if (s)
        sem_signal_noyield(word_ptr<Semaphore>(s));
    else
        kprintf("unhandled IRQ %d\n", line);
}

// The pending lines of one GPIO bank, highest first; the bank's status is cleared by writing it
// back.
void dispatch_gpio_bank(u32 bank) {
    u32 base = gpio_bank(bank);
    u32 status = reg_read32(base + GPIO_IRQ_STATUS);
    reg_write32(base + GPIO_IRQ_STATUS, status);
    u32 pending = status & ~reg_read32(base + GPIO_IRQ_MASK);
    for (int bit = 31; bit >= 0; bit--)
        if (pending & (1u << bit)) dispatch_line(IRQ_FIRST_GPIO + 32 * bank + u32(bit));
}

void account_idle() {
    if (!idle_start_stamp) return;
    u32 now = ~reg_read32(dev_base(DEV_MPU_TIMERS) + MPU_TIMER1 + MPU_TIMER_COUNTER);
    u32 span = now - idle_start_stamp;
    if (now <= idle_start_stamp) span--;
    idle_ticks_total += span;
    idle_start_stamp = 0;
}

} // namespace

void irq_dispatch() {
    account_idle();
    u32 pending = reg_read32(l1() + INTC_STATUS) & ~reg_read32(l1() + INTC_MASK);
    reg_write32(l1() + INTC_STATUS, ~pending);
    for (int bit = 31; bit >= 0; bit--) {
        u32 bank;
        if ((pending & (1u << bit)) && gpio_bank_line(u32(bit), &bank)) dispatch_gpio_bank(bank);
    }
    if (pending & (1u << IRQ_CASCADE)) {
        for (u32 b = 0; b < 2; b++) {
            u32 base = l2_bank(b);
            u32 p2 = reg_read32(base + INTC_STATUS) & ~reg_read32(base + INTC_MASK);
            u32 dispatched = 0;
            for (int bit = 31; bit >= 0; bit--) {
                if (!(p2 & (1u << bit))) continue;
                u32 line = IRQ_FIRST_L2 + 32 * b + u32(bit), bank;
                if (gpio_bank_line(line, &bank))
                    dispatch_gpio_bank(bank);
                else
                    dispatch_line(line);
                dispatched |= 1u << bit;
            }
            reg_write32(base + INTC_STATUS, ~dispatched);
        }
        reg_write32(l2_bank(0) + INTC_CONTROL, 1);
    }
    if (pending & (1u << IRQ_KERNEL_TIMER)) {
        if (timer_semaphore) sem_signal_noyield(timer_semaphore);
    }
    for (int bit = 31; bit >= 0; bit--) {
        u32 line = u32(bit), bank;
        if (!(pending & (1u << bit)) || line == IRQ_CASCADE || line == IRQ_KERNEL_TIMER ||
            gpio_bank_line(line, &bank))
            continue;
        dispatch_line(line);
    }
    reg_write32(l1() + INTC_CONTROL, 1);
}

void irq_dispatch_entry(ArmTrapFrame*) {
    irq_dispatch();
}

void irq_enable(u32 line) {
    swi_call(SLOT_IRQ_ENABLE, enable_swi, line);
}
void irq_disable(u32 line) {
    swi_call(SLOT_IRQ_DISABLE, disable_swi, line);
}
void irq_ack(u32 line) {
    swi_call(SLOT_IRQ_ACK, ack_swi, line);
}

void irq_set_edge(u32 line, u8 sensitivity) {
    if (line >= IRQ_LINES) panic(kModule, __LINE__, "unhandled edge");
    g_sensitivity[line] = sensitivity;
    if (line >= IRQ_FIRST_EXTERNAL) {
        if (!irq_external.set_edge) panic(kModule, __LINE__, "unhandled edge");
        irq_external.set_edge(line, sensitivity);
    }
}

void irq_attach(Semaphore* s, u32 line) {
    if (line >= IRQ_LINES) panic(kModule, __LINE__, "unhandled irq_enable");
    g_handlers[line] = ptr_word(s);
    irq_enable(line);
}

void irq_detach(Semaphore*, u32 line) {
    irq_disable(line);
    if (line < IRQ_LINES) g_handlers[line] = 0;
}

Semaphore* irq_semaphore(u32 line) {
    return line < IRQ_LINES ? word_ptr<Semaphore>(g_handlers[line]) : nullptr;
}

void irq_init() {
    irq_dispatch_hook = irq_dispatch_entry;
    vector_install(VEC_IRQ, fn_word(irq_entry));
    for (u32& h : g_handlers)
        h = 0;
    u32 ck = dev_base(DEV_CLOCKS);
    reg_clear16(ck + CLK_ARM_CKCTL, 1u << 12);
    reg_clear16(ck + CLK_IDLECT1, 1u << 9);
    reg_set16(ck + CLK_IDLECT2, 1u << 7);
    tick_source_start();
    u32 banks[3] = {l1(), l2_bank(0), l2_bank(1)};
    for (u32 b : banks) {
        reg_write32(b + INTC_MASK, 0xFFFFFFFFu);
        reg_write32(b + INTC_WORD_9C, 0);
        reg_write32(b + INTC_STATUS, 0);
    }
    irq_set_edge(IRQ_CASCADE, IRQ_LEVEL);
    reg_write32(l1() + INTC_WORD_A0, 0);
    arm_cpsr_write(arm_cpsr_read() & ~PSR_I);
    swi_register(SLOT_IRQ_ENABLE, enable_swi);
    swi_register(SLOT_IRQ_DISABLE, disable_swi);
    swi_register(SLOT_IRQ_ACK, ack_swi);
    u32 io = dev_base(DEV_MPU_IO);
    reg_write16(io + kMpuIo18, 1);
    reg_write16(io + kMpuIo0C, 0);
    irq_enable(IRQ_KERNEL_TIMER);
    for (u32 line : GPIO_BANK_IRQ)
        irq_enable(line);
    irq_enable(IRQ_CASCADE);
}
