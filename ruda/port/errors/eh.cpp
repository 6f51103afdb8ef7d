// Kernel exceptions: frames linked from the running thread, the last raised error per thread.
#include "ruda/port/errors/eh.h"

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/sched/thread.h"

namespace {

[[noreturn]] void raise_in(KernelThread* t, const EhException* e) {
    EhFrame* f = word_ptr<EhFrame>(t->eh_frame);
    if (!f) {
        u32 code = e ? e->code : t->last_error[0];
        u32 pc = e ? e->pc : t->last_error[1];
        panic("ruda/port/eh", 18, "uncaught exception: %R (pc=%p)", code, word_ptr(pc));
    }
    if (e) {
        t->last_error[0] = e->code;
        t->last_error[1] = e->pc;
    }
    t->eh_frame = f->link;
    longjmp(&f->jb, t->last_error[0]);
}

} // namespace

void eh_raise(const EhException* exception) {
    raise_in(thr_current(), exception);
}

void eh_raise_code(u32 code) {
    EhException e{code, u32(uptr(__builtin_return_address(0)))};
    raise_in(thr_current(), &e);
}

void eh_reraise() {
    raise_in(thr_current(), nullptr);
}

void eh_push(EhFrame* frame) {
    KernelThread* t = thr_current();
    frame->link = t->eh_frame;
    t->eh_frame = ptr_word(frame);
}

void eh_pop(EhFrame* frame) {
    KernelThread* t = thr_current();
    if (t->eh_frame == ptr_word(frame)) t->eh_frame = frame->link;
}

EhFrame* eh_innermost() {
    return word_ptr<EhFrame>(thr_current()->eh_frame);
}

u32 err_last_raised() {
    return thr_current()->last_error[0];
}
