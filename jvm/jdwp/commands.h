// The command sets of the debugger agent: each handler reads its command data from in and writes
// its reply to out, recording a JDWP error there when it fails (an error reply has no data).
#pragma once

#include "jvm/jdwp/instream.h"
#include "jvm/jdwp/jvmdi.h"
#include "jvm/jdwp/outstream.h"

struct ThreadGroup;

using JdwpHandler = void (*)(InStream* in, OutStream* out);
struct JdwpCommandTable {
    u32 count;
    const JdwpHandler* handlers; // of command 1, 2, ...; null: not implemented
};

// The reply of the command: after it the connection ends (Dispose, Exit).
extern u8 jdwp_resetAfterReply;

void do_cmdset_vm(ThreadGroup* group, u8 command, InStream* in, OutStream* out);
void do_cmdset_referencetype(u8 command, InStream* in, OutStream* out);
void do_cmdset_classtype(u8 command, InStream* in, OutStream* out);
void do_cmdset_method(u8 command, InStream* in, OutStream* out);
void do_cmdset_threadgroup(u8 command, InStream* in, OutStream* out);

extern const JdwpCommandTable jdwp_objectReferenceTable, jdwp_stringReferenceTable,
    jdwp_arrayReferenceTable, jdwp_classLoaderReferenceTable, jdwp_classTypeTable,
    jdwp_stackFrameTable;

// --- ID checks: the block or object behind an ID, or null with the error recorded -----------

// A reference to the class object of a referenceTypeID (21 otherwise).
JRef jdwp_classOfId(u32 id, OutStream* out);
// A reference to the live object of an objectID; 0 gives null without an error when allowed.
JRef jdwp_objectOfId(u32 id, OutStream* out, bool allow_null = false);
// A method block of the class (23 otherwise); a field block (25 otherwise).
VmMethod* jdwp_methodOfId(JRef clazz, u32 id, OutStream* out);
VmField* jdwp_fieldOfId(u32 id, OutStream* out);
// A thread reference (10 otherwise).
JRef jdwp_threadOfId(u32 id, OutStream* out);
// A frame of the thread while it is suspended (30 otherwise, 13 when not suspended).
JavaFrame* jdwp_frameOfId(JRef thread, u32 id, OutStream* out);
// The local reference of a handle in the running command's frame.
JRef jdwp_ref(ObjHandle* handle);

// Writes the values of the fields named in the data (ReferenceType and ObjectReference
// GetValues): the static ones when object is null.
void jdwp_writeFieldValues(ObjHandle* object, InStream* in, OutStream* out);
