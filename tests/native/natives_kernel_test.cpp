// Natives called directly on a booted kernel and VM (with the kernel timers, in virtual time, so
// waits take exactly their time): waits and their interruption, the first exception of a call,
// the stack-trace elements of recorded frames, the security manager's check and the check of a
// stack native's result.
#include <cstring>
#include <string>

#include "jvm/runtime/util/javastring.h"
#include "native/java/lang/chartables.h"
#include "native/stub_preamble.h"
#include "ruda/omap/tick/tick.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"
#include "tests/jvm/test_loader.h"
#include "tests/jvm/vm_boot.h"

extern "C" {
u8 object_wait(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 object_waitMillis(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 object_waitNanos(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 object_notify(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 throwable_getStackTraceElement(ObjHandle*, VmMethod*, u32*, ExecEnv*);
s32 securitymanager_classDepth(ExecEnv*, JniRef, JniRef);
JniRef securitymanager_getClassContext(ExecEnv*, JniRef);
}

namespace {

void boot_with_timers() {
    vmtest::boot_vm(true);
    KCHECK(InitializeExecEnv(&vmtest::test_env, 0));
}

void run(int (*body)()) {
    static int (*current)();
    current = body;
    sim::testing::RunResult r = sim::testing::run_kernel([] {
        boot_with_timers();
        return current();
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

ObjHandle* new_instance(const char* name) {
    ObjHandle* c = vm_findClass(name, true, true, nullptr, true, nullptr);
    KCHECK(c);
    ObjHandle* o = gc_newObject(c);
    KCHECK(o);
    return o;
}

std::string pending_text() {
    return vmtest::take_exception();
}

std::string text_of(u32 word) {
    char buffer[128];
    return word ? vm_stringToUtf8(word_ptr<ObjHandle>(word), buffer, sizeof buffer) : "(null)";
}

// Milliseconds (in ticks) that a wait of timeout and nanos takes, the monitor held.
u64 wait_ticks(ObjHandle* o, s64 timeout, s32 nanos) {
    u32 args[4] = {ptr_word(o), u32(u64(timeout)), u32(u64(timeout) >> 32), u32(nanos)};
    mon_enter(object_monitor(o));
    u64 start = ticks_now();
    object_waitNanos(nullptr, nullptr, args, nullptr);
    u64 took = ticks_now() - start;
    mon_exit(object_monitor(o));
    KCHECK(!vm_exceptionPending());
    return took;
}

ObjHandle* g_waited;
KernelThread* g_waiter;

u32 notify_later(u32 delay_ms) {
    sleep_ticks(ticks_from_ms(delay_ms));
    mon_enter(object_monitor(g_waited));
    u32 args[1] = {ptr_word(g_waited)};
    object_notify(nullptr, nullptr, args, nullptr);
    mon_exit(object_monitor(g_waited));
    return 0;
}

u32 interrupt_later(u32 delay_ms) {
    sleep_ticks(ticks_from_ms(delay_ms));
    vmtest::test_env.flags |= 0x4000; // as Thread.interrupt0 sets it
    thr_interrupt(g_waiter);
    return 0;
}

TEST(WaitNatives, TimeoutsRoundToMilliseconds) {
    run([] {
        ObjHandle* o = new_instance("java/lang/Object");
        struct {
            s64 timeout;
            s32 nanos;
            u64 ms;
        } cases[] = {{0, 1, 1},      {0, 500000, 1}, {5, 499999, 5},
                     {5, 500000, 6}, {7, 0, 7},      {0, 999999, 1}};
        for (auto c : cases) {
            u64 took = wait_ticks(o, c.timeout, c.nanos);
            if (took < ticks_from_ms(c.ms) || took >= ticks_from_ms(c.ms) + TIMER_LATENCY_TICKS * 4)
                kprintf("wait(%d, %d) took %d ticks\n", s32(c.timeout), c.nanos, s32(took));
            KCHECK(took >= ticks_from_ms(c.ms) &&
                   took < ticks_from_ms(c.ms) + 4 * TIMER_LATENCY_TICKS);
        }
        return 0;
    });
}

TEST(WaitNatives, ZeroAndHugeTimeoutsWaitUntilNotified) {
    run([] {
        g_waited = new_instance("java/lang/Object");
        struct {
            s64 timeout;
            s32 nanos;
            bool with_nanos;
        } cases[] = {
            {0, 0, true}, {0, 0, false}, {s64(1) << 31, 0, false}, {s64(1) << 40, 0, true}};
        for (auto c : cases) {
            kt::spawn(notify_later, 300, 12);
            u32 args[4] = {ptr_word(g_waited), u32(u64(c.timeout)), u32(u64(c.timeout) >> 32),
                           u32(c.nanos)};
            mon_enter(object_monitor(g_waited));
            u64 start = ticks_now();
            if (c.with_nanos)
                object_waitNanos(nullptr, nullptr, args, nullptr);
            else
                object_waitMillis(nullptr, nullptr, args, nullptr);
            u64 took = ticks_now() - start;
            mon_exit(object_monitor(g_waited));
            KCHECK(!vm_exceptionPending());
            KCHECK(took >= ticks_from_ms(300) && took < ticks_from_ms(301));
        }
        return 0;
    });
}

TEST(WaitNatives, InterruptionRaisesAndClearsTheFlag) {
    run([] {
        g_waited = new_instance("java/lang/Object");
        g_waiter = thr_current();
        kt::spawn(interrupt_later, 20, 12);
        u32 args[1] = {ptr_word(g_waited)};
        mon_enter(object_monitor(g_waited));
        object_wait(nullptr, nullptr, args, nullptr);
        mon_exit(object_monitor(g_waited));
        KCHECK(pending_text() == "java/lang/InterruptedException: operation interrupted");
        KCHECK(!(vmtest::test_env.flags & 0x4000));
        // not the owner: notify and wait fail alike; the first exception of a call stays
        object_notify(nullptr, nullptr, args, nullptr);
        vm_throwIllegalArgumentException("second");
        KCHECK(pending_text() ==
               "java/lang/IllegalMonitorStateException: current thread not owner");
        return 0;
    });
}

// A Throwable whose recorded frames are the given descriptions (Strings or classes) and pcs.
ObjHandle* recorded(ObjHandle* const* frames, const u32* pcs, u32 n) {
    ObjHandle* t = new_instance("java/lang/Throwable");
    ObjHandle* f = gc_newObjectArray(vm_objectClass, s32(n));
    ObjHandle* p = gc_newArray(kTypeInt, n);
    KCHECK(f && p);
    for (u32 i = 0; i < n; i++) {
        object_data(f)[i] = ptr_word(frames[i]);
        object_data(p)[i] = pcs[i];
    }
    object_data(t)[0] = ptr_word(p);
    object_data(t)[1] = ptr_word(f);
    return t;
}

u32* element(ObjHandle* t, s32 index) {
    static u32 args[2];
    args[0] = ptr_word(t);
    args[1] = u32(index);
    throwable_getStackTraceElement(nullptr, nullptr, args, nullptr);
    KCHECK(!vm_exceptionPending());
    return args[0] ? object_data(word_ptr<ObjHandle>(args[0])) : nullptr;
}

TEST(StackTraceElements, InitialiserLinesAndIndexes) {
    run([] {
        ObjHandle* lines[] = {
            vm_newStringFromUtf8("\tat a.b.C.<clinit>(C.java:12)"),
            vm_newStringFromUtf8("\tat a.b.C.<clinit>(C.java#7)"),
            vm_newStringFromUtf8("\tat D.<clinit>([unknown]:pc=3)"),
            vm_newStringFromUtf8("\tat E.<clinit>"),
            vm_newStringFromUtf8("\tat Nodot(X.java:1)"),
            nullptr,
        };
        u32 pcs[6] = {};
        ObjHandle* t = recorded(lines, pcs, 6);
        u32* e = element(t, 0);
        KCHECK(e && text_of(e[0]) == "a.b.C" && text_of(e[1]) == "<clinit>");
        KCHECK(text_of(e[2]) == "C.java" && s32(e[3]) == 12 && e[4] == 0);
        e = element(t, 1);
        KCHECK(e && text_of(e[2]) == "C.java" && s32(e[3]) == -1 && e[4] == 7);
        e = element(t, 2); // a line that is not a number
        KCHECK(e && text_of(e[0]) == "D" && text_of(e[2]) == "[unknown]" && s32(e[3]) == -1);
        KCHECK(element(t, 3) == nullptr); // no "("
        KCHECK(element(t, 4) == nullptr); // no "." before it
        KCHECK(element(t, 5) == nullptr); // no description
        KCHECK(element(t, -1) == nullptr);
        KCHECK(element(t, 6) == nullptr);
        ObjHandle* bare = new_instance("java/lang/Throwable");
        KCHECK(element(bare, 0) == nullptr); // nothing recorded
        return 0;
    });
}

TEST(CharacterRoutines, UpperCaseWithoutOneCharacter) {
    // toUpperCaseEx only answers a character when the upper case is one
    struct {
        u16 ch, upper, upper_ex, title;
    } cases[] = {{0x1F80, 0x1F88, 0xFFFF, 0x1F88}, {0x1F88, 0x1F88, 0xFFFF, 0x1F88},
                 {0x00B5, 0x039C, 0x039C, 0x039C}, {0x017F, 0x0053, 0x0053, 0x0053},
                 {0x1FBE, 0x0399, 0x0399, 0x0399}, {0x1FB3, 0x1FBC, 0xFFFF, 0x1FBC},
                 {0x00DF, 0x00DF, 0x00DF, 0x00DF}, {'a', 'A', 'A', 'A'},
                 {0x01C6, 0x01C4, 0x01C4, 0x01C5}};
    for (auto c : cases) {
        EXPECT_EQ(char_toUpperCase(c.ch), c.upper) << std::hex << c.ch;
        EXPECT_EQ(char_toUpperCaseEx(c.ch), c.upper_ex) << std::hex << c.ch;
        EXPECT_EQ(char_toTitleCase(c.ch), c.title) << std::hex << c.ch;
    }
}

NATIVE_METHOD("t/Native", "wrongSize", "()J", test_wrong_size) {
    return p + 1; // a long result is two words
}

TEST(StackNatives, AResultOfTheWrongSizeRaises) {
    run([] {
        static const u8 terse[] = {11, 2}; // ()J
        VmMethod m;
        memset(&m, 0, sizeof m);
        m.terse_signature = ptr_word(terse);
        u32 args[2] = {};
        KCHECK(!test_wrong_size(nullptr, &m, args, &vmtest::test_env));
        KCHECK(pending_text() == "java/lang/InternalError: native result of the wrong size");
        return 0;
    });
}

TEST(SecurityManagerNatives, AManagerNotInitializedRaises) {
    run([] {
        ObjHandle* manager = new_instance("java/lang/SecurityManager"); // no constructor ran
        u32 self = ptr_word(manager), name = ptr_word(vm_newStringFromUtf8("x"));
        KCHECK(securitymanager_classDepth(&vmtest::test_env, &self, &name) == -1);
        KCHECK(pending_text() == "java/lang/SecurityException: security manager not initialized.");
        KCHECK(securitymanager_getClassContext(&vmtest::test_env, &self) == nullptr);
        KCHECK(pending_text() == "java/lang/SecurityException: security manager not initialized.");
        object_data(manager)[1] = 1; // initialized
        KCHECK(securitymanager_classDepth(&vmtest::test_env, &self, &name) == -1);
        KCHECK(!vm_exceptionPending());
        return 0;
    });
}

} // namespace
