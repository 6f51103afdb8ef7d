// libFuzzer target: any bytes defined as a class of a class loader (full checks) either become a
// class whose storage is released again without leaving a name behind, or raise an exception;
// never a crash or an access outside the input. The services around the builder are the small
// ones below: a class object from the heap, a table that takes every class, String constants
// marked resolved.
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

u32 vm_current_env;
u32 vm_exception_word;
LockWord vm_poolLock;

void lock_acquire(volatile LockWord*) {}
void lock_release(volatile LockWord*) {}
bool lock_held_by_me(volatile LockWord*) {
    return false;
}
void panic(const char*, int, const char*, ...) {
    __builtin_trap();
}

ObjHandle* last_block; // the class object of the last definition (garbage when it failed)

ObjHandle* gc_newClassBlock() {
    auto* h = static_cast<ObjHandle*>(emallocz(sizeof(ObjHandle)));
    void* data = emallocz(kClassBlockSize);
    if (is_error_ptr(h) || is_error_ptr(data)) __builtin_trap();
    h->data = ptr_word(data);
    class_of_handle(h)->self = ptr_word(h);
    last_block = h;
    return h;
}
ObjHandle* vm_registerClass(ObjHandle* clazz) {
    return clazz;
}
void vm_removeClassFromTables(ObjHandle*) {}
bool vm_resolvePoolEntry(ObjHandle*, u32* pool, u32 index) {
    if ((pool_tags(pool)[index] & 0x7F) != kPoolString) __builtin_trap();
    pool_tags(pool)[index] |= kPoolResolved;
    return true;
}
void vm_throwByClassName(ExecEnv*, const char*, const char*, ...) {
    vm_exception_word = kExceptionPending;
}
void* vm_throwOutOfMemoryError() {
    vm_exception_word = kExceptionPending;
    return nullptr;
}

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
