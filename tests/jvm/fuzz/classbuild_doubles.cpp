#include "tests/jvm/fuzz/classbuild_doubles.h"

#include <cstdarg>

#include "jvm/runtime/classes/classbuild.h"
#include "jvm/runtime/classes/poolresolve.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/jthread.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/port/mem/heap.h"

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

ObjHandle* last_block;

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
void vm_throwVerifyError(const char*) {
    vm_exception_word = kExceptionPending;
}
// No debugger is attached to these runs.
#if HANDSET_DEBUG_AGENT
u8 debugger_enabled;
#endif
bool vm_currentProcessDebugged() {
    return false;
}
void vm_countStat(ThreadGroup*, ProcessStat, u32) {}
void jvmdi_notifyClassLoad(ObjHandle*) {}
