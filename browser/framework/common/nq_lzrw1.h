// LZRW1 blocks: 4 flag bytes (the first 0), then groups of up to 16 items, each group after a
// 16-bit control word stored low byte first (bit i set: item i is a copy). A copy item is two
// bytes: offset bits 11-8 and length - 1 in the first (high and low nibble), offset bits 7-0 in
// the second; lengths 3-16, offsets 1-4095 back from the output position. Resource images
// carry images of the type below compressed this way.
#pragma once

#include <cstdint>

constexpr char kNqLzrw1ImageType[] = "image/x-vnd.kelvane.lzrw1";
enum : uint32_t {
    kNqLzrw1Slack = 34, // a destination needs the source length plus this
    kNqLzrw1FlagBytes = 4,
};
enum : int32_t { kNqLzrw1Damaged = -1 };

// The compressed length, or 0 when the block would be longer than the source (or the hash
// table cannot be had). The destination holds length + kNqLzrw1Slack bytes.
uint32_t nq_lzrw1_compress(const void* source, uint32_t length, void* destination);
// The expanded length, or kNqLzrw1Damaged (nothing beyond capacity written) for a block whose
// items run past its end or past the destination, or copy from before the output's start.
int32_t nq_lzrw1_decompress(const void* source, uint32_t length, void* destination,
                            uint32_t capacity);
