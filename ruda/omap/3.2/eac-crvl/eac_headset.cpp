// The headset jack on GPIO 82: an edge on either side wakes the thread, which lets the contact
// settle (100 ms before the line is armed again, 75 ms more before it is read) and posts
// "AudioEvent" "headsetConnected" when the state differs from the last one seen.
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/eac-crvl/eac_internal.h"
#include "ruda/omap/3.2/irq/irq.h"
#include "ruda/omap/board/platform.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u32 kJackLine = IRQ_FIRST_GPIO + EAC_JACK_GPIO; // 178
constexpr u32 kJackPin = 0xFDE6;
constexpr u64 kSettleTicks = 650000, kReadTicks = 487500;

volatile u32 jack_state;

u32 read_jack() {
    return gpio_read(EAC_JACK_GPIO) ? 1 : 0;
}

u32 headset_thread(u32) {
    pinmux_select(kJackPin);
    gpio_set_input(EAC_JACK_GPIO);
    irq_set_edge(kJackLine, IRQ_BOTH_EDGES);
    Semaphore* s = sem_create();
    irq_attach(s, kJackLine);
    jack_state = read_jack();
    osEventPost("AudioEvent", "headsetConnected", int(jack_state));
    for (;;) {
        sem_wait(s);
        sleep_ticks(kSettleTicks);
        irq_ack(kJackLine);
        sleep_ticks(kReadTicks);
        u32 now = read_jack();
        if (now == jack_state) continue;
        jack_state = now;
        osEventPost("AudioEvent", "headsetConnected", int(now));
    }
}

} // namespace

void eac_headset_start() {
    KernelThread* t = thr_create(nullptr, headset_thread, 0);
    if (is_error_ptr(t))
        panic("ruda/omap/3.2/eac-crvl", __LINE__, "cannot start the headset watch");
    thr_set_priority(t, EAC_PRIORITY);
}

u32 eac_headset_connected() {
    return jack_state;
}
