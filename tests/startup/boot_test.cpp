// The system image boots: banner, init messages in order, and the virtual machine's loop.
#include <gtest/gtest.h>

#include <regex>

#include "sim/testing/harness.h"

using namespace sim::testing;

TEST(Boot, BannerInitOrderAndVmLoop) {
    std::string images = bin_dir() + "/../images/";
    RunResult r = run_program(
        bin_dir() + "/jcrvl",
        {"--nand", images + "nand.img", "--sd", images + "sd.img", "--time", "virtual"}, 3);
    // The system never stops by itself: the run ends at the time limit.
    ASSERT_TRUE(r.timed_out) << r.output << r.errors;
    const std::string& o = r.output;
    // The banner is the first line: name, release, (date, user@host, compiler).
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(o, m, std::regex(R"(^Veltra OS \S+ \([^,]+, [^@]+@[^,]+, .+\)\r?\n)")))
        << o;
    // Init messages in the table's order, then the flash mount, then the VM loop.
    const char* steps[] = {"SDRAM: found 64MB", "mmu enabled", "mount_tffs_volumes", "ffs_mountall",
                           "vje_main: "};
    size_t at = 0;
    for (const char* s : steps) {
        size_t next = o.find(s, at);
        ASSERT_NE(next, std::string::npos) << "missing or out of order: " << s << "\n" << o;
        at = next;
    }
    // vje_main ends after a (virtual) second each time; the loop makes a new group and starts it
    // again.
    size_t passes = 0;
    for (size_t p = o.find("vje_main: "); p != std::string::npos; p = o.find("vje_main: ", p + 1))
        passes++;
    EXPECT_GE(passes, 2u) << o;
}
