// The record that keys a glyph strike: a header {total byte length, check value, entry count}
// followed by entries {tag, data length, data padded with zeros to a multiple of 4}, all in
// 32-bit words of one block.
#pragma once

#include <cstdint>

struct hsGGlyphDescriptor {
    uint32_t fLength; // header included: 12 when empty
    uint32_t fCheck;  // the sum of all words, taken while this one is 0
    uint32_t fCount;

    static constexpr uint32_t kHeaderSize = 12;
    static uint32_t Pad(uint32_t length) { return (length + 3) & ~3u; }

    static uint32_t ComputeSize(int32_t count, const uint32_t lengths[]);
    static hsGGlyphDescriptor* Alloc(uint32_t size);
    static hsGGlyphDescriptor* AllocFor(int32_t count, const uint32_t lengths[]);
    // dst null: a new descriptor of the source's length. dst == src returns src.
    static hsGGlyphDescriptor* Copy(const hsGGlyphDescriptor* src, hsGGlyphDescriptor* dst);
    static void Free(hsGGlyphDescriptor* desc);
    // The entry's data, or null; the length and a copy of the data when asked.
    static const void* Find(const hsGGlyphDescriptor* desc, uint32_t tag, uint32_t* length,
                            void* buffer);
    static void Remove(hsGGlyphDescriptor* desc, uint32_t tag);
    static void ComputeCheck(hsGGlyphDescriptor* desc);

    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
};

// A four-character code as the descriptor stores it: 'TRec' is 0x54526563.
constexpr uint32_t hsGTag(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
           uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}
