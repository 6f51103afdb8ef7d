// What the small adapters use of the networking stack's Base64 coder. Until that coder exists,
// nq_base64_standin.cpp holds a plain decoder behind its names.
#pragma once

#include <cstdint>

int32_t Base64DecodedSize(int32_t n); // n * 3 / 4 + 1
int32_t Base64EncodedSize(int32_t n); // characters for n bytes, padded to groups of four
// Bytes produced; *success false (nothing written) when the output is smaller than the
// decoded data; *error for a character outside the alphabet or a broken end.
int32_t Base64Decode(const char* text, int32_t length, uint8_t* output, int32_t outputSize,
                     bool* error, bool* success);
