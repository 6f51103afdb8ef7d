// The Chinese database: characters with their pinyin syllable and strokes, most frequent first,
// and two-character words for the candidates that follow a chosen character.
//
// Layout (little-endian):
//   0    "VT9C"
//   4    u16 format version (1)
//   6    u16 0
//   8    u32 size of the whole database in bytes
//   12   u32 CRC-32 (the zlib polynomial) of every byte from 16 to the end
//   16   u32 characters, u32 syllables, u32 stroke bytes, u32 words
//   32   zero up to 192
//   192  66 u32 table offsets from the database's start: 0 syllables, 1 characters, 2 strokes,
//        3 words, 4 the database's last byte; the others 0
// Syllables: 8 bytes each, 1 to 7 letters a-z and NUL padding. Characters: 8 bytes each, u16
// character, u16 syllable index, u16 offset into the strokes, u8 stroke count (1 to 64), u8 0.
// Strokes: one byte each, 1 horizontal, 2 vertical, 3 falling left, 4 dot or falling right,
// 5 turning. Words: u16 first character, u16 second.
//
// The Chinese loader hands the layer the first 192 bytes and the tables' addresses (the offsets
// turned into addresses, 0 for none), in the 456-byte header of T9CCInitialize. T9CdbCheck
// refuses a header whose tables are not those of one whole, undamaged database.
#pragma once

#include "ruda/port/types.h"

constexpr u32 kT9CdbHeader = 192;
constexpr u32 kT9CdbTables = 66;
constexpr u32 kT9CdbTableList = kT9CdbHeader + 4 * kT9CdbTables;
constexpr u16 kT9CdbVersion = 1;
constexpr u32 kT9CdbSyllable = 8; // bytes of a syllable entry
constexpr u32 kT9CdbMaxStrokes = 64;

struct T9CdbChar {
    u16 character;
    u16 syllable;
    u16 strokes; // offset into the strokes
    u8 stroke_count;
};

struct T9Cdb {
    const u8* base;
    u32 size;
    u32 chars, syllables, stroke_bytes, words;
    const u8* syllable_table;
    const u8* char_table;
    const u8* stroke_table;
    const u8* word_table;
};

// True when the header (as the loader fills it) starts a Chinese database.
bool T9CdbIsChinese(const void* header);
// 0 and the database's view in *out, or kT9StatBadLdb.
u32 T9CdbCheck(const void* header, T9Cdb* out);
// Fills the 456-byte header from a whole database in memory (what a loader does); 0, or
// kT9StatBadLdb when a table offset lies outside the data or, for a Chinese database, when its
// syllables do not follow the table list or its end table is not its last byte (the check finds
// the database's start and end from those two tables).
u32 T9CdbFillHeader(const u8* data, u32 size, void* header);

T9CdbChar t9_cdb_char(const T9Cdb* db, u32 index);
// The syllable's letters (NUL-terminated, at most 7).
const char* t9_cdb_syllable(const T9Cdb* db, u32 index);
