// The language database: a language's letters on the keys and its words, most frequent first.
//
// Layout (little-endian):
//   0   "VT9L"
//   4   u16 format version (1)
//   6   u16 language number
//   8   u32 size of the whole database in bytes
//   12  u32 CRC-32 (the zlib polynomial) of every byte from 16 to the end
//   16  u32 number of words
//   20  u32 offset of the key table
//   24  u32 offset of the word list
//   28  u32 bytes of the word list
// Key table: for each key symbol 1 to 9, a u8 count and then count u16 characters, lower case
// (a letter on no key cannot be typed). Word list: each word a u8 length (1 to 64) and then that
// many 8-bit characters (Latin-1), each on one key of the table; the list fills its bytes exactly.
//
// T9LdbCheck refuses a database that breaks any of this, so a truncated or damaged file is never
// read past its end.
#pragma once

#include "ruda/port/types.h"

constexpr u32 kT9LdbHeader = 32;
constexpr u32 kT9LdbKeys = 9;      // key symbols 1 to 9
constexpr u32 kT9LdbKeyChars = 16; // characters of one key at most
constexpr u16 kT9LdbVersion = 1;

struct T9Ldb {
    const u8* base;
    u32 size;
    u16 language;
    u32 words;
    const u8* list; // the word list
    u32 list_size;
    u16 key_chars[kT9LdbKeys][kT9LdbKeyChars];
    u8 key_count[kT9LdbKeys];
    u8 key_of[256]; // the key symbol of each 8-bit character (0: none)
};

u32 t9_crc32(const u8* data, u32 size);

// 0 and the database's view in *out, or kT9StatBadLdb.
u32 T9LdbCheck(const u8* base, u32 size, T9Ldb* out);

// The key symbol of a character (letters in either case), 0 when no key has it.
u32 t9_key_of(const T9Ldb* ldb, u16 c);

// Visits the words in database order; stops when visit answers false.
template <typename F> void t9_ldb_each(const T9Ldb* ldb, F visit) {
    const u8* p = ldb->list;
    const u8* end = ldb->list + ldb->list_size;
    while (p < end) {
        u32 n = *p;
        if (!visit(p + 1, n)) return;
        p += 1 + n;
    }
}
