// libFuzzer target: the Inflater natives' zlib step over any input, cut into pieces and read into
// small outputs as Java code does, with a preset dictionary offered when the stream asks for one.
// The first byte: bit 0 raw deflate, bits 1-3 the input piece size, bits 4-7 the output size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "native/java/util/zip/zip_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    u8 mode = data[0];
    u8 dictionary_size = data[1];
    data += 2, size -= 2;
    if (dictionary_size > size) dictionary_size = u8(size);
    const u8* dictionary = data;
    data += dictionary_size, size -= dictionary_size;
    z_stream* s = zip_new_record(true);
    if (!s) return 0;
    if (zip_inflate_init(s, mode & 1) != Z_OK) abort();
    u32 piece = 1u + ((mode >> 1) & 7) * 9, out_size = 1u + (mode >> 4) * 17;
    u8 out[1 + 15 * 17];
    size_t at = 0;
    u32 in_left = 0;
    for (int rounds = 0; rounds < 100000; rounds++) {
        if (in_left == 0) {
            if (at == size) break;
            in_left = u32(size - at < piece ? size - at : piece);
        }
        ZipStep step = zip_inflate(s, reinterpret_cast<const u8*>(data + at), in_left, out, out_size);
        if (step.consumed > in_left || step.produced > out_size) abort();
        if (step.result == Z_BUF_ERROR && (step.consumed || step.produced)) abort();
        at += step.consumed;
        in_left -= step.consumed;
        if (step.result == Z_STREAM_END) break;
        if (step.result == Z_NEED_DICT) {
            int rc = inflateSetDictionary(s, dictionary, dictionary_size);
            if (rc != Z_OK) break;
            continue;
        }
        if (step.result != Z_OK && step.result != Z_BUF_ERROR) break;
        if (step.result == Z_BUF_ERROR && in_left) break;
    }
    if (inflateEnd(s) == Z_STREAM_ERROR) abort();
    zip_free_record(s);
    return 0;
}
