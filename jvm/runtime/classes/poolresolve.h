// Resolution of constant-pool entries (classes, strings, fields, methods, interface methods),
// member lookup and the access rules of classes and members.
#pragma once

#include "jvm/runtime/vmclass.h"
#include "ruda/arm/sync/lock.h"

// Guards reading a tag with its value and publishing a resolved value; never held across a
// class lookup or an allocation.
extern LockWord vm_poolLock;

// True when the entry is resolved; false with an exception pending. accessing may be null.
bool vm_resolvePoolEntry(ObjHandle* accessing, u32* pool, u32 index);
// Resolves with the class of the running thread's current Java method as the accessing class;
// true when no exception is pending.
bool vm_resolvePoolEntryInFrame(u32* pool, u32 index);
// The same with the accessing class taken from env's current Java method (none for a null
// environment or a thread outside Java code), initialising as vm_resolveAndInitialize.
bool vm_resolvePoolEntryForThread(u32* pool, u32 index, struct ExecEnv* env, bool initialise);
// Resolves; with initialise the class of a Class entry, or the declaring class of a member entry,
// is initialised too. True when no exception is pending.
bool vm_resolveAndInitialize(ObjHandle* accessing, u32* pool, u32 index, bool initialise);
// Resolves an entry of the class's own pool.
bool vm_resolveClassEntry(ObjHandle* clazz, u32 index, bool initialise);
// The interned name of a Class entry, resolved or not; null for other tags.
const char* vm_poolClassName(const u32* pool, u32 index);

// The field or method for a member reference (tag 9, 10 or 11); null with an exception pending.
void* vm_findMember(u8 tag, ObjHandle* accessing, ObjHandle* clazz, const char* name,
                    const char* signature);
// The field through the class, its superinterfaces and its superclasses; null when there is
// none (IllegalAccessError or IncompatibleClassChangeError pending when one was refused).
VmField* vm_findField(ObjHandle* accessing, ObjHandle* clazz, ObjHandle* object_class,
                      const char* name, const char* signature);

bool vm_isMemberAccessible(ObjHandle* accessing, ObjHandle* member_class, ObjHandle* object_class,
                           u16 flags, bool privileged, bool skip_protected);
bool vm_isMemberAccessibleSimple(ObjHandle* accessing, ObjHandle* member_class, u16 flags,
                                 bool privileged);
bool vm_isClassAccessible(ObjHandle* accessing, ObjHandle* clazz, bool privileged);
// True when ancestor is clazz's superclass or one further up.
bool vm_isSuperclassOf(ObjHandle* ancestor, ObjHandle* clazz);
