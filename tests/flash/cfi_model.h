// A NOR flash bank for tests: one to four CFI chips side by side on a 16- or 32-bit bus, with the
// query table, read-array, status, word program, buffered write, block erase and block locks of
// the 0x70/0xE8/0xD0 command sets. Every change is instant; the status is always ready.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct CfiBankConfig {
    uint32_t chip_bytes = 1; // 1, 2 or 4
    uint32_t chips = 2;
    uint32_t size_log = 13; // chip size 2^size_log bytes
    uint32_t command_set = 1;
    uint32_t buffer_log = 3;  // write buffer 2^buffer_log bytes per chip; 0: none
    uint32_t buffer_time = 7; // typical buffer write 2^n µs; 0: no buffered write
    bool cfi = true;          // false: answers no query
    // Erase regions: {block count, block bytes} per chip.
    std::vector<std::pair<uint32_t, uint32_t>> regions = {{4, 512}, {6, 1024}};
};

struct CfiProgram {
    uint32_t index; // bus word
    uint32_t value; // bus value as written (all chips)
};

struct CfiBank {
    CfiBankConfig config;
    uint32_t bus_bytes;
    std::vector<std::vector<uint32_t>> memory; // per chip, chip words
    std::vector<std::vector<bool>> locked;     // per chip, per block
    // What the chips were asked to do (the first chip's view, values as bus words).
    std::vector<CfiProgram> programs;
    uint32_t buffer_writes = 0;
    uint32_t erases = 0;
};

// Maps a bank at phys (in the running test kernel) and returns it.
CfiBank* cfi_bank_map(uint32_t phys, const CfiBankConfig& config);
