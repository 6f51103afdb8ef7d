// The AT-command console: what the modem says on channel 0 goes to the USB ACM port, what a
// person types there goes to the modem, a line feed as a carriage return; Ctrl-D ends the
// session (and the console, unless the boot started it for the run).
#include "ruda/arm/sched/thread.h"
#include "ruda/omap/3.2/gsm-omap/gsm_internal.h"
#include "ruda/omap/3.2/gsm-omap/gsm_port.h"
#include "ruda/omap/usb/serial/usbserial.h"
#include "ruda/port/print/print.h"
#include "ruda/port/threads/kthread.h"

namespace {

constexpr u32 kAtChannel = 0, kAtMailbox = 5;
constexpr s32 kConsolePriority = 23, kReaderPriority = 10;
constexpr u64 kIdleTicks = 13016; // about 2 ms
constexpr u8 kCtrlD = 4;

volatile u8 g_at_boot; // the start-up wants the console once the ports exist
volatile u8 g_running; // the console thread runs
volatile u8 g_active;  // channel 0 has a console
KernelThread* volatile g_reader;

// Whether the GSM serial port of channel 0 is open: its owner talks to the modem meanwhile, and
// the console leaves the modem's answers to it.
bool channel_lent() {
    for (u32 i = 0; i < GSM_PORTS; i++)
        if (GsmPort* p = gsmport_at(i); p && p->channel == kAtChannel && p->open) return true;
    return false;
}

u32 reader(u32) {
    static u8 buffer[1023];
    while (g_active) {
        // Without waiting in the channel, so that a port opened meanwhile gets its answers; the
        // check and the read are one step in the channel's monitor, which an opening port takes.
        volatile Monitor* channel = &gsm.channel[kAtChannel].monitor;
        mon_enter(channel);
        s32 r = channel_lent() ? 0 : gsm_chan_read(kAtChannel, buffer, -s32(sizeof buffer));
        mon_exit(channel);
        if (r < 0 || is_error(u32(r)) || !g_active) break;
        if (r == 0) {
            sleep_ticks(kIdleTicks);
            continue;
        }
        usbacm_write_open(buffer, u32(r));
    }
    g_reader = nullptr;
    return 0;
}

// The next byte the host sends on the ACM port.
u8 next_byte() {
    for (;;) {
        u8 c = 0;
        u32 n = usbacm_read_full(&c, 1);
        if (n == 1 && !is_error(n)) return c;
        sleep_ticks(kIdleTicks);
    }
}

void end_session() {
    g_active = 0;
    if (KernelThread* t = g_reader) thr_interrupt(t);
}

// A session, from the host's byte first (-1: none yet): the reader copies the modem's answers
// to the port while the console sends what the host types to the modem, until Ctrl-D (true) or
// a failed write to the channel (false).
bool session(s32 first) {
    g_active = 1;
    g_reader = kernel_thread_start(reader, kReaderPriority);
    for (;;) {
        u8 c = first >= 0 ? u8(first) : next_byte();
        first = -1;
        if (c == kCtrlD) {
            end_session();
            usbacm_write_open("Bye!\n", 5);
            return true;
        }
        if (c == '\n') c = '\r';
        if (gsm_chan_write(kAtChannel, &c, 1) != 1) {
            end_session();
            return false;
        }
    }
}

} // namespace

// Started from the menu, the console ends with its session. Started by the boot, it is the ACM
// port's for the whole run: after Ctrl-D it waits for the next session, which begins with the
// next byte the host sends (a person's new terminal on the port, or the host end opened again);
// that byte is the new session's first.
u32 at_console_thread(u32 mailbox) {
    if (mailbox != kAtMailbox || !gsm_alive() || g_active) {
        g_running = 0;
        return 0;
    }
    bool for_the_run = g_at_boot;
    s32 first = -1;
    while (session(first) && for_the_run) {
        // The last session's reader goes first: one reader at a time copies the answers.
        while (g_reader)
            sleep_ticks(kIdleTicks);
        u8 c;
        do // Ctrl-D alone begins no session
            c = next_byte();
        while (c == kCtrlD);
        first = c;
    }
    g_running = 0;
    return 0;
}

bool at_console_running() {
    return g_running;
}

bool at_console_start() {
    if (g_running) {
        kprintf("Interpreter already running\n");
        return false;
    }
    g_running = 1;
    KernelThread* t = thr_create(nullptr, at_console_thread, kAtMailbox);
    if (is_error_ptr(t)) {
        g_running = 0;
        return false;
    }
    thr_set_priority(t, kConsolePriority);
    return true;
}

void at_console_at_boot() {
    g_at_boot = 1;
}

bool at_console_wanted_at_boot() {
    return g_at_boot;
}
