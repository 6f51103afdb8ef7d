// Codecs that the networking layers share: WAP variable-length integers (uintvar, WBXML's
// mb_u_int32), Base64 (the RFC 2045 alphabet), dotted-decimal IPv4 addresses and the common
// name of a certificate subject. All work on caller buffers and allocate nothing; none writes
// past the caller's buffer or reads past the given length.
#pragma once

#include <cstdint>

// The octets of the uintvar at data (null value: only measured): 0 when the data is empty,
// begins with 0x80, has no last octet (bit 7 clear) within its first min(length, 5) octets, or
// holds more than 32 bits.
int32_t UintvarDecode(uint32_t* value, const uint8_t* data, int32_t length);
// The octets (1-5) of value, most significant group first; with no buffer only the count; 0
// when the buffer is smaller.
int32_t UintvarEncode(uint32_t value, uint8_t* buffer, int32_t size);

int32_t Base64EncodedSize(int32_t n); // ((n + 2) / 3) * 4
int32_t Base64DecodedSize(int32_t n); // n * 3 / 4 + 1
// The encoded length (padded with "=" to groups of four, no NUL), or 0 when the buffer is
// smaller than it.
int32_t Base64Encode(const uint8_t* data, int32_t length, char* buffer, int32_t size);
// The decoded length; the output is NUL-terminated. 0 with *valid 1 when the buffer is smaller
// than length * 3 / 4 + 1. Characters outside the alphabet are skipped and clear *valid; "="
// stands for no further byte. When the text ends inside a group of four, the characters read
// for it go to *partial (the caller keeps them for the next call) and decoding stops there;
// without a partial pointer the result is then 0.
int32_t Base64DecodeEx(const char* text, int32_t length, uint8_t* buffer, int32_t size,
                       int32_t* partial, int32_t* valid);
int32_t Base64Decode(const char* text, int32_t length, uint8_t* buffer, int32_t size,
                     int32_t* partial);

// 1 and the address (the first number in the most significant byte) when the text is exactly
// four decimal numbers of one to three digits, each at most 255, separated by "."; else 0 and
// *address untouched.
int32_t InetAddrParse(const char* text, uint32_t* address);

// The value after the first "/CN=" of a subject of length bytes (it ends earlier at a NUL):
// it runs to the next "/" that begins another attribute (letters and "=") or to the end. Null
// and *valueLength 0 when there is none.
const char* CertSubjectCommonName(const char* subject, int32_t length, int32_t* valueLength);

// Septets: 7-bit values packed most significant bit first, eight values in seven octets, the
// last octet padded with zero bits. Septet8PackedSize is the octets of count values (-1 for a
// negative count). Septet8Pack writes them and answers that count; -1, with nothing written,
// for a negative count or a value above 0x7F. Septet8Unpack takes count values out of the
// octets and answers the octets read (-1 for a negative count).
int32_t Septet8PackedSize(int32_t count);
int32_t Septet8Pack(const uint8_t* values, int32_t count, uint8_t* buffer);
int32_t Septet8Unpack(uint8_t* values, int32_t count, const uint8_t* buffer);
