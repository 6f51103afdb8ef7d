// The leave trap on the kernel's exception frames.
#include "kits/mediakit/kit_leave.h"

#include "ruda/arm/sched/thread.h"
#include "ruda/port/errors/eh.h"

void kit_leave(s32 code) {
    if (code == 0) code = KIT_LEAVE_FAILED;
    // The leave's code rides in the exception's second word.
    EhException e{KIT_LEAVE_EXCEPTION, u32(code)};
    eh_raise(&e);
}

s32 kit_trap(void (*fn)(void*), void* arg) {
    EhFrame frame;
    if (u32 raised = u32(setjmp(&frame.jb))) {
        if (raised != KIT_LEAVE_EXCEPTION) eh_reraise();
        return s32(thr_current()->last_error[1]);
    }
    eh_push(&frame);
    fn(arg);
    eh_pop(&frame);
    return 0;
}
