#include "jvm/runtime/natives/nativebind.h"

#include <cstring>

#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/invokers.h"
#include "jvm/runtime/natives/nativetable.h"
#include "ruda/port/crypto/md5.h"
#include "ruda/port/mem/heap.h"

LockWord vm_linkLock;

namespace {

// Names up to this many bytes in total are hashed from the stack.
constexpr u32 kStackKeyBytes = 127;

const char* text(u32 word) {
    return word_ptr<const char>(word);
}

VmInvoker native_invoker(const VmMethod* method) {
    return (method->access & kAccSynchronized) ? vm_invokeSynchronizedNativeMethod
                                               : vm_invokeNativeMethod;
}

VmInvoker jni_invoker(const VmMethod* method) {
    if (method->access & kAccSynchronized) return vm_invokeSynchronizedJNIMethod;
    VmInvoker special = vm_lookupJNIInvoker(text(method->terse_signature));
    return special ? special : vm_invokeJNIMethod;
}

} // namespace

bool vm_nativeKey(u8 digest[16], const char* class_name, const char* method,
                  const char* signature) {
    u32 lengths[3] = {u32(strlen(class_name)), u32(strlen(method)), u32(strlen(signature))};
    u32 total = lengths[0] + lengths[1] + lengths[2];
    alignas(4) u8 stack_buffer[(kStackKeyBytes + 4) & ~3u];
    u8* buffer = stack_buffer;
    if (total > kStackKeyBytes) {
        void* p = emalloc_nogc(total);
        if (!p || is_error_ptr(p)) {
            vm_throwOutOfMemoryError();
            return false;
        }
        buffer = static_cast<u8*>(p);
    }
    memcpy(buffer, class_name, lengths[0]);
    memcpy(buffer + lengths[0], method, lengths[1]);
    memcpy(buffer + lengths[0] + lengths[1], signature, lengths[2]);
    md5(digest, buffer, total);
    if (buffer != stack_buffer) efree(buffer);
    return true;
}

void* vm_lookupNativeOfMethod(const VmMethod* method, u32* jni_flag) {
    const VmClass* clazz = class_of_handle(word_ptr<ObjHandle>(method->clazz));
    if (clazz->loader) {
        *jni_flag = 0;
        return nullptr;
    }
    u8 digest[16];
    if (!vm_nativeKey(digest, text(clazz->name), text(method->name), text(method->signature)))
        return nullptr;
    return vm_lookupNative(digest, jni_flag);
}

u32 vm_bindNativeAtLink(VmMethod* method) {
    u32 jni = 0;
    void* function = vm_lookupNativeOfMethod(method, &jni);
    if (!function || jni) return ptr_word(method);
    lock_acquire(&vm_linkLock);
    if (!method->code) {
        method->code = ptr_word(function);
        method->invoker = fn_word(native_invoker(method));
    }
    lock_release(&vm_linkLock);
    return ptr_word(method) | 1;
}

u8 vm_bindNative(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env) {
    lock_acquire(&vm_linkLock);
    u32 code = method->code;
    lock_release(&vm_linkLock);
    if (!code) {
        u32 jni = 0;
        void* function = vm_lookupNativeOfMethod(method, &jni);
        if (function) {
            lock_acquire(&vm_linkLock);
            if (!method->code) {
                method->code = ptr_word(function);
                if (jni) {
                    method->invoker = fn_word(jni_invoker(method));
                    method->max_stack = 64;
                } else {
                    method->invoker = fn_word(native_invoker(method));
                }
            }
            code = method->code;
            lock_release(&vm_linkLock);
        }
    }
    if (!code) {
        vm_throwUnsatisfiedLinkError(method);
        return false;
    }
    return word_fn<u8(ObjHandle*, VmMethod*, u32*, ExecEnv*)>(method->invoker)(receiver, method,
                                                                               args, env);
}
