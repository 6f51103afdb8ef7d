// The security accelerators' registers (32-bit), as the engine drivers program them and the
// models answer. The blocks' addresses are regblock::hash_engine, des_engine and rng.
#pragma once

#include "ruda/port/types.h"

// The hash engine. Writing the control word starts a run: the mode bits and the byte count from
// bit 5. A run of exactly 64 bytes takes the
// sixteen data words in order, any other run word by word through the first, its last 1-3 bytes
// in the low bytes of the last word.
enum : u32 {
    HASH_DIGEST = 0x00, // five words (the first four for MD5)
    HASH_CONTROL = 0x14,
    HASH_DATA = 0x18, // sixteen words
    HASH_DATA_END = 0x58,
};
constexpr u32 HASH_DATA_WORDS = 16, HASH_BLOCK_BYTES = 64;
constexpr u32 HASH_CONTROL_DONE = 1;        // on read: the run is done; written alone: reset
constexpr u32 HASH_CONTROL_COUNT_SHIFT = 5; // the run's byte count
// The modes (the control word's bits 2-4): SHA-1 (else MD5), the standard initial values (else the
// digest words), pad and finish.
constexpr u32 HASH_SHA1 = 4, HASH_INIT = 8, HASH_FINISH = 16;
constexpr u32 HASH_MD5_ONESHOT = HASH_INIT | HASH_FINISH;              // 0x18
constexpr u32 HASH_SHA1_ONESHOT = HASH_SHA1 | HASH_INIT | HASH_FINISH; // 0x1C

// The DES engine: three keys of two words each (the high word holds the key's first four bytes,
// most significant first), the control word, the block's two data words in memory order
// (reading the high word takes the result) and the mask word, whose run value starts a block.
enum : u32 {
    DES_KEY = 0x00, // KEY1 low and high, then KEY2 and KEY3, 8 bytes apart
    DES_CONTROL = 0x18,
    DES_DATA_LOW = 0x1C,
    DES_DATA_HIGH = 0x20,
    DES_MASK = 0x24,
    DES_SIZE = 0x28,
};
constexpr u32 DES_CONTROL_OUT_READY = 1, DES_CONTROL_IN_READY = 2, DES_CONTROL_DECRYPT = 4,
              DES_CONTROL_TRIPLE = 8;
constexpr u32 DES_MASK_RUN = 0x21;

// The random-number generator: one word a read once the status is not busy.
enum : u32 {
    RNG_OUTPUT = 0x00,
    RNG_STATUS = 0x04,
    RNG_SIZE = 0x08,
};
constexpr u32 RNG_BUSY = 1;
