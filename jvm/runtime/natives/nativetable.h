// Lookup in the image's native method table (.nativemethods): N sorted 32-bit keys, then N
// function words in the same order, bit 0 set for a JNI native. The table is made at build time
// by nativesgen (handset_native_methods); an image without one has no natives.
#pragma once

#include "ruda/port/types.h"

constexpr u32 kNativeIsJni = 0x10001;

// digest: the 16-byte MD5 of class name, method name and signature; its first four bytes,
// little-endian, are the key. Answers the function (bit 0 cleared) or null; on a hit *jni_flag
// receives kNativeIsJni for a JNI native and 0 otherwise; a miss leaves it untouched.
void* vm_lookupNative(const u8* digest, u32* jni_flag);
// The number of natives in the table.
u32 vm_nativeCount();
