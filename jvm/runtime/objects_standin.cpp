// Provisional Java heap, class table and exception raising, until the collector's heap, the class
// builder and resolver, the exception machinery and the invokers exist. Everything here sits
// behind their own names (gc.h, classresolver.h, exceptions.h, invokers.h) and is replaced in
// place when they land:
// - objects: a kernel-heap handle and a zero-filled kernel-heap block per object (monitor word,
//   then the data); nothing is ever collected;
// - classes: every class object is an instance of java/lang/Class; the boot loader knows a fixed
//   set of classes with the instance layouts the VM reads (String's value, offset and count; the
//   boxes' value words; Throwable's detail message in word 2); array classes are made on
//   request; other loaders see what standin_defineClass or vm_addLoadedClass entered;
// - exceptions: an instance of the named class with its message, pending in the environment;
// - invokers: call the bound native with the invoker's own four arguments.
#include "jvm/runtime/objects_standin.h"

#include <cstdarg>
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/invokers.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/names.h"
#include "ruda/arm/lock.h"
#include "ruda/port/heap.h"
#include "ruda/port/print.h"

namespace {

struct BootClass {
    const char* name;
    const char* super_name;
    u16 instance_size;
    u8 type_code;
};

constexpr u16 kThrowableSize = 5 * 4;
constexpr u32 kMethodTableAlign = 32;

const BootClass kBootClasses[] = {
    {"java/lang/Object", nullptr, 0, 0},
    {"java/lang/Class", "java/lang/Object", 0, 0},
    {"java/lang/String", "java/lang/Object", 3 * 4, 0},
    {"java/lang/Void", "java/lang/Object", 0, kTypeVoid},
    {"java/lang/Boolean", "java/lang/Object", 4, kTypeBoolean},
    {"java/lang/Character", "java/lang/Object", 4, kTypeChar},
    {"java/lang/Float", "java/lang/Number", 4, kTypeFloat},
    {"java/lang/Double", "java/lang/Number", 8, kTypeDouble},
    {"java/lang/Byte", "java/lang/Number", 4, kTypeByte},
    {"java/lang/Short", "java/lang/Number", 4, kTypeShort},
    {"java/lang/Integer", "java/lang/Number", 4, kTypeInt},
    {"java/lang/Long", "java/lang/Number", 8, kTypeLong},
    {"java/lang/Number", "java/lang/Object", 0, 0},
    {"java/lang/Throwable", "java/lang/Object", kThrowableSize, 0},
    {"java/lang/OutOfMemoryError", "java/lang/VirtualMachineError", kThrowableSize, 0},
    {"java/lang/InternalError", "java/lang/VirtualMachineError", kThrowableSize, 0},
    {"java/lang/NullPointerException", "java/lang/RuntimeException", kThrowableSize, 0},
    {"java/lang/IllegalArgumentException", "java/lang/RuntimeException", kThrowableSize, 0},
    {"java/lang/NoClassDefFoundError", "java/lang/LinkageError", kThrowableSize, 0},
    {"java/lang/ClassNotFoundException", "java/lang/Exception", kThrowableSize, 0},
    {"java/lang/UnsatisfiedLinkError", "java/lang/LinkageError", kThrowableSize, 0},
    {"java/lang/LinkageError", "java/lang/Error", kThrowableSize, 0},
    {"java/lang/ThreadDeath", "java/lang/Error", kThrowableSize, 0},
};

struct LoadedClass {
    LoadedClass* next;
    ObjHandle* clazz;
    const char* name; // interned
    ObjHandle* loader;
};

LockWord table_lock;
LoadedClass* loaded;

bool failed(const void* p) {
    return !p || is_error_ptr(p);
}

ObjHandle* bind_handle(u32 info, void* data) {
    auto* h = static_cast<ObjHandle*>(emalloc(sizeof(ObjHandle)));
    if (failed(h)) return nullptr;
    h->data = ptr_word(data);
    h->method_table = info;
    return h;
}

// Zero-filled storage of size bytes behind a monitor word; null when there is none.
void* new_storage(u32 size) {
    auto* block = static_cast<u32*>(emallocz(size + 4));
    if (failed(block)) return nullptr;
    return block + 1;
}

ObjHandle* find_loaded(const char* name, ObjHandle* loader) {
    lock_acquire(&table_lock);
    ObjHandle* found = nullptr;
    for (LoadedClass* c = loaded; c; c = c->next)
        if (c->name == name && c->loader == loader) {
            found = c->clazz;
            break;
        }
    lock_release(&table_lock);
    return found;
}

const BootClass* boot_class(const char* name) {
    for (const BootClass& b : kBootClasses)
        if (!strcmp(b.name, name)) return &b;
    return nullptr;
}

ObjHandle* class_class; // java/lang/Class, made before any other class

// A class object with its one-word method table; the name is interned here. Every class object
// is an instance of java/lang/Class (itself included).
ObjHandle* make_class(const char* name, const char* super_name, u16 instance_size, u8 type_code,
                      ObjHandle* loader) {
    bool is_class_class = !loader && !strcmp(name, "java/lang/Class");
    if (!class_class && !is_class_class &&
        !vm_findClass("java/lang/Class", false, true, nullptr, true, nullptr))
        return nullptr;
    ObjHandle* clazz = gc_newClassBlock();
    if (!clazz) return nullptr;
    // An instance handle's second word must keep its low 5 bits clear (set bits mark arrays).
    auto* block = static_cast<u8*>(emalloc(4 + kMethodTableAlign));
    auto* table =
        failed(block)
            ? nullptr
            : word_ptr<u32>((ptr_word(block) + kMethodTableAlign - 1) & ~(kMethodTableAlign - 1));
    const char* interned = util_internUtf8(name, u32(strlen(name)));
    const char* super = super_name ? util_internUtf8(super_name, u32(strlen(super_name))) : nullptr;
    if (failed(table) || !interned || (super_name && !super)) return nullptr;
    table[0] = ptr_word(clazz);
    VmClass* c = class_of_handle(clazz);
    c->name = ptr_word(interned);
    c->super_name = ptr_word(super);
    c->loader = ptr_word(loader);
    c->method_table = ptr_word(table);
    c->method_table_alloc = ptr_word(block);
    c->instance_size = instance_size;
    c->type_code = type_code;
    c->access = 0x0001;
    c->state = kClassResolved | kClassLinked | kClassInitialised;
    if (is_class_class) class_class = clazz;
    clazz->method_table = class_of_handle(class_class)->method_table;
    return clazz;
}

// The element class of an array descriptor (null for primitive elements); false when the
// descriptor is malformed or the element class is not found.
bool array_element(const char* name, ObjHandle* loader, ObjHandle** element) {
    const char* p = name;
    while (*p == '[')
        p++;
    *element = nullptr;
    if (*p != 'L') return strchr("ZCFDBSIJ", *p) && *p && p[1] == 0;
    u32 length = u32(strlen(p));
    if (length < 3 || p[length - 1] != ';') return false;
    auto* buffer = static_cast<char*>(emalloc(length - 1));
    if (failed(buffer)) return false;
    memcpy(buffer, p + 1, length - 2);
    buffer[length - 2] = 0;
    *element = vm_findClass(buffer, false, false, loader, true, nullptr);
    efree(buffer);
    return *element != nullptr;
}

ObjHandle* make_known_class(const char* name, ObjHandle* loader) {
    if (name[0] == '[') {
        ObjHandle* element;
        if (!array_element(name, loader, &element)) return nullptr;
        ObjHandle* array_loader =
            element ? word_ptr<ObjHandle>(class_of_handle(element)->loader) : nullptr;
        const char* interned = util_lookupUtf8(name);
        if (interned)
            if (ObjHandle* c = find_loaded(interned, array_loader)) return c;
        ObjHandle* clazz = make_class(name, "java/lang/Object", 0, 0, array_loader);
        if (clazz) vm_addLoadedClass(clazz, array_loader);
        return clazz;
    }
    const BootClass* b = loader ? nullptr : boot_class(name);
    if (!b) return nullptr;
    ObjHandle* clazz = make_class(b->name, b->super_name, b->instance_size, b->type_code, nullptr);
    if (clazz) vm_addLoadedClass(clazz, nullptr);
    return clazz;
}

u8 call_native(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env) {
    return word_fn<u8(ObjHandle*, VmMethod*, u32*, ExecEnv*)>(method->code)(receiver, method, args,
                                                                            env);
}

} // namespace

