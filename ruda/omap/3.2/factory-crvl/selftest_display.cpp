// The Self Test "LCD Display" screen: a white frame one cell wide, then the whole screen in
// black, white, red, blue, green and white, then the built-in picture centred.
#include "ruda/grl/splash/splash.h"
#include "ruda/omap/3.2/factory-crvl/selftest.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u64 kBurnStepTicks = 2000 * 6500;
constexpr u32 kBlack = 0, kWhite = 7;

void fill(u32 colour) {
    con_setbgcolor(colour);
    con_clear();
}

// Between two pictures: interactive, the key wait with the console's drawing held, so that the
// prompt does not mark the picture; burn-in, 2 s. False when the burn-in asked the test to stop.
bool step() {
    if (!burn_mode) {
        con_release();
        selftest_wait();
        con_resume();
        return true;
    }
    sleep_ticks(kBurnStepTicks);
    if (!display_stop) return true;
    fill(kWhite);
    con_flush();
    return false;
}

} // namespace

volatile u8 display_stop;

void selftest_display() {
    static const u32 kColours[] = {kBlack, kWhite, 1, 4, 2, kWhite};
    display_stop = 0;
    fill(kWhite);
    con_setbgcolor(kBlack);
    con_clear_area(1, 1, con_width() - 2, con_rows() - 2);
    con_flush();
    for (u32 colour : kColours) {
        if (!step()) break;
        fill(colour);
        con_flush();
    }
    if (!display_stop) {
        if (step()) {
            grl_put_image_centered(selftest_picture, selftest_picture_size);
            if (!burn_mode) {
                con_release();
                selftest_wait();
                con_resume();
            } else {
                sleep_ticks(kBurnStepTicks);
            }
        }
    }
    con_setbgcolor(kWhite);
    con_clear();
    con_flush();
}
