// Kernel tests of the VM's helpers: memory, the name table and an execution environment for the
// running thread, and a body run in a fresh handset.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/util/names.h"
#include "sim/testing/harness.h"
#include "tests/support/kernel_boot.h"

namespace vmtest {

inline ExecEnv test_env;

inline void boot_vm() {
    boot_memory();
    KCHECK(util_initNames());
    memset(&test_env, 0, sizeof test_env);
    vm_current_env = ptr_word(&test_env);
    vm_exception_word = 0;
}

inline void run(void (*body)()) {
    static void (*current)();
    current = body;
    sim::testing::RunResult r = sim::testing::run_kernel([] {
        boot_vm();
        current();
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace vmtest
