// libjpeg's memory on the suite's memory handles: every block a locked handle (the handle stored
// just before the address), backing store in one handle per virtual array, and the
// memory libjpeg may keep in core accounted against max_memory_to_use.
//
// The images link Debian's libjpeg archive, whose system memory layer (small and large blocks,
// backing store) is already defined once for the whole image; these are the suite's own
// functions of the same interface. The JPEG decoder sets libjpeg's max_memory_to_use from
// NqJpegMemDecoderLimit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct NqMID;

extern "C" {
#include <jpeglib.h>
}

void* NqJpegMemGet(j_common_ptr cinfo, size_t size);
void NqJpegMemFree(j_common_ptr cinfo, void* object, size_t size);
size_t NqJpegMemAvailable(j_common_ptr cinfo, size_t minBytes, size_t maxBytes, size_t already);
// A backing store of total bytes in one memory handle; without the handle libjpeg's error 63
// (JERR_TFILE_CREATE) goes to the error exit.
struct NqJpegBackingStore {
    void (*read)(j_common_ptr cinfo, NqJpegBackingStore* info, void* buffer, long offset,
                 long count);
    void (*write)(j_common_ptr cinfo, NqJpegBackingStore* info, void* buffer, long offset,
                  long count);
    void (*close)(j_common_ptr cinfo, NqJpegBackingStore* info);
    struct NqMID* mid;
};
void NqJpegMemOpenBackingStore(j_common_ptr cinfo, NqJpegBackingStore* info, long total);
// The back end's default of the memory libjpeg may hold in core: 100000 bytes.
long NqJpegMemDefaultLimit();
// What the decoder lets libjpeg hold in core: half the suite heap's supply (the rest is the
// suite's), never below the default. A picture that needs more (a progressive one's
// coefficients) fails with libjpeg's error instead of taking the heap.
long NqJpegMemDecoderLimit();
// The handle behind a block of NqJpegMemGet (tests).
NqMID* NqJpegMemHandleOf(void* object);
