// Classes of objects, boxing of primitive values and the same-package test.
#pragma once

#include "jvm/runtime/objhandle.h"

// The class of an object: of its method table for an instance, the array class named by the
// array's type for an array. Null with an exception pending when it cannot be had (a null
// object raises NullPointerException).
ObjHandle* getClass(ObjHandle* object);
// A new box (java/lang/Boolean ... java/lang/Long) of value (two words, low first, for long and
// double) by type code 4 to 11; null for other codes and when memory runs out.
ObjHandle* vm_boxPrimitive(const u32* value, u32 type);
// Writes a box's value to out (a byte for boolean and byte, 16 bits for char and short, a word
// for int and float, two words for long and double) and answers its type code. A null object
// raises NullPointerException, an object that is not a box IllegalArgumentException; both
// answer 1.
u32 vm_unboxPrimitive(ObjHandle* box, void* out);
// Same class loader and same package prefix (array classes by their element class).
bool vm_isSamePackage(ObjHandle* class1, ObjHandle* class2);
