// AES block cipher with 128-, 192- and 256-bit keys. Key and block bytes are packed into words
// little-endian (byte 0 in bits 7:0).
#pragma once

#include "ruda/port/types.h"

constexpr u32 AES_BLOCK = 16;
constexpr u32 AES_MAX_ROUND_KEY_WORDS = 4 * (14 + 1);

// Build the round keys (the decryption form of the equivalent inverse cipher when encrypt is 0)
// and store the number of rounds. Returns 0, or -1 (nothing stored) when the key length is not
// 16, 24 or 32 bytes.
int aes_set_key(u32* round_keys, u32* rounds, const u8* key, u32 key_length, int encrypt);
// Encrypt or decrypt one block from in + in_offset to out + out_offset (which may overlap).
// Returns 0, or -1 when rounds is not 10, 12 or 14.
int aes_block(const u32* round_keys, u32 rounds, int encrypt, const u8* in, u32 in_offset, u8* out,
              u32 out_offset);
