// The test daemon's datagram parser: what a datagram asks for, apart from who sent it.
#pragma once

#include "ruda/port/types.h"

enum TestCommand : s32 {
    kTestSorry = -2,   // no "ujejo:" prefix
    kTestUnknown = -1, // the prefix, then no known command
    kTestRebootOn = 0,
    kTestRebootOff,
    kTestWatchOn,
    kTestWatchOff,
    kTestReboot,
    kTestHang,
    kTestFreeze,
    kTestPanicReboot,
    kTestPanic,
    kTestPing,
};

// The datagram's command: the prefix, then the first keyword in the daemon's order that the
// bytes after it begin with (a longer name with the same beginning matches). The bytes are the
// datagram as received, at most length of them; nothing past them is read.
TestCommand test_daemon_command(const u8* datagram, u32 length);
