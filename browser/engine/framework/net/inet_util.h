// Codecs that the networking layers share.
#pragma once

#include <cstdint>

// 1 and the address (the first number in the most significant byte) when the text is exactly
// four decimal numbers of one to three digits, each at most 255, separated by "."; else 0 and
// *address untouched.
int32_t InetAddrParse(const char* text, uint32_t* address);
