// Natives of java.lang.ref (stack convention, static): the finalizer's call of finalize, and the
// reference handler's taking of the references the collector cleared.
#include "jvm/runtime/javacall.h"
#include "native/stub_preamble.h"
#include "native/vm_services.h"

namespace {

constexpr u32 kReferenceNext = 2; // the collector links cleared references through word 2

} // namespace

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
    ObjHandle* head = native_object(vm_pendingReferences);
    if (!head) return native_returnObject(p, nullptr);
    u32* next = &native_fields(head)[kReferenceNext];
    vm_pendingReferences = *next == ptr_word(head) ? 0 : *next;
    *next = ptr_word(head);
    return native_returnObject(p, head);
}
