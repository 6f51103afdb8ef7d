// The system image boots: banner, init messages in order, the virtual machine up to the class
// library's Init.main, the stop when main returns and the restart of the whole handset.
#include <gtest/gtest.h>

#include <regex>

#include "sim/testing/harness.h"

using namespace sim::testing;

TEST(Boot, BannerInitOrderAndVmLoop) {
    std::string images = bin_dir() + "/../images/";
    RunResult r = run_program(bin_dir() + "/jcrvl",
                              {"--nand", images + "nand.img", "--sd", images + "sd.img", "--time",
                               "virtual", "--limit", "2"},
                              120);
    // The system never stops by itself: the run ends at its (virtual) time limit.
    ASSERT_EQ(r.exit_code, sim::kExitTimeLimit) << r.output << r.errors;
    const std::string& o = r.output;
    // The banner is the first line: name, release, (date, user@host, compiler).
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(o, m, std::regex(R"(^Veltra OS \S+ \([^,]+, [^@]+@[^,]+, .+\)\r?\n)")))
        << o;
    // Init messages in the table's order, then the flash mount, then the VM up to Init.main of the
    // class library read from rt.vpk on /ffs0, which prints a line; its return stops the system.
    const char* steps[] = {"SDRAM: found 64MB",
                           "mmu enabled",
                           "mount_tffs_volumes",
                           "ffs_mountall",
                           "Init: the Java side is running",
                           " SYSTEM MALFUNCTION:",
                           "  => com.veltra.core.Init.main() returned",
                           "Veltra OS "};
    size_t at = 0;
    for (const char* s : steps) {
        size_t next = o.find(s, at);
        ASSERT_NE(next, std::string::npos) << "missing or out of order: " << s << "\n" << o;
        at = next;
    }
    // The panic's restart boots the handset again, up to Init.main and the same stop.
    size_t passes = 0, stops = 0;
    for (size_t p = o.find("Init: the Java side"); p != std::string::npos;
         p = o.find("Init: the Java side", p + 1))
        passes++;
    for (size_t p = o.find("=> com.veltra.core.Init.main() returned"); p != std::string::npos;
         p = o.find("=> com.veltra.core.Init.main() returned", p + 1))
        stops++;
    EXPECT_GE(passes, 2u) << o;
    EXPECT_GE(stops, 2u) << o;
    EXPECT_LE(passes - stops, 1u) << o;
}