ObjHandle* gc_newObject(ObjHandle* clazz) {
    VmClass* c = class_of_handle(clazz);
    void* data = new_storage(c->instance_size);
    if (!data) return nullptr;
    ObjHandle* h = bind_handle(c->method_table, data);
    if (!h) efree(static_cast<u32*>(data) - 1);
    return h;
}

ObjHandle* gc_newArray(u32 type, u32 length) {
    if (length >= kMaxArrayLength || type < kTypeObject || type > kTypeLong || type == 3)
        return nullptr;
    u32 size = type == kTypeObject ? (length + 1) * 4 : length << (type & 3);
    void* data = new_storage(size);
    if (!data) return nullptr;
    ObjHandle* h = bind_handle(length << 5 | type, data);
    if (!h) efree(static_cast<u32*>(data) - 1);
    return h;
}

ObjHandle* gc_newObjectArray(ObjHandle* element_class, s32 length) {
    if (length < 0) return nullptr;
    ObjHandle* h = gc_newArray(kTypeObject, u32(length));
    if (h) object_data(h)[length] = ptr_word(element_class);
    return h;
}

ObjHandle* gc_newClassBlock() {
    void* data = new_storage(kClassBlockSize);
    if (!data) return nullptr;
    ObjHandle* h = bind_handle(0, data);
    if (!h) {
        efree(static_cast<u32*>(data) - 1);
        return nullptr;
    }
    class_of_handle(h)->self = ptr_word(h);
    return h;
}

