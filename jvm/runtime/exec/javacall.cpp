// Calls into Java from native code: a transient frame (no method) on the thread's Java stack
// holds the arguments; the method's invoker builds its frame over them and the interpreter runs
// it until it returns to the transient frame, where the result then lies.
#include "jvm/runtime/javacall.h"

#include <cstring>

#include "jvm/runtime/classes/classlink.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/exec/interpreter.h"
#include "jvm/runtime/invokers.h"
#include "jvm/runtime/util/names.h"

namespace {

VmMethod* find_method(ObjHandle* receiver, const char* name, const char* signature,
                      bool is_static) {
    const char* key[2];
    util_lookupNameAndType(name, signature, key);
    ObjHandle* clazz = is_static ? receiver : instance_class(receiver);
    VmMethod* method = key[0] && key[1] ? vm_findMethodInChain(clazz, key[0], key[1]) : nullptr;
    if (!method) vm_throwByClassName(nullptr, "java/lang/NoSuchMethodError", "%s", name);
    return method;
}

} // namespace

u64 vm_invokeMethodWide(ExecEnv* env, ObjHandle* receiver, const char* name, const char* signature,
                        VmMethod* method, bool is_static, const u32* args) {
    if (vm_exceptionPending()) return 0;
    if (!env) env = vm_currentEnv();
    if (!env->stack_base) {
        if (!InitializeExecEnv(env, env->thread)) {
            vm_throwOutOfMemoryError();
            return 0;
        }
    }
    if (!method && !(method = find_method(receiver, name, signature, is_static))) return 0;
    if (!is_static && method->slot && !(method->access & kAccPrivate) && !handle_is_array(receiver))
        method = word_ptr<VmMethod>(word_ptr<u32>(receiver->method_table)[1 + method->slot]);
    if (!method->invoker) vm_setInvoker(method);

    JavaFrame* caller = env_frame(env);
    auto* transient = word_ptr<JavaFrame>(caller->top);
    u32* words = frame_stack_base(transient);
    u32 count = method->argument_words;
    if (ptr_word(words + count + 2) >= env->stack_base - 8 + kJavaStackUsable) {
        vm_throwStackOverflowError();
        return 0;
    }
    memset(transient, 0, sizeof *transient);
    transient->previous = ptr_word(caller);
    transient->locals = ptr_word(words);
    u32 at = 0;
    if (!is_static) words[at++] = ptr_word(receiver);
    for (u32 i = 0; at < count; i++)
        words[at++] = args[i];
    transient->top = ptr_word(words + count);
    env->current_frame = ptr_word(transient);

    u8 ok = word_fn<u8(ObjHandle*, VmMethod*, u32*, ExecEnv*)>(method->invoker)(receiver, method,
                                                                                words, env);
    if (ok && env->current_frame != ptr_word(transient))
        ok = vm_interpret(word_ptr<const u8>(env_frame(env)->resume_pc));
    u64 result = 0;
    if (ok && !vm_exceptionPending()) {
        u32 produced = (transient->top - ptr_word(words)) / 4;
        if (produced >= 1) result = words[0];
        if (produced >= 2) result |= u64(words[1]) << 32;
    }
    env->current_frame = ptr_word(caller);
    return vm_exceptionPending() ? 0 : result;
}

u32 vm_invokeMethod(ExecEnv* env, ObjHandle* receiver, const char* name, const char* signature,
                    VmMethod* method, bool is_static, const u32* args) {
    return u32(vm_invokeMethodWide(env, receiver, name, signature, method, is_static, args));
}
