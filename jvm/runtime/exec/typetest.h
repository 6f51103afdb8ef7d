// Type tests of objects and classes, as checkcast, instanceof, aastore and catch clauses make
// them.
#pragma once

#include "jvm/runtime/vmclass.h"

// True when a value of class from may be stored in a variable of class to (array classes
// included).
bool vm_isAssignable(ObjHandle* from, ObjHandle* to);
// True when the object (not null) is an instance of the class.
bool vm_isInstanceOf(ObjHandle* object, ObjHandle* clazz);
