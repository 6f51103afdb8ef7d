// Fuzz target for the UTF-8 decoder and the other parsers of untrusted bytes: decoding never
// reads past what utf8_sequence_complete promised, conversions stay inside exact-size buffers,
// and what was decoded encodes and decodes to the same units.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ruda/port/lib/mnemonic.h"
#include "ruda/port/lib/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    // Byte by byte as the console reads: a sequence is decoded once it is complete, from a
    // block holding exactly the bytes seen so far.
    for (size_t at = 0; at < size;) {
        size_t avail = 1;
        while (at + avail <= size && !utf8_sequence_complete(data + at, u32(avail)))
            avail++;
        if (at + avail > size) break;
        u8* window = static_cast<u8*>(malloc(avail));
        memcpy(window, data + at, avail);
        u16 unit;
        int used = utf8_decode_char(&unit, window);
        free(window);
        if (used < 1 || size_t(used) > avail) abort();
        at += size_t(used);
    }
    char* text = static_cast<char*>(malloc(size + 1));
    memcpy(text, data, size);
    text[size] = 0;
    u32 units = utf8_unit_count(text);
    u16* wide = static_cast<u16*>(malloc((units + 1) * 2));
    if (utf8_to_wstr(wide, units + 1, text) != units) abort();
    u32 bytes = utf8_units_length(wide, units);
    u8* back = static_cast<u8*>(malloc(bytes + 1));
    if (!wstr_to_utf8(back, bytes + 1, wide, units)) abort();
    if (bytes && wstr_to_utf8(back, bytes, wide, units)) abort();
    u16* again = static_cast<u16*>(malloc((units + 1) * 2));
    if (utf8_to_wstr(again, units + 1, reinterpret_cast<char*>(back)) != units) abort();
    if (memcmp(wide, again, units * 2)) abort();
    free(again);
    free(back);
    free(wide);
    u32 address;
    parse_dotted_quad(text, u32(size), &address);
    int m = mnemonic_lookup(text, u32(size));
    if (m < -5 || m > 0xFFFF) abort();
    free(text);
    return 0;
}
