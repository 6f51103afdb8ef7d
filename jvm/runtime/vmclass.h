// The class and method records of the virtual machine. A class record is the instance data of
// the class's own java/lang/Class object, so a class handle is an ordinary object handle; every
// reference and pointer in these records is a 32-bit word.
#pragma once

#include "jvm/runtime/objhandle.h"

// Element and value type codes (array handles, primitive and box classes).
enum : u8 {
    kTypeObject = 2,
    kTypeBoolean = 4,
    kTypeChar = 5,
    kTypeFloat = 6,
    kTypeDouble = 7,
    kTypeByte = 8,
    kTypeShort = 9,
    kTypeInt = 10,
    kTypeLong = 11,
    kTypeVoid = 17,
};

// State flags of a class.
enum : u16 {
    kClassLinked = 0x0002,
    kClassErroneous = 0x0004,
    kClassReference = 0x0008,
    kClassInitialised = 0x0010,
    kClassResolved = 0x0020,
    kClassPrimitive = 0x0100,
    kClassPermanent = 0x0400,
};

struct VmClass {
    u32 name;       // interned class name, slash form
    u32 super_name; // interned; 0 for java/lang/Object
    u32 source_file;
    u32 superclass; // class handle
    u32 self;       // this class's own handle
    u32 loader;     // object handle; 0 for the boot loader
    u32 finalizer;  // VmMethod
    u32 constant_pool;
    u32 methods;
    u32 fields;
    u32 interfaces;
    u32 method_table; // word 0 of the table is the class handle
    u32 method_table_alloc;
    u32 stub_methods;
    u32 name_string;
    u8 type_code; // primitive and box classes
    u8 signature_char;
    u8 slot_size;
    u8 element_size;
    u16 constant_count, method_count;
    u16 field_count, interface_count;
    u16 method_table_size, instance_size; // instance size in bytes
    u16 access, state;
    u32 signers;
    u32 protection_domain;
    u32 interface_table;
    u32 initialising_thread;
    u32 reference_map;
    u32 clinit_block;
    u32 class_block;
    u16 stub_count, static_size;
    u32 statics;
    u32 final_statics;
    u32 inner_classes;
    u16 inner_class_count;
    u16 unused;
};

// A class object's data block is this large.
constexpr u32 kClassBlockSize = 132;
static_assert(sizeof(VmClass) <= kClassBlockSize);

inline VmClass* class_of_handle(const ObjHandle* handle) {
    return word_ptr<VmClass>(handle->data);
}
inline const char* class_name(const ObjHandle* handle) {
    return word_ptr<const char>(class_of_handle(handle)->name);
}

struct ExecEnv;
struct VmMethod;

// Every call of a method goes through its invoker: receiver (or class) handle, method block,
// argument words, environment; true when no exception is pending afterwards.
using VmInvoker = u8 (*)(ObjHandle* receiver, VmMethod* method, u32* args, ExecEnv* env);

enum : u16 {
    kAccStatic = 0x0008,
    kAccSynchronized = 0x0020,
    kAccNative = 0x0100,
};

struct VmMethod {
    u32 clazz; // class handle of the declaring class
    u16 access, slot;
    u32 signature; // interned descriptor
    u32 name;      // interned
    u32 terse_signature;
    u32 code; // bytecode, or the native function once bound
    u32 handlers;
    u32 line_numbers;
    u32 local_variables;
    u16 code_length, handler_count;
    u32 line_number_count;
    u32 local_variable_count;
    u32 invoker; // VmInvoker
    u16 argument_words, max_stack;
    u16 max_locals, thrown_count;
    u32 thrown;
    u32 inline_verdict;
};
