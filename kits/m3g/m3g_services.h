// What the 3D engine asks of the system it runs on: a table of services handed to m3g_start.
// The engine allocates, copies, checks and inflates only through them.
#pragma once

#include "ruda/port/types.h"

// The tag an inflate stream is created with ("ZLIB" read as a big-endian word).
constexpr u32 kM3gInflateTag = 0x5A4C4942u;

// A decoded picture: rows of width pixels of 1 to 4 bytes (grey, grey and alpha, RGB, RGBA),
// top row first, in one block of the allocate service.
struct M3gPicture {
    u32 width, height;
    u32 channels;
    u8* pixels;
};

struct M3gServices {
    u64 (*time_ms)();
    void* (*get_error_context)();
    void (*set_error_context)(void* context);
    s32 (*abs_value)(s32 value);
    void* (*allocate)(u32 bytes); // null when no memory is left
    void (*release)(void* block);
    void* (*fill)(void* block, int value, u32 count);
    void* (*copy)(void* destination, const void* source, u32 count);
    void (*assertion)(); // stops the system; never returns
    u32 (*adler32)(u32 adler, const u8* data, u32 length);
    // An inflate stream hands its output to m3g_inflateConsume with the context given here,
    // never more than limit bytes in all: a stream that would produce more ends with false.
    bool (*inflate_create)(u32 tag, void* context, u32 limit, void** handle);
    bool (*inflate_write)(const u8* input, u32 length, void* handle);
    bool (*inflate_close)(void** handle);
    // A whole PNG file decoded (palettes and transparency expanded, 16-bit samples cut to 8);
    // false for anything else, a damaged file or one too large. Null when the system has none.
    bool (*decode_png)(const u8* data, u32 length, M3gPicture* out);
};

// Where the engine's inflate streams put their output: a buffer of a fixed capacity.
struct M3gInflateSink {
    u8* buffer;
    u32 capacity;
    u32 length;
    u32 calls;     // consumer calls so far
    bool overflow; // more bytes came than the buffer holds
};

// The consumer of an inflate stream's output: (context, byte count, bytes) → 0 to stop the
// stream, non-zero to go on. The engine defines it (its context is an M3gInflateSink); the
// inflate service calls it.
int m3g_inflateConsume(void* context, u32 count, const u8* bytes);
