// The Self Test "Burn" entry: the display, sound, camera, SD card, LED and IrDA tests in a loop
// without waiting for keys, until a key is pressed.
#include "ruda/arm/sched/thread.h"
#include "ruda/omap/3.2/camera-crvl/camera.h"
#include "ruda/omap/3.2/factory-crvl/selftest.h"
#include "ruda/omap/3.2/test-pa/selftest_screens.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u64 kTicksPerSecond = 6500000;
constexpr s32 kFactoryPriority = 10;

volatile u8 g_stop;

void clear() {
    con_clear();
    con_flush();
}

// The elapsed time on the kernel's tick counter, which load does not slow.
u32 elapsed_seconds(u64 started) {
    return u32((ticks_now() - started) / kTicksPerSecond);
}

u32 burn_thread(u32) {
    thr_yield();
    u64 started = ticks_now();
    u8 saved = burn_mode;
    burn_mode = 1;
    static void (*const kTests[])() = {selftest_display, sound_menu,    selftest_camera,
                                       sd_test_screen,   selftest_leds, irda_test_menu};
    u32 iterations = 0, tests = 0;
    while (!g_stop) {
        iterations++;
        con_clear();
        con_printat(7, 1, "Burn Test");
        con_printat(1, 6, "Iteration: %ud", iterations);
        con_printat(1, 7, "Tests run: %ud", tests);
        con_printat(1, 8, "Elapsed time: %ud secs", elapsed_seconds(started));
        con_flush();
        sleep_ticks(3 * kTicksPerSecond);
        for (auto test : kTests) {
            if (g_stop) break;
            test();
            clear();
            tests++;
        }
    }
    burn_mode = saved;
    con_clear();
    con_printat(3, 1, "Burn Test Complete");
    con_printat(1, 6, "Iterations: %ud", iterations);
    con_printat(1, 7, "Tests run: %ud", tests);
    con_printat(1, 8, "Elapsed time: %ud secs", elapsed_seconds(started));
    con_flush();
    selftest_wait();
    return 0;
}

} // namespace

// The preview test returns at once when the camera does not turn on; the operator is told so
// (without a key wait in the burn-in).
void selftest_camera() {
    if (camera_open(&camera_device)) {
        if (!burn_mode) selftest_camera_failed();
        return;
    }
    camera_close(&camera_device);
    camera_factory_preview_test();
}

void selftest_burn() {
    g_stop = 0;
    KernelThread* t = thr_create(nullptr, burn_thread, 0);
    if (is_error_ptr(t)) return;
    thr_joinable(t);
    thr_set_priority(t, kFactoryPriority);
    con_getkey();
    sound_stop_request();
    display_stop = 1;
    g_stop = 1;
    thr_join(t);
}
