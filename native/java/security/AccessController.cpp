// java.security.AccessController natives (JNI convention, static): straight to the VM's
// privileged actions and access control contexts.
#include "jvm/runtime/jni/vminterface.h"
#include "native/stub_preamble.h"

extern "C" JniRef accesscontroller_doPrivileged(ExecEnv* env, JniRef clazz, JniRef action) {
    return vm_doPrivileged(env, clazz, action, nullptr);
}
NATIVE_JNI("java/security/AccessController", "doPrivileged",
           "(Ljava/security/PrivilegedAction;)Ljava/lang/Object;", accesscontroller_doPrivileged);
NATIVE_JNI("java/security/AccessController", "doPrivileged",
           "(Ljava/security/PrivilegedExceptionAction;)Ljava/lang/Object;",
           accesscontroller_doPrivileged);

extern "C" JniRef accesscontroller_doPrivilegedIn(ExecEnv* env, JniRef clazz, JniRef action,
                                                  JniRef context) {
    return vm_doPrivileged(env, clazz, action, context);
}
NATIVE_JNI("java/security/AccessController", "doPrivileged",
           "(Ljava/security/PrivilegedAction;Ljava/security/AccessControlContext;)Ljava/lang/Object;",
           accesscontroller_doPrivilegedIn);
NATIVE_JNI("java/security/AccessController", "doPrivileged",
           "(Ljava/security/PrivilegedExceptionAction;Ljava/security/AccessControlContext;)Ljava/lang/Object;",
           accesscontroller_doPrivilegedIn);

extern "C" JniRef accesscontroller_getStackAccessControlContext(ExecEnv* env, JniRef) {
    return vm_getStackAccessControlContext(env);
}
NATIVE_JNI("java/security/AccessController", "getStackAccessControlContext",
           "()Ljava/security/AccessControlContext;", accesscontroller_getStackAccessControlContext);

extern "C" JniRef accesscontroller_getInheritedAccessControlContext(ExecEnv* env, JniRef) {
    return vm_getInheritedAccessControlContext(env);
}
NATIVE_JNI("java/security/AccessController", "getInheritedAccessControlContext",
           "()Ljava/security/AccessControlContext;",
           accesscontroller_getInheritedAccessControlContext);
