// What the loader reads of a boot image before it starts one: the boot URL, the gzip member's
// header and its inflate into the boot buffer, the image's first bytes and an ELF file's program
// headers. Nothing here reads a file or touches the hardware.
#pragma once

#include <zlib.h>

#include "ruda/port/types.h"

// A boot URL: "file:" or "tftp:", slashes, then for "tftp" a dotted-quad host and its path.
enum BootUrlKind : u32 { kBootUrlBad = 0, kBootUrlFile = 1, kBootUrlTftp = 2 };
struct BootUrl {
    BootUrlKind kind;
    const char* path; // in the URL's own text; for "tftp" from its "/"
    u32 address;      // the TFTP server
};
BootUrl bootUrlParse(const char* url);

// The starts a boot image may have (after decompression), in the order they are tested.
enum BootImageKind : u32 {
    kBootImageUnknown = 0,
    kBootImageRom = 1, // "EPOCARM ROM     "
    kBootImageNop = 2, // the ARM no-operation 0xE1A00000
    kBootImageElf = 3, // 7F 45 4C 46
};
BootImageKind bootImageKind(const u8* data, u32 length);

// The gzip member's header (RFC 1952) at the start of data: its length in *header, or why it
// is refused. The whole header must lie in the length given (the first cluster).
enum GzipHeaderResult : s32 {
    kGzipHeaderOk = 0,
    kGzipNotGzip = 1,      // not 1F 8B
    kGzipBadMethod = 2,    // "Unsupported gzip compression type"
    kGzipBadFlags = 3,     // "Unsupported gzip header options"
    kGzipHeaderLong = 4,   // the header runs past the data given
};
s32 gzipHeaderLength(const u8* data, u32 length, u32* header);
const char* gzipHeaderText(s32 result);

// The raw deflate stream of a gzip member into the boot buffer, fed one piece of the file at a
// time. It is accepted only when the stream ends (Z_STREAM_END) inside the room and its
// trailer's CRC-32 and length match what came out.
enum BootInflateState : s32 {
    kInflateMore = 0,    // give the next piece
    kInflateDone = 1,    // the stream and its trailer are complete and match
    kInflateBad = 2,     // a data error in the stream
    kInflateFull = 3,    // the output reached the room before the stream ended
    kInflateTrailer = 4, // the trailer's CRC-32 or length differ from the output
    kInflateNoMemory = 5,
    kInflateShort = 6,   // the file ended before the stream and its trailer
};
struct BootInflate {
    z_stream zs; // zalloc, zfree and opaque may be set before bootInflateStart
    u8* out;
    u32 room;
    u32 crc;
    u8 trailer[8];
    u32 trailer_have; // trailer bytes gathered after the stream's end
    s32 state;
    bool ended; // the deflate stream reached its end
    u32 steps;  // inflate calls made
};
// 0, or the zlib error of inflateInit2.
s32 bootInflateStart(BootInflate* inf, u8* out, u32 room);
// One piece of input (the rest of the file's bytes in order); the state after it.
s32 bootInflateFeed(BootInflate* inf, const u8* in, u32 length);
// The file has no more bytes: the state, kInflateShort or kInflateFull when it was still
// kInflateMore.
s32 bootInflateAtEnd(BootInflate* inf);
// The bytes put out so far.
u32 bootInflateOutput(const BootInflate* inf);
void bootInflateEnd(BootInflate* inf);
const char* bootInflateText(s32 state);

// The limits an ELF boot image must keep: SDRAM, the boot buffer (whose last page holds the
// trampoline and the copy of the program headers), the room for that copy.
struct ElfBootLimits {
    u32 sdram_lo, sdram_hi;
    u32 buffer_lo, buffer_hi;
    u32 header_room;
};
struct ElfBootInfo {
    u32 entry;
    u32 phnum;
    u32 segments; // program headers with file bytes to copy
};
// Null when the ELF file (32-bit, the handset's, or 64-bit, the host form of the images) may be
// started: its program headers lie in the file and fit the room, and every segment with file
// bytes lies in the file and in SDRAM outside the buffer, at a virtual address equal to its
// physical one. Otherwise the reason.
const char* elfBootCheck(const u8* image, u32 length, const ElfBootLimits& limits,
                         ElfBootInfo* info);
