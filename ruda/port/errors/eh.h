// Kernel exceptions: a raise long-jumps to the running thread's innermost exception frame.
//
// Catching:
//     EhFrame frame;
//     if (u32 code = u32(setjmp(&frame.jb))) { ...raised: code; the frame is already unlinked... }
//     else { eh_push(&frame); ...protected code...; eh_pop(&frame); }
#pragma once

#include "ruda/arm/exceptions/jmpbuf.h"
#include "ruda/port/errors/errors.h"

struct EhFrame {
    JmpBuf jb;
    u32 link; // EhFrame: the next outer frame
};

struct EhException {
    u32 code;
    u32 pc;
};

[[noreturn]] void eh_raise(const EhException* exception); // 0: raise the last one again
[[noreturn]] void eh_raise_code(u32 code);
[[noreturn]] void eh_reraise();
void eh_push(EhFrame* frame);
void eh_pop(EhFrame* frame);
EhFrame* eh_innermost();

// The running thread's last raised error code.
u32 err_last_raised();
