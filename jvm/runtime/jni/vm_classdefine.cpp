// Finding and defining classes for the class library: lookups by loader or by the loader of a
// calling class, and classes defined from bytes (checked, built, linked and handed to the loader).
#include <cstring>

#include "jvm/runtime/classes/classbuild.h"
#include "jvm/runtime/classes/classlink.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/jni/vminterface.h"
#include "jvm/runtime/jni/vminterface_util.h"
#include "jvm/runtime/util/names.h"
#include "ruda/port/mem/heap.h"

using namespace vmiface;

namespace {

// ExecEnv flags: the class resolver is walking a superclass chain on this thread.
constexpr u32 kWalkingChain = 0x10;

// A class name with '.' turned into '/', in stack storage or the heap.
struct SlashName {
    char stack[128];
    char* text = nullptr;

    bool make(const char* name) {
        u32 length = u32(strlen(name));
        text = length < sizeof stack ? stack : static_cast<char*>(emalloc(length + 1));
        if (!text || is_error_ptr(text)) {
            text = nullptr;
            vm_throwOutOfMemoryError();
            return false;
        }
        for (u32 i = 0; i <= length; i++)
            text[i] = name[i] == '.' ? '/' : name[i];
        return true;
    }
    ~SlashName() {
        if (text && text != stack) efree(text);
    }
};

// Tells the loader of the class about it through its addClass; false when that raised.
bool add_to_loader(ExecEnv* env, ObjHandle* loader, ObjHandle* clazz) {
    const char* key[2];
    util_lookupNameAndType("addClass", "(Ljava/lang/Class;)V", key);
    VmMethod* add =
        key[0] && key[1] ? vm_findMethodInChain(instance_class(loader), key[0], key[1]) : nullptr;
    if (!add) return true;
    u32 argument = ptr_word(clazz);
    u64 ignored;
    return call_method(env, loader, add, &argument, &ignored);
}

} // namespace

JRef vm_findSystemClass(ExecEnv* env, const char* name) {
    ObjHandle* clazz = vm_findLoadedClass(nullptr, name);
    return clazz && !vm_exceptionPending() ? local(env, clazz) : nullptr;
}

JRef vm_findClassFromLoader(ExecEnv* env, const char* name, bool initialise, JRef loader,
                            bool throw_error) {
    SlashName slash;
    if (!slash.make(name)) return nullptr;
    ObjHandle* clazz =
        vm_findClass(slash.text, initialise, false, ref_handle(loader), throw_error, nullptr);
    return local(env, clazz);
}

JRef vm_findClassFromCaller(ExecEnv* env, const char* name, bool initialise, JRef caller) {
    ObjHandle* from = ref_handle(caller);
    SlashName slash;
    if (!slash.make(name)) return nullptr;
    ObjHandle* loader = from ? class_loader(from) : nullptr;
    ObjHandle* domain =
        from ? word_ptr<ObjHandle>(class_of_handle(from)->protection_domain) : nullptr;
    return local(env, vm_findClass(slash.text, initialise, false, loader, false, domain));
}

jclass vm_defineClassFromBytes(JNIEnv* jenv, const char* name, jobject loader_ref,
                               const jbyte* data, jsize length, jobject protection_domain) {
    ExecEnv* env = env_of(jenv);
    const u8* bytes = reinterpret_cast<const u8*>(data);
    if (!bytes || length < 0) {
        vm_throwByClassName(nullptr, "java/lang/ClassFormatError", "Truncated class file");
        return nullptr;
    }
    SlashName slash;
    if (name && !slash.make(name)) return nullptr;
    ObjHandle* loader = jni_handle(loader_ref);
    ObjHandle* clazz = vm_defineClass(bytes, bytes + length, loader, name ? slash.text : nullptr);
    if (!clazz) return nullptr;
    VmClass* c = class_of_handle(clazz);
    c->protection_domain = ptr_word(jni_handle(protection_domain));
    // A class defined while this thread walks a superclass chain (its loader was asked for a
    // superclass) cannot link before the walk ends; it links when it is first used.
    if (!(env->flags & kWalkingChain) && !vm_ensureClassLinked(clazz)) {
        if (!(c->state & kClassLinked)) return nullptr;
        vm_clearException(); // linked by another thread meanwhile
    }
    if (loader && !add_to_loader(env, loader, clazz)) return nullptr;
    c->state |= kClassLoaderDefined;
    return reinterpret_cast<jclass>(local(env, clazz));
}
