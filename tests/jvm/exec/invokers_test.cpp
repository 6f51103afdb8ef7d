// The invokers: the choice by a method's frame size and flags, where a Java frame is placed over
// its arguments, and the calls that must build no frame at all.
#include <cstring>

#include "jvm/runtime/execenv.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/invokers.h"
#include "jvm/runtime/javai.h"
#include "jvm/runtime/jni/jni_internal.h"
#include "jvm/runtime/natives/nativebind.h"
#include "jvm/vm_entry.h"
#include "ruda/arm/vmem/vmem_stack.h"
#include "tests/jvm/vm_boot.h"

namespace {

using vmtest::run;
using vmtest::test_env;

std::string pending_class() {
    ObjHandle* e = vm_pendingException();
    std::string name = e ? class_name(instance_class(e)) : "<none>";
    vm_clearException();
    return name;
}

VmMethod make_method(u16 access, u16 locals) {
    VmMethod m;
    memset(&m, 0, sizeof m);
    m.clazz = ptr_word(vm_objectClass);
    m.access = access;
    m.max_locals = locals;
    m.name = ptr_word("m");
    return m;
}

TEST(Invokers, ChosenByFrameSizeAndFlags) {
    run([] {
        struct Case {
            u16 access, locals;
            VmInvoker expected;
        } cases[] = {
            {0, 0, vm_invokeJavaMethod},
            {0, 511, vm_invokeJavaMethod},
            {0, 512, vm_invokeJavaMethodChecked},
            {kAccSynchronized, 511, vm_invokeSynchronizedJavaMethod},
            {kAccSynchronized, 512, vm_invokeSynchronizedJavaMethodChecked},
            {0, 12287, vm_invokeJavaMethodChecked},
            {0, 12288, vm_invokeHugeFrameMethod},
            {kAccAbstract, 12288, vm_invokeHugeFrameMethod},
            {kAccAbstract, 3, vm_invokeAbstractMethod},
            {kAccNative, 12288, vm_bindNative},
        };
        for (const Case& c : cases) {
            VmMethod m = make_method(c.access, c.locals);
            vm_setInvoker(&m);
            KCHECK(m.invoker == fn_word(c.expected));
        }
    });
}

TEST(Invokers, JavaFrameLiesAboveTheLocalsAndConsumesTheArguments) {
    run([] {
        KCHECK(InitializeExecEnv(&test_env, 0));
        JavaFrame* base = env_frame(&test_env);
        u32* args = word_ptr<u32>(base->top);
        for (u16 locals : {0, 1, 2, 5}) {
            VmMethod m = make_method(0, locals);
            m.argument_words = locals < 2 ? locals : 2;
            m.code = 0x1234;
            args[0] = 7;
            base->top = ptr_word(args + m.argument_words);
            KCHECK(vm_invokeJavaMethod(vm_objectClass, &m, args, &test_env));
            JavaFrame* f = env_frame(&test_env);
            u32 below = locals < 2 ? 2 : locals; // a two-word result never reaches the record
            KCHECK(reinterpret_cast<u32*>(f) == args + below);
            KCHECK(f->locals == ptr_word(args) && f->previous == ptr_word(base));
            KCHECK(f->resume_pc == 0x1234 && f->top == ptr_word(f + 1) && f->monitor == 0);
            KCHECK(base->top == ptr_word(args) && args[0] == 7);
            test_env.current_frame = ptr_word(base);
        }
    });
}

TEST(Invokers, NoFrameWhenPendingTooLargeOrAbstract) {
    run([] {
        KCHECK(InitializeExecEnv(&test_env, 0));
        JavaFrame* base = env_frame(&test_env);
        u32* args = word_ptr<u32>(base->top);
        VmMethod plain = make_method(0, 4);
        vm_throwByClassName(nullptr, "java/lang/RuntimeException", nullptr);
        KCHECK(!vm_invokeJavaMethod(vm_objectClass, &plain, args, &test_env));
        KCHECK(env_frame(&test_env) == base && pending_class() == "java/lang/RuntimeException");

        VmMethod huge = make_method(0, 12288);
        vm_setInvoker(&huge);
        KCHECK(!word_fn<u8(ObjHandle*, VmMethod*, u32*, ExecEnv*)>(huge.invoker)(
            vm_objectClass, &huge, args, &test_env));
        KCHECK(env_frame(&test_env) == base && pending_class() == "java/lang/StackOverflowError");

        // a frame that would reach the guard pages at the top of the area
        VmMethod deep = make_method(0, 4);
        deep.max_stack = 0xE000 / 4;
        KCHECK(!vm_invokeJavaMethodChecked(vm_objectClass, &deep, args, &test_env));
        KCHECK(env_frame(&test_env) == base && pending_class() == "java/lang/StackOverflowError");

        VmMethod abstract = make_method(kAccAbstract, 1);
        vm_setInvoker(&abstract);
        KCHECK(!vm_invokeAbstractMethod(vm_objectClass, &abstract, args, &test_env));
        KCHECK(pending_class() == "java/lang/AbstractMethodError");
    });
}

TEST(JavaStacks, GuardFaultsPostTheVmsErrorsAndTheStackGoesAtThreadEnd) {
    run([] {
        KCHECK(vm_preallocateExceptions());
        KCHECK(InitializeExecEnv(&test_env, 0));
        u32 area = test_env.stack_base - 8;
        KCHECK(vm_javaStackOfThread(thr_current()) == test_env.stack_base);
        // A store into the first guard page becomes a pending StackOverflowError of the VM.
        test_env.exception = 0x1234;
        *word_ptr<volatile u32>(area + 0xE100) = 1;
        ObjHandle* overflow = vm_wellKnownClass("java/lang/StackOverflowError");
        KCHECK(overflow && test_env.async_exception == ptr_word(overflow));
        KCHECK(test_env.exception == 0 && (vm_exception_word & kExceptionPending));
        test_env.async_exception = 0;
        vm_exception_word = 0;
        vm_postThreadDeath();
        KCHECK(test_env.async_exception == ptr_word(vm_wellKnownClass("java/lang/ThreadDeath")));
        test_env.async_exception = 0;
        vm_exception_word = 0;
        // At thread end the area goes back to the kernel and the environment is detached.
        vm_freeJavaStack();
        KCHECK(vm_current_env == 0 && test_env.stack_base == 0 && test_env.current_frame == 0);
        KCHECK(vm_javaStackOfThread(thr_current()) == 0);
        KCHECK(vmem_stack_alloc(STACK_KIND_JAVA, 2) == area); // the same slot is free again
        vm_current_env = ptr_word(&test_env);
    });
}

TEST(JavaStacks, InterpreterStartFreesTheLocksAndMakesTheGlobalReferenceFrame) {
    run([] {
        vm_linkLock = 1;
        vm_classTableLock = 1;
        KCHECK(InitializeInterpreter());
        KCHECK(vm_linkLock == 0 && vm_classTableLock == 0);
        vm_lockCode();
        vm_unlockCode();
        NativeFrame* globals = jni_globalRefFrame();
        KCHECK(globals && (ptr_word(globals) & 0xFFFF) == 8); // at the base of an area of its own
        KCHECK(globals->frame.top == ptr_word(globals + 1) && !globals->frame.previous &&
               !globals->free_list && !globals->frame.method);
        KCHECK(ptr_word(globals) != test_env.stack_base);
    });
}

} // namespace
