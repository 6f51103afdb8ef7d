// Reading a class's constant pool as the class library's bytecode checks and the verifier see it:
// the names behind Class, Fieldref, Methodref and InterfaceMethodref entries, resolved or not,
// read under the constant-pool lock. Entries of the wrong kind answer false or null.
#pragma once

#include "jvm/runtime/vmclass.h"

// The interned name of a Class entry, resolved or not; null for another tag or a bad index.
const char* vm_poolClassNameAt(const VmClass* c, u32 index);
// The class name, member name and signature (interned) of a member entry whose tag (without the
// resolved bit) is one of the accepted ones; false for another tag or a bad index.
bool vm_poolMemberAt(const VmClass* c, u32 index, u32 accepted_tags, const char** class_name,
                     const char** name, const char** signature);
// The bit of a tag for accepted_tags.
constexpr u32 pool_tag_bit(u8 tag) {
    return 1u << tag;
}
// The tag of an entry without the resolved bit; 0 for a bad index.
u8 vm_poolTagAt(const VmClass* c, u32 index);
