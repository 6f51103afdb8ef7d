// What the class-file checker's files share: its state, the names inside a class file, and the
// calls from one file to the other (classcheck.cpp reads and checks the file, classcheck_names.cpp
// checks modified UTF-8, names, signatures and modifiers).
#pragma once

#include "jvm/runtime/classcheck.h"
#include "jvm/runtime/jumpbuf.h"
#include "ruda/port/types.h"

namespace classcheck {


enum Tag : u8 {
    kUtf8 = 1,
    kInteger = 3,
    kFloat = 4,
    kLong = 5,
    kDouble = 6,
    kClass = 7,
    kString = 8,
    kFieldref = 9,
    kMethodref = 10,
    kInterfaceMethodref = 11,
    kNameAndType = 12,
};

enum Access : u32 {
    kPublic = 0x1,
    kPrivate = 0x2,
    kProtected = 0x4,
    kStatic = 0x8,
    kFinal = 0x10,
    kSynchronized = 0x20,
    kVolatile = 0x40,
    kTransient = 0x80,
    kNative = 0x100,
    kInterface = 0x200,
    kAbstract = 0x400,
    kStrict = 0x800,
};

enum NameKind {
    kClassName = 0,
    kFieldName = 1,
    kMethodName = 2,
    kMethodRefName = 3,
    kLocalName = 4
};

// A counted string inside the class file.
struct Name {
    const u8* bytes;
    u32 length;
};

struct NamePair {
    Name name;
    Name descriptor; // length 0 and bytes null for interfaces
};

constexpr u32 kStackPairs = 64;

struct Checker {
    const u8* cursor;
    const u8* start;
    const u8* end;
    ClassFileCounts* counts;
    JumpBuffer jump;
    u32* values; // constant-pool scratch: count value words, then count tag bytes
    u8* tags;
    u32 pool_count;
    s32 result;
    const char* expected_name;
    char* message;
    u32 message_size;
    u16 minor;
    u16 major;
    u8 in_clinit;
    u8 skip_checks;
    u8 relaxed;
    u8 interface_class;
    NamePair* heap_pairs; // a pair array from the heap while one is in use
};

// classcheck.cpp
// Where the running process's flags come from (strict class checks).
extern ProcessFlagsSource process_flags;
[[noreturn]] void cf_raiseFormatError(Checker* c, const char* format, ...);
// A quoted name: copied into a bounded buffer first.
void quote(Name n, char* buffer, u32 limit);
bool name_is(Name n, const char* text);

// classcheck_names.cpp
bool continuation(u8 b);
// The next character of modified UTF-8 before end; the cursor moves past it.
u16 next_char(const u8** cursor, const u8* end);
const u8* cf_skipOverFieldName(const u8* start, bool slash_allowed, u32 length);
const u8* cf_skipOverFieldSignature(const u8* start, bool void_allowed, u32 length);
void cf_checkName(Checker* c, Name n, NameKind kind);
void cf_checkFieldSignature(Checker* c, Name name, Name descriptor);
u32 cf_checkMethodSignature(Checker* c, Name name, Name descriptor);
void cf_checkClassModifiers(Checker* c, u32 flags);
void cf_checkFieldModifiers(Checker* c, u32 flags);
void cf_checkMethodModifiers(Checker* c, u32 flags, Name name);

} // namespace classcheck
