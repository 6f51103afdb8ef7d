// The escape from an error inside libjpeg or libpng back to the decoder's call: the kernel's
// jump buffers in the system, the C library's in host builds (the fuzz targets).
#pragma once

#ifdef CODEC_HOST
#include <csetjmp>
using CodecEscape = std::jmp_buf;
#define CODEC_SETJMP(b) setjmp(b)
#define CODEC_LONGJMP(b) std::longjmp(b, 1)
#else
#include "ruda/arm/exceptions/jmpbuf.h"
using CodecEscape = JmpBuf;
#define CODEC_SETJMP(b) setjmp(&(b))
#define CODEC_LONGJMP(b) longjmp(&(b), 1)
#endif
