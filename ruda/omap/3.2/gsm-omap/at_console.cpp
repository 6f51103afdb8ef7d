// The AT-command console: what the modem says on channel 0 goes to the USB ACM port, what a
// person types there goes to the modem, a line feed as a carriage return; Ctrl-D ends it.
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

} // namespace

u32 at_console_thread(u32 mailbox) {
    if (mailbox != kAtMailbox || !gsm_alive() || g_active) {
        g_running = 0;
        return 0;
    }
    g_active = 1;
    g_reader = kernel_thread_start(reader, kReaderPriority);
    for (;;) {
        u8 c = 0;
        u32 n = usbacm_read_full(&c, 1);
        if (n == 0 || is_error(n)) {
            sleep_ticks(kIdleTicks);
            continue;
        }
        if (c == kCtrlD) {
            g_active = 0;
            if (KernelThread* t = g_reader) thr_interrupt(t);
            usbacm_write_open("Bye!\n", 5);
            break;
        }
        if (c == '\n') c = '\r';
        if (gsm_chan_write(kAtChannel, &c, 1) != 1) {
            g_active = 0;
            if (KernelThread* t = g_reader) thr_interrupt(t);
            break;
        }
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
