// longjmp: the privileged restore, and slot 1 which carries it out for user-mode callers.
#include "ruda/arm/exceptions/jmpbuf.h"

#include "ruda/arm/exceptions/swi.h"
#include "ruda/arm/sched/thread.h"

namespace {

[[noreturn]] void restore(JmpBuf* buf, u32 value) {
    domain_access_current = buf->dacr;
    arm_jmp_restore(buf, value);
}

u64 longjmp_swi(u32 buf, u32 value, u32, u32) {
    restore(word_ptr<JmpBuf>(buf), value);
}

} // namespace

void longjmp(JmpBuf* buf, u32 value) {
    if ((arm_cpsr_read() & PSR_MODE_MASK) == PSR_USR)
        arm_swi(SWI_LONGJMP, ptr_word(buf), value, 0, 0);
    restore(buf, value);
}

void jmpbuf_swi_register() {
    swi_register(SWI_LONGJMP, longjmp_swi);
}
