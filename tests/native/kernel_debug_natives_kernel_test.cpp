// The stops of com.veltra.core.KernelDebug called directly on a booted kernel and VM: a null
// message is refused with an exception, every other call stops the system with its reason in the
// crash report.
#include <string>

#include "native/stub_preamble.h"
#include "tests/jvm/test_loader.h"
#include "tests/jvm/vm_boot.h"

extern "C" {
void kdebug_panic(ExecEnv*, JniRef, JniRef);
void kdebug_kprint_str(ExecEnv*, JniRef, JniRef);
void kdebug_write(ExecEnv*, JniRef, s32);
}

namespace {

void boot() {
    vmtest::boot_vm();
    KCHECK(InitializeExecEnv(&vmtest::test_env, 0));
}

TEST(KernelDebugNatives, PanicWithoutMessageRaisesNullPointerException) {
    sim::testing::RunResult r = sim::testing::run_kernel([] {
        boot();
        u32 none = 0;
        kdebug_panic(&vmtest::test_env, nullptr, &none);
        KCHECK(vmtest::take_exception() == "java/lang/NullPointerException: str");
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Each call stops the system: the report names the natives' source and gives the reason, a
// message from Java as text (its '%' printed as it is).
TEST(KernelDebugNatives, EveryOtherCallStopsTheSystemWithItsReason) {
    struct Case {
        int which;
        const char* reason;
    };
    static const Case kCases[] = {
        {0, "50% %s done"},
        {1, "KernelDebug.kprint_str called from Java!"},
        {2, "KernelDebug.write called from Java!"},
    };
    for (const Case& c : kCases) {
        static int which;
        which = c.which;
        sim::testing::RunResult r = sim::testing::run_kernel([] {
            boot();
            u32 text = ptr_word(vm_newStringFromUtf8("50% %s done"));
            if (which == 0) kdebug_panic(&vmtest::test_env, nullptr, &text);
            if (which == 1) kdebug_kprint_str(&vmtest::test_env, nullptr, &text);
            if (which == 2) kdebug_write(&vmtest::test_env, nullptr, 'x');
            sim::testing::fail("the system did not stop");
            return 1;
        });
        EXPECT_NE(r.output.find("At: native/com/veltra/core/registerNatives:"), std::string::npos)
            << r.output << r.errors;
        // The whole reason: its line ends after it.
        std::string line = std::string("=> ") + c.reason;
        size_t at = r.output.find(line);
        ASSERT_NE(at, std::string::npos) << c.reason << "\n" << r.output << r.errors;
        EXPECT_TRUE(std::string("\r\n").find(r.output[at + line.size()]) != std::string::npos)
            << r.output;
    }
}

} // namespace
