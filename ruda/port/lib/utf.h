// The system's 16-bit strings: UTF-8 to UTF-16 and back (characters below 0x10000 only), and the
// UTF-16 string functions.
#pragma once

#include "ruda/port/types.h"

// Decode one character of bytes into *out; returns the bytes used (1 to 3). A malformed
// sequence (lone continuation byte, missing continuation, overlong form, lead byte 0xF0 or
// above) gives the unit 0x80 and uses one byte. Reads no further than the first byte that
// cannot continue the sequence, so a zero-terminated string is never overrun.
int utf8_decode_char(u16* out, const u8* bytes);
// Encode one unit as UTF-8 into out; returns the bytes written (1 to 3).
int utf16_encode_char(u8* out, u16 unit);
int utf8_unit_length(u16 unit);
u32 utf8_units_length(const u16* units, u32 count);
// True when the available bytes hold everything the decoder will use for the first character.
bool utf8_sequence_complete(const u8* bytes, u32 available);
// The number of units a zero-terminated UTF-8 string decodes to.
u32 utf8_unit_count(const char* string);
// Decode string into out (at most out_units - 1 units, always zero-terminated when out_units
// > 0); returns the units written.
u32 utf8_to_wstr(u16* out, u32 out_units, const char* string);
// Encode count units into out without partial sequences; stores the terminating zero only when
// every unit was converted and a byte of room is left, and returns whether it did.
bool wstr_to_utf8(u8* out, u32 out_bytes, const u16* units, u32 count);
// A new kernel-heap UTF-16 copy of a UTF-8 string, or 0.
u16* wstrdup_utf8(const char* string);

u32 wstrlen(const u16* s);
const u16* wstrchr(const u16* s, u16 unit);
const u16* wstrrchr(const u16* s, u16 unit);
// The last occurrence of unit within the first count units of s, or 0.
const u16* wstr_rfind_char(const u16* s, u16 unit, u32 count);
int wstrcmp(const u16* a, const u16* b);
int wstrncmp(const u16* a, const u16* b, u32 n);

// Four decimal numbers below 256 separated by '.', exactly filling length; stores the address
// (first number in the top byte) and returns 1, else returns 0.
int parse_dotted_quad(const char* text, u32 length, u32* out);
