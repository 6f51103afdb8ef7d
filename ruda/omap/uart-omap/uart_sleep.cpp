// Sleep mode of the UART ports: while the system sleeps, the receive pin is a GPIO input whose
// falling edge wakes the port's wake thread; after sleep mode ends the wake character (when one
// is set) arrives in the receive ring as if the UART had received it.
#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/board/platform.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/omap/uart-omap/uart_internal.h"

namespace {

struct SleepPins {
    u32 rx_gpio, second_gpio, pin_code;
};
constexpr SleepPins kPins[UART_PORTS] = {{41, 40, 0xFEE3}, {38, 37, 0xFDE3}};
constexpr s32 kWakeThreadPriority = 19;

u32 g_sleep_on; // one sleep flag for both ports

u32 pinmux_reg(u32 code) {
    return dev_base(DEV_PINCONF) + PINMUX_FIRST + 4 * (code & 0xF);
}

u32 wake_thread(u32 port_word) {
    auto* p = word_ptr<UartPort>(port_word);
    auto* sem = word_ptr<Semaphore>(p->wake_sem);
    for (;;) {
        irq_ack(p->wake_line);
        if (sem_wait(sem) != 0) return 0;
        if (p->wake_pending) continue;
        p->wake_pending = 1;
        lock_acquire(&p->sleep_lock); // proceeds once sleep mode has ended
        if (p->wake_char && uart_is_open(p)) {
            bool was_empty = ring_empty(p->rx);
            if (uart_rx_put(p, p->wake_char)) uart_rx_burst_end(p, 1, was_empty);
        }
        lock_release(&p->sleep_lock);
    }
}

} // namespace

void uart_setsleep(u32 index, u32 on, u32 wake_char) {
    UartPort* p = uart_port(index);
    if (!p || !uart_is_open(p)) return;
    on = on ? 1 : 0;
    if (on == g_sleep_on) return;
    const SleepPins& pins = kPins[index];
    if (!p->wake_thread) {
        Semaphore* s = sem_create();
        if (is_error_ptr(s)) return;
        p->wake_sem = ptr_word(s);
        p->wake_line = IRQ_FIRST_GPIO + pins.rx_gpio;
        KernelThread* t = thr_create(nullptr, wake_thread, ptr_word(p));
        if (is_error_ptr(t)) return;
        thr_set_priority(t, kWakeThreadPriority);
        p->wake_thread = ptr_word(t);
    }
    auto* sem = word_ptr<Semaphore>(p->wake_sem);
    g_sleep_on = on;
    if (on) {
        gpio_set_output(pins.second_gpio);
        gpio_write(pins.second_gpio, 1);
        gpio_set_input(pins.rx_gpio);
        irq_set_edge(p->wake_line, IRQ_FALLING);
        p->saved_pinconf = reg_read32(pinmux_reg(pins.pin_code));
        pinmux_select(pins.pin_code);
        lock_acquire(&p->sleep_lock);
        p->wake_char = u8(wake_char);
        p->wake_pending = 0;
        p->sleeping = 1;
        irq_attach(sem, p->wake_line);
        irq_enable(p->wake_line);
    } else {
        irq_disable(p->wake_line);
        irq_detach(sem, p->wake_line);
        p->sleeping = 0;
        reg_write32(pinmux_reg(pins.pin_code), p->saved_pinconf);
        gpio_write(pins.second_gpio, 0);
        lock_release(&p->sleep_lock);
    }
}

u32 uart_wake_pending(u32 index) {
    UartPort* p = uart_port(index);
    return p ? p->wake_pending : 0;
}
