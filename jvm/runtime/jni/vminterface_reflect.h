// The instance words of the reflection objects that the VM fills, and the helpers the files of
// reflection share.
#pragma once

#include "jvm/runtime/vmclass.h"

namespace vmiface {

// Word 0 of every reflection object: the override flag (access checks skipped).
constexpr u32 kReflectOverride = 0;
enum : u32 { kFieldClass = 1, kFieldSlot, kFieldName, kFieldType, kFieldModifiers };
enum : u32 {
    kMethodClass = 1,
    kMethodSlot,
    kMethodName,
    kMethodReturnType,
    kMethodParameters,
    kMethodExceptions,
    kMethodModifiers,
};
enum : u32 {
    kConstructorClass = 1,
    kConstructorSlot,
    kConstructorParameters,
    kConstructorExceptions,
    kConstructorModifiers,
};
// java/lang/reflect/InvocationTargetException: its target.
constexpr u32 kInvocationTarget = 5;

// New reflection objects; null with an exception pending.
ObjHandle* new_reflect_field(VmField* field);
ObjHandle* new_reflect_method(VmMethod* method); // a Constructor for "<init>"
// The member at the object's slot, or null when the slot is out of range.
VmField* field_of_reflect(ObjHandle* field);
VmMethod* method_of_reflect(ObjHandle* method_or_constructor);

} // namespace vmiface
