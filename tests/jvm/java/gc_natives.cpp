// The natives of t/Gc: collections, handles as ints, counts and class bytes.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/gc/collector.h"
#include "jvm/runtime/gc/gc_entry.h"
#include "jvm/runtime/heap/heapspace.h"
#include "jvm/runtime/jni/jni.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/names.h"
#include "jvm/veltra/vrep.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

extern "C" {

u8 test_gc_collect(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    gc_collectGarbage(args[0]);
    return true;
}

u8 test_gc_handle_of(ObjHandle*, VmMethod*, u32*, ExecEnv*) {
    return true; // the handle is the argument word already: it stays as the result
}

u8 test_gc_collect_with(ObjHandle*, VmMethod*, u32*, ExecEnv*) {
    gc_collectGarbage(0);
    return true;
}

jboolean test_gc_collect_holding(JNIEnv* env, jclass, jobject weak) {
    jfieldID referent = env->GetFieldID(env->FindClass("java/lang/ref/Reference"), "referent",
                                        "Ljava/lang/Object;");
    jobject o = env->GetObjectField(weak, referent);
    // Only this word of the native's frame holds the handle during the collection.
    volatile u32 kept = *reinterpret_cast<u32*>(o);
    env->DeleteLocalRef(o);
    gc_collectGarbage(0);
    jobject again = env->GetObjectField(weak, referent);
    return again && *reinterpret_cast<u32*>(again) == kept && gc_isValidHandle(kept);
}

u8 test_gc_handles_total(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    args[0] = vm_stats.handles_total;
    return true;
}

u8 test_gc_handles_used(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    args[0] = vm_stats.handles_used;
    return true;
}

u8 test_gc_storage_bytes(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    args[0] = vm_stats.jalloc_bytes;
    return true;
}

u8 test_gc_is_loaded(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    char name[128];
    vm_stringToUtf8(word_ptr<ObjHandle>(args[0]), name, sizeof name);
    const char* interned = util_lookupUtf8(name);
    args[0] = interned && vm_lookupLoadedClass(interned, word_ptr<ObjHandle>(args[1])) ? 1 : 0;
    return true;
}

u8 test_gc_class_bytes(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    char path[160];
    vm_stringToUtf8(word_ptr<ObjHandle>(args[0]), path, sizeof path - 8);
    strcat(path, ".class");
    VrepMember member;
    ObjHandle* bytes = nullptr;
    if (vrep_openFile(path, &member) == 0) {
        bytes = gc_newArray(kTypeByte, member.length);
        if (bytes) memcpy(object_data(bytes), member.buffer, member.length);
        efree(member.buffer);
    }
    args[0] = ptr_word(bytes);
    return true;
}

u8 test_gc_heap_statistics(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    args[0] = ptr_word(gc_heapStatistics());
    return !vm_exceptionPending();
}

u8 test_gc_reference_lock(ObjHandle*, VmMethod*, u32* args, ExecEnv*) {
    args[0] = gc_references.lock_slot ? *gc_references.lock_slot : 0;
    return true;
}

jobject test_gc_take_pending(JNIEnv* env, jclass) {
    jclass reference = env->FindClass("java/lang/ref/Reference");
    jmethodID get = env->GetStaticMethodID(reference, "getPending", "()Ljava/lang/ref/Reference;");
    return env->CallStaticObjectMethod(reference, get);
}

void test_gc_native_finalize(JNIEnv* env, jobject self) {
    jfieldID value = env->GetFieldID(env->FindClass("t/Gc$NativeFinal"), "value", "I");
    kprintf("native finalize of value %d\n", env->GetIntField(self, value));
}

// A stack native: the receiver is the substitute handle, its data the dead object's.
u8 test_gc_stack_finalize(ObjHandle* self, VmMethod*, u32*, ExecEnv*) {
    kprintf("stack finalize of value %d (method table %ux)\n", int(object_data(self)[0]),
            self->method_table);
    return true;
}

} // extern "C"
