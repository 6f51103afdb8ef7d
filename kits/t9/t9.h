// Our T9 layer: predictive text entry on the keypad's digit keys over a language database (the
// format is in t9_ldb.h), a user database of added words and a context database of word pairs.
//
// The caller owns every buffer: the state record (kT9RecordSize bytes, kept as the caller's own
// byte array), the text buffer the layer edits (UTF-16), an auxiliary buffer, and the user and
// context database buffers. The layer keeps their addresses as 32-bit words in the record and
// allocates nothing. The record's layout is a contract with the class library, which reads some
// of its fields directly (byte offsets below; every field little-endian).
//
// Key symbols: 1 to 9 the digit keys, 10 the key "0" (a space in predictive entry), 11 "*"
// (the next candidate), 12 "#", 20 clear (one character, or the current word's last key), 127
// flush (the current word ends as it is).
#pragma once

#include "ruda/port/types.h"

constexpr u32 kT9RecordSize = 1024;
constexpr u32 kT9MaxWord = 64;    // characters of a word, keys of a key sequence
constexpr u32 kT9UdbSize = 20480; // the user database buffer
constexpr u32 kT9CdbSize = 3600;  // the context database buffer
constexpr u32 kT9KeyText = 10;    // characters of the last key kept at kT9OffKeyText

// Record fields.
enum : u32 {
    kT9OffMagic = 0,          // u32 kT9Magic once initialised
    kT9OffText = 4,           // u32 address of the text buffer
    kT9OffCapacity = 8,       // u16 characters the text buffer holds
    kT9OffLength = 10,        // s16 characters in the text buffer
    kT9OffCursor = 12,        // s16 cursor position
    kT9OffWordStart = 14,     // s16 where the current word begins in the text
    kT9OffWordLength = 16,    // s16 characters of the current word (0: none)
    kT9OffLanguage = 18,      // u16 language of the active database | 0x100
    kT9OffDbLanguage = 20,    // u16 language number the user and context databases belong to
    kT9OffCandidate = 22,     // s16 index of the current candidate
    kT9OffMode = 24,          // u32 mode word (kT9Mode*)
    kT9OffAux = 28,           // u32 address of the auxiliary buffer
    kT9OffHandler = 32,       // u32 request handler
    kT9OffLoader = 36,        // u32 language database loader
    kT9OffLdb = 40,           // u32 address of the active language database
    kT9OffLdbSize = 44,       // u32 its size
    kT9OffUdb = 48,           // u32 address of the user database (0: none)
    kT9OffCdb = 52,           // u32 address of the context database (0: none)
    kT9OffRequest = 56,       // u32 the value the request handler stores (request kind 1)
    kT9OffClassifier = 60,    // u32 character classifier
    kT9OffKeyCount = 64,      // u16 keys of the current word
    kT9OffKeys = 66,          // u8[64] the current word's key symbols
    kT9OffTapKey = 130,       // u16 key of the pending multi-tap character (0: none)
    kT9OffTapChar = 132,      // u16 the pending multi-tap character
    kT9OffUdbSize = 136,      // u32 size of the user database buffer
    kT9OffCdbSize = 140,      // u32 size of the context database buffer
    kT9OffAuxSize = 144,      // u32 size of the auxiliary buffer
    kT9OffKeyText = 778,      // u16[10] characters of the last key pressed (multi-tap list)
    kT9OffKeyTextCount = 798, // s16 their number
    kT9OffCandidates = 800,   // s16 candidates of the current key sequence
    kT9OffFlags = 804,        // u16 bit 0: the current candidate is a user database word
    kT9OffWord8 = 806,        // u8[128] the current word in 8 bits, NUL-terminated
    kT9OffLdbWords = 934,     // u16 words of the language database (unsigned)
};
constexpr u32 kT9Word8Size = 128;
constexpr u32 kT9Magic = 0x39544b56; // "VKT9"

// Mode word bits, switched by T9SetMode.
enum : u32 {
    kT9ModeShift = 1u << 0,      // the next word begins with a capital
    kT9ModeCaps = 1u << 1,       // every letter a capital
    kT9ModeMultiTap = 1u << 2,   // keys cycle through their characters instead of predicting
    kT9ModeCompletion = 1u << 3, // offer stems of longer words when no word has the keys
    kT9ModeClassifier = 1u << 4, // the character classifier decides what ends a word
};

