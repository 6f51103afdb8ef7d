// One step of a zlib stream as the Deflater and Inflater natives take it: the stream is pointed at
// the caller's input and output, zlib runs once, and the outcome tells how much input was taken
// and how much output made. Plain memory only, so the fuzz target runs it on the host.
#pragma once

#include <zlib.h>

#include "ruda/port/types.h"

struct ZipStep {
    int result;    // zlib's answer
    u32 consumed;  // input bytes taken
    u32 produced;  // output bytes written
};

// Binds the stream's internal allocations to the kernel heap.
void zip_attach_heap(z_stream* stream);
// A new zeroed stream record (fromgc: may start a garbage collection first), or null.
z_stream* zip_new_record(bool may_collect);
void zip_free_record(z_stream* stream);

int zip_deflate_init(z_stream* stream, int level, int strategy, bool nowrap);
int zip_inflate_init(z_stream* stream, bool nowrap);
ZipStep zip_deflate(z_stream* stream, const u8* in, u32 in_length, u8* out, u32 out_length,
                    int flush);
ZipStep zip_deflate_params(z_stream* stream, const u8* in, u32 in_length, u8* out,
                           u32 out_length, int level, int strategy);
ZipStep zip_inflate(z_stream* stream, const u8* in, u32 in_length, u8* out, u32 out_length);

// Whether off and len describe a range inside an array of size bytes.
inline bool zip_range_ok(s32 off, s32 len, u32 size) {
    return off >= 0 && len >= 0 && u32(off) <= size && u32(len) <= size - u32(off);
}
