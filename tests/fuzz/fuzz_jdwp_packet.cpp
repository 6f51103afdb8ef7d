// Fuzz target for the debugger agent's packet header decoder and command-data reader: the
// input's first bytes choose a sequence of reads (as the commands make them), the rest is the
// command data in a block of exactly its size. No read goes past the data, a short read records
// the error once and every later read answers zero, strings come back as the bytes they were.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "jvm/jdwp/instream.h"

u32 jdwp_failAllocations;
void* jdwp_alloc(u32 n) {
    return malloc(n ? n : 1);
}
void jdwp_free(void* p) {
    free(p);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 11 + 8) return 0;
    PacketHeader h;
    bool good = packet_decodeHeader(data, &h);
    if (good != (h.length >= 11 && h.length <= kPacketMaxLength)) abort();
    const u8* ops = data + 11;
    size_t n = size - 19;
    u8* block = static_cast<u8*>(malloc(n ? n : 1));
    memcpy(block, data + 19, n);
    InStream in;
    instream_init(&in, block, u32(n));
    for (int round = 0; round < 4; round++) {
        for (int i = 0; i < 8; i++) {
            u32 before = in.position, had_error = in.error;
            u32 left = instream_left(&in);
            u32 want = 0;
            u64 v = 0;
            switch (ops[i] % 7) {
            case 0:
                v = instream_readByte(&in), want = 1;
                break;
            case 1:
                v = instream_readChar(&in), want = 2;
                break;
            case 2:
                v = u32(instream_readInt(&in)), want = 4;
                break;
            case 3:
                v = u64(instream_readLong(&in)), want = 8;
                break;
            case 4: {
                char* text = instream_readString(&in);
                if (text) {
                    // The counted length (a NUL inside shortens only the C string).
                    u32 counted = in.position - before - 4;
                    u32 length = u32(strlen(text));
                    if (in.position < before + 4 || in.position > n || length > counted) abort();
                    if (memcmp(text, block + before + 4, length)) abort();
                    free(text);
                } else if (!in.error) {
                    abort();
                }
                want = 0;
                break;
            }
            case 5: {
                u8 tag;
                if (instream_readTagged(&in, &tag, &v) == (in.error != 0)) abort();
                break;
            }
            default: {
                u8 tag = ops[(i + 1) % 8];
                if (instream_readUntagged(&in, tag, &v) == (in.error != 0)) abort();
                break;
            }
            }
            if (in.position > in.length) abort();
            if (had_error && (in.position != before || v != 0)) abort();
            if (want && !had_error) {
                if (want <= left && (in.error || in.position != before + want)) abort();
                if (want > left && (!in.error || in.position != before || v != 0)) abort();
            }
        }
    }
    free(block);
    return 0;
}
