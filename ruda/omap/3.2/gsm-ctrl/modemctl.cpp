// The modem controller: the run on the caller's thread (terminal to modem, escape detection,
// DSR), the relay thread (modem to terminal) and the escape thread that forwards the escape
// sequence one guard time after it was seen.
#include "ruda/omap/3.2/gsm-ctrl/modemctl.h"

#include <cstring>

#include "ruda/arm/sched/group.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/gsm-omap/gsm_port.h"
#include "ruda/omap/tick/tick.h"
#include "ruda/port/time/timer.h"

namespace {

using ReadOp = u32 (*)(void* port, void* buffer, u32 max);
using WriteOp = u32 (*)(void* port, const void* bytes, u32 count);

constexpr u32 kDsr = 4, kDataAvailable = 1;
constexpr u64 kDefaultGuard = 6500000; // 1 s
constexpr u32 kWriteRetries = 100;

struct Controller {
    ModemConnector connector;
    char escape[MODEMCTL_ESCAPE_MAX + 1];
    u32 escape_length;
    u64 guard;
    u64 last_data;
    volatile u8 escape_seen, stop;
    KernelThread* volatile relay;
    KernelThread* volatile escaper;
    ThreadGroup* group;
} g = {{}, "+++", 3, kDefaultGuard, 0, 0, 0, nullptr, nullptr, nullptr};

template <typename F> F op(u32 word) {
    return reinterpret_cast<F>(uptr(word));
}

void* terminal() {
    return word_ptr<void>(g.connector.terminal);
}

GsmPort* gsm() {
    return word_ptr<GsmPort>(g.connector.gsm);
}

// Writes all of it to the terminal; a port that takes nothing for a while loses the rest.
void to_terminal(const u8* data, u32 n) {
    auto write = op<WriteOp>(word_ptr<u32>(g.connector.terminal)[1]);
    u32 idle = 0;
    while (n && idle < kWriteRetries) {
        u32 w = write(terminal(), data, n);
        if (is_error(w)) return;
        if (w == 0) {
            idle++;
            sleep_ticks(TICKS_PER_MS);
            continue;
        }
        if (w > n) w = n;
        data += w;
        n -= w;
        idle = 0;
    }
}

KernelThread* start(u32 (*body)(u32)) {
    KernelThread* t = thr_create(g.group, body, 0);
    if (is_error_ptr(t)) return nullptr;
    thr_set_priority(t, MODEMCTL_PRIORITY);
    return t;
}

u32 relay_thread(u32) {
    static u8 buffer[MODEMCTL_CHUNK];
    for (;;) {
        u32 n = gsmport_read(gsm(), buffer, sizeof buffer);
        if (is_error(n)) break; // interrupted, closed or the modem gone
        if (g.escape_seen || g.stop) break;
        to_terminal(buffer, n);
    }
    return 0;
}

u32 escape_thread(u32) {
    Semaphore* s = sem_create();
    KernelTimer* t = is_error_ptr(s) ? nullptr : timer_create(s);
    if (t && !is_error_ptr(t)) {
        timer_start(t, g.guard);
        if (sem_wait(s) == 0) gsmport_write(gsm(), g.escape, g.escape_length);
        timer_disarm(t);
    }
    g.escaper = nullptr;
    if (t && !is_error_ptr(t)) timer_destroy(t);
    if (!is_error_ptr(s)) sem_destroy(s);
    return 0;
}

// The escape sequence: a chunk longer than it that begins with it, after a guard time of
// silence.
bool escape_check(const u8* chunk, u32 n) {
    g.escape_seen = 0;
    u64 now = ticks_now();
    if (now - g.last_data >= g.guard && n > g.escape_length &&
        !memcmp(chunk, g.escape, g.escape_length)) {
        g.escape_seen = 1;
        g.escaper = start(escape_thread);
    }
    g.last_data = now;
    return g.escape_seen;
}

void group_ended(u32) {}

} // namespace

void modemctl_init() {
    ThreadGroup* parent = group_current();
    ThreadGroup* grp = group_create(parent);
    if (is_error_ptr(grp)) return;
    grp->name = ptr_word("Modem_Controller");
    for (int i = 0; i < 3; i++)
        grp->std_device[i] = parent->std_device[i];
    group_set_end_callback(grp, group_ended, 0);
    g.group = grp;
}

u32 modemctl_connect(void* term, GsmPort* port, u32 kind, const char* text, ModemGetEvent get_event,
                     ModemBytesAvailable bytes_available) {
    g.connector.terminal = ptr_word(term);
    g.connector.gsm = ptr_word(port);
    g.connector.kind = kind;
    g.connector.text = ptr_word(text);
    g.connector.get_event = fn_word(get_event);
    g.connector.bytes_available = fn_word(bytes_available);
    g.stop = 0;
    return 1;
}

u32 modemctl_set_escape(const char* escape, u32 guard_units) {
    u32 n = 0;
    while (escape && escape[n] && n < MODEMCTL_ESCAPE_MAX) {
        g.escape[n] = escape[n];
        n++;
    }
    g.escape[n] = 0;
    g.escape_length = n;
    g.guard = ticks_from_ms(u64(guard_units) * 20);
    return 1;
}

u64 modemctl_guard_ticks() {
    return g.guard;
}

u32 modemctl_run() {
    static u8 chunk[MODEMCTL_CHUNK];
    if (!g.connector.get_event || !g.connector.terminal || !g.connector.gsm) return 1;
    auto get_event = op<ModemGetEvent>(g.connector.get_event);
    auto available = op<ModemBytesAvailable>(g.connector.bytes_available);
    auto read = op<ReadOp>(word_ptr<u32>(g.connector.terminal)[0]);
    g.relay = start(relay_thread);
    g.last_data = ticks_now();
    g.stop = 0;
    g.escape_seen = 0;
    bool running = true;
    while (running) {
        SerialEvent e = {};
        if (!get_event(terminal(), &e)) break;
        if (e.type == kDsr) {
            if (e.new_value == 0) {
                g.stop = 1;
                break;
            }
            continue;
        }
        if (e.type != kDataAvailable || e.new_value == 0) continue;
        while (running && available && available(terminal())) {
            u32 n = read(terminal(), chunk, sizeof chunk);
            if (n == 0x80800000u) {
                running = false;
                break;
            }
            if (n == 0 || is_error(n)) break;
            if (escape_check(chunk, n)) {
                running = false;
                break;
            }
            gsmport_write(gsm(), chunk, n);
        }
    }
    if (KernelThread* t = g.relay) {
        g.relay = nullptr;
        thr_interrupt(t);
    }
    return 1;
}

u32 modemctl_stop() {
    if (KernelThread* t = g.relay) {
        g.relay = nullptr;
        thr_interrupt(t);
    }
    return 1;
}
