// The throwers: each raises its exception class in the running thread.
#include "jvm/runtime/exceptions.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/vmclass.h"

namespace {

void raise(const char* class_name, const char* message) {
    if (message)
        vm_throwByClassName(nullptr, class_name, "%s", message);
    else
        vm_throwByClassName(nullptr, class_name, nullptr);
}

} // namespace

void* vm_throwOutOfMemoryError() {
    raise("java/lang/OutOfMemoryError", nullptr);
    return nullptr;
}
void vm_throwNullPointerException(const char* message) {
    raise("java/lang/NullPointerException", message);
}
void vm_throwIllegalArgumentException(const char* message) {
    raise("java/lang/IllegalArgumentException", message);
}
void vm_throwInternalError(const char* message) {
    raise("java/lang/InternalError", message);
}
void vm_throwNoClassDefFoundError(const char* message) {
    raise("java/lang/NoClassDefFoundError", message);
}
void vm_throwClassNotFoundException(const char* message) {
    raise("java/lang/ClassNotFoundException", message);
}
void vm_throwArrayIndexOutOfBounds(const char* message) {
    raise("java/lang/ArrayIndexOutOfBoundsException", message);
}
void vm_throwStringIndexOutOfBounds(const char* message) {
    raise("java/lang/StringIndexOutOfBoundsException", message);
}
void vm_throwInterruptedException(const char* message) {
    raise("java/lang/InterruptedException", message);
}
void vm_throwNumberFormatException(const char* message) {
    raise("java/lang/NumberFormatException", message);
}
void vm_throwIllegalMonitorStateException(const char* message) {
    raise("java/lang/IllegalMonitorStateException", message);
}
void vm_throwIllegalStateException(const char* message) {
    raise("java/lang/IllegalStateException", message);
}
void vm_throwCloneNotSupportedException(const char* message) {
    raise("java/lang/CloneNotSupportedException", message);
}
void vm_throwClassCastException(const char* message) {
    raise("java/lang/ClassCastException", message);
}
void vm_throwIOException(const char* message) {
    raise("java/io/IOException", message);
}
void vm_throwIllegalAccessError(const char* message) {
    raise("java/lang/IllegalAccessError", message);
}
void vm_throwIllegalAccessException(const char* message) {
    raise("java/lang/IllegalAccessException", message);
}
void vm_throwInstantiationException(const char* message) {
    raise("java/lang/InstantiationException", message);
}
void vm_throwNoSuchFieldError(const char* message) {
    raise("java/lang/NoSuchFieldError", message);
}
void vm_throwNoSuchFieldException(const char* message) {
    raise("java/lang/NoSuchFieldException", message);
}
void vm_throwNoSuchMethodError(const char* message) {
    raise("java/lang/NoSuchMethodError", message);
}
void vm_throwNoSuchMethodException(const char* message) {
    raise("java/lang/NoSuchMethodException", message);
}
void vm_throwAbstractMethodError(const char* message) {
    raise("java/lang/AbstractMethodError", message);
}
void vm_throwVerifyError(const char* message) {
    raise("java/lang/VerifyError", message);
}
void vm_throwIncompatibleClassChangeError(const char* message) {
    raise("java/lang/IncompatibleClassChangeError", message);
}
void vm_throwClassCircularityError(const char* message) {
    raise("java/lang/ClassCircularityError", message);
}
void vm_throwIllegalThreadStateException(const char* message) {
    raise("java/lang/IllegalThreadStateException", message);
}
void vm_throwInterruptedIOException(const char* message) {
    raise("java/io/InterruptedIOException", message);
}
void vm_throwStreamCorruptedException(const char* message) {
    raise("java/io/StreamCorruptedException", message);
}
void vm_throwEOFException(const char* message) {
    raise("java/io/EOFException", message);
}
void vm_throwUTFDataFormatException(const char* message) {
    raise("java/io/UTFDataFormatException", message);
}
void vm_throwMonitorExitFailed() {
    vm_exception_word = 0;
    raise("java/lang/IllegalMonitorStateException", "monitor exit failed");
}
void vm_throwUnsatisfiedLinkError(const VmMethod* method) {
    vm_throwByClassName(nullptr, "java/lang/UnsatisfiedLinkError", "%s.%s%s",
                        class_name(word_ptr<ObjHandle>(method->clazz)),
                        word_ptr<const char>(method->name),
                        word_ptr<const char>(method->signature));
}
void vm_throwArrayIndexOutOfBoundsAt(s32 index) {
    vm_throwByClassName(nullptr, "java/lang/ArrayIndexOutOfBoundsException", "%d", index);
}
void vm_throwDivideByZero() {
    raise("java/lang/ArithmeticException", "/ by zero");
}
void vm_throwInstantiationError(ObjHandle* clazz) {
    raise("java/lang/InstantiationError", class_name(clazz));
}
void* vm_throwNegativeArraySizeException() {
    raise("java/lang/NegativeArraySizeException", nullptr);
    return nullptr;
}
void vm_throwArrayStoreException() {
    raise("java/lang/ArrayStoreException", nullptr);
}
void vm_throwClassCastExceptionFor(ObjHandle* object) {
    raise("java/lang/ClassCastException",
          handle_is_array(object) ? "java/lang/Object" : class_name(instance_class(object)));
}
u32 vm_throwStackOverflowError() {
    raise("java/lang/StackOverflowError", nullptr);
    return 0;
}
