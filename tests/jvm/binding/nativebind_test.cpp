// Binding native methods by their key in the image's native table: the key's digest, binding at
// link time and on the first call, misses and class-loader classes.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstring>
#include <string>

#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/invokers.h"
#include "jvm/runtime/jni/jni.h"
#include "jvm/runtime/natives/nativebind.h"
#include "jvm/runtime/natives/nativetable.h"
#include "jvm/runtime/util/javastring.h"
#include "jvm/runtime/util/jninames.h"
#include "jvm/runtime/util/names.h"
#include "sim/testing/harness.h"
#include "tests/support/kernel_boot.h"
#include "tests/jvm/vm_boot.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

int stack_calls, jni_calls;

extern "C" u8 bind_stack_native(ObjHandle*, VmMethod*, u32*, ExecEnv*) {
    stack_calls++;
    return 1;
}
extern "C" void bind_jni_native(JNIEnv*, jobject, jint n) {
    jni_calls += n;
}
extern "C" void bind_jni_sync(JNIEnv*, jobject) {
    jni_calls++;
}

using vmtest::boot_vm;
using vmtest::run;
using vmtest::test_env;

// An unbound native instance method block of clazz (terse: its argument codes, 11, result).
VmMethod* native_method(ObjHandle* clazz, const char* name, const char* signature, u16 access,
                        const char* terse = "\x0b\x0a", u16 argument_words = 1) {
    auto* m = static_cast<VmMethod*>(emallocz(sizeof(VmMethod)));
    m->clazz = ptr_word(clazz);
    m->access = u16(access | kAccNative);
    m->name = ptr_word(name);
    m->signature = ptr_word(signature);
    m->terse_signature = ptr_word(terse);
    m->argument_words = argument_words;
    m->invoker = fn_word(vm_bindNative);
    return m;
}

// Calls an unbound method as the interpreter would: the receiver and the arguments on top of the
// environment's Java stack, then its invoker; the stack is as before afterwards.
u8 call_unbound(VmMethod* m, ExecEnv* env, std::initializer_list<u32> arguments) {
    if (!env->stack_base) KCHECK(InitializeExecEnv(env, 0));
    JavaFrame* frame = env_frame(env);
    u32* args = word_ptr<u32>(frame->top);
    u32* at = args;
    *at++ = ptr_word(word_ptr<ObjHandle>(m->clazz)); // a receiver: any object
    for (u32 w : arguments)
        *at++ = w;
    frame->top = ptr_word(at);
    u8 ok = vm_bindNative(word_ptr<ObjHandle>(args[0]), m, args, env);
    KCHECK(env_frame(env) == frame);
    frame->top = ptr_word(args);
    return ok;
}

ObjHandle* boot_class() {
    static ObjHandle* clazz;
    if (!clazz) clazz = vmtest::plain_class("t/Bound", nullptr);
    return clazz;
}

std::string pending_message() {
    ObjHandle* e = vm_pendingException();
    if (!e) return "<none>";
    char text[128];
    vm_stringToBytes(word_ptr<ObjHandle>(word_ptr<u32>(e->data)[2]), text, sizeof text);
    vm_clearException();
    return std::string(class_name(word_ptr<ObjHandle>(word_ptr<u32>(e->method_table)[0]))) + ": " +
           text;
}

TEST(NativeKey, DigestOfTheConcatenationOnStackAndHeap) {
    // lengths around the 127 bytes hashed from the stack
    static std::string texts[4];
    for (int i = 0; i < 4; i++)
        texts[i] = "java/lang/" + std::string(size_t(126 + i - 10 - 4 - 3), 'k');
    static u8 expected[4][16];
    for (int i = 0; i < 4; i++) {
        std::string all = texts[i] + "meth" + "()V";
        ASSERT_EQ(all.size(), size_t(126 + i));
        unsigned n = 0;
        EVP_Digest(all.data(), all.size(), expected[i], &n, EVP_md5(), nullptr);
    }
    run([] {
        for (int i = 0; i < 4; i++) {
            u8 digest[16];
            KCHECK(vm_nativeKey(digest, texts[i].c_str(), "meth", "()V"));
            KCHECK(memcmp(digest, expected[i], 16) == 0);
        }
        KCHECK(!vm_exceptionPending());
    });
}

TEST(NativeBinding, AtLinkTimeOnlyStackConventionNativesAreBound) {
    run([] {
        VmMethod* plain = native_method(boot_class(), "stackCall", "()I", 0);
        VmMethod* sync = native_method(boot_class(), "syncCall", "()I", kAccSynchronized);
        VmMethod* jni = native_method(boot_class(), "jniCall", "(I)V", 0);
        VmMethod* missing = native_method(boot_class(), "missing", "()V", 0);
        KCHECK(vm_bindNativeAtLink(plain) == (ptr_word(plain) | 1));
        KCHECK(plain->code == fn_word(bind_stack_native));
        KCHECK(plain->invoker == fn_word(vm_invokeNativeMethod));
        KCHECK(vm_bindNativeAtLink(sync) == (ptr_word(sync) | 1));
        KCHECK(sync->invoker == fn_word(vm_invokeSynchronizedNativeMethod));
        for (VmMethod* m : {jni, missing}) {
            KCHECK(vm_bindNativeAtLink(m) == ptr_word(m));
            KCHECK(m->code == 0 && m->invoker == fn_word(vm_bindNative));
        }
        KCHECK(!vm_exceptionPending());
    });
}

