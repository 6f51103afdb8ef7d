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
    kClassVerified = 0x0040,
    kClassPrimitive = 0x0100,
    kClassPermanent = 0x0400,
    kClassLaidOut = 0x0800,
    kClassMethodTableBuilt = 0x1000,
    kClassInterfaceTableBuilt = 0x2000,
    kClassLoaderDefined = 0x4000,
};

// Access flags of classes, fields and methods as the VM keeps them.
enum : u16 {
    kAccPublic = 0x0001,
    kAccPrivate = 0x0002,
    kAccProtected = 0x0004,
    kAccStatic = 0x0008,
    kAccFinal = 0x0010,
    kAccSuper = 0x0020,        // classes
    kAccSynchronized = 0x0020, // methods
    kAccNative = 0x0100,
    kAccInterface = 0x0200,
    kAccAbstract = 0x0400,
    kAccApiVisible = 0x1000, // API bits of boot classes (bits 12-15 of the API attribute)
    kAccApiHidden = 0x2000,
    kAccNonvirtual = 0x4000, // methods: never dispatched through the method table
    kAccStub = 0x8000,       // methods: stands in for a missing interface method
};

// Tags of the in-memory constant pool: the class file's tag, with kPoolResolved once the value
// word holds the direct reference (class handle, String handle, VmField or VmMethod).
enum : u8 {
    kPoolUtf8 = 1,
    kPoolInteger = 3,
    kPoolFloat = 4,
    kPoolLong = 5,
    kPoolDouble = 6,
    kPoolClass = 7,
    kPoolString = 8,
    kPoolFieldref = 9,
    kPoolMethodref = 10,
    kPoolInterfaceMethodref = 11,
    kPoolNameAndType = 12,
    kPoolResolved = 0x80,
};

// A constant pool is its value words; word 0 points to the tag bytes.
inline u8* pool_tags(const u32* pool) {
    return word_ptr<u8>(pool[0]);
}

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
    u32 subclass_cache; // the last class vm_isSubclassOf answered true for
};

// A class object's data block is this large.
constexpr u32 kClassBlockSize = 132;
static_assert(sizeof(VmClass) == kClassBlockSize);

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

struct VmField {
    u32 clazz; // class handle of the declaring class
    u16 access;
    u16 position;  // static: word index in its static area; instance: byte offset in the object
    u32 signature; // interned descriptor
    u32 name;      // interned
};

// Table entries of methods and classes.
struct VmHandler {
    u16 start_pc, end_pc, handler_pc, catch_type;
    u32 catch_class; // class handle, 0 until resolved
};
struct VmLineNumber {
    u16 start_pc, line;
};
struct VmLocalVariable {
    u16 start_pc, length, name_index, descriptor_index, slot, unused;
};
struct VmInnerClass {
    u16 inner_index, outer_index, name_index, flags;
};

// Interface table: count, then count entries; an interface's own table has no slot array for
// its first entry (itself).
struct VmInterfaceEntry {
    u32 interface_class; // class handle
    u32 slots;           // u32 array, one method-table slot per method of the interface
};
struct VmInterfaceTable {
    u32 count;
    VmInterfaceEntry entries[1];
};

inline VmMethod* class_methods(const VmClass* c) {
    return word_ptr<VmMethod>(c->methods);
}
inline VmField* class_fields(const VmClass* c) {
    return word_ptr<VmField>(c->fields);
}
inline u32* class_pool(const VmClass* c) {
    return word_ptr<u32>(c->constant_pool);
}
inline ObjHandle* class_loader(const ObjHandle* handle) {
    return word_ptr<ObjHandle>(class_of_handle(handle)->loader);
}
inline bool class_is_interface(const ObjHandle* handle) {
    return class_of_handle(handle)->access & kAccInterface;
}
