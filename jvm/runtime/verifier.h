// The bytecode verifier run by linking.
#pragma once

#include "jvm/runtime/execenv.h"
#include "jvm/runtime/jni/jniref.h"

// The linking step: the structural checks of every class, then, for a class of a class loader
// outside a trusted Java process, the bytecode of every method. True when the class passes (its
// verified bit is set); false with VerifyError or OutOfMemoryError (or the exception of a class
// lookup) pending.
bool vm_verifyClass(ObjHandle* clazz);
// Verifies every method of the class; false with the message in the buffer (NUL-terminated when
// size > 0; "Out Of Memory" when the heap ran out).
bool vm_verifyClassBytecodes(ExecEnv* env, JRef clazz, char* message, u32 size);
