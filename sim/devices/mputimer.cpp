// MPU timers 1 to 3: 32-bit down-counters at 6.5 MHz with auto-reload or one-shot operation.
// Timer 2's expiry raises level-1 line 30.
#include "ruda/omap/board/board_regs.h"
#include "ruda/omap/tick/mputimer_regs.h"
#include "sim/devices/devices.h"
#include "sim/internal.h"

namespace sim {

namespace {

constexpr uint32_t kBase = regblock::mpu_timers.phys;

struct Timer {
    uint32_t control = 0, load = 0;
    uint32_t stopped_counter = 0; // counter value while not running
    bool running = false;
    uint64_t start_tick = 0;
    uint32_t expiries = 0;
    int event = 0;
    int line = -1;
};

Timer g_timers[MPU_TIMERS];

uint32_t counter_of(const Timer& t, uint64_t now) {
    if (!t.running) return t.stopped_counter;
    uint64_t elapsed = now - t.start_tick;
    if (t.control & MPU_TIMER_AUTO_RELOAD) {
        uint64_t period = uint64_t(t.load) + 1;
        return uint32_t(t.load - elapsed % period);
    }
    return elapsed >= t.load ? 0 : uint32_t(t.load - elapsed);
}

void fire(void* ctx) {
    auto* t = static_cast<Timer*>(ctx);
    models_lock();
    uint64_t now = ticks();
    if (t->running && !(t->control & MPU_TIMER_AUTO_RELOAD) && now >= t->start_tick + t->load) {
        t->running = false;
        t->stopped_counter = 0;
        t->control &= ~MPU_TIMER_START;
        t->expiries++;
        t->event = 0;
        if (t->line >= 0) intc_pulse(unsigned(t->line));
    }
    models_unlock();
}

void write_control(Timer& t, uint32_t v) {
    uint64_t now = ticks();
    if (t.event) {
        cancel_event(t.event);
        t.event = 0;
    }
    t.stopped_counter = counter_of(t, now);
    t.control = v;
    t.running = (v & MPU_TIMER_START) && (v & MPU_TIMER_CLOCK_ENABLE);
    if (!t.running) return;
    t.start_tick = now;
    if (!(v & MPU_TIMER_AUTO_RELOAD)) t.event = schedule_event(now + t.load, fire, &t);
}

uint32_t timer_read(void*, uint32_t off, unsigned) {
    unsigned i = off / MPU_TIMER_STRIDE;
    if (i >= MPU_TIMERS) return 0;
    models_lock();
    Timer& t = g_timers[i];
    uint32_t v = 0;
    switch (off % MPU_TIMER_STRIDE & ~3u) {
    case MPU_TIMER_CONTROL:
        v = t.running ? (t.control | MPU_TIMER_START) : (t.control & ~MPU_TIMER_START);
        break;
    case MPU_TIMER_LOAD:
        v = t.load;
        break;
    case MPU_TIMER_COUNTER:
        v = counter_of(t, ticks());
        break;
    }
    models_unlock();
    return v;
}

void timer_write(void*, uint32_t off, uint32_t v, unsigned) {
    unsigned i = off / MPU_TIMER_STRIDE;
    if (i >= MPU_TIMERS) return;
    models_lock();
    Timer& t = g_timers[i];
    switch (off % MPU_TIMER_STRIDE & ~3u) {
    case MPU_TIMER_CONTROL:
        write_control(t, v);
        break;
    case MPU_TIMER_LOAD:
        t.load = v;
        break;
    }
    models_unlock();
}

const DeviceOps kOps = {timer_read, timer_write};

} // namespace

void mputimer_init() {
    for (auto& t : g_timers)
        t = Timer{};
    g_timers[1].line = int(IRQ_MPU_TIMER2);
    map_device(kBase, MPU_TIMERS_SIZE, &kOps, nullptr, "MPU timers");
}

MpuTimerState mputimer_state(unsigned timer) {
    models_lock();
    const Timer& t = g_timers[(timer >= 1 && timer <= 3) ? timer - 1 : 0];
    MpuTimerState s{t.control,
                    t.load,
                    counter_of(t, ticks()),
                    t.running,
                    t.running && !(t.control & MPU_TIMER_AUTO_RELOAD) ? t.start_tick + t.load : 0,
                    t.expiries};
    models_unlock();
    return s;
}

} // namespace sim
