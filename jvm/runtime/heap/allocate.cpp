// Allocation of Java objects: storage from the kernel heap's collector entry, a handle from the
// handle space. Nothing here raises OutOfMemoryError; callers turn null into it.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/heap/heapspace.h"
#include "jvm/runtime/javacall.h"
#include "jvm/runtime/jthread.h"
#include "ruda/port/mem/heap.h"

namespace {

constexpr const char* kFinalizerThreadClass = "com/veltra/jproc/JProc$FinalizerThread";

// The running thread is a Java process's finalizer thread.
bool on_finalizer_thread() {
    ExecEnv* env = vm_currentEnv();
    auto* thread = env ? word_ptr<ObjHandle>(env->thread) : nullptr;
    if (!thread || !thread->data || handle_is_array(thread) || !thread->method_table) return false;
    return !strcmp(class_name(instance_class(thread)), kFinalizerThreadClass);
}

} // namespace

ObjHandle* gc_allocObjectStorage(u32 info, u32 size, bool finalizable) {
    u32 header = finalizable ? 8 : 4;
    u32 bytes = header + ((size + 3) & ~3u);
    if (bytes < size) return nullptr;
    auto* block = static_cast<u32*>(emalloc_fromgc(bytes));
    if (!block || is_error_ptr(block)) return nullptr;
    memset(block, 0, bytes);
    if (finalizable) block[0] = 1;
    ObjHandle* h = gc_allocCountedHandleLocked(info, reinterpret_cast<u8*>(block) + header, bytes);
    if (!h) {
        efree_fromgc(block);
        return nullptr;
    }
    return h;
}

ObjHandle* gc_newObject(ObjHandle* clazz) {
    VmClass* c = class_of_handle(clazz);
    bool finalizable = gc_classHasJavaFinalizer(c);
    if (finalizable && on_finalizer_thread()) {
        vm_throwByClassName(nullptr, "java/lang/InternalError",
                            "Can not allocate object with finalizer from finalizer");
        return nullptr;
    }
    ObjHandle* h = gc_allocObjectStorage(c->method_table, c->instance_size, finalizable);
    if (h && finalizable) {
        ObjHandle* finalizer =
            vm_findClass("java/lang/ref/Finalizer", true, true, nullptr, true, nullptr);
        if (finalizer) {
            u32 argument = ptr_word(h);
            vm_invokeMethod(nullptr, finalizer, "register", "(Ljava/lang/Object;)V", nullptr, true,
                            &argument);
        }
        // A failed registration leaves its exception pending: the object is not handed out.
        if (vm_exceptionPending()) return nullptr;
    }
    return h;
}

ObjHandle* gc_newArray(u32 type, u32 length) {
    if (length >= kMaxArrayLength || type < kTypeObject || type > kTypeLong || type == 3)
        return nullptr;
    u32 size = type == kTypeObject ? (length + 1) * 4 : length << (type & 3);
    return gc_allocObjectStorage(length << 5 | type, size, false);
}

ObjHandle* gc_newObjectArray(ObjHandle* element_class, s32 length) {
    if (length < 0) return nullptr;
    ObjHandle* h = gc_newArray(kTypeObject, u32(length));
    if (h) object_data(h)[length] = ptr_word(element_class);
    return h;
}

ObjHandle* gc_newClassBlock() {
    u32 info = vm_classClass ? class_of_handle(vm_classClass)->method_table : 0;
    ObjHandle* h = gc_allocObjectStorage(info, kClassBlockSize, false);
    if (h) class_of_handle(h)->self = ptr_word(h);
    return h;
}

bool gc_isHandleAddress(u32 word) {
    return !(word & 7) && word >= gc_handleStart && word < gc_handleEnd;
}

bool gc_isValidHandle(u32 word) {
    return !word || (gc_isHandleAddress(word) && word_ptr<ObjHandle>(word)->data);
}
