// Character mnemonics: two- and three-character sequences that compose characters the keypad
// cannot type directly (a prefix, then a suffix character), and "X" with four hex digits.
#pragma once

#include "ruda/port/types.h"

struct MnemonicRow {
    const char* prefix;   // one or two ASCII characters
    const char* suffixes; // one ASCII character per mnemonic
    const char* produced; // the UTF-8 encodings of the produced characters, in suffix order
};

constexpr u32 MNEMONIC_ROWS = 99;
extern const MnemonicRow mnemonic_table[MNEMONIC_ROWS];

enum : int {
    MNEMONIC_NONE = -1,         // no such mnemonic: abandon the sequence
    MNEMONIC_MORE = -2,         // one more character needed
    MNEMONIC_MORE_AFTER_2 = -3, // one more character needed after a two-character prefix
    MNEMONIC_MORE_HEX = -5,     // more hexadecimal digits needed
};

// The code point (0 to 65535) that the typed bytes compose, or one of the values above.
int mnemonic_lookup(const char* typed, u32 count);
// The text of the index-th mnemonic: prefix, suffix, a blank, the produced character and a zero
// (at most 8 bytes); returns 1, or 0 past the last mnemonic.
int mnemonic_text(char* out, u32 index);
