// Allocation of Java objects: instances, arrays and class objects, each reached through an object
// handle. All of them answer null when no storage or handle can be had; callers raise
// OutOfMemoryError.
#pragma once

#include "jvm/runtime/vmclass.h"

// Storage of size data bytes behind its monitor word (and, when finalizable, the finalizer word
// before it), zero-filled, bound to a new handle with the method table or array info; null when
// no storage or no handle can be had.
ObjHandle* gc_allocObjectStorage(u32 info, u32 size, bool finalizable);
// An instance of the class (zero-filled, of the class's instance size). An instance of a class
// with a Java finalize method is registered with java/lang/ref/Finalizer; from a finalizer
// thread it cannot be made (InternalError pending, null).
ObjHandle* gc_newObject(ObjHandle* clazz);
// An array of length elements of a primitive type code (4 to 11), or of type 2 with one more
// word after the elements for the element class; null for a length of 2^27 or more.
ObjHandle* gc_newArray(u32 type, u32 length);
// An object array whose extra word holds element_class; null for a negative or too large length.
ObjHandle* gc_newObjectArray(ObjHandle* element_class, s32 length);
// A zeroed class object of the class block size whose word 4 holds its own handle.
ObjHandle* gc_newClassBlock();

constexpr u32 kMaxArrayLength = 1u << 27;

inline u32 array_type(const ObjHandle* h) {
    return h->method_table & 0x1F;
}
// The element class handle of an object array: the word after its last element.
inline ObjHandle* array_element_class(const ObjHandle* h) {
    return word_ptr<ObjHandle>(word_ptr<u32>(h->data)[handle_array_length(h)]);
}
// The class handle of an instance: word 0 of its method table.
inline ObjHandle* instance_class(const ObjHandle* h) {
    return word_ptr<ObjHandle>(word_ptr<u32>(h->method_table)[0]);
}
template <typename T = u32> inline T* object_data(const ObjHandle* h) {
    return word_ptr<T>(h->data);
}

// The handle that stands for a dead object while its native finalize runs (0 otherwise): JNI
// accepts it as a reference's object.
extern u32 gc_finalizingSubstitute;
// True for null and for a bound handle of the mapped handle space.
bool gc_isValidHandle(u32 word);
// An 8-byte-aligned address inside the mapped handle space.
bool gc_isHandleAddress(u32 word);

// Takes the first of the references the collector made pending (Reference.pending, linked through
// their word 2) under the reference lock: null when none is pending.
ObjHandle* gc_takePendingReference();

// The canonical String with the text of string, from the intern table; null when memory runs
// out.
ObjHandle* vm_internString(ObjHandle* string);
// The monitor of an object: the word before its data.
inline u32* object_monitor(const ObjHandle* h) {
    return word_ptr<u32>(h->data) - 1;
}
