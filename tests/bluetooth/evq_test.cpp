// The event queues to Java: order, the limit of 32, interrupted and destroyed waits, identifier
// wrap, and the two sets kept apart.
#include <gtest/gtest.h>

#include "bluetooth/evq.h"
#include "ruda/port/time/ticks_convert.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

volatile u32 g_result = 99;
volatile s32 g_queue;

u32 reader(u32) {
    BtEvent e;
    g_result = bt_evq_get(g_queue, &e);
    return 0;
}

} // namespace

TEST(BtEvq, OrderLimitAndSets) {
    RunResult r = run_kernel([] {
        kt::boot(true);
        bt_evq_reset();
        obex_evq_reset();
        BtEvent e;
        KCHECK(bt_evq_get(5, &e) == 0); // no queues at all
        s32 q = bt_evq_create();
        KCHECK(q == 0);
        KCHECK(bt_evq_post(1, 1, 0, 0, 0, 0) == 0); // no such queue
        for (u32 i = 0; i < EVQ_MAX_EVENTS; i++)
            KCHECK(bt_evq_post(q, i + 1, i, 2 * i, 3 * i, 0) == 1);
        KCHECK(bt_evq_post(q, 99, 0, 0, 0, 0) == 0); // the 33rd
        KCHECK(bt_evq_get(q, &e) == 1 && e.code == 1 && e.a == 0);
        KCHECK(bt_evq_post(q, 33, 7, 8, 9, 10) == 1);
        for (u32 i = 1; i < EVQ_MAX_EVENTS; i++)
            KCHECK(bt_evq_get(q, &e) == 1 && e.code == i + 1 && e.b == 2 * i && e.c == 3 * i);
        KCHECK(bt_evq_get(q, &e) == 1 && e.code == 33 && e.d == 10);
        // The OBEX set has identifiers of its own.
        s32 o = obex_evq_create();
        KCHECK(o == 0);
        KCHECK(obex_evq_post(o, 5, 0, 0, 0, 0) == 1);
        KCHECK(obex_evq_get(o, &e) == 1 && e.code == 5);
        evq_lock();
        bt_evq_destroy(q);
        bt_evq_destroy(q); // nothing left to destroy
        evq_unlock();
        KCHECK(bt_evq_post(q, 1, 0, 0, 0, 0) == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(BtEvq, InterruptedAndDestroyedWaits) {
    RunResult r = run_kernel([] {
        kt::boot(true);
        bt_evq_reset();
        // Interrupted: the reader gets 0 and the queue is gone.
        g_queue = bt_evq_create();
        KernelThread* t = kt::spawn(reader, 0, 12);
        sleep_ticks(ticks_from_ms(20));
        KCHECK(g_result == 99);
        thr_interrupt(t);
        sleep_ticks(ticks_from_ms(20));
        KCHECK(g_result == 0 && !evq_find(&bt_evq_set, g_queue));
        BtEvent e;
        KCHECK(bt_evq_get(g_queue, &e) == 0);
        // Destroyed while a reader waits: the reader wakes with 0.
        g_result = 99;
        g_queue = bt_evq_create();
        kt::spawn(reader, 0, 12);
        sleep_ticks(ticks_from_ms(20));
        evq_lock();
        bt_evq_destroy(g_queue);
        evq_unlock();
        sleep_ticks(ticks_from_ms(20));
        KCHECK(g_result == 0);
        // A queue whose owner has an interrupt pending takes no events.
        s32 mine = bt_evq_create();
        KCHECK(bt_evq_post(mine, 1, 0, 0, 0, 0) == 1);
        thr_current()->interrupted = 1;
        u32 posted = bt_evq_post(mine, 2, 0, 0, 0, 0);
        thr_current()->interrupted = 0;
        KCHECK(posted == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(BtEvq, IdentifiersWrapAndTheOlderQueueIsFound) {
    RunResult r = run_kernel([] {
        kt::boot(true);
        bt_evq_reset();
        s32 first = bt_evq_create(); // 0, kept
        KCHECK(first == 0);
        for (s32 i = 1; i < EVQ_ID_LIMIT; i++) {
            s32 q = bt_evq_create();
            KCHECK(q == i);
            evq_lock();
            bt_evq_destroy(q);
            evq_unlock();
        }
        s32 again = bt_evq_create();
        KCHECK(again == 0 && bt_evq_set.count == 2);
        KCHECK(bt_evq_post(0, 42, 0, 0, 0, 0) == 1);
        EventQueue* older = word_ptr<EventQueue>(bt_evq_set.first);
        KCHECK(evq_find(&bt_evq_set, 0) == older && older->count == 1);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
