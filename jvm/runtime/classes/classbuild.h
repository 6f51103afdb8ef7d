// The class builder: class records made from checked class files, and the records of primitive
// and array classes. Every record of a defined class lives in two kernel-heap blocks besides its
// class object: block A (pool, fields, methods, statics, code, tables) and block B (the static
// initialiser's code and tables, freed once it has run).
#pragma once

#include "jvm/runtime/vmclass.h"

// Defines the class in [start, end) for loader (null: the boot loader). expected_name (slash form,
// may be null) must be the name the file defines. The class comes back registered with its
// loader, not yet resolved; null with an exception pending on any failure (nothing registered).
ObjHandle* vm_defineClass(const u8* start, const u8* end, ObjHandle* loader,
                          const char* expected_name);
// Enters the class in its loader's table and in the all-classes list; null with LinkageError or
// OutOfMemoryError pending.
ObjHandle* vm_registerClass(ObjHandle* clazz);
// A permanent primitive class ("int", ...).
ObjHandle* vm_newPrimitiveClass(const char* name, char signature_char, u8 type_code, u8 slot_size,
                                u8 element_size);
// A registered array class named by its descriptor; element_class null for primitive elements.
ObjHandle* vm_newArrayClass(const char* name, u8 element_type, u32 dimensions,
                            ObjHandle* element_class, ObjHandle* loader);
// Releases everything the class owns and zeroes its record (the collector's unloading).
void vm_freeClassData(ObjHandle* clazz);
void vm_markPermanent(ObjHandle* clazz);

// True when name (slash form) lies in a package no class loader may define: the first list
// always, the second unless first_list_only.
bool vm_isProhibitedPackage(const char* name, bool first_list_only);

// The trusted bit of a Java process's flags: its classes are checked like boot classes.
constexpr u32 kProcessTrusted = 8;
