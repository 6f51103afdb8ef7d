// Time: the 6.5 MHz tick, following the host's monotonic clock or, in virtual time, moving when
// the processor waits with nothing to do and no device model is busy, straight to the next device
// deadline. Where time moves with the work done, also by a fixed budget for each block of work
// (a supervisor call, a block of counted steps) and, while the processor computes without
// showing progress (calls, steps, interrupts, the memory unit's work) for a quantum of its host
// thread's processor time, by a fixed step (to the next deadline when that is nearer), so that
// the tick preempts a busy thread and a busy wait on the clock ends. None of these amounts
// depends on how fast the host ran.
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "sim/internal.h"

namespace sim {

namespace {

struct Event {
    uint64_t tick;
    uint64_t seq;
    EventFn fn;
    void* ctx;
    int id;
    bool used;
};

constexpr int kMaxEvents = 256;
Event g_events[kMaxEvents];
std::mutex g_lock;
std::condition_variable g_cv;
uint64_t g_seq;
int g_next_id = 1;
bool g_virtual;
std::atomic<uint64_t> g_virtual_ticks{0};
uint64_t g_base_ns;
bool g_thread_started;
std::atomic<int> g_devices_busy{0};
// One runner of due events at a time in virtual time: the processor, or the watch of a busy
// processor. Taken before g_lock.
std::mutex g_run_lock;
bool g_watch_started;

// A processor that computes this long (its host thread's processor time) without progress while
// virtual time stands still has a step added to the clock: up to the next deadline, and no more
// than kBusyStepTicks (as much time as the quantum).
constexpr uint64_t kBusyQuantumNs = 2000000;
constexpr uint64_t kBusyStepTicks = kBusyQuantumNs * 13 / 2000;
// The earliest event's tick (changed under g_lock), so that work that brings nothing due keeps
// off the locks.
std::atomic<uint64_t> g_next_due{UINT64_MAX};

void work_locked(uint64_t budget);

uint64_t mono_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

// The earliest event, by tick and then by order of posting.
Event* earliest() {
    Event* best = nullptr;
    for (auto& e : g_events)
        if (e.used && (!best || e.tick < best->tick || (e.tick == best->tick && e.seq < best->seq)))
            best = &e;
    return best;
}

// g_lock is held.
void note_next_due() {
    Event* e = earliest();
    g_next_due.store(e ? e->tick : UINT64_MAX, std::memory_order_release);
}

// Take the earliest event when it is due by now; g_lock is held.
bool take_due(uint64_t now, EventFn* fn, void** ctx) {
    Event* e = earliest();
    if (!e || e->tick > now) return false;
    *fn = e->fn;
    *ctx = e->ctx;
    e->used = false;
    note_next_due();
    return true;
}

void wall_clock_thread(void*) {
    std::unique_lock<std::mutex> lk(g_lock);
    for (;;) {
        Event* e = earliest();
        if (!e) {
            g_cv.wait(lk);
            continue;
        }
        uint64_t now = ticks();
        if (e->tick > now) {
            uint64_t wait_ns = (e->tick - now) * 2000 / 13;
            g_cv.wait_for(lk, std::chrono::nanoseconds(wait_ns));
            continue;
        }
        EventFn fn = e->fn;
        void* ctx = e->ctx;
        e->used = false;
        note_next_due();
        lk.unlock();
        fn(ctx);
        lk.lock();
    }
}

uint64_t thread_ns(clockid_t c) {
    timespec ts;
    if (clock_gettime(c, &ts) != 0) return 0;
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

// What the processor does that the same program does the same way in every run: supervisor calls,
// interrupts taken and the memory unit's work (coprocessor writes, mappings made and dropped,
// faults). Register accesses are left out: a busy wait on the clock or on a device reads its
// registers and may write them on every turn.
uint64_t visible_progress() {
    auto load = [](const uint64_t& v) { return __atomic_load_n(&v, __ATOMIC_RELAXED); };
    return load(g_counters.swis) + load(g_counters.step_blocks) + load(g_counters.irqs_taken) +
           load(g_counters.aborts) +
           load(g_counters.mirror_maps) + load(g_counters.mirror_misses) +
           load(g_counters.mirror_drops) + load(g_cpu.mmu_work);
}

// The memory unit works for the processor now, or a fault of it is handled (however long the host
// takes for it).
bool in_mmu_work() {
    return __atomic_load_n(&g_cpu.in_mmu_work, __ATOMIC_RELAXED) > 0 || g_in_handler;
}

// The step a stuck processor's quantum puts on the clock: to the next deadline when that is
// nearer than kBusyStepTicks (none when one is due already).
uint64_t busy_step() {
    uint64_t now = g_virtual_ticks.load(), next = g_next_due.load(std::memory_order_acquire);
    if (next <= now) return 0;
    return next - now < kBusyStepTicks ? next - now : kBusyStepTicks;
}

// The processor made no progress since it was seen, and the clock stands where it was: the
// watch's step goes onto the clock. Checked again here, with the clock's runner held, since
// the processor may have moved on while the watch was not looking.
bool add_stuck_time(uint64_t seen, uint64_t at) {
    std::lock_guard<std::mutex> run(g_run_lock);
    if (visible_progress() != seen || in_mmu_work() || g_virtual_ticks.load() != at ||
        g_devices_busy.load() > 0)
        return false;
    work_locked(busy_step());
    return true;
}

// Virtual time's watch of a processor that computes: it samples the processor's progress, the
// clock and the processor thread's host time, and when only the host time moved for a quantum,
// a step goes onto the clock (and the events it reaches run). How long a stretch of work takes
// depends on the host and its load, and virtual time must not: a processor that waits or shows
// progress is left alone, and only one that computes for a quantum without any (a busy wait
// without calls or counted steps) has a step put on the clock, the same step however long the
// host took.
void busy_processor_watch(void*) {
    while (!g_cpu.running)
        usleep(1000);
    clockid_t cpu_clock;
    if (pthread_getcpuclockid(g_cpu.thread, &cpu_clock) != 0) return;
    // The host time is read after the progress it is measured from and before the progress it
    // is compared with, so a quantum counted as stuck had no progress in it.
    uint64_t seen = visible_progress(), at = g_virtual_ticks.load();
    uint64_t since = thread_ns(cpu_clock);
    for (;;) {
        usleep(500);
        uint64_t spent = thread_ns(cpu_clock);
        uint64_t p = visible_progress(), t = g_virtual_ticks.load();
        if (p != seen || in_mmu_work() || t != at || g_devices_busy.load() > 0) {
            seen = p, at = t, since = thread_ns(cpu_clock);
            continue;
        }
        if (spent - since < kBusyQuantumNs) continue;
        add_stuck_time(seen, at);
        if (g_options.time_limit_s > 0 &&
            double(g_virtual_ticks.load()) / double(kTicksPerSecond) > g_options.time_limit_s)
            halt(kExitTimeLimit, "time limit reached");
        seen = visible_progress(), at = g_virtual_ticks.load();
        since = thread_ns(cpu_clock);
    }
}

}  // namespace

void clock_init(bool virtual_time) {
    g_virtual = virtual_time;
    g_base_ns = mono_ns();
    if (!g_virtual && !g_thread_started) {
        g_thread_started = true;
        start_device_thread(wall_clock_thread, nullptr, "clock");
    }
    // Only where time moves with the work done (a budget per supervisor call and per block of
    // steps): plain virtual time moves when the processor waits, and nothing else may move it.
    if (g_virtual && g_options.virtual_ticks_per_call && !g_watch_started) {
        g_watch_started = true;
        start_device_thread(busy_processor_watch, nullptr, "busy watch");
    }
}

bool virtual_time() { return g_virtual; }

uint64_t ticks() {
    if (g_virtual) return g_virtual_ticks.load(std::memory_order_relaxed);
    return (mono_ns() - g_base_ns) * 13 / 2000;
}

int schedule_event(uint64_t tick, EventFn fn, void* ctx) {
    std::lock_guard<std::mutex> lk(g_lock);
    for (auto& e : g_events) {
        if (e.used) continue;
        e = Event{tick, g_seq++, fn, ctx, g_next_id++, true};
        if (g_next_id <= 0) g_next_id = 1;
        note_next_due();
        g_cv.notify_all();
        if (g_virtual) wake();
        return e.id;
    }
    fatal("too many device events");
}

void cancel_event(int id) {
    std::lock_guard<std::mutex> lk(g_lock);
    for (auto& e : g_events)
        if (e.used && e.id == id) e.used = false;
    note_next_due();
    g_cv.notify_all();
}

namespace {

// Run the events due by now; g_run_lock is held.
void run_due_locked(uint64_t now) {
    for (;;) {
        EventFn fn;
        void* ctx;
        {
            std::lock_guard<std::mutex> lk(g_lock);
            if (!take_due(now, &fn, &ctx)) return;
        }
        fn(ctx);
    }
}

// The processor worked for budget ticks; g_run_lock is held.
void work_locked(uint64_t budget) {
    run_due_locked(g_virtual_ticks.fetch_add(budget) + budget);
}

}  // namespace

// The processor's own work: the clock's runner is taken only when the work brings an event due.
void clock_virtual_work(uint64_t budget) {
    uint64_t now = g_virtual_ticks.fetch_add(budget) + budget;
    if (now < g_next_due.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> run(g_run_lock);
    run_due_locked(g_virtual_ticks.load());
}

void device_busy_begin() { g_devices_busy.fetch_add(1); }

void device_busy_end() {
    if (g_devices_busy.fetch_sub(1) == 1) wake();
}

bool clock_run_next_virtual_event() {
    std::lock_guard<std::mutex> run(g_run_lock);
    EventFn fn;
    void* ctx;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        if (g_devices_busy.load() > 0) return false;  // time waits for the device's work
        Event* e = earliest();
        if (!e) return false;
        if (e->tick > g_virtual_ticks.load()) g_virtual_ticks.store(e->tick);
        fn = e->fn;
        ctx = e->ctx;
        e->used = false;
        note_next_due();
    }
    if (g_options.time_limit_s > 0 &&
        double(g_virtual_ticks.load()) / double(kTicksPerSecond) > g_options.time_limit_s)
        halt(kExitTimeLimit, "time limit reached");
    fn(ctx);
    return true;
}

void start_device_thread(void (*fn)(void*), void* arg, const char* name) {
    sigset_t all, old;
    sigfillset(&all);
    // Faults stay deliverable: a model's thread may touch memory that is mapped lazily.
    sigdelset(&all, SIGSEGV);
    sigdelset(&all, SIGBUS);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    std::thread t([fn, arg, name] {
        pthread_setname_np(pthread_self(), name);
        fn(arg);
    });
    t.detach();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace sim
