// Inspection of the calling Java stack for the security manager, the access controller and the
// object input stream: caller frames and classes, the loader of the nearest class of a class
// loader, class depths and the class context.
#include <cstring>

#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/jni/vminterface.h"
#include "jvm/runtime/jni/vminterface_util.h"
#include "jvm/runtime/util/classof.h"
#include "jvm/runtime/util/javastring.h"

using namespace vmiface;

namespace {

JavaFrame* previous(const JavaFrame* f) {
    return word_ptr<JavaFrame>(f->previous);
}
VmMethod* method_of(const JavaFrame* f) {
    return word_ptr<VmMethod>(f->method);
}
ObjHandle* class_of_frame(const JavaFrame* f) {
    return word_ptr<ObjHandle>(method_of(f)->clazz);
}
// Frames that count for the caller: they run a method, and not Method.invoke.
bool counts(const JavaFrame* f) {
    return f->method && method_of(f) != vm_reflectInvokeMethod;
}
bool runs_java(const JavaFrame* f) {
    return f->method && !(method_of(f)->access & kAccNative);
}

// The frame at which the inspections stop: that of the innermost privileged action whose class
// has the boot loader; null when there is none.
const JavaFrame* trusted_privileged_frame(const ExecEnv* env) {
    auto* record = word_ptr<const PrivilegedRecord>(env->privileged);
    if (!record || class_loader(word_ptr<ObjHandle>(record->clazz))) return nullptr;
    return word_ptr<const JavaFrame>(record->frame);
}

// The first frame running Java code whose class has a class loader, and its depth among such
// frames; null at the stop frame or the end of the stack.
JavaFrame* nearest_loader_frame(ExecEnv* env, s32* depth) {
    const JavaFrame* stop = trusted_privileged_frame(env);
    s32 n = 0;
    for (JavaFrame* f = env_frame(env); f; f = previous(f)) {
        if (f == stop) break;
        if (!runs_java(f)) continue;
        if (class_loader(class_of_frame(f))) {
            *depth = n;
            return f;
        }
        n++;
    }
    *depth = -1;
    return nullptr;
}

} // namespace

JavaFrame* vm_getCallerFrame(JavaFrame* frame, s32 depth) {
    JavaFrame* f = frame;
    for (s32 n = depth; f && n > 0;) {
        f = previous(f);
        if (f && counts(f)) n--;
    }
    while (f && !counts(f))
        f = previous(f);
    return f;
}

ObjHandle* vm_getCallerClass(ExecEnv* env, s32 depth) {
    env = env_of(env);
    JavaFrame* f = env ? vm_getCallerFrame(env_frame(env), depth) : nullptr;
    return f ? class_of_frame(f) : nullptr;
}

JRef vm_getCallerClassRef(ExecEnv* env, s32 depth) {
    return local(env, vm_getCallerClass(env, depth));
}

JRef vm_currentClassLoader(ExecEnv* env) {
    env = env_of(env);
    s32 depth;
    JavaFrame* f = nearest_loader_frame(env, &depth);
    return f ? local(env, class_loader(class_of_frame(f))) : nullptr;
}

JRef vm_currentLoadedClass(ExecEnv* env) {
    env = env_of(env);
    s32 depth;
    JavaFrame* f = nearest_loader_frame(env, &depth);
    return f ? local(env, class_of_frame(f)) : nullptr;
}

s32 vm_classLoaderDepth(ExecEnv* env) {
    s32 depth;
    nearest_loader_frame(env_of(env), &depth);
    return depth;
}

s32 vm_classDepth(ExecEnv* env, JRef name_ref) {
    env = env_of(env);
    ObjHandle* name = required(name_ref);
    if (!name) return -1;
    char wanted[256];
    vm_stringToUtf8(name, wanted, sizeof wanted);
    for (char* c = wanted; *c; c++)
        if (*c == '.') *c = '/';
    s32 n = 0;
    for (JavaFrame* f = env_frame(env); f; f = previous(f)) {
        if (!runs_java(f)) continue;
        if (!strncmp(class_name(class_of_frame(f)), wanted, 255)) return n;
        n++;
    }
    return -1;
}

JRef vm_getClassContext(ExecEnv* env) {
    env = env_of(env);
    u32 n = 0;
    for (JavaFrame* f = env_frame(env); f; f = previous(f))
        if (runs_java(f)) n++;
    ObjHandle* array = new_array_of(vm_classClass, n);
    if (!array) return nullptr;
    u32 at = 0;
    for (JavaFrame* f = env_frame(env); f; f = previous(f))
        if (runs_java(f)) object_data(array)[at++] = ptr_word(class_of_frame(f));
    return local(env, array);
}

JRef vm_latestUserDefinedLoader(ExecEnv* env) {
    env = env_of(env);
    const JavaFrame* stop = trusted_privileged_frame(env);
    for (JavaFrame* f = env_frame(env); f; f = previous(f)) {
        if (f == stop) break;
        if (!f->method) continue;
        if (ObjHandle* loader = class_loader(class_of_frame(f))) return local(env, loader);
    }
    return nullptr;
}

void vm_requestGarbageCollection() {
    gc_idleCollect(-1);
}

void vm_ignoreTraceRequest(u32) {}

JRef vm_verifierIdentity(ExecEnv*, JRef object) {
    return object;
}

bool vm_verifierSamePackage(ExecEnv*, JRef class1, JRef class2) {
    ObjHandle* a = required(class1);
    ObjHandle* b = a ? required(class2) : nullptr;
    return a && b && vm_isSamePackage(a, b);
}
