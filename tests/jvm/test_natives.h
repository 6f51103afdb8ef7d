// Natives for kernel tests of the VM interface: a Java method's invoker is replaced by one that
// runs a test function the way a JNI native runs: in a native frame of its own (whose method is
// the native), with references to its argument slots, its result stored back for the caller.
#pragma once

#include <cstring>
#include <vector>

#include "jvm/runtime/classes/classlink.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/jni/jniref.h"
#include "tests/jvm/vm_boot.h"

namespace vmtest {

// refs[i] is a reference to argument word i (null when the word is 0); the answer is the result
// (an object result as its handle word).
using TestNative = u64 (*)(ExecEnv* env, JRef* refs, const u32* words);

struct NativeBinding {
    VmMethod* method;
    TestNative function;
};
inline std::vector<NativeBinding> native_bindings;

inline u32 result_words_of(const VmMethod* m) {
    const char* r = strchr(word_ptr<const char>(m->signature), ')') + 1;
    return *r == 'V' ? 0 : (*r == 'J' || *r == 'D') ? 2 : 1;
}

inline u8 test_native_invoker(ObjHandle*, VmMethod* method, u32* args, ExecEnv* env) {
    TestNative function = nullptr;
    for (const NativeBinding& b : native_bindings)
        if (b.method == method) function = b.function;
    KCHECK(function);
    JavaFrame* caller = env_frame(env);
    vm_pushNativeFrame(env, caller, method->argument_words, method);
    JRef refs[16] = {};
    for (u32 i = 0; i < method->argument_words && i < 16; i++)
        refs[i] = args[i] ? &args[i] : nullptr;
    u32 words[16] = {};
    memcpy(words, args, 4 * (method->argument_words < 16 ? method->argument_words : 16));
    u64 result = function(env, refs, words);
    env->current_frame = ptr_word(caller);
    u32 n = result_words_of(method);
    if (n >= 1) args[0] = u32(result);
    if (n == 2) args[1] = u32(result >> 32);
    caller->top = ptr_word(args + n);
    return !vm_exceptionPending();
}

// Binds every method of the (linked) class with that name.
inline void bind_native(ObjHandle* clazz, const char* name, TestNative function) {
    KCHECK(clazz && vm_ensureClassLinked(clazz));
    VmClass* c = class_of_handle(clazz);
    bool found = false;
    for (u32 i = 0; i < c->method_count; i++) {
        VmMethod* m = &class_methods(c)[i];
        if (strcmp(word_ptr<const char>(m->name), name) != 0) continue;
        m->invoker = fn_word(test_native_invoker);
        native_bindings.push_back({m, function});
        found = true;
    }
    KCHECK(found);
}

} // namespace vmtest
