// MD5 digests (RFC 1321) of byte strings.
#pragma once

#include "ruda/port/types.h"

// Writes the digest of exactly length bytes at data into out. Non-empty data must start on a word
// boundary (the hash engine reads words); callers copy unaligned data first.
void md5_digest(u8 out[16], const void* data, u32 length);
