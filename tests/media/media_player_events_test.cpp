// A player's event queue: events come out in the order queued with their values, the 129th
// while 128 are pending is dropped, a reader blocks until an event arrives, and an interrupted
// reader gets event 2 with 0 and ends the stream, so later events are dropped.
#include <gtest/gtest.h>

#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/pvmedia/player/player_events.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace kt;

namespace {

PlayerEvents g_events;
struct Read {
    PlayerEvent event;
    volatile u32 done;
} g_read;

u32 reader(u32) {
    g_read.event = player_events_next(&g_events);
    g_read.done = 1;
    return 0;
}

TEST(MediaPlayerEvents, OrderOverflowAndABlockedReader) {
    RunResult r = run_kernel([] {
        boot(true);
        KCHECK(player_events_init(&g_events));
        for (u32 i = 0; i < PLAYER_EVENT_RECORDS + 1; i++)
            player_events_queue(&g_events, PLAYER_EVENT_STARTED, 1000 + i);
        for (u32 i = 0; i < PLAYER_EVENT_RECORDS; i++) {
            PlayerEvent e = player_events_next(&g_events);
            if (e.code != PLAYER_EVENT_STARTED || e.value != 1000 + i)
                fail("event %u: %u %llu", i, e.code, (unsigned long long)e.value);
        }
        // The records came back: the pool serves again, in order, with 64-bit values.
        player_events_queue(&g_events, PLAYER_EVENT_END_OF_MEDIA, 0x123456789ull);
        player_events_queue(&g_events, PLAYER_EVENT_END_OF_MEDIA_2, 0x123456789ull);
        PlayerEvent a = player_events_next(&g_events), b = player_events_next(&g_events);
        KCHECK(a.code == 5 && b.code == 6 && a.value == 0x123456789ull && b.value == a.value);

        // A reader waits for the next event.
        g_read = {};
        spawn(reader, 0, 16);
        sleep_ticks(20 * TICKS_PER_MS);
        KCHECK(!g_read.done);
        player_events_queue(&g_events, PLAYER_EVENT_PAUSED, 4321);
        while (!g_read.done)
            sleep_ticks(TICKS_PER_MS);
        KCHECK(g_read.event.code == PLAYER_EVENT_PAUSED && g_read.event.value == 4321);
        player_events_destroy(&g_events);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(MediaPlayerEvents, AnInterruptedReaderEndsTheStream) {
    RunResult r = run_kernel([] {
        boot(true);
        KCHECK(player_events_init(&g_events));
        g_read = {};
        KernelThread* t = spawn(reader, 0, 16);
        sleep_ticks(20 * TICKS_PER_MS);
        KCHECK(!g_read.done);
        thr_interrupt(t);
        while (!g_read.done)
            sleep_ticks(TICKS_PER_MS);
        KCHECK(g_read.event.code == PLAYER_EVENT_END && g_read.event.value == 0);
        KCHECK(g_events.semaphore == nullptr);
        // Later events are dropped and a later read ends at once.
        player_events_queue(&g_events, PLAYER_EVENT_ERROR, 0);
        PlayerEvent e = player_events_next(&g_events);
        KCHECK(e.code == PLAYER_EVENT_END && e.value == 0);
        player_events_destroy(&g_events);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
