// Non-local exits for the code that may leave a deep walk at once (the class-file checker).
// A thin wrapper over the compiler's own setjmp and longjmp, which save only what the calling
// frame needs; the kernel's jump buffer can replace it here without touching the callers.
#pragma once

struct JumpBuffer {
    void* words[5];
};

// jump_arm must be used as the condition of an if in the function that owns the buffer: it is
// false when armed and true when a jump came back. It must stay a macro so that the registers
// are saved in that function's frame.
#define jump_arm(buffer) (__builtin_setjmp((buffer)->words) != 0)

[[noreturn]] inline void jump_back(JumpBuffer* buffer) {
    __builtin_longjmp(buffer->words, 1);
}
