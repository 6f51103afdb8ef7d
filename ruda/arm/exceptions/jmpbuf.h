// The kernel's jump buffers: setjmp saves a resumable context, longjmp resumes it with a value.
// (Do not include the C library's setjmp header next to this one.)
#pragma once

#include "ruda/arm/cpu.h"

using JmpBuf = ArmJmpBuf;

// Returns 0 after saving the context, or the value given to longjmp (1 for 0).
extern "C++" int setjmp(JmpBuf* buf) __asm__("arm_jmp_save") __attribute__((returns_twice));
// Resumes buf, restoring its status register and domain access; from user mode through slot 1.
[[noreturn]] void longjmp(JmpBuf* buf, u32 value);

enum : u32 { SWI_LONGJMP = 0x01 };
void jmpbuf_swi_register();
