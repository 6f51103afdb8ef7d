// Interned UTF-8 names: every class, member, signature and attribute name of the VM is one
// entry of the name table, and two names are equal exactly when their addresses are equal.
#pragma once

#include "ruda/port/types.h"

// The empty name: one constant, never in the table.
extern const char vm_emptyName[];

// Answers the interned name of length bytes, counting one more use; the empty name for length
// 0; null when memory runs out.
const char* util_internUtf8(const char* name, u32 length);
// The interned name without counting, or null when it was never interned.
const char* util_lookupUtf8(const char* name);
// Looks up both; result[0] the name, result[1] the signature.
void util_lookupNameAndType(const char* name, const char* signature, const char* result[2]);
// One use less; the name is removed at 0. A name that was never interned stops the system.
void util_releaseUtf8(const char* name);
void util_lockNames();
void util_unlockNames();
// Whether the running thread is inside the names table's lock.
bool util_namesLockedByMe();
// Creates the table and interns the well-known names; false when memory runs out.
bool util_initNames();
// The number of uses counted for an interned name (0 when it is not in the table).
u32 util_nameUses(const char* name);
u32 util_nameCount();

// The names the VM compares against, made by util_initNames.
struct WellKnownNames {
    const char* init;                 // "<init>"
    const char* clinit;               // "<clinit>"
    const char* void_signature;       // "()V"
    const char* reference_class;      // "java/lang/ref/Reference"
    const char* finalize;             // "finalize"
    const char* class_class;          // "java/lang/Class"
    const char* object_class;         // "java/lang/Object"
    const char* line_number_table;    // "LineNumberTable"
    const char* coverage_table;       // "CoverageTable"
    const char* local_variable_table; // "LocalVariableTable"
    const char* constant_value;       // "ConstantValue"
    const char* code;                 // "Code"
    const char* exceptions;           // "Exceptions"
    const char* source_file;          // "SourceFile"
    const char* absolute_source_path; // "AbsoluteSourcePath"
    const char* time_stamp;           // "TimeStamp"
    const char* inner_classes;        // "InnerClasses"
    const char* run;                  // "run"
    const char* object_signature;     // "()Ljava/lang/Object;"
    const char* in;                   // "in"
    const char* out;                  // "out"
    const char* err;                  // "err"
    const char* veltra_class_loader;  // "com/veltra/loader/VeltraClassLoader"
    const char* api_attribute;        // "com.veltra.api"
    const char* illegal_access;       // "java/lang/IllegalAccessException"
};
extern WellKnownNames vm_names;
