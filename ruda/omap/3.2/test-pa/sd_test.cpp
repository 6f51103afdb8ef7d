// The Self Test "SD Card" screen: the slot's card presence every 500 ms, and once per insertion
// the card's capacity when it is ready.
#include "ruda/arm/sched/thread.h"
#include "ruda/omap/3.2/factory-crvl/selftest.h"
#include "ruda/omap/3.2/test-pa/selftest_screens.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/sd/sdhost.h"
#include "ruda/port/block/block.h"
#include "ruda/port/sd/sd.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u64 kPollTicks = 500 * 6500;
constexpr s32 kFactoryPriority = 10;

volatile u8 g_stop;

// The slot's block count, or 0 while the card is not ready.
u32 ready_blocks() {
    BlockDevice* d = sd_block_device();
    return d ? d->sector_count(d) : 0;
}

u32 sd_thread(u32) {
    con_printat(1, 1, "\t\t\tSD Test");
    con_flush();
    s32 shown = -1; // the presence on the screen: 1 in, 0 out
    bool reported = false;
    while (!g_stop) {
        s32 in = sd_card_absent() ? 0 : 1;
        if (in != shown) {
            shown = in;
            reported = false;
            con_clearline(20);
            con_printat(1, 20, "SD Card is %s", in ? "In ->[]" : "Out []<-");
            con_clearline(10);
            con_clearline(11);
            con_flush();
        }
        if (in && !reported) {
            if (u32 blocks = ready_blocks()) {
                reported = true;
                con_printat(1, 10, "Cap: %llud Bytes\n", u64(blocks) * 512);
                con_printat(1, 11, "PASSED!");
                con_flush();
            }
        }
        sleep_ticks(kPollTicks);
    }
    return 0;
}

} // namespace

void sd_test_screen() {
    con_clear();
    g_stop = 0;
    KernelThread* t = thr_create(nullptr, sd_thread, 0);
    if (is_error_ptr(t)) t = nullptr;
    if (t) {
        thr_joinable(t);
        thr_set_priority(t, kFactoryPriority);
    }
    selftest_wait();
    g_stop = 1;
    if (t) thr_join(t);
}
