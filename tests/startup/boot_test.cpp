// The system image boots: banner, init messages in order, the virtual machine up to the class
// library's Init.main, whose platform start stays up; and an Init.main that returns stops the
// system, whose restart boots the whole handset again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "sim/testing/harness.h"

using namespace sim::testing;

namespace {

size_t count(const std::string& o, const std::string& what) {
    size_t n = 0;
    for (size_t p = o.find(what); p != std::string::npos; p = o.find(what, p + 1))
        n++;
    return n;
}

// Each text found after the one before it.
void expect_in_order(const std::string& o, const std::vector<const char*>& steps) {
    size_t at = 0;
    for (const char* s : steps) {
        size_t next = o.find(s, at);
        ASSERT_NE(next, std::string::npos) << "missing or out of order: " << s << "\n" << o;
        at = next;
    }
}

} // namespace

TEST(Boot, PlatformStartsInOrderAndStaysTenMinutes) {
    std::string images = bin_dir() + "/../images/";
    std::string work = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/boot_test_nand.img";
    ASSERT_EQ(system(("cp '" + images + "nand.img' '" + work + "'").c_str()), 0);
    RunResult r = run_program(bin_dir() + "/jcrvl",
                              {"--nand", work, "--sd", images + "sd.img", "--time", "virtual",
                               "--limit", "600"},
                              280);
    remove(work.c_str());
    // The system never stops by itself: the run ends at its (virtual) time limit.
    ASSERT_EQ(r.exit_code, sim::kExitTimeLimit) << r.output << r.errors;
    const std::string& o = r.output;
    // The banner is the first line: name, release, (date, user@host, compiler).
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(o, m, std::regex(R"(^Veltra OS \S+ \([^,]+, [^@]+@[^,]+, .+\)\r?\n)")))
        << o;
    // Init messages in the table's order, then the flash mount, then the VM up to Init.main of the
    // class library read from rt.vpk on /ffs0, which starts the platform's services in order.
    expect_in_order(o, {"SDRAM: found 64MB", "mmu enabled", "mount_tffs_volumes", "ffs_mountall",
                        "Init: the Java platform starts", "Init: reference and finalizer threads",
                        "Init: OS event reader", "Init: device event waiters", "Init: input thread",
                        "Init: power event waiter", "Init: key sounds", "Init: applications",
                        "Init: started"});
    // The drivers' news reaches the Java side: the ports' OS events, the card's hard-drive states
    // and the battery monitor's first report.
    expect_in_order(o, {"Init: OS event reader", "OS event: uart OSAdd "});
    expect_in_order(o, {"Init: device event waiters", "device event: HD 2"});
    EXPECT_NE(o.find("power event: source "), std::string::npos) << o;
    // Ten minutes without a restart, a stop or a sanitizer's report.
    EXPECT_EQ(count(o, "Veltra OS "), 1u) << o;
    EXPECT_EQ(count(o, "Init: the Java platform starts"), 1u) << o;
    EXPECT_EQ(o.find("SYSTEM MALFUNCTION"), std::string::npos) << o;
    EXPECT_EQ(o.find("returned"), std::string::npos) << o;
    EXPECT_EQ(o.find("failed:"), std::string::npos) << o;
    EXPECT_EQ((o + r.errors).find("runtime error"), std::string::npos) << o << r.errors;
}

TEST(Boot, InitMainThatReturnsStopsAndTheHandsetRestarts) {
    // The default layout with a class library whose Init returns after twenty seconds.
    std::string bin = bin_dir(), images = bin + "/../images/";
    std::string work = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/boot_test_held.img";
    ASSERT_EQ(system(("cp '" + images + "nand.img' '" + work + "' && '" + bin + "/nandimg' put '" +
                      work + "' 0 /jre/lib/ext/rt.vpk '" + images + "held_20s/rt.vpk'")
                         .c_str()),
              0);
    RunResult r = run_program(bin + "/jcrvl",
                              {"--nand", work, "--sd", images + "sd.img", "--time", "virtual",
                               "--limit", "70"},
                              200);
    remove(work.c_str());
    ASSERT_EQ(r.exit_code, sim::kExitTimeLimit) << r.output << r.errors;
    const std::string& o = r.output;
    expect_in_order(o, {"ffs_mountall", " SYSTEM MALFUNCTION:",
                        "  => com.veltra.core.Init.main() returned", "Veltra OS ", "ffs_mountall",
                        "  => com.veltra.core.Init.main() returned"});
    size_t boots = count(o, "Veltra OS "), stops = count(o, "=> com.veltra.core.Init.main() returned");
    EXPECT_GE(stops, 2u) << o;
    EXPECT_LE(boots - stops, 1u) << o;
}

// The entry code clears the zero-initialised data and then runs the image's constructors, so a
// computed first value and a self-registering object are there when the kernel starts, and a
// value the host left behind is not.
TEST(Boot, EntryCodeClearsDataThenRunsTheConstructors) {
    RunResult r = run_program(bin_dir() + "/constructors_image", {"--limit", "20"}, 30);
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.errors.find("sim: computed 0x1235 0x246a listed 2 tags 21 host 0 blank 0\n"),
              std::string::npos)
        << r.errors;
}
