// The crash handler's stages, its hold decision from the hard-wired keys and what a crash inside
// the handler does. The crash screen and the key probe are this test's own:
// the screen writes what it shows on the debug channel as "[row:text]".
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "ruda/arm/crash/crash.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/exceptions/vectors.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/debug/dbgcon.h"
#include "ruda/port/mem/heap.h"
#include "sim/testing/harness.h"

using namespace sim::testing;

// Doubles of the keypad probe and the LCD crash text, put in the crash path's hooks.
s32 fake_panic_print(const char* text, s32 row);
u32 fake_probe_key(u32 key);

namespace {

constexpr u32 kUnmapped = 0x80000010u; // an error code: never mapped

// Test controls, set by each body before it crashes.
volatile u32 g_faulting_shows; // shows that fault before showing
volatile u32 g_probes;
volatile u32 g_press_from, g_press_to; // probe numbers during which key 0 is down
volatile u32 g_press2_from, g_press2_to;

void boot() {
    pagemap_add(sim::kSdramBase, sim::sdram_size());
    pagemap_mark_safe(0x13000000u, 0x100000u);
    vmem_init();
    vectors_init();
    swi_init();
    heap_init();
    con_debug_init();
    KCHECK(crash_page != 0);
    crash_print = fake_panic_print;
    crash_probe_key = fake_probe_key;
}

size_t count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        n++;
    return n;
}

} // namespace

s32 fake_panic_print(const char* text, s32 row) {
    if (g_faulting_shows) {
        g_faulting_shows = g_faulting_shows - 1;
        (void)*word_ptr<volatile u32>(kUnmapped);
    }
    out("[%d:%s]", int(row), text);
    return row;
}

u32 fake_probe_key(u32 key) {
    if (key != 0) return 0;
    u32 n = g_probes = g_probes + 1;
    return (n >= g_press_from && n < g_press_to) || (n >= g_press2_from && n < g_press2_to);
}

// Without a hold the stages run in order: image check, dump, crash page, restart.
TEST(CrashStages, NoHoldDumpsWritesThePageAndRestarts) {
    RunResult r = run_kernel([] {
        boot();
        crash_screen_wait = 0;
        panic("../../ruda/x/y", 12, "code %d", 5);
        return 0;
    });
    EXPECT_EQ(r.exit_code, sim::kExitReset) << r.output << r.errors;
    const std::string& o = r.output;
    size_t head = o.find("\r\nAt: ruda/x/y:12:\r\n SYSTEM MALFUNCTION:\r\n  => code 5\r\n");
    ASSERT_NE(head, std::string::npos) << o;
    // The test executable carries no stored digests: nothing to compare, the image is intact.
    EXPECT_EQ(o.find("MD5 Hashes failed", head), std::string::npos) << o;
    // Stage 2 (hold time not negative), the hold decision's marks, then the restart.
    const char* shows[] = {"[-1:\n\nSystem malfunction\n\n--- restarting]", "[-2:.]", "[-2: .]",
                           "[-2: .]", "[-4:         Restarting...]"};
    size_t at = 0;
    for (const char* s : shows) {
        size_t next = o.find(s, at);
        ASSERT_NE(next, std::string::npos) << s << "\n" << o;
        at = next + 1;
    }
    EXPECT_EQ(o.find("ON HOLD"), std::string::npos) << o;
    EXPECT_EQ(count(o, "\n r0   0x"), 1u) << o;
    EXPECT_EQ(count(o, "\n cpsr 0x"), 1u) << o;
}

