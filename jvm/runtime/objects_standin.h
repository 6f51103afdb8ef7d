// The provisional class table's one addition to the resolver's interface: entering a class
// under a loader, as class definition will do (for tests of code that reads classes).
#pragma once

#include "jvm/runtime/vmclass.h"

// A new, resolved class named name with the given superclass name, instance size in bytes and
// type code, entered under loader; null when memory runs out or the name is taken.
ObjHandle* standin_defineClass(const char* name, const char* super_name, u16 instance_size,
                               u8 type_code, ObjHandle* loader);
