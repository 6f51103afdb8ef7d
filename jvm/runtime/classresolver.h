// Finding classes by name for a class loader (null: the boot loader): the loaded-class table,
// the boot loader over the class archives, Java class loaders, array and primitive classes,
// resolution of superclass chains and interfaces, and the loader constraints.
#pragma once

#include "jvm/runtime/execenv.h"
#include "jvm/runtime/objhandle.h"
#include "ruda/arm/sync/lock.h"

// The class named name (slash form, or an array descriptor) as seen by loader; with initialise
// the class is initialised, with permanent it is never unloaded. Not found: null with
// NoClassDefFoundError (not_found_is_error) or ClassNotFoundException pending.
ObjHandle* vm_findClass(const char* name, bool initialise, bool permanent, ObjHandle* loader,
                        bool not_found_is_error, ObjHandle* protection_domain);
// Defines the class named name (slash form) from the extension archives (the user-writable
// volumes' "jre/lib/ext") for loader, never the boot loader, so it gets a class loader's checks
// and no boot privileges. Null with an exception pending, or null alone when no archive has it.
ObjHandle* vm_defineExtensionClass(ObjHandle* loader, const char* name);
// The class if loader already has it under name (dots or slashes), resolved; never loads.
ObjHandle* vm_findLoadedClass(ObjHandle* loader, const char* name);
// The permanent class of "void", "boolean", ... "double"; null for other names.
ObjHandle* vm_findPrimitiveClass(const char* name);
// 0 when resolved (or deferred by a chain walk), -1 after ClassCircularityError or another
// failure of the chain, other non-zero with an exception pending.
s32 vm_resolveClass(ObjHandle* clazz);

// Enters the class under loader; false with LinkageError (the name is taken by another class,
// or a constraint names another class) or OutOfMemoryError pending.
bool vm_addLoadedClass(ObjHandle* clazz, ObjHandle* loader);
// Both loaders must see one class under name; false with LinkageError or OutOfMemoryError.
bool vm_addLoaderConstraint(const char* name, ObjHandle* loader1, ObjHandle* loader2);
// Constrains every class named in the descriptor between the two loaders.
bool vm_checkSignatureLoaders(const char* descriptor, ObjHandle* loader1, ObjHandle* loader2);
// Drops the class (and, for a loader-defined class, its loader) from every table.
void vm_removeClassFromTables(ObjHandle* clazz);
// Drops a loader's entries of the package-access cache.
void vm_forgetLoader(ObjHandle* loader);
// Appends the class to the all-classes list; false with OutOfMemoryError pending.
bool vm_appendToAllClasses(ObjHandle* clazz);
// The all-classes list, in definition order.
ObjHandle* const* vm_allClasses(u32* count);

// The class entered under (interned name, loader), or null; never resolves.
ObjHandle* vm_lookupLoadedClass(const char* interned_name, ObjHandle* loader);
// Records the package of a class the boot loader defined, with the location "res:".
void vm_recordSystemPackage(const char* class_name);
// The location ("res:") of a package the boot loader loaded from (name with or without a class
// part: the key is the name up to and including its last '/'), or null.
const char* vm_getSystemPackage(const char* name);
u32 vm_systemPackageCount();
// A java/lang/String[] of every package name the boot loader loaded from (with its trailing '/'),
// bucket by bucket; null with OutOfMemoryError pending.
ObjHandle* vm_getSystemPackages();

// The class-table lock: the loaded-class table, the all-classes list and the constraints.
extern LockWord vm_classTableLock;

// The per-thread list of classes whose superclass chain is being resolved.
struct ResolutionNode {
    ResolutionNode* next;
    ObjHandle* clazz;
    bool on_heap;
};
void vm_pushResolving(ExecEnv* env, ResolutionNode* node, ObjHandle* clazz);
void vm_popResolving(ExecEnv* env);
bool vm_isResolving(ExecEnv* env, ObjHandle* clazz);

// Sets up the boot loader's monitor, under which the boot loader defines its classes.
void vm_initBootLoaderMonitor();

// Start of the VM: the next resolution of a boot class bootstraps java/lang/Class, the primitive
// classes and the well-known classes. Cleared by the first successful bootstrap.
void vm_beginBootstrap();
bool vm_bootstrapping();

// Well-known classes, kept once the bootstrap found them.
extern ObjHandle* vm_classClass;  // java/lang/Class: the class of every class object
extern ObjHandle* vm_objectClass; // java/lang/Object
extern struct VmMethod* vm_reflectInvokeMethod;
// A well-known class by its slash name, or null before the bootstrap found it.
ObjHandle* vm_wellKnownClass(const char* name);
