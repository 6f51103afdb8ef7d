// The jump buffer of a try frame: the kernel's on the handset, the C library's in host builds.
#pragma once

#ifdef NQ_HOST_BUILD
#include <setjmp.h>
using NqJmpBuf = jmp_buf;
#define NQ_SETJMP(buf) setjmp(buf)
#define NQ_LONGJMP(buf, value) longjmp(buf, value)
#else
#include "ruda/arm/exceptions/jmpbuf.h"
using NqJmpBuf = JmpBuf;
#define NQ_SETJMP(buf) setjmp(&(buf))
#define NQ_LONGJMP(buf, value) longjmp(&(buf), value)
#endif
