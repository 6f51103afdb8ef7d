// The bytecode verifier's private state: type words, the per-verification class numbers, the
// per-method instruction records (all from one arena freed after each method) and the helpers the
// verifier's files share. Every failure formats its message and jumps back to
// vm_verifyClassBytecodes, which cleans up.
#pragma once

#include "jvm/runtime/execenv.h"
#include "jvm/runtime/jumpbuf.h"
#include "jvm/runtime/vmclass.h"

namespace verify {

// A type word: bits 0-4 the item, bits 5-15 the array dimensions, bits 16-31 extra data (a class
// number for objects, an instruction index for uninitialised objects and return addresses).
using Type = u32;

enum : u32 {
    kItemBogus = 0,
    kItemVoid = 1,
    kItemInt = 2,
    kItemFloat = 3,
    kItemDouble = 4,
    kItemDouble2 = 5,
    kItemLong = 6,
    kItemLong2 = 7,
    kItemObject = 9,
    kItemNew = 10,        // made by the new at the instruction in the extra data
    kItemInitObject = 11, // `this` in a constructor before this() or super()
    kItemAddress = 12,    // return address; extra: the subroutine's entry instruction
    kItemByte = 13,       // byte or boolean, only as an array element
    kItemShort = 14,
    kItemChar = 15,
};

constexpr u32 kMaxDimensions = 255;

constexpr Type make_type(u32 item, u32 dimensions, u32 extra) {
    return item | dimensions << 5 | extra << 16;
}
constexpr u32 type_item(Type t) {
    return t & 0x1F;
}
constexpr u32 type_dimensions(Type t) {
    return (t >> 5) & 0x7FF;
}
constexpr u32 type_extra(Type t) {
    return t >> 16;
}
constexpr Type kBogus = 0;
constexpr Type kNull = make_type(kItemObject, 0, 0);
constexpr Type kInt = make_type(kItemInt, 0, 0);
constexpr Type kFloat = make_type(kItemFloat, 0, 0);
constexpr Type kVoid = make_type(kItemVoid, 0, 0);

constexpr bool is_reference(Type t) {
    return type_dimensions(t) != 0 || type_item(t) == kItemObject;
}
// A class type without dimensions.
constexpr Type object_type(u32 number) {
    return make_type(kItemObject, 0, number);
}

// Flags of an instruction's state.
enum : u16 {
    kAndInitialised = 1, // and-flags: this() or super() was called on every path
    kOrReached = 1,
    kOrConstructor = 2, // a constructor that must call this() or super()
    kOrNoReturn = 4,    // cannot return normally
};

// Record flags.
enum : u8 {
    kChanged = 1,
    kProtectedAccess = 2,
};

constexpr u16 kOpInit = 256; // invokespecial of "<init>"

// Arena records hold words (ptr_word / word_ptr), never host pointers: the arena rounds to 4.
struct Node { // one word of an operand stack, top first; lists are shared, never changed
    Type type;
    u32 next;
};

struct Mask { // a subroutine being executed and the registers modified since its entry
    u32 entry;
    u32 bitmap; // bitmap_words words
};

// What an instruction's incoming state is; copies share the lists and arrays.
struct State {
    u32 stack;
    s32 stack_size; // words; -1 while the instruction has no state
    s32 register_count;
    u32 registers; // Type array
    u32 mask_count;
    u32 masks; // Mask array
    u16 or_flags, and_flags;
};

struct Instr {
    u16 opcode;
    u8 flags;
    u8 unused;
    u32 offset;
    s32 operand;  // register, target instruction, pool index, or a word to decoded data
    s32 operand2; // jsr: the ret that returns to it (-1 none); others by opcode
    State state;
};

struct Handler {
    u32 start, end, handler; // instruction indexes; end may be the instruction count
    Type catch_type;
    u32 stack; // one Node holding the catch type
};

// A decoded field or method reference.
struct Member {
    u16 class_number;
    u16 argument_count; // parameters of a method (not the receiver)
    Type clazz;         // the referenced class as a type (arrays for methods of array classes)
    Type type;          // field type, or the method's return type
    u32 arguments;      // Type array of the parameters
    u32 pops;           // effect strings (NUL-terminated chars)
    u32 pushes;
    u32 name; // interned name and signature
    u32 signature;
};

struct ClassEntry {
    char* name;
    u32 hash;
    u32* clazz; // once loaded: a global reference, so that the class stays while it is used
    u16 next;
};

constexpr u32 kClassBuckets = 503;
constexpr u32 kSegmentEntries = 256;
constexpr u32 kMaxClassNumber = 65535;
constexpr u32 kArenaBlock = 2000;

struct Context {
    ExecEnv* env;
    ObjHandle* clazz;
    char* message;
    u32 message_size;
    JumpBuffer jump;
    bool out_of_memory;

