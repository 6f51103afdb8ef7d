// The natives' tests that reach the network: the VM booted with its timers and the kernel's IP
// stack started (loopback), then the body, all inside one kernel run.
#pragma once

#include "ruda/ip/netif.h"
#include "tests/jvm/vm_boot.h"

namespace nativetest {

inline void run_networked(void (*body)()) {
    static void (*current)();
    current = body;
    sim::testing::RunResult r = sim::testing::run_kernel([] {
        vmtest::boot_vm(true);
        netbufs();
        tcpip_init();
        ip_start();
        current();
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace nativetest
