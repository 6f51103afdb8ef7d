// Kernel tests of the VM as the system starts it: a booted kernel with timers, a test archive as
// the built-in class archive, and a body run on the start thread of a new group at priority 10,
// as start-up runs vje_main. The body either calls vje_main itself or creates the VM and calls
// into Java through JNI.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "jvm/vm_entry.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/heap/heapspace.h"
#include "jvm/runtime/javai.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/veltra/vrep.h"
#include "ruda/arm/sched/group.h"
#include "ruda/omap/debug/dbgcon.h"
#include "ruda/port/nv/nv_cfg.h"
#include "sim/testing/harness.h"
#include "tests/support/archive_files.h"
#include "tests/threads/kernel_fixture.h"

namespace vmjava {

inline std::string archive_path(const char* variant) {
    return std::string(VMJAVA_ARCHIVES) + "/" + variant + ".vpk";
}

inline archive_files::Bytes g_archive;
inline int (*g_body)();
inline int g_result;

// The VM group as vje_main prepares it, and the VM created; the start thread's environment.
inline JNIEnv* create_vm() {
    ThreadGroup* group = group_current();
    group->name = ptr_word("JVM");
    vm_group = group;
    JProcStatics* statics = vm_newJProcStatics();
    KCHECK(statics);
    jproc_words(group)[kGroupStatics] = ptr_word(statics);
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    KCHECK(jni_CreateJavaVM(&vm, &env) == JNI_OK);
    KCHECK(vm && env);
    return env;
}

// Runs body in a new group, as start-up runs the VM; the run's result is the body's.
inline sim::testing::RunResult run(const char* variant, int (*body)(),
                                   sim::testing::RunOptions options = {}) {
    g_archive = archive_files::read_file(archive_path(variant));
    g_body = body;
    if (options.timeout_s < 120) options.timeout_s = 120;
    return sim::testing::run_kernel(
        [] {
            // The Java heap's ranges are placed and the %S verb installed with privilege.
            kt::boot(true, vm_format_install);
            nv_cfg_none(); // no NV page: the platform's properties find no record, as under jrun
            KCHECK(!g_archive.empty());
            KCHECK(vrep_initImageFrom(g_archive.data(), u32(g_archive.size())) == 0);
            // Standard output of the groups is the debug channel, as at start.
            for (int which = 0; which < 3; which++)
                group_set_std_device(&group_init_record, which, ptr_word(&dbgcon_device));
            ThreadGroup* group = group_create(group_current());
            KCHECK(!is_error_ptr(group));
            // The VM group never ends (its reference handler waits for ever): the start thread
            // signals when its body is done.
            static Semaphore* done;
            done = sem_create();
            KCHECK(!is_error_ptr(done));
            KernelThread* start = thr_create(
                group,
                [](u32) -> u32 {
                    g_result = g_body();
                    sem_signal(done);
                    return 0;
                },
                0);
            KCHECK(!is_error_ptr(start));
            thr_set_priority(start, 10);
            sem_wait(done);
            return g_result;
        },
        options);
}

// Calls a static void method of a class of the archive; false when it left an exception.
inline bool call_static(JNIEnv* env, const char* clazz_name, const char* method,
                        const char* signature = "()V") {
    jclass c = env->FindClass(clazz_name);
    KCHECK(c);
    jmethodID m = env->GetStaticMethodID(c, method, signature);
    KCHECK(m);
    env->CallStaticVoidMethod(c, m);
    bool ok = !env->ExceptionCheck();
    if (!ok) {
        // What was thrown, for the test's output.
        ObjHandle* e = vm_pendingException();
        char text[160] = "";
        auto* message = e ? word_ptr<ObjHandle>(object_data(e)[2]) : nullptr;
        if (message) vm_stringToUtf8(message, text, sizeof text);
        sim::testing::out("thrown: %s %s\n", e ? ::class_name(instance_class(e)) : "?", text);
    }
    env->ExceptionClear();
    return ok;
}

// The lines of the output in order: each found after the previous one.
inline void expect_in_order(const std::string& output, std::initializer_list<const char*> lines) {
    size_t at = 0;
    for (const char* line : lines) {
        size_t next = output.find(line, at);
        ASSERT_NE(next, std::string::npos) << "missing or out of order: " << line << "\n" << output;
        at = next + 1;
    }
}

inline size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        n++;
    return n;
}

} // namespace vmjava
