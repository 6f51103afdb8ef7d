// Linking: instance layout and reference map, the virtual method table, the interface table and
// the stub methods of missing interface methods.
#pragma once

#include "jvm/runtime/vmclass.h"

// Links the class (its superclasses and interfaces first); false with an exception pending.
bool vm_linkClass(ObjHandle* clazz);
// Erroneous: NoClassDefFoundError; linked: nothing; else vm_linkClass. False with an exception
// pending.
bool vm_ensureClassLinked(ObjHandle* clazz);
bool vm_buildMethodTable(ObjHandle* clazz);
// A method table of 1 + size entries aligned to 32 bytes: entry 0 the class, then the copied
// entries, then zeroes; its raw allocation is recorded in the class. Null with OutOfMemoryError.
u32* vm_allocMethodTable(ObjHandle* clazz, u32 size, const u32* entries, u32 copy_count);
// The interned terse signature of a descriptor (one code per argument, 11, the result code), or
// null when memory runs out.
const char* vm_makeTerseSignature(const char* descriptor);
// The method declared by clazz or a superclass (nearest first, each class's methods in
// declaration order) with the interned name and signature, or null.
VmMethod* vm_findMethodInChain(ObjHandle* clazz, const char* name, const char* signature);