bool vm_addLoadedClass(ObjHandle* clazz, ObjHandle* loader) {
    const char* name = class_name(clazz);
    ObjHandle* held = find_loaded(name, loader);
    if (held == clazz) return true;
    if (held) {
        vm_throwByClassName(nullptr, "java/lang/LinkageError",
                            "trying to redefine class %s (bad class loader?)", name);
        return false;
    }
    auto* node = static_cast<LoadedClass*>(emalloc(sizeof(LoadedClass)));
    if (failed(node)) {
        vm_throwOutOfMemoryError();
        return false;
    }
    *node = {nullptr, clazz, name, loader};
    lock_acquire(&table_lock);
    node->next = loaded;
    loaded = node;
    lock_release(&table_lock);
    return true;
}

ObjHandle* vm_findClass(const char* name, bool, bool permanent, ObjHandle* loader,
                        bool not_found_is_error, ObjHandle*) {
    const char* interned = util_lookupUtf8(name);
    ObjHandle* clazz = interned ? find_loaded(interned, loader) : nullptr;
    if (!clazz && !vm_exceptionPending()) clazz = make_known_class(name, loader);
    if (!clazz) {
        if (vm_exceptionPending()) return nullptr;
        if (not_found_is_error)
            vm_throwNoClassDefFoundError(name);
        else
            vm_throwClassNotFoundException(name);
        return nullptr;
    }
    if (permanent) class_of_handle(clazz)->state |= kClassPermanent;
    return clazz;
}

ObjHandle* standin_defineClass(const char* name, const char* super_name, u16 instance_size,
                               u8 type_code, ObjHandle* loader) {
    ObjHandle* clazz = make_class(name, super_name, instance_size, type_code, loader);
    if (!clazz) return nullptr;
    return vm_addLoadedClass(clazz, loader) ? clazz : nullptr;
}

void vm_setPendingException(ExecEnv* env, ObjHandle* exception) {
    if (!env) env = vm_currentEnv();
    if (vm_exception_word & kThreadDeathPending) return;
    bool death =
        exception && !strcmp(class_name(instance_class(exception)), "java/lang/ThreadDeath");
    vm_exception_word = death ? kThreadDeathPending : kExceptionPending;
    if (env) env->exception = ptr_word(exception);
}

void vm_throwByClassName(ExecEnv* env, const char* class_name, const char* format, ...) {
    if (vm_exceptionPending()) return;
    ObjHandle* clazz = vm_findClass(class_name, true, false, nullptr, true, nullptr);
    if (!clazz) return; // NoClassDefFoundError is pending instead
    ObjHandle* exception = gc_newObject(clazz);
    if (exception && format) {
        char message[256];
        va_list ap;
        va_start(ap, format);
        kvsnprintf(message, sizeof message, format, ap);
        va_end(ap);
        ObjHandle* text = vm_newStringFromUtf8(message);
        if (vm_exceptionPending()) return; // OutOfMemoryError took its place
        object_data(exception)[2] = ptr_word(text);
    }
    vm_setPendingException(env, exception);
}

u8 vm_invokeNativeMethod(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env) {
    return call_native(receiver, method, args, env);
}
u8 vm_invokeSynchronizedNativeMethod(ObjHandle* receiver, VmMethod* method, u32* args,
                                     ExecEnv* env) {
    return call_native(receiver, method, args, env);
}
u8 vm_invokeJNIMethod(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env) {
    return call_native(receiver, method, args, env);
}
u8 vm_invokeSynchronizedJNIMethod(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env) {
    return call_native(receiver, method, args, env);
}
VmInvoker vm_lookupJNIInvoker(const char*) {
    return nullptr;
}
