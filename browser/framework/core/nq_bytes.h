// Byte utilities: uintvar coding (7 bits a byte, most significant group first, bit 7 set on
// every byte but the last) and in-place byte swapping.
#pragma once

#include <cstdint>

// Decodes one uintvar of at most 5 bytes that lies entirely before end. Returns the address
// after it, or null when the data ends first, the encoding is longer than 5 bytes or its value
// does not fit in 32 bits (value is then left alone).
const uint8_t* NqUintvarDecode(const uint8_t* bytes, const uint8_t* end, uint32_t* value);
// Writes the encoding of value (when buffer is not null, room for 5 bytes); returns its length.
int32_t NqUintvarEncode(uint32_t value, uint8_t* buffer);

void* NqSwapBytes16(void* array, int32_t count);
void* NqSwapBytes32(void* array, int32_t count);
// Overwrites bytes with zeros in a way the compiler keeps (secrets about to be dropped).
void NqBytesWipe(void* bytes, int32_t count);

// One inflate of a complete zlib stream (window of at most 8 KB) into destination; *dstSize
// is its room in and the bytes written out. 0, or a zlib error code (-5 when the output does
// not fit or the stream is cut short).
int32_t NqInflate(void* destination, uint32_t* dstSize, const void* source, uint32_t srcSize);
