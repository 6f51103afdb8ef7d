// The test daemon: one UDP socket, one datagram of at most 20 bytes at a time, the commands
// matched over their keyword's length in a fixed order. Every command is answered only for a
// trusted sender.
#include "ruda/port/test_daemon/test_daemon.h"
#include "ruda/port/test_daemon/test_command.h"

#include <cstring>

#include "ruda/arm/crash/crash.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/ip/udp.h"
#include "ruda/port/board/board.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/nv/nv_cfg.h"
#include "ruda/port/threads/kthread.h"
#include "ruda/port/time/timer.h"

TestDaemonState test_daemon_state;

namespace {

constexpr u32 kDatagram = 20;
constexpr u64 kTickerPeriod = 60000 * TICKS_PER_MS;   // 390,000,000 ticks
constexpr u64 kCheckerPeriod = 120000 * TICKS_PER_MS; // 780,000,000 ticks

LockWord g_lock;

// The trusted peers: NV items "testpeer0".."testpeer3" of 32 bytes, whose first four value bytes
// are the address (first number first).
void load_peers() {
    for (u32 i = 0; i < kTestDaemonPeers; i++) {
        alignas(4) u8 record[32];
        memset(record, 0xFF, sizeof record);
        auto* item = reinterpret_cast<NvItem*>(record);
        item->length = 32;
        char key[] = "testpeer0";
        key[8] = char('0' + i);
        memcpy(record + 12, key, sizeof key);
        u32 address = 0;
        bool found = nv_read_hook == nv_cfg_read ? nv_cfg_read_key(item, 14) : nv_read_hook(item);
        if (found)
            address = u32(record[26]) << 24 | u32(record[27]) << 16 | u32(record[28]) << 8 | record[29];
        test_daemon_state.peers[i] = address;
    }
}

bool trusted(u32 address) {
    if (!address) return false;
    lock_acquire(&g_lock);
    bool found = false;
    for (u32 peer : test_daemon_state.peers)
        found = found || peer == address;
    lock_release(&g_lock);
    return found;
}

u32 spin(u32) {
    for (;;) {
    }
}

void start_spinner(s32 priority) {
    KernelThread* t = kernel_thread_start(spin, priority);
    (void)t;
}

// Each thread runs while its own handle is set, so a stop and a quick new start never leave an
// old thread running beside the new pair.
// The starter holds the lock until both handles are stored.
void wait_for_start() {
    lock_acquire(&g_lock);
    lock_release(&g_lock);
}

u32 ticker(u32) {
    wait_for_start();
    while (test_daemon_state.ticker == ptr_word(thr_current())) {
        sleep_ticks(kTickerPeriod);
        lock_acquire(&g_lock);
        // A stop wakes the ticker early: it counts only while it is still the running one.
        if (test_daemon_state.ticker == ptr_word(thr_current()))
            test_daemon_state.counter = test_daemon_state.counter + 1;
        lock_release(&g_lock);
    }
    return 0;
}

u32 checker(u32) {
    wait_for_start();
    s32 last = 0;
    u32 self = ptr_word(thr_current());
    while (test_daemon_state.checker == self) {
        sleep_ticks(kCheckerPeriod);
        lock_acquire(&g_lock);
        // Stopped meanwhile: the threads end at this wake-up.
        bool running = test_daemon_state.checker == self;
        bool stuck = running && test_daemon_state.counter == last;
        last = test_daemon_state.counter;
        lock_release(&g_lock);
        if (stuck) panic(__FILE__, __LINE__, "JAVA HANG");
    }
    return 0;
}

void run(TestCommand c, UdpSocket* s, const u8* datagram, s32 length, u32 from, u32 port) {
    auto echo = [&] { udp_sendto(s, datagram, length, 0, from, port); };
    switch (c) {
    case kTestSorry:
    case kTestUnknown:
        break;
    case kTestRebootOn:
    case kTestRebootOff:
        crash_reboot = c == kTestRebootOn ? 1 : 0;
        echo();
        break;
    case kTestWatchOn:
        watchdog_start();
        echo();
        break;
    case kTestWatchOff:
        watchdog_stop();
        echo();
        break;
    case kTestReboot:
        echo();
        sleep_ticks(500 * TICKS_PER_MS);
        board_reboot();
    case kTestHang:
        echo();
        start_spinner(16);
        break;
    case kTestFreeze:
        echo();
        sleep_ticks(500 * TICKS_PER_MS);
        start_spinner(31);
        break;
    case kTestPanicReboot:
    case kTestPanic:
        crash_reboot = c == kTestPanicReboot ? 1 : 0;
        echo();
        sleep_ticks(500 * TICKS_PER_MS);
        panic(__FILE__, __LINE__, "Debug!");
    case kTestPing:
        echo();
        break;
    }
}

u32 daemon(u32) {
    UdpSocket* s = udp_open();
    if (!s) return 0;
    if (udp_bind(s, 0, kTestDaemonPort) != 0) {
        udp_close(s);
        return 0;
    }
    // One more byte than a datagram may fill: a 20-byte datagram still ends in a NUL.
    u8 buffer[kDatagram + 1];
    for (;;) {
        memset(buffer, 0, sizeof buffer);
        u32 from = 0, port = 0;
        s32 n = udp_recvfrom(s, buffer, s32(kDatagram), &from, &port, 0);
        if (n < 0) break;
        TestCommand c = trusted(from) ? test_daemon_command(buffer, u32(n)) : kTestSorry;
        if (c == kTestSorry)
            udp_sendto(s, "SORRY", 5, 0, from, port);
        else if (c == kTestUnknown)
            udp_sendto(s, "UnknownCommand", 15, 0, from, port);
        else
            run(c, s, buffer, n, from, port);
    }
    udp_close(s);
    lock_acquire(&g_lock);
    if (test_daemon_state.daemon == ptr_word(thr_current())) test_daemon_state.daemon = 0;
    lock_release(&g_lock);
    return 0;
}

} // namespace

