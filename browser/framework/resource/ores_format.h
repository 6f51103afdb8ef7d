// The resource image ("ORES"): little-endian 32-bit words.
//   word 0 "ORES", 1 version (1 or 2), 2 N entries, then N entry offsets, T groups, T group
//   offsets. Entry i (1-based) begins at word 3 + i + offset / 4: {stored size, group index,
//   data padded to 4}. Group g's record lies at its offset word's address plus the offset (low
//   two bits cleared): {reserved, first entry (0-based), count, type name NUL-padded to 4}.
//   A type name that begins with '/' marks zlib-compressed entries: {u32 size, zlib stream}.
//   Version 2 ends with the fixed-id table: N - 1 sorted pairs {id, entry index}, group T.
#pragma once

#include <cstdint>

enum : uint32_t {
    kOresMagic = 0x5345524F, // "ORES" read as a little-endian word
    kOresTypeNameMax = 64,   // type names are shorter than this
    kOresMaxInflated = 0x7FFFFFFF,
};

// Reads n bytes at pos of an image (false past its end).
struct OresSource {
    void* context;
    bool (*fetch)(void* context, uint32_t pos, void* out, uint32_t n);
    uint32_t length;
};

struct OresLayout {
    uint32_t version;
    uint32_t entries; // N
    uint32_t types;   // T
    uint32_t count;   // resources: N, or N - 1 with a fixed-id table
    uint32_t idTable; // byte position of the fixed-id pairs (version 2), else 0
};

// Byte positions within an image (64-bit: the offsets are outside input).
inline uint64_t ores_entry_pos(uint32_t index0, uint32_t offset) {
    return 4 * (uint64_t(index0) + 4) + (offset & ~3u);
}
inline uint64_t ores_group_pos(uint32_t entries, uint32_t group, uint32_t offset) {
    return 4 * (uint64_t(entries) + 4 + group) + (offset & ~3u);
}

// Checks every count, offset, size, type name and the fixed-id table against the image.
bool ores_check(const OresSource& source, OresLayout* layout);
