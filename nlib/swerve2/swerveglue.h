// The services the 3D engine runs on: time, an error-context word, the kernel heap, byte-block
// operations, absolute value, the fatal assertion, Adler-32 and a zlib inflate stream that feeds
// its output to the engine's consumer.
#pragma once

#include "kits/m3g/m3g_services.h"

// The table handed to m3g_start.
const M3gServices* swerveglue_services();

// The inflate stream record: one heap block.
constexpr u32 kSwerveInflateBuffer = 1024;
struct SwerveInflateStream {
    u32 tag;       // kM3gInflateTag while valid
    void* context; // handed back to the consumer
    void* zstream; // the zlib stream, a heap block of its own
    u32 limit;     // output bytes the caller allows in all
    u32 produced;  // output bytes so far
    u8 buffer[kSwerveInflateBuffer];
};

// Handle null first; true when a stream was made. Any tag but kM3gInflateTag makes nothing.
bool swerveglue_inflateCreate(u32 tag, void* context, u32 limit, void** handle);
// True when the input was consumed without error and the consumer took every byte.
bool swerveglue_inflateWrite(const u8* input, u32 length, void* handle);
// True when zlib ended the stream cleanly; the record is freed and the handle cleared.
bool swerveglue_inflateClose(void** handle);
// A PNG file into a picture on the kernel heap (swerveglue_png.cpp, over libpng); pictures
// wider or higher than kSwervePngMaxSide are refused.
constexpr u32 kSwervePngMaxSide = 2048;
bool swerveglue_decodePng(const u8* data, u32 length, M3gPicture* out);
u32 swerveglue_adler32(u32 adler, const u8* data, u32 length);

// The two services that need the running kernel (swerveglue_kernel.cpp) or, in host builds,
// the host (swerveglue_host.cpp).
u64 swerveglue_time();
[[noreturn]] void swerveglue_assert();
