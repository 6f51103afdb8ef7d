// The class-file checker: one pass over a class file that checks its format (versions 45.0 to
// 48.0) and counts what the class builder must allocate. It builds nothing that outlives the
// call. Also the two name utilities of class lookup by name.
#pragma once

#include "ruda/port/types.h"

// What the class builder must allocate, filled by vm_checkClassFormat.
struct ClassFileCounts {
    u32 constant_pool_count;
    u32 fields;
    u32 methods;
    u32 interfaces;
    u32 inner_classes;
    u32 static_words;       // static non-final fields (2 words for J and D)
    u32 static_final_words; // static final fields
    // The static initialiser ("<clinit>" "()V"): code length rounded up to 4, entries of its
    // Exceptions attribute, exception-table, line-number and local-variable entries.
    u32 clinit_code;
    u32 clinit_exceptions;
    u32 clinit_handlers;
    u32 clinit_lines;
    u32 clinit_locals;
    // The same summed over all other methods.
    u32 code;
    u32 exceptions;
    u32 handlers;
    u32 lines;
    u32 locals;
};

enum ClassCheckResult : s32 {
    kClassOk = 0,
    kClassOutOfMemory = -1,
    kClassFormatError = -2,
    kClassBadVersion = -3,
    kClassWrongName = -4,
};

// Checks a class file. expected_name (slash form, may be null) prefixes the messages and is
// compared with the class the file defines. message receives the error text (always
// NUL-terminated when size > 0). skip_checks leaves only the structural tests; relaxed skips the
// name checks and allows bytes after the last attribute.
s32 vm_checkClassFormat(const char* expected_name, const u8* bytes, u32 length,
                        ClassFileCounts* counts, char* message, u32 message_size, bool skip_checks,
                        bool relaxed);

// True when name is one legal slash-separated class name, or with allow_array one field
// descriptor (without void) that begins with '['.
bool vm_checkClassNameSyntax(const char* name, bool allow_array);

// Rewrites every '.' of a modified UTF-8 name into '/' in place; true when the name already held
// a '/'.
bool vm_dotsToSlashes(char* name);

// Decodes one modified UTF-8 character and advances the cursor; a malformed sequence gives 0x80.
u16 utf8_nextChar(const u8** cursor);

// The flag word of the current Java process; the checker reads its compatibility mode (bits
// 5-6). Until Java processes exist the source answers 0; tests and the process code set it.
using ProcessFlagsSource = u32 (*)();
void vm_setProcessFlagsSource(ProcessFlagsSource source);
// The current Java process's flag word, from the installed source.
u32 vm_processFlags();
