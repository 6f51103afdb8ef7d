// Kernel tests of the VM: a booted scheduler (the body runs as a thread, so class and loader
// monitors work), the name table, an execution environment for the running thread, the class
// library's rt.vpk as the built-in archive, the bootstrap of the well-known classes, and a body
// run in a fresh handset.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "jvm/runtime/classes/classbuild.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/heap/heapspace.h"
#include "jvm/runtime/util/names.h"
#include "jvm/veltra/vrep.h"
#include "ruda/port/nv/nv_cfg.h"
#include "sim/testing/harness.h"
#include "tests/jvm/classfile_writer.h"
#include "tests/support/archive_files.h"
#include "tests/support/kernel_boot.h"
#include "tests/threads/kernel_fixture.h"

namespace vmtest {

inline ExecEnv test_env;

// Names, an environment and the built-in class archive; no class is loaded yet. With timers, the
// kernel's timers run too (for natives that sleep or wait with a timeout).
inline void boot_names_and_archive(bool timers = false) {
    kt::boot(timers, gc_initHandleSpace); // the Java heap's ranges are reserved at start
    nv_cfg_none(); // no NV page: the platform's properties find no record, as under jrun
    KCHECK(util_initNames());
    memset(&test_env, 0, sizeof test_env);
    vm_current_env = ptr_word(&test_env);
    vm_exception_word = 0;
    static archive_files::Bytes runtime = archive_files::read_file(RT_VPK);
    KCHECK(!runtime.empty());
    KCHECK(vrep_initImageFrom(runtime.data(), u32(runtime.size())) == 0);
}

// As at VM start: the first class lookup bootstraps the well-known classes.
inline void boot_vm(bool timers = false) {
    boot_names_and_archive(timers);
    vm_beginBootstrap();
    KCHECK(vm_findClass("java/lang/Object", false, true, nullptr, true, nullptr));
    KCHECK(!vm_bootstrapping() && !vm_exceptionPending());
}

inline void run(void (*body)()) {
    static void (*current)();
    current = body;
    sim::testing::RunResult r = sim::testing::run_kernel([] {
        boot_vm();
        current();
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// Defines a class file for loader (null: the boot loader); null with an exception pending.
inline ObjHandle* define(const Bytes& bytes, ObjHandle* loader, const char* name = nullptr) {
    return vm_defineClass(bytes.data(), bytes.data() + bytes.size(), loader, name);
}

// A class with nothing but its name and superclass, defined for loader; for an array descriptor,
// its element class is defined so and the array class is found.
inline ObjHandle* plain_class(const std::string& name, ObjHandle* loader,
                              const std::string& super = "java/lang/Object") {
    if (name[0] == '[') {
        size_t at = name.find_first_not_of('[');
        if (name[at] == 'L' && !plain_class(name.substr(at + 1, name.size() - at - 2), loader))
            return nullptr;
        return vm_findClass(name.c_str(), false, false, loader, true, nullptr);
    }
    ClassFileWriter w;
    w.named(name, super);
    return define(w.bytes(), loader, name.c_str());
}

} // namespace vmtest