// Status numbers of every operation.
enum : u32 {
    kT9StatNone = 0,
    kT9StatError = 1,       // bad argument or an operation the state does not allow
    kT9StatFull = 2,        // the text buffer cannot take the characters
    kT9StatNoInit = 3,      // the record was not initialised
    kT9StatBeginBuffer = 4, // the cursor stopped at the start
    kT9StatEndBuffer = 5,   // the cursor stopped at the end
    kT9StatNoLdb = 6,       // the loader has no database for the language
    kT9StatBadLdb = 7,      // the language database is damaged (t9_ldb.h says how)
    kT9StatEmpty = 8,       // no word or no more candidates
    kT9StatNoWord = 9,      // no word of the database has these keys
    kT9StatMaxWord = 10,    // a word or key sequence longer than kT9MaxWord
    kT9StatNoUdb = 11,      // no user database is active
    kT9StatBadWord = 12,    // a word of under 2 characters, or one the keys cannot type
    kT9StatDbSize = 13,     // a user or context database buffer of the wrong size
    kT9StatNoLanguage = 14, // the core has no module for the language
};

struct T9Record; // kT9RecordSize bytes, the caller's

// A request to the caller's handler: kind 1 (sub-kind 1: store the character in the record's
// request word) or kind 2 (the next multi-tap character of key sub_kind after character; 27:
// none yet); the handler changes character in place and answers 0.
struct T9Request {
    u32 kind;
    u32 sub_kind;
    u16 character;
    u16 pad;
};
using T9RequestHandler = u32 (*)(T9Record*, T9Request*);
// The language database loader: the record's language field names the database wanted; the
// loader stores its address into *buffer and answers the low 16 bits of its size (0: none). It
// checks a database (T9LdbCheck) before it answers.
using T9LdbLoader = u32 (*)(T9Record*, u32 unused, const u8** buffer, u32* word);
// The character classifier: 0 for a character that belongs to a word, else a non-zero class.
using T9Classifier = u32 (*)(T9Record*, const u16* character);

extern "C" {
// The record's fields reset; text buffer of capacity characters, aux buffer of aux_size bytes.
u32 T9AWInitialize(T9Record*, u16* text, u8* aux, u32 capacity, u32 aux_size, T9RequestHandler,
                   T9LdbLoader);
u32 T9AWSetLanguage(T9Record*, u32 language, u32, u32);
u32 T9AWUdbActivate(T9Record*, u8* buffer, u32 size, u32 flags, u32 language);
u32 T9AWCdbActivate(T9Record*, u8* buffer, u32 size, u32 language);
u32 T9AWKey(T9Record*, u32 key);
u32 T9AWSetCandidate(T9Record*, u32 index);
u32 T9AWNextCandidate(T9Record*);
u32 T9AWPreviousCandidate(T9Record*);
u32 T9AWBackspace(T9Record*);
u32 T9AWFlush(T9Record*);
u32 T9AWSelect(T9Record*);
u32 T9AWTapTimeout(T9Record*);
u32 T9AWSetMode(T9Record*, u32 bits, u32 on);
u32 T9AWSetClassifier(T9Record*, T9Classifier);
u32 T9AWCursor(T9Record*, u32 type, s32 count);
u32 T9AWInsert(T9Record*, const u16* chars, u32 count);
u32 T9AWDeleteAll(T9Record*);
u32 T9AWClear(T9Record*, u32 count);
u32 T9AWUdbAdd(T9Record*, const u16* word, u32 count);
// The characters of a key: kind 0 its letters, kind 1 its multi-tap cycle (letters, then the
// digit); at most max into out, their number into *count.
u32 T9AWKeyChars(T9Record*, u32 key, u32 kind, u16* out, u32 max, u32* count);
// The change counters of the active databases (false when none is active).
bool T9AWUdbCounter(const T9Record*, u16* counter);
bool T9AWCdbCounter(const T9Record*, u16* counter);

// Chinese entry: the loader fills the 456-byte header (192 bytes, then 66 table addresses).
using T9ChineseLoader = u32 (*)(T9Record*, void* header);
u32 T9CCInitialize(T9Record*, u16* text, u8* aux, u32 capacity, u32 flags, T9RequestHandler,
                   u32 modules, T9ChineseLoader);
u32 T9CCSetLanguage(T9Record*, u32 language, u32, u32);
u32 T9CCOperation(T9Record*, u32 which, u32 value);
}

// Record fields, for the natives and tests.
u16 t9_u16(const T9Record* r, u32 offset);
u32 t9_u32(const T9Record* r, u32 offset);
