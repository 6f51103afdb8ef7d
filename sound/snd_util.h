// The engine's memory blocks with their guard header, and its small shared routines: byte
// order, bit sets, 16.16 arithmetic, the microsecond clock, strings and G.711 expansion.
#pragma once

#include "ruda/port/types.h"

// Blocks: 12-byte header "KERV", length, "GSND" in front of the caller's zeroed data.
void* snd_alloc(u32 bytes);
void snd_free(void* block);
u32 snd_blockSize(const void* block);

// Byte order on unaligned bytes.
u32 snd_get32be(const void* p);
u16 snd_get16be(const void* p);
void snd_put32be(void* p, u32 v);
void snd_put16be(void* p, u16 v);
u32 snd_get32le(const void* p);
u16 snd_get16le(const void* p);
u32 snd_swap32(u32 v);
u16 snd_swap16(u16 v);

// Bit sets over bytes, lowest bit first; a null set is ignored and tests as 0.
void snd_setBit(u8* set, u32 n);
void snd_clearBit(u8* set, u32 n);
bool snd_testBit(const u8* set, u32 n);

u32 snd_microseconds();
u32 snd_fixMul(u32 a, u32 b);
u32 snd_fixDiv(u32 a, u32 b);

// Strings: length-prefixed (length byte first) and C strings, converted in place.
void snd_cToPascal(char* s);
void snd_pascalToC(char* s);
char* snd_strdup(const char* s);
char* snd_strdupPrintable(const char* s);
void snd_stripControl(char* s);
char snd_lower(char c);
int snd_strcasecmp(const char* a, const char* b);
int snd_strncasecmp(const char* a, const char* b, u32 n);
s32 snd_parseDecimal(const char* s);

// G.711: (count x channels) bytes to 16-bit samples.
void snd_ulawExpand(const u8* in, s16* out, u32 count, u32 channels);
void snd_alawExpand(const u8* in, s16* out, u32 count, u32 channels);
s16 snd_ulawSample(u8 code);
s16 snd_alawSample(u8 code);
