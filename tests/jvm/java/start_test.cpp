// Start of the VM as the system runs it: vje_main creates the VM once and calls Init.main; every
// way out of it stops the system with the text of its cause.
#include "jvm/runtime/jni/jni_internal.h"
#include "tests/jvm/java/vm_java.h"

using namespace sim::testing;

namespace {

struct StopCase {
    const char* variant;
    const char* text;
};

TEST(VmStart, EveryFailureOfTheStartStopsTheSystemWithItsText) {
    const StopCase cases[] = {
        {"noinit", "Could not find class com.veltra.core.Init"},
        {"badmain", "method main() on class com.veltra.core.Init not found"},
        {"throws", "com.veltra.core.Init.main() returned"},
    };
    for (const StopCase& c : cases) {
        RunResult r = vmjava::run(c.variant, [] { return int(vje_main(0)); });
        EXPECT_EQ(r.exit_code, sim::kExitReset) << c.variant << "\n" << r.output << r.errors;
        vmjava::expect_in_order(r.output, {"At: jvm/veltra/vje:", " SYSTEM MALFUNCTION:",
                                           (std::string("  => ") + c.text).c_str()});
        EXPECT_EQ(vmjava::count(r.output, "SYSTEM MALFUNCTION"), 1u) << c.variant;
    }
}

TEST(VmStart, MainRunsOnTheInitThreadOfTheSystemProcessWithNullArguments) {
    RunResult r = vmjava::run("throws", [] { return int(vje_main(0)); });
    vmjava::expect_in_order(r.output, {"main: null arguments", "main: thread Init in system",
                                       "=> com.veltra.core.Init.main() returned"});
}

TEST(VmStart, TheVmIsCreatedOnceAndASecondStartStopsTheSystem) {
    RunResult r = vmjava::run("full", [] {
        JNIEnv* env = vmjava::create_vm();
        // The VM group is the system process, the start thread its Java thread "Init" with the
        // standard JNI table; no debugger: debug mode stays off.
        KCHECK(vm_group == group_current());
        KCHECK(!strcmp(word_ptr<const char>(vm_group->name), "JVM"));
        KCHECK(jproc_words(vm_group)[kGroupJProc] != 0);
        KCHECK(env == jni_env(vm_currentEnv()));
        KCHECK(env->jni_functions == ptr_word(jni_NativeInterface));
        KCHECK(vm_debugMode == 0);
        auto* thread = word_ptr<ObjHandle>(env->thread);
        KCHECK(thread_env(thread) == env && (env->flags & kThreadAlive));
        KCHECK(word_ptr<KernelThread>(env->kernel_thread) == thr_current());
        KCHECK(env->GetVersion() == 0x10002);
        // Every slot of the function table but the four reserved ones holds a function, and the
        // invocation table's last four do.
        for (u32 slot = 0; slot < jni_slot::Count; slot++)
            KCHECK((jni_NativeInterface[slot] != 0) == (slot >= 4));
        for (u32 slot = 0; slot < jni_invoke_slot::Count; slot++)
            KCHECK((jni_InvokeInterface[slot] != 0) == (slot >= 3));

        JavaVM* vms[2] = {nullptr, nullptr};
        jsize n = -1;
        KCHECK(jni_GetCreatedJavaVMs(vms, 2, &n) == 0 && n == 1 && vms[0] && !vms[1]);
        void* got = nullptr;
        KCHECK(vms[0]->GetEnv(&got, JNI_VERSION_1_2) == JNI_OK && got == env);
        KCHECK(vms[0]->GetEnv(&got, JNI_VERSION_1_1) == JNI_OK && got == env);
        KCHECK(vms[0]->GetEnv(&got, 0x10004) == JNI_EVERSION && got == nullptr);
        JavaVM* vm_out = reinterpret_cast<JavaVM*>(0x1234);
        JNIEnv* env_out = reinterpret_cast<JNIEnv*>(0x5678);
        KCHECK(jni_CreateJavaVM(&vm_out, &env_out) == JNI_EEXIST);
        KCHECK(vm_out == reinterpret_cast<JavaVM*>(0x1234));
        KCHECK(env_out == reinterpret_cast<JNIEnv*>(0x5678));
        sim::testing::out("created once\n");
        // As when the loop of start-up runs vje_main in a new group after the first one ended.
        vje_main(0);
        return 3;
    });
    EXPECT_EQ(r.exit_code, sim::kExitReset) << r.output << r.errors;
    vmjava::expect_in_order(
        r.output, {"created once", "At: jvm/veltra/vje:", "  => could not initialise JVM"});
}

TEST(VmStart, NoVmIsReportedBeforeCreation) {
    RunResult r = vmjava::run("full", [] {
        JavaVM* vms[1] = {reinterpret_cast<JavaVM*>(0x99)};
        jsize n = -1;
        KCHECK(jni_GetCreatedJavaVMs(vms, 1, &n) == 0 && n == 0);
        KCHECK(vms[0] == reinterpret_cast<JavaVM*>(0x99));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
