// The bytecode verifier run by linking.
#pragma once

#include "jvm/runtime/objhandle.h"

// True when the class's methods pass; false with VerifyError pending.
bool vm_verifyClass(ObjHandle* clazz);
