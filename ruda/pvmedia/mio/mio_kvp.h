// Classification of capability keys by their parameters.
#pragma once

#include "ruda/port/types.h"

constexpr s32 KVP_CLASS_NONE = 24;

// The class of a key by the parameters after its first ';' (segments separated by ';' outside
// double quotes, compared whole): the first table entry that one of them equals; 24 for none.
// A quote that is never closed runs to the key's end. At most length bytes are read (the key
// ends earlier at a NUL).
s32 KvpClass(const char* key, u32 length);
s32 KvpClass(const char* key);
