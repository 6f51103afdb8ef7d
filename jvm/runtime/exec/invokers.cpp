// The invokers: every call of a method goes through the one stored in its block. Java invokers
// only build the callee's frame over the arguments (which become its locals in place); the
// interpreter then runs it. Native invokers call the function on the arguments where they lie.
#include "jvm/runtime/invokers.h"

#include "jvm/runtime/debugagent.h"
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/execenv.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/jthread.h"
#include "jvm/runtime/natives/nativebind.h"
#include "ruda/arm/sync/mon.h"

namespace {

constexpr u32 kHugeFrameWords = 12288;
constexpr u32 kCheckedFrameWords = 512;

using NativeFunction = u8(ObjHandle*, VmMethod*, u32*, ExecEnv*);

// Words of the method's result: the code after the end code of its terse signature.
u32 result_words(const VmMethod* method) {
    const char* terse = word_ptr<const char>(method->terse_signature);
    while (*terse != 11)
        terse++;
    u8 code = u8(terse[1]);
    return code == 10 ? 0 : (code == 2 || code == 3) ? 2 : 1;
}

// Builds the frame; false with StackOverflowError when it would not fit below the guard pages.
bool push_java_frame(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env,
                     bool synchronized) {
    if (vm_exception_word) return false;
    JavaFrame* caller = env_frame(env);
    u32 local_words = method->max_locals < 2 ? 2 : method->max_locals;
    if (local_words < method->argument_words) local_words = method->argument_words;
    auto* frame = reinterpret_cast<JavaFrame*>(args + local_words);
    u32 end = ptr_word(frame + 1) + method->max_stack * 4u;
    if (end >= env->stack_base - 8 + kJavaStackUsable) {
        vm_throwByClassName(env, "java/lang/StackOverflowError", nullptr);
        return false;
    }
    frame->pool = class_of_handle(word_ptr<ObjHandle>(method->clazz))->constant_pool;
    frame->resume_pc = method->code;
    frame->top = ptr_word(frame + 1);
    frame->locals = ptr_word(args);
    frame->previous = ptr_word(caller);
    frame->last_pc = 0;
    frame->method = ptr_word(method);
    frame->monitor = 0;
    if (synchronized) {
        frame->monitor = ptr_word(receiver);
        mon_enter(object_monitor(receiver));
    }
    caller->top = ptr_word(args);
    env->current_frame = ptr_word(frame);
    if (__builtin_expect(debugger_enabled, 0) && vm_currentProcessDebugged())
        jvmdi_notifyMethodEntry();
    return true;
}

// A native called from native code outside any Java frame has no caller's top to set.
u8 call_native(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env) {
    JavaFrame* caller = env ? env_frame(env) : nullptr;
    bool debugged = debugger_enabled && vm_currentProcessDebugged();
    if (debugged) jvmdi_notifyMethodEntry(method);
    u8 ok = word_fn<NativeFunction>(method->code)(receiver, method, args, env);
    if (caller) caller->top = ptr_word(args + result_words(method));
    if (debugged) jvmdi_notifyFramePop(method);
    return ok && !vm_exception_word;
}

// Calls from the interpreter always pass the object or class; native code that calls a block
// directly may pass none, and then there is no monitor to hold.
u8 call_native_synchronized(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env) {
    if (!receiver) return call_native(receiver, method, args, env);
    mon_enter(object_monitor(receiver));
    u8 ok = call_native(receiver, method, args, env);
    mon_exit(object_monitor(receiver));
    return ok;
}

} // namespace

u8 vm_invokeJavaMethod(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env) {
    return push_java_frame(receiver, method, args, env, false);
}
u8 vm_invokeSynchronizedJavaMethod(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env) {
    return push_java_frame(receiver, method, args, env, true);
}
// Every frame is measured against the usable area, so the checked forms differ only by name.
u8 vm_invokeJavaMethodChecked(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env) {
    return push_java_frame(receiver, method, args, env, false);
}
u8 vm_invokeSynchronizedJavaMethodChecked(ObjHandle* receiver, VmMethod* method, u32* args,
                                          ExecEnv* env) {
    return push_java_frame(receiver, method, args, env, true);
}

u8 vm_invokeHugeFrameMethod(ObjHandle*, VmMethod*, u32*, ExecEnv* env) {
    vm_throwByClassName(env, "java/lang/StackOverflowError", nullptr);
    return false;
}

u8 vm_invokeNativeMethod(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env) {
    return call_native(receiver, method, args, env);
}
u8 vm_invokeSynchronizedNativeMethod(ObjHandle* receiver, VmMethod* method, u32* args,
                                     ExecEnv* env) {
    return call_native_synchronized(receiver, method, args, env);
}
void vm_setInvoker(VmMethod* method) {
    VmInvoker invoker;
    bool sync = method->access & kAccSynchronized;
    if (method->access & kAccNative)
        invoker = vm_bindNative;
    else if (method->max_locals >= kHugeFrameWords)
        invoker = vm_invokeHugeFrameMethod;
    else if (method->access & kAccAbstract)
        invoker = vm_invokeAbstractMethod;
    else if (method->max_locals >= kCheckedFrameWords)
        invoker = sync ? vm_invokeSynchronizedJavaMethodChecked : vm_invokeJavaMethodChecked;
    else
        invoker = sync ? vm_invokeSynchronizedJavaMethod : vm_invokeJavaMethod;
    method->invoker = fn_word(invoker);
}

u8 vm_invokeAbstractMethod(ObjHandle*, VmMethod* method, u32*, ExecEnv*) {
    const char* name = word_ptr<const char>(method->name);
    const char* owner = class_name(word_ptr<ObjHandle>(method->clazz));
    if ((method->access & kAccStub) && name[0] == '+')
        vm_throwByClassName(nullptr, "java/lang/IllegalAccessError",
                            "access non-public method %s.%s through an interface", owner, name + 1);
    else
        vm_throwByClassName(nullptr, "java/lang/AbstractMethodError", "%s.%s", owner, name);
    return false;
}
