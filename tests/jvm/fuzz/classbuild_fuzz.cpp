// libFuzzer target: any bytes defined as a class of a class loader (full checks) either become a
// class whose storage is released again without leaving a name behind, or raise an exception;
// never a crash or an access outside the input. The services around the builder are the small
// ones of classbuild_doubles.cpp.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "jvm/runtime/classes/classbuild.h"
#include "jvm/runtime/classes/poolresolve.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/util/names.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/port/mem/heap.h"
#include "sim/sim.h"
#include "tests/jvm/fuzz/classbuild_doubles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (sim::host_init(), util_initNames());
    if (!started) __builtin_trap();
    std::vector<uint8_t> file(data, data + size); // reads past the end are caught
    static ObjHandle loader;
    u32 names = util_nameCount();
    vm_exception_word = 0;
    last_block = nullptr;
    ObjHandle* clazz = vm_defineClass(file.data(), file.data() + file.size(), &loader, nullptr);
    if (!clazz) {
        if (!vm_exception_word || util_nameCount() != names) __builtin_trap();
        if (last_block) {
            efree(word_ptr<void>(last_block->data));
            efree(last_block);
        }
        return 0;
    }
    if (vm_exception_word || class_loader(clazz) != &loader) __builtin_trap();
    void* block = word_ptr<void>(clazz->data);
    vm_freeClassData(clazz);
    if (util_nameCount() != names) __builtin_trap();
    efree(block);
    efree(clazz);
    return 0;
}