    // Class numbers 1 to 65535.
    u16 buckets[kClassBuckets];
    ClassEntry* segments[(kMaxClassNumber + 1) / kSegmentEntries];
    u32 class_count;
    u16 object_n, string_n, throwable_n, cloneable_n, serializable_n, self_n, super_n;
    u16* superclasses; // the numbers of all superclasses, nearest first, zero-terminated

    // The arena of the method being verified: a chain of blocks, the first the current one.
    u32 arena;
    u32 arena_used;

    // The method being verified (null outside one).
    VmMethod* method;
    u8* code;
    u32 code_length;
    s32* index_of; // byte offset -> instruction index, -1 inside an instruction
    u32 count;
    Instr* instrs;
    u32 handler_count;
    Handler* handlers;
    Type return_type;
    u32 bitmap_words;
    u32 max_stack, max_locals;
    bool constructor;
};

// Failures: the message (with the class, method or field prefix) goes to the caller's buffer.
[[noreturn]] void fail(Context* x, const char* format, ...) __attribute__((format(printf, 2, 3)));
[[noreturn]] void fail_out_of_memory(Context* x);

// Arena storage of the method, zero-filled, rounded up to 4 bytes.
void* arena_alloc(Context* x, u32 size);
template <typename T> T* arena_new(Context* x, u32 count = 1) {
    return static_cast<T*>(arena_alloc(x, u32(sizeof(T) * count)));
}
void arena_free(Context* x);

// Class numbers and types.
u16 class_number(Context* x, const char* name, u32 length);
const char* class_name_of(Context* x, u32 number);
// The class of the number, loaded from the verified class's loader on first use.
ObjHandle* class_of(Context* x, u32 number);
// Remembers the class of the number (held by a global reference until the verification ends).
void set_class_of(Context* x, u32 number, ObjHandle* clazz);
void free_class_numbers(Context* x);
// One field descriptor at *p (advanced past it); kBogus when it is malformed. Void only when
// allow_void.
Type descriptor_type(Context* x, const char** p, const char* end, bool allow_void);
// The type of a Class constant's name (a class name or an array descriptor); kBogus when bad.
Type class_name_type(Context* x, const char* name);
// The element of an array type.
Type element_type(Type t);
Type vm_mergeTypes(Context* x, Type v, Type t, bool assignment);
inline bool vm_isAssignableType(Context* x, Type v, Type t) {
    return vm_mergeTypes(x, v, t, true) == t;
}

// Decoding and data flow of the method in x.
void walk_instructions(Context* x);
void decode_instructions(Context* x);
void read_handlers(Context* x);
void run_data_flow(Context* x);

// The operand effects of opcodes 0 to 0xC9: what an instruction pops and what it pushes.
struct Effect {
    const char* pops;
    const char* pushes;
};
extern const Effect kEffects[202];

// Big-endian reads of the code copy.
inline s32 code_s2(const u8* p) {
    return s16(u16(p[0] << 8 | p[1]));
}
inline u32 code_u2(const u8* p) {
    return u32(p[0] << 8 | p[1]);
}
inline s32 code_s4(const u8* p) {
    return s32(u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]);
}

} // namespace verify
