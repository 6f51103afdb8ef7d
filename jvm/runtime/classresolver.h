// Finding classes by name for a class loader (null: the boot loader).
#pragma once

#include "jvm/runtime/objhandle.h"

// The class named name (slash form, or an array descriptor) as seen by loader; with initialise
// the class is initialised, with permanent it is never unloaded. Not found: null with
// NoClassDefFoundError (not_found_is_error) or ClassNotFoundException pending.
ObjHandle* vm_findClass(const char* name, bool initialise, bool permanent, ObjHandle* loader,
                        bool not_found_is_error, ObjHandle* protection_domain);
// Enters the class under loader; false with an exception pending when another class holds the
// name for that loader.
bool vm_addLoadedClass(ObjHandle* clazz, ObjHandle* loader);
