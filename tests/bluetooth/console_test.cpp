// The stack-profiling console commands print their lines, the pool dump counts the stack's
// memory in use, and the diagnostic walks change nothing.
#include <gtest/gtest.h>

#include <string>

#include "bluetooth/bt_console.h"
#include "kits/btstack/btstack.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

TEST(BtConsole, ProfilingCommandsPrintTheirLines) {
    RunResult r = run_kernel([] {
        kt::boot(true);
        for (char c : std::string("123456789mZ"))
            sched_dump_profiling(c);
        void* p = pmalloc(100);
        sched_dump_profiling('m');
        pfree(p);
        KCHECK(bt_noop() == 0);
        bt_lists_walk();
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::string out; // the console ends its lines with CR LF
    for (char c : r.output)
        if (c != '\r') out += c;
    const char* want = "Thread Tracing trigger\n"
                       "Initializing Diziv scheduler profiling for 10 tasks\n"
                       "Diziv scheduler profiling started\n"
                       "Diziv scheduler profiling stopped\n"
                       "Dumping profiling\n"
                       "sched_dump_profiling() successful\n"
                       "Diziv memory pools state: \n"
                       "  blocks in use: 0, bytes in use: 0\n"
                       "Undefined test argument\n"
                       "Diziv memory pools state: \n"
                       "  blocks in use: 1, bytes in use: 100\n";
    EXPECT_NE(out.find(want), std::string::npos) << out;
}