TEST(NativeBinding, OnFirstCallBindsOnceAndCalls) {
    run([] {
        VmMethod* jni = native_method(boot_class(), "jniCall", "(I)V", 0, "\x08\x0b\x0a", 2);
        VmMethod* sync = native_method(boot_class(), "jniSync", "()V", kAccSynchronized);
        VmMethod* stack = native_method(boot_class(), "stackCall", "()I", 0);
        KCHECK(call_unbound(jni, &test_env, {5}) == 1);
        KCHECK(jni_calls == 5);
        KCHECK(jni->code == fn_word(bind_jni_native) && jni->max_stack == 64);
        // (I)V has a specialised invoker
        KCHECK(jni->invoker == fn_word(vm_lookupJNIInvoker("\x08\x0b\x0a")));
        KCHECK(jni->invoker && jni->invoker != fn_word(vm_invokeJNIMethod));
        // a thread that still read vm_bindNative finds it bound and calls it
        KCHECK(call_unbound(jni, &test_env, {5}) == 1);
        KCHECK(jni_calls == 10);
        KCHECK(call_unbound(sync, &test_env, {}) == 1);
        KCHECK(jni_calls == 11 && sync->code == fn_word(bind_jni_sync));
        KCHECK(sync->invoker == fn_word(vm_invokeSynchronizedJNIMethod));
        KCHECK(call_unbound(stack, &test_env, {}) == 1);
        KCHECK(stack_calls == 1 && stack->invoker == fn_word(vm_invokeNativeMethod));
        KCHECK(!vm_exceptionPending());
    });
}

TEST(NativeBinding, MissesAndClassLoaderClassesRaiseUnsatisfiedLinkError) {
    run([] {
        VmMethod* missing = native_method(boot_class(), "missing", "(J)V", 0);
        for (int call = 0; call < 2; call++) {
            KCHECK(vm_bindNative(nullptr, missing, nullptr, &test_env) == 0);
            KCHECK(pending_message() == "java/lang/UnsatisfiedLinkError: t/Bound.missing(J)V");
            KCHECK(missing->invoker == fn_word(vm_bindNative) && missing->code == 0);
        }
        // the same key, but of a class with a class loader
        ObjHandle* loader = vm_newStringFromUtf8("loader");
        ObjHandle* app = vmtest::plain_class("t/Bound", loader);
        VmMethod* app_method = native_method(app, "stackCall", "()I", 0);
        u32 flag = 77;
        KCHECK(vm_lookupNativeOfMethod(app_method, &flag) == nullptr && flag == 0);
        KCHECK(vm_bindNativeAtLink(app_method) == ptr_word(app_method));
        KCHECK(vm_bindNative(nullptr, app_method, nullptr, &test_env) == 0);
        KCHECK(pending_message() == "java/lang/UnsatisfiedLinkError: t/Bound.stackCall()I");
        KCHECK(stack_calls == 0);
    });
}

TEST(NativeBinding, TwoThreadsBindingAtOnceBothRunTheNative) {
    RunResult r = run_kernel([] {
        kt::boot(false, gc_initHandleSpace);
        KCHECK(util_initNames());
        static VmMethod* method;
        method = native_method(boot_class(), "jniCall", "(I)V", 0, "\x08\x0b\x0a", 2);
        ThreadEntry call = [](u32) -> u32 {
            ExecEnv env;
            memset(&env, 0, sizeof env);
            vm_current_env = ptr_word(&env);
            return call_unbound(method, &env, {1});
        };
        // both threads stop at the link lock while the method is unbound, then race to bind it
        lock_acquire(&vm_linkLock);
        KernelThread* threads[2];
        for (KernelThread*& t : threads) {
            t = thr_create(nullptr, call, 0);
            KCHECK(!is_error_ptr(t) && thr_joinable(t) == 0);
            thr_set_priority(t, 11);
        }
        lock_release(&vm_linkLock);
        for (KernelThread* t : threads)
            KCHECK(thr_join(t) == 1);
        KCHECK(jni_calls == 2);
        KCHECK(method->code == fn_word(bind_jni_native));
        KCHECK(method->invoker == fn_word(vm_lookupJNIInvoker("\x08\x0b\x0a")));
        KCHECK(method->max_stack == 64);
        KCHECK(!vm_exceptionPending());
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(JniNames, StubFormEndsTheShortName) {
    run([] {
        char name[64];
        KCHECK(util_jniStubName("a/b_c/D", "m$", name, sizeof name) == 26);
        KCHECK(strcmp(name, "Java_a_b_1c_D_m_00024_stub") == 0);
        KCHECK(util_jniStubName("a/b_c/D", "m$", name, 26) == -1 && name[0] == 0);
    });
}

} // namespace