void test_daemon_start() {
    lock_acquire(&g_lock);
    if (!test_daemon_state.daemon) {
        lock_release(&g_lock);
        load_peers();
        lock_acquire(&g_lock);
        if (!test_daemon_state.daemon) {
            KernelThread* t = kernel_thread_start(daemon, 20);
            if (t && !is_error_ptr(t)) test_daemon_state.daemon = ptr_word(t);
        }
    }
    lock_release(&g_lock);
}

// The threads are interrupted just after the lock is released (their handles are cleared under
// it), so that no kernel call runs while it is held.
void test_daemon_stop() {
    lock_acquire(&g_lock);
    auto* t = word_ptr<KernelThread>(test_daemon_state.daemon);
    test_daemon_state.daemon = 0;
    lock_release(&g_lock);
    if (t) thr_interrupt(t);
}

void watchdog_start() {
    lock_acquire(&g_lock);
    if (!test_daemon_state.ticker) {
        test_daemon_state.counter = 0;
        KernelThread* t = kernel_thread_start(ticker, 10);
        if (t && !is_error_ptr(t)) {
            test_daemon_state.ticker = ptr_word(t);
            KernelThread* c = kernel_thread_start(checker, 19);
            if (c && !is_error_ptr(c)) test_daemon_state.checker = ptr_word(c);
        }
    }
    lock_release(&g_lock);
}

void watchdog_stop() {
    lock_acquire(&g_lock);
    auto* t = word_ptr<KernelThread>(test_daemon_state.ticker);
    auto* c = t ? word_ptr<KernelThread>(test_daemon_state.checker) : nullptr;
    if (t) {
        test_daemon_state.checker = 0;
        test_daemon_state.ticker = 0;
        test_daemon_state.counter = -1;
    }
    lock_release(&g_lock);
    if (c) thr_interrupt(c);
    if (t) thr_interrupt(t);
}
