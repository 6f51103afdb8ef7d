// The reader-writer lock between kernel threads: shared readers, writers served before readers
// that arrive after them, and waiters that give up.
#include <gtest/gtest.h>

#include "ruda/port/threads/rwlock.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace kt;

namespace {

RwLock g_lock;
Semaphore* g_release[8];
volatile u32 g_order[16];
volatile u32 g_n;

// A holder records (id) when it has the lock and (id | 0x80) after letting go.
u32 reader(u32 id) {
    u32 rc = rw_read_lock(&g_lock);
    if (rc) return rc;
    g_order[g_n++] = id;
    sem_wait(g_release[id]);
    rw_read_unlock(&g_lock);
    g_order[g_n++] = id | 0x80;
    return 0;
}

u32 writer(u32 id) {
    u32 rc = rw_write_lock(&g_lock);
    if (rc) return rc;
    g_order[g_n++] = id;
    sem_wait(g_release[id]);
    rw_write_unlock(&g_lock);
    g_order[g_n++] = id | 0x80;
    return 0;
}

void setup() {
    boot();
    rw_init(&g_lock);
    g_n = 0;
    for (auto& s : g_release)
        s = sem_create();
}

KernelThread* start(ThreadEntry body, u32 id) {
    KernelThread* t = thr_create(nullptr, body, id);
    KCHECK(!is_error_ptr(t));
    thr_joinable(t);
    thr_set_priority(t, 11);
    thr_yield(); // it runs until it holds the lock and waits, or blocks on the lock
    return t;
}

bool order_is(std::initializer_list<u32> expected) {
    if (g_n != expected.size()) return false;
    u32 i = 0;
    for (u32 v : expected)
        if (g_order[i++] != v) return false;
    return true;
}

TEST(RwLock, WaitingWriterGoesBeforeLaterReaders) {
    RunResult r = run_kernel([] {
        setup();
        start(reader, 1);
        start(reader, 2);
        KCHECK(g_lock.state == 2);
        start(writer, 3);
        KCHECK(g_lock.writer_waiters != 0 && g_lock.state == 2);
        start(reader, 4); // a writer waits: this reader queues
        KCHECK(g_lock.reader_waiters != 0 && g_lock.state == 2);
        sem_signal(g_release[1]);
        KCHECK(g_lock.state == 1 && order_is({1, 2, 0x81}));
        sem_signal(g_release[2]); // the last reader leaves: the writer runs
        KCHECK(g_lock.state == -1 && order_is({1, 2, 0x81, 0x82, 3}));
        sem_signal(g_release[3]); // the writer leaves: the queued reader runs
        KCHECK(g_lock.state == 1 && order_is({1, 2, 0x81, 0x82, 3, 0x83, 4}));
        KCHECK(g_lock.writer_waiters == 0 && g_lock.reader_waiters == 0);
        sem_signal(g_release[4]);
        KCHECK(g_lock.state == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(RwLock, WritersQueueBehindAWriter) {
    RunResult r = run_kernel([] {
        setup();
        start(writer, 1);
        start(writer, 2);
        start(reader, 3);
        start(writer, 4);
        KCHECK(g_lock.state == -1 && order_is({1}));
        sem_signal(g_release[1]); // a writer before the reader that came earlier than writer 4
        KCHECK(g_lock.state == -1 && order_is({1, 0x81, 2}));
        sem_signal(g_release[2]);
        KCHECK(order_is({1, 0x81, 2, 0x82, 4}));
        sem_signal(g_release[4]);
        KCHECK(g_lock.state == 1 && order_is({1, 0x81, 2, 0x82, 4, 0x84, 3}));
        sem_signal(g_release[3]);
        KCHECK(g_lock.state == 0 && g_lock.writer_waiters == 0 && g_lock.reader_waiters == 0);
        // With nobody waiting a write unlock only frees the lock.
        KCHECK(rw_write_lock(&g_lock) == 0 && g_lock.state == -1);
        rw_write_unlock(&g_lock);
        KCHECK(g_lock.state == 0 && g_lock.writer_waiters == 0 && g_lock.reader_waiters == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// An interrupted writer does not get the lock, and the readers that queued behind it go on
// instead of waiting for a write unlock that never comes.
TEST(RwLock, InterruptedWriterLetsQueuedReadersIn) {
    RunResult r = run_kernel([] {
        setup();
        start(reader, 1);
        KernelThread* w = start(writer, 2);
        start(reader, 3);
        KCHECK(g_lock.state == 1 && order_is({1}));
        thr_interrupt(w);
        thr_yield();
        KCHECK(thr_join(w) == ERR_INTERRUPTED);
        KCHECK(g_lock.state == 2 && order_is({1, 3}));
        sem_signal(g_release[1]);
        sem_signal(g_release[3]);
        KCHECK(g_lock.state == 0 && g_lock.writer_waiters == 0 && g_lock.reader_waiters == 0);
        // An interrupted reader: not held; the writer it queued behind still gets the lock.
        start(reader, 4);
        start(writer, 5);
        KernelThread* late = start(reader, 6);
        thr_interrupt(late);
        thr_yield();
        KCHECK(thr_join(late) == ERR_INTERRUPTED && g_lock.state == 1);
        sem_signal(g_release[4]);
        KCHECK(g_lock.state == -1);
        sem_signal(g_release[5]);
        KCHECK(g_lock.state == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
