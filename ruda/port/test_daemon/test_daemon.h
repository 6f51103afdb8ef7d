// The remote test daemon on UDP port 19876 and the Java-hang watchdog. A test station sends
// "ujejo:" and a command; only the trusted test stations (the NV items "testpeer0" to
// "testpeer3", read when the daemon starts; none by default) are answered with anything but
// "SORRY".
#pragma once

#include "ruda/port/types.h"

constexpr u32 kTestDaemonPort = 19876;
constexpr u32 kTestDaemonPeers = 4;

// Under the daemon lock: starts the daemon thread (priority 20) unless it runs.
void test_daemon_start();
// Under the daemon lock: interrupts the daemon thread and forgets it.
void test_daemon_stop();
// The ticker (priority 10) counts every 60 s; the checker (priority 19) panics "JAVA HANG" when
// the count did not move in 120 s. A second start while they run starts nothing.
void watchdog_start();
void watchdog_stop();

// What the daemon and the watchdog hold (for tests).
struct TestDaemonState {
    u32 daemon, ticker, checker; // KernelThread
    s32 counter;                 // 0 when started, -1 after a stop
    u32 peers[kTestDaemonPeers]; // trusted IPv4 addresses (first number in the top byte), 0 unused
};
extern TestDaemonState test_daemon_state;
