// The JNI native-method names of a method: the short form "Java_<class>_<method>", the long
// form with "__<arguments>" appended, each part mangled, and the older stub form, the short form
// followed by "_stub". Native binding in this system goes by
// the keys of the native table; these names serve messages and tools.
#pragma once

#include "ruda/port/types.h"

// Each writes a NUL-terminated name into buffer and answers its length, or -1 (and an empty
// buffer when size > 0) when it does not fit or the signature has no argument list.
s32 util_jniShortName(const char* class_name, const char* method, char* buffer, u32 size);
s32 util_jniLongName(const char* class_name, const char* method, const char* signature,
                     char* buffer, u32 size);
s32 util_jniStubName(const char* class_name, const char* method, char* buffer, u32 size);
