// Type tests of objects and classes, as checkcast, instanceof, aastore and catch clauses make
// them.
#pragma once

#include "jvm/runtime/vmclass.h"

// True when a value of class from may be stored in a variable of class to (array classes
// included).
bool vm_isAssignable(ObjHandle* from, ObjHandle* to);
// True when the object (not null) is an instance of the class.
bool vm_isInstanceOf(ObjHandle* object, ObjHandle* clazz);
// True for a null object; arrays by the array rules; otherwise vm_isSubclassOf of its class.
bool vm_isInstanceOfOrNull(ObjHandle* object, ObjHandle* clazz);
// True when clazz is target, a subclass of it, or implements it (target an interface); a true
// answer is kept in the class block and answered again at once.
bool vm_isSubclassOf(ObjHandle* clazz, ObjHandle* target);
// For a linked class its interface table, from the last entry to the first; for one not linked
// yet, its declared interfaces (and theirs) up the superclass chain.
bool vm_implementsInterface(ObjHandle* clazz, ObjHandle* iface);
