// Raising Java exceptions from native code. An exception is made pending in the environment
// (word 4) and in the thread's Java exception word; callers return a failure value.
#pragma once

#include "jvm/runtime/execenv.h"
#include "jvm/runtime/objhandle.h"
#include "ruda/arm/sched/thread.h"

struct VmMethod;

// Raises an exception of the named class with an optional printf-style message, in env (null:
// the running thread); nothing when an exception is already pending there.
void vm_throwByClassName(ExecEnv* env, const char* class_name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Makes the object pending in env, unless a ThreadDeath is pending there already.
void vm_setPendingException(ExecEnv* env, ObjHandle* exception);

// Makes the object pending in the running thread; null raises NullPointerException instead.
void vm_throwException(ObjHandle* exception);
// An asynchronous exception of the class (word 5), created when the thread next looks at it.
void vm_postAsyncException(ObjHandle* clazz);
// java/lang/StackOverflowError and java/lang/ThreadDeath, which the kernel's fault handler posts
// (vm_postStackOverflowError, vm_postThreadDeath); kept by vm_preallocateExceptions.
extern ObjHandle* vm_faultClasses[2];
// Creates the pending asynchronous exception (preallocated OutOfMemoryError when it cannot be
// allocated), stores it in word 4 and answers it.
ObjHandle* vm_materializeAsyncException();
// After a handler caught the asynchronous exception: re-arms the Java stack's guard pages after
// a stack overflow, then clears word 5.
void vm_afterAsyncExceptionCaught();
// Creates the preallocated NoClassDefFoundError (1) and OutOfMemoryError (2) and gives the
// kernel's fault handler the classes it posts for a Java stack's guard pages; false when one
// cannot be had.
bool vm_preallocateExceptions();
ObjHandle* vm_getPreallocatedException(u32 index);

// The throwers of the running thread.
void* vm_throwOutOfMemoryError();
void vm_throwArrayIndexOutOfBoundsAt(s32 index);
void vm_throwDivideByZero();
void vm_throwInstantiationError(ObjHandle* clazz);
void* vm_throwNegativeArraySizeException();
void vm_throwArrayStoreException();
// The object's class name in slash form (java/lang/Object for an array).
void vm_throwClassCastExceptionFor(ObjHandle* object);
u32 vm_throwStackOverflowError();
void vm_throwNullPointerException(const char* message);
void vm_throwIllegalArgumentException(const char* message);
void vm_throwInternalError(const char* message);
void vm_throwNoClassDefFoundError(const char* message);
void vm_throwClassNotFoundException(const char* message);
void vm_throwArrayIndexOutOfBounds(const char* message);
void vm_throwStringIndexOutOfBounds(const char* message);
void vm_throwInterruptedException(const char* message);
void vm_throwNumberFormatException(const char* message);
void vm_throwIllegalMonitorStateException(const char* message);
void vm_throwIllegalStateException(const char* message);
void vm_throwCloneNotSupportedException(const char* message);
void vm_throwClassCastException(const char* message);
void vm_throwIOException(const char* message);
void vm_throwIllegalAccessError(const char* message);
void vm_throwIllegalAccessException(const char* message);
void vm_throwInstantiationException(const char* message);
void vm_throwNoSuchFieldError(const char* message);
void vm_throwNoSuchFieldException(const char* message);
void vm_throwNoSuchMethodError(const char* message);
void vm_throwNoSuchMethodException(const char* message);
void vm_throwAbstractMethodError(const char* message);
void vm_throwVerifyError(const char* message);
void vm_throwIncompatibleClassChangeError(const char* message);
void vm_throwClassCircularityError(const char* message);
void vm_throwIllegalThreadStateException(const char* message);
void vm_throwInterruptedIOException(const char* message);
void vm_throwStreamCorruptedException(const char* message);
void vm_throwEOFException(const char* message);
void vm_throwUTFDataFormatException(const char* message);
// java/lang/IllegalMonitorStateException "monitor exit failed", replacing any pending exception.
void vm_throwMonitorExitFailed();
// "class.namesignature" of the method.
void vm_throwUnsatisfiedLinkError(const VmMethod* method);

inline ExecEnv* vm_currentEnv() {
    return word_ptr<ExecEnv>(vm_current_env);
}
inline bool vm_exceptionPending() {
    return vm_exception_word != 0;
}
// The running thread's pending exception object, or null.
inline ObjHandle* vm_pendingException() {
    ExecEnv* env = vm_currentEnv();
    return env ? word_ptr<ObjHandle>(env->exception) : nullptr;
}
inline void vm_clearException() {
    if (ExecEnv* env = vm_currentEnv()) env->exception = 0;
    vm_exception_word = 0;
}

// The initialisation procedure: waits while another thread initialises the class, initialises
// the superclass, runs the static initialiser; false with an exception pending (the class is
// then erroneous).
bool vm_initializeClass(ObjHandle* clazz);
// Initialises the class if it is not yet (its superclasses first, then its static initialiser);
// false with an exception pending.
bool vm_initClassIfNeeded(ObjHandle* clazz);
