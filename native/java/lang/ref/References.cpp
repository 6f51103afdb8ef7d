// Natives of java.lang.ref (stack convention, static): the finalizer's call of finalize, and the
// reference handler's taking of the references the collector cleared.
#include "jvm/runtime/gc.h"
#include "jvm/runtime/javacall.h"
#include "native/stub_preamble.h"

NATIVE_METHOD("java/lang/ref/Finalizer", "invokeFinalizeMethod", "(Ljava/lang/Object;)V",
              finalizer_invokeFinalizeMethod) {
    ObjHandle* object = native_object(p[0]);
    if (!object)
        vm_throwNullPointerException(nullptr);
    else
        vm_invokeMethod(vm_currentEnv(), object, "finalize", "()V", nullptr, false, nullptr);
    return p;
}

NATIVE_METHOD("java/lang/ref/Reference", "getPending", "()Ljava/lang/ref/Reference;",
              reference_getPending) {
    return native_returnObject(p, gc_takePendingReference());
}
