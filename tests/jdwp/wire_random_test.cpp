// 3,000 random well-framed commands of every command set to jrun --debug, with arguments taken
// from the running program's IDs (threads, groups, classes, methods, fields, objects, frames)
// or made up, by the fuzz target's client (tests/fuzz/jdwp_wire_client.cpp) from a fixed seed:
// every command is answered with its own reply and an error code JDWP has, and afterwards the VM
// still answers and its program still runs (its main thread is still there, waiting).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/fuzz/jdwp_wire_client.h"

using namespace jdwpfuzz;

TEST(JdwpWire, RandomCommandsLeaveTheVmAnswering) {
    ASSERT_TRUE(start_vm(JRUN, PEER_CLASSES)) << "jrun --debug did not start";
    ASSERT_TRUE(gather_ids());
    ASSERT_NE(ids().main_thread, 0u);
    std::mt19937 rng(113);
    std::vector<uint8_t> bytes(3000 * 48);
    for (uint8_t& b : bytes)
        b = uint8_t(rng());
    Input in{bytes.data(), bytes.size()};
    uint32_t errors = 0;
    for (int i = 0; i < 3000; i++) {
        Command c = make_command(in);
        Reply r = command(c.set, c.cmd, c.data);
        ASSERT_TRUE(r.ok) << "command " << i << " (" << int(c.set) << "/" << int(c.cmd)
                          << ") got no reply";
        EXPECT_TRUE(known_error(r.error)) << "command " << i << " (" << int(c.set) << "/"
                                          << int(c.cmd) << ") answered error " << r.error;
        note_reply(c, r);
        errors += r.error != 0;
        if (i % 100 == 99) settle();
    }
    settle();
    // Most commands named what the program has: not every one was refused.
    EXPECT_LT(errors, 2500u);
    Reply version = command(1, 1, {});
    ASSERT_TRUE(version.ok);
    EXPECT_EQ(version.error, 0);
    // The program's main thread still runs (and is named so).
    Reply threads = command(1, 4, {});
    ASSERT_TRUE(threads.ok);
    ASSERT_EQ(threads.error, 0);
    bool main_found = false;
    for (size_t at = 4; at + 4 <= threads.data.size(); at += 4) {
        uint32_t t = uint32_t(threads.data[at]) << 24 | uint32_t(threads.data[at + 1]) << 16 |
                     uint32_t(threads.data[at + 2]) << 8 | threads.data[at + 3];
        main_found |= t == ids().main_thread;
    }
    EXPECT_TRUE(main_found);
    EXPECT_TRUE(vm_alive());
    stop_vm();
}
