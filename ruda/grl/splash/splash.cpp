// The boot splash: a low-priority thread draws the built-in picture while the start-up goes on.
#include "ruda/arm/sched/thread.h"
#include "ruda/grl/splash/splash.h"
#include "ruda/port/errors/errors.h"

namespace {

KernelThread* g_splash;

u32 splash_thread(u32) {
    thr_yield();
    grl_put_image_centered(splash_picture, splash_picture_size);
    return 0;
}

} // namespace

void splash_start() {
    KernelThread* t = thr_create(nullptr, splash_thread, 0);
    if (is_error_ptr(t)) return;
    thr_joinable(t);
    g_splash = t;
    thr_set_priority(t, 5);
}

void splash_stop() {
    KernelThread* t = g_splash;
    g_splash = nullptr;
    if (t) thr_join(t);
}