// A negative hold time shows nothing for stage 2 and does not watch the keys.
TEST(CrashStages, NegativeHoldTimeShowsNoMalfunctionScreen) {
    RunResult r = run_kernel([] {
        boot();
        panic("f", 1, "x");
        return 0;
    });
    EXPECT_EQ(r.exit_code, sim::kExitReset) << r.output << r.errors;
    EXPECT_EQ(r.output.find("System malfunction"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("[-4:         Restarting...]"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\r\nBacktrace:\r\n    pc         sp         fp\r\n"),
              std::string::npos)
        << r.output;
}

// The keys decide the hold: two rounds in a row with key 0 down hold the handset (crash-keys
// flag 1, hold time 1); with the flag 0 it always holds. A held handset restarts after two key
// changes.
TEST(CrashStages, KeysHoldTheHandsetAndTwoChangesRestartIt) {
    struct Case {
        u8 reboot_flag;
        u32 press_from, press_to;
        bool holds;
    } cases[] = {
        {1, 3, 10, true}, // held down for several rounds
        {1, 3, 4, false}, // a single round is a bounce
        {1, 0, 0, false}, // never pressed
        {0, 0, 0, true},  // flag 0: always held
    };
    for (const Case& c : cases) {
        static Case s_case;
        s_case = c;
        RunResult r = run_kernel([] {
            boot();
            crash_screen_wait = 1;
            crash_reboot = s_case.reboot_flag;
            g_press_from = s_case.press_from;
            g_press_to = s_case.press_to;
            // After the decision, one press and release in the hold loop.
            g_press2_from = 1500;
            g_press2_to = 1510;
            assert_failed("../a/b.cpp", 3, "n > 0");
            return 0;
        });
        const std::string& o = r.output;
        EXPECT_EQ(r.exit_code, sim::kExitReset) << o << r.errors;
        EXPECT_NE(o.find("\r\na/b.cpp:3: Assertion \"n > 0\" failed\r\n"), std::string::npos) << o;
        EXPECT_EQ(o.find("[-1:              --ON HOLD--]") != std::string::npos, c.holds) << o;
        if (c.reboot_flag) {
            EXPECT_NE(o.find(c.holds ? "[-2:.][-2: _]" : "[-2:.][-2: .]"), std::string::npos) << o;
        }
        if (c.holds) {
            // Stage 3: lr, pc and the build tag, the compact backtrace; then the hold loop.
            EXPECT_NE(o.find("\r\n   LR        PC     Build\r\n"), std::string::npos) << o;
            EXPECT_NE(o.find("[-4:=> Press POWER to restart]"), std::string::npos) << o;
            EXPECT_NE(o.find("[-2:   _][-2:^^^^^][-2:^^^^^][-4:         Restarting...]"),
                      std::string::npos)
                << o;
            // On the channel the compact backtrace, then the full one of the dump.
            EXPECT_EQ(count(o, "\r\nBacktrace:\r\n"), 2u) << o;
            EXPECT_NE(o.find("\r\nBacktrace:\r\n    pc "), std::string::npos) << o;
        } else {
            EXPECT_EQ(count(o, "\r\nBacktrace:\r\n"), 1u) << o;
        }
        EXPECT_EQ(count(o, "\n r0   0x"), 1u) << o;
    }
}

// A crash inside the crash handler goes on with the stages not yet begun and shows the
// secondary malfunction; each stage runs once and the first cause stays in the report.
TEST(CrashStages, CrashInsideTheHandlerContinuesWithTheNextStage) {
    RunResult r = run_kernel([] {
        boot();
        crash_screen_wait = 0;
        g_faulting_shows = 1; // the first show (stage 2) faults
        panic("k.cpp", 9, "first cause");
        return 0;
    });
    const std::string& o = r.output;
    EXPECT_EQ(r.exit_code, sim::kExitReset) << o << r.errors;
    size_t first = o.find("  => first cause\r\n");
    size_t second = o.find("\r\n\r\n SYSTEM MALFUNCTION:\r\n  => Data Abort: ", first);
    ASSERT_NE(first, std::string::npos) << o;
    ASSERT_NE(second, std::string::npos) << o;
    EXPECT_NE(o.find("[-1:<>Secondary malfunction<>\n=>Remove Battery to Reset]"),
              std::string::npos)
        << o;
    EXPECT_EQ(o.find("System malfunction\n"), std::string::npos) << o;
    EXPECT_EQ(count(o, "first cause"), 1u) << o;
    EXPECT_EQ(count(o, "\n r0   0x"), 1u) << o;
    EXPECT_NE(o.find("[-4:         Restarting...]"), std::string::npos) << o;
}

// When the handler keeps crashing, and when the restart itself fails, the handset is reset
// plainly instead of entering the handler for ever.
TEST(CrashStages, RepeatedCrashesInTheHandlerEndInAPlainRestart) {
    RunResult r = run_kernel([] {
        boot();
        crash_screen_wait = 0;
        g_faulting_shows = 1000; // every show faults
        panic("k.cpp", 9, "first cause");
        return 0;
    });
    const std::string& o = r.output;
    EXPECT_FALSE(r.timed_out) << o;
    EXPECT_EQ(r.exit_code, sim::kExitReset) << o << r.errors;
    EXPECT_EQ(count(o, "first cause"), 1u) << o;
    EXPECT_LE(count(o, "Data Abort: "), 3u) << o;
}

namespace {

char g_trace[3][400];

// Three frames of distinct functions below the test body; the innermost takes its own frame as
// the crashed state and writes the backtrace in the three forms.
__attribute__((noinline)) void trace_here() {
    crash_regs.r[11] = u32(uptr(__builtin_frame_address(0)));
    crash_regs.r[13] = crash_regs.r[11];
    crash_regs.r[15] = u32(uptr(&trace_here));
    backtrace(g_trace[0], sizeof g_trace[0], false);
    backtrace(g_trace[1], sizeof g_trace[1], true);
    backtrace(g_trace[2], 120, false); // room for two frames only
}
__attribute__((noinline)) void trace_one_below() {
    trace_here();
    g_trace[0][399] = 0; // not a tail call
}
__attribute__((noinline)) void trace_two_below() {
    trace_one_below();
    g_trace[1][399] = 0;
}

} // namespace

// The backtrace follows the frame chain through each caller, in full and compact form, and
// stops with " ..." when the buffer runs out of room.
TEST(CrashStages, BacktraceFollowsTheFrameChainAndStopsWhenFull) {
    RunResult r = run_kernel([] {
        boot();
        trace_two_below();
        for (const char* t : g_trace)
            out("[trace]%s[end]", t);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
    std::smatch m;
    const std::string& o = r.output;
    // Full: the crashed pc, then one line per frame (at least the two callers and the body).
    ASSERT_TRUE(std::regex_search(
        o, m,
        std::regex(
            R"(\[trace\]\nBacktrace:\n    pc         sp         fp\n((?: 0x[0-9a-f]{8}){3}\n){4,}\[end\])")))
        << o;
    // Compact: eight-digit return addresses, a line break after every second.
    EXPECT_TRUE(std::regex_search(
        o, std::regex(R"(\[trace\]\nBacktrace:\n [0-9A-F]{8},[0-9A-F]{8},\n[0-9A-F]{8},)")))
        << o;
    // The short buffer: cut with " ..." and never past its end.
    ASSERT_TRUE(
        std::regex_search(o, m, std::regex(R"(\[trace\](\nBacktrace:[^\[]*) \.\.\.\n\[end\])")))
        << o;
    EXPECT_LT(m[1].length() + 5, 120);
}

// A message longer than the report buffer is cut at its end; the crash path still restarts.
TEST(CrashStages, ReportIsCutAtTheBufferEnd) {
    RunResult r = run_kernel([] {
        boot();
        static char text[2000];
        for (u32 i = 0; i < sizeof text - 1; i++)
            text[i] = char('a' + i % 26);
        panic("f", 1, "%s", text);
        return 0;
    });
    EXPECT_EQ(r.exit_code, sim::kExitReset) << r.output << r.errors;
    size_t at = r.output.find("  => abcdefghij");
    ASSERT_NE(at, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("klmnopqrstuvwxyz", at + 1500), std::string::npos);
    EXPECT_NE(r.output.find("[-4:         Restarting...]"), std::string::npos) << r.output;
}

// Only faults of user, IRQ and system mode go to the virtual-memory layer first; a fault in
// supervisor mode is reported at once.
TEST(CrashStages, SupervisorModeFaultsSkipTheVirtualMemoryLayer) {
    for (u32 mode : {PSR_SYS, PSR_SVC}) {
        static u32 s_mode;
        s_mode = mode;
        RunResult r = run_kernel([] {
            boot();
            arm_cpsr_write(s_mode | PSR_I | PSR_F);
            (void)*word_ptr<volatile u32>(kUnmapped);
            return 0;
        });
        EXPECT_EQ(r.exit_code, sim::kExitReset) << r.output << r.errors;
        EXPECT_EQ(r.output.find("** Unchecked reference") != std::string::npos, mode == PSR_SYS)
            << r.output;
        EXPECT_NE(r.output.find("\r\n(dereferenced \""), std::string::npos) << r.output;
    }
}
