// Time: the 6.5 MHz tick, following the host's monotonic clock or, in virtual time, moving when
// the processor waits with nothing to do and no device model is busy, straight to the next device
// deadline. Where time moves with the work done, also by a fixed budget for each block of work
// (a supervisor call) and, while the processor computes without supervisor calls, by the host
// processor time it spends, so that the tick preempts a busy thread and a busy wait on the clock
// ends.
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

// A processor that computes this long (its host thread's processor time) without a supervisor
// call while virtual time stands still has that time added to the clock.
constexpr uint64_t kBusyQuantumNs = 2000000;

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

// Virtual time's watch of a processor that computes: it samples the processor's supervisor calls,
// the clock and the processor thread's host time, and when only the host time moved for a
// quantum, that time goes onto the clock (and the events it passes run). A processor that waits
// or makes calls is left alone, so runs made of calls and waits keep their time exactly.
void busy_processor_watch(void*) {
    while (!g_cpu.running)
        usleep(1000);
    clockid_t cpu_clock;
    if (pthread_getcpuclockid(g_cpu.thread, &cpu_clock) != 0) return;
    uint64_t calls = __atomic_load_n(&g_counters.swis, __ATOMIC_RELAXED);
    uint64_t at = g_virtual_ticks.load(), since = thread_ns(cpu_clock);
    for (;;) {
        usleep(500);
        uint64_t c = __atomic_load_n(&g_counters.swis, __ATOMIC_RELAXED);
        uint64_t t = g_virtual_ticks.load(), spent = thread_ns(cpu_clock);
        if (c != calls || t != at || g_devices_busy.load() > 0) {
            calls = c, at = t, since = spent;
            continue;
        }
        if (spent - since < kBusyQuantumNs) continue;
        clock_virtual_work((spent - since) * 13 / 2000);
        if (g_options.time_limit_s > 0 &&
            double(g_virtual_ticks.load()) / double(kTicksPerSecond) > g_options.time_limit_s)
            halt(kExitTimeLimit, "time limit reached");
        calls = __atomic_load_n(&g_counters.swis, __ATOMIC_RELAXED);
        at = g_virtual_ticks.load(), since = spent;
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
    // Only where time moves with the work done (a budget per supervisor call): plain virtual
    // time moves when the processor waits, and nothing else may move it.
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
    g_cv.notify_all();
}

void clock_virtual_work(uint64_t budget) {
    std::lock_guard<std::mutex> run(g_run_lock);
    uint64_t now = g_virtual_ticks.fetch_add(budget) + budget;
    for (;;) {
        EventFn fn;
        void* ctx;
        {
            std::lock_guard<std::mutex> lk(g_lock);
            Event* e = earliest();
            if (!e || e->tick > now) return;
            fn = e->fn;
            ctx = e->ctx;
            e->used = false;
        }
        fn(ctx);
    }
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
